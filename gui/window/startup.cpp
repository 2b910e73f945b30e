/*
 * Holds the steps of program start that can run apart from the main window: plugin search paths,
 * translations, the command line and the start folders. The functions share no state and take what
 * they need as arguments. Missing translations are no error, as the callers simply get false or a
 * shorter list.
 */
#include "window/startup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace startup {

// The application's own folders come first and so take precedence: for /opt/t/bin with a Plugins
// folder beside it, the list starts with /opt/t/bin and /opt/t/Plugins. Qt's paths follow in their
// order, without repeats.
QStringList pluginPaths(const QString& appDir, const QStringList& qtPaths)
{
    QDir plugins(appDir);
    plugins.cdUp();
    plugins.cd("Plugins");
    QStringList paths = {QDir(appDir).absolutePath(), plugins.absolutePath()};
    for (const QString& path : qtPaths) {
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
    // The language is decided by which file is present, so with none or several there is no clear
    // choice and nothing is loaded.
    if (files.size() != 1)
        return false;
    return translator.load(files.first(), translations.absolutePath());
}

QList<QTranslator*> installTranslations(QCoreApplication& app, const QLocale& locale)
{
    QList<QTranslator*> installed;
    const struct {
        const char* name;
        QString folder;
    } catalogues[] = {
        {"tavelin", QStringLiteral(":/translations")},
        {"qtbase", QLibraryInfo::path(QLibraryInfo::TranslationsPath)},
    };
    for (const auto& c : catalogues) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(locale, QLatin1String(c.name), QStringLiteral("_"), c.folder) &&
            QCoreApplication::installTranslator(translator.get())) {
            // Ownership passes to the application only after loading and installing both
            // succeeded; otherwise the unique_ptr deletes the translator at the end of the round.
            translator->setParent(&app);
            installed.append(translator.release());
        }
    }
    return installed;
}

void describeCommandLine(QCommandLineParser& parser)
{
    // Texts are translated when this runs, so translators have to be installed earlier.
    parser.setApplicationDescription(
        QCoreApplication::translate("startup", "Tavelin shows the pictures of folders sorted by similarity."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QCoreApplication::translate("startup", "folder"),
                                 QCoreApplication::translate("startup", "Folders to show at the start."),
                                 QCoreApplication::translate("startup", "[FOLDER...]"));
}

bool asksHelpOrVersion(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        // What follows "--" is a folder name, so "tavelin -- -h" does not ask for help.
        if (arg == "--")
            return false;
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v" || arg == "--version")
            return true;
    }
    return false;
}

QStringList startFolders(const QStringList& arguments, const QString& currentDir)
{
    QStringList folders;
    // From /home/a, "../b" becomes /home/b; absolute paths stay, and existence is not checked.
    const QDir base(currentDir);
    for (const QString& folder : arguments)
        folders.append(QDir::cleanPath(base.absoluteFilePath(folder)));
    return folders;
}

}
