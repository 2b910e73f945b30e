/*
 * Works out, from the application's folder, the command line and the current folder, what main
 * needs before it builds the window.
 */
#include "window/startup.h"

#include <QDir>
#include <QFileInfo>
#include <QTranslator>

namespace startup {

QStringList pluginPaths(const QString& appDir, const QStringList& qtPaths)
{
    QDir plugins(appDir);
    plugins.cdUp();
    plugins.cd("Plugins");
    QStringList paths = {QDir(appDir).absolutePath(), plugins.absolutePath()};
    for (const QString& path : qtPaths) {
        // Qt's own list may already name the application's folder, which would then be searched
        // twice.
        if (!paths.contains(path))
            paths.append(path);
    }
    return paths;
}

bool loadTranslation(const QString& appDir, QTranslator& translator)
{
    QDir translations(appDir);
    if (!translations.cdUp() || !translations.cd("Translations"))
        return false;
    const QStringList files = translations.entryList({"*.qm"}, QDir::Files, QDir::Unsorted);
    if (files.size() != 1)
        return false;
    return translator.load(files.first(), translations.absolutePath());
}

QStringList startFolders(const QStringList& arguments, const QString& currentDir)
{
    QStringList folders;
    const QDir base(currentDir);
    // Entry 0 is the program name. "../pics" started from /home/docs becomes /home/pics; an
    // absolute path keeps its place.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        folders.append(QDir::cleanPath(base.absoluteFilePath(arguments[i])));
    return folders;
}

}
