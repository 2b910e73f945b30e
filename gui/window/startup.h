#ifndef TAVELIN_STARTUP_H
#define TAVELIN_STARTUP_H

#include <QString>
#include <QStringList>

class QCommandLineParser;
class QLocale;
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

// Installs the catalogues for the languages of locale (for the system locale: LANGUAGE,
// then LC_ALL, LC_MESSAGES and LANG): the application's own, compiled in under
// ":/translations", and Qt's "qtbase" from Qt's translation folder, so that the
// standard dialogs speak the same language. The translators become children of app;
// the installed ones are returned.
QList<QTranslator*> installTranslations(QCoreApplication& app, const QLocale& locale);

// The command line "tavelin [--help] [--version] [FOLDER...]" for the parser.
void describeCommandLine(QCommandLineParser& parser);

// True when the arguments ask for --help or --version, which are answered before the
// window system is opened, so that they work without a display.
bool asksHelpOrVersion(int argc, const char* const* argv);

// The folders given on the command line as absolute, clean paths.
QStringList startFolders(const QStringList& folders, const QString& currentDir);

}

#endif
