#ifndef TAVELIN_STARTUP_H
#define TAVELIN_STARTUP_H

#include <QString>
#include <QStringList>

class QCoreApplication;
class QTranslator;

// The steps of the program's start that depend on where the program lies: plug-in
// and translation folders next to the application's folder, and the folders given
// on the command line.
namespace startup {

// The application's folder and "../Plugins" (absolute; the parent folder itself when
// there is no such folder) go in front of Qt's own plug-in folders, which stay: the
// image format and platform theme plug-ins live there.
QStringList pluginPaths(const QString& appDir, const QStringList& qtPaths);

// Loads the one "*.qm" file of "../Translations" into translator. With no file, with
// several, or when loading fails, nothing is loaded and false is returned.
bool loadTranslation(const QString& appDir, QTranslator& translator);

// The command-line arguments after the program name as absolute, clean folder paths.
QStringList startFolders(const QStringList& arguments, const QString& currentDir);

}

#endif
