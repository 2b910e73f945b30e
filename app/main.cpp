#include "window/startup.h"
#include "window/tavelinmainwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

int main(int argc, char* argv[])
{
    // --help and --version need no window system: they are answered by a core
    // application, which opens no display, and the parser exits.
    if (startup::asksHelpOrVersion(argc, argv)) {
        QCoreApplication probe(argc, argv);
        QCoreApplication::setApplicationVersion(TAVELIN_VERSION);
        startup::installTranslations(probe, QLocale());
        QCommandLineParser parser;
        startup::describeCommandLine(parser);
        parser.process(probe);
        return 0;
    }

    // The platform's default widget style stays.
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(tavelinMainWindow::m_OrganizationName);
    QCoreApplication::setOrganizationDomain(tavelinMainWindow::m_OrganizationDomain);
    QCoreApplication::setApplicationName(tavelinMainWindow::m_ApplicationName);
    QCoreApplication::setApplicationVersion(TAVELIN_VERSION);

    const QString appDir = QCoreApplication::applicationDirPath();
    QCoreApplication::setLibraryPaths(startup::pluginPaths(appDir, QCoreApplication::libraryPaths()));

    // The system's language; a catalogue shipped beside the program comes on top.
    startup::installTranslations(app, QLocale());
    QTranslator translator;
    if (startup::loadTranslation(appDir, translator))
        QCoreApplication::installTranslator(&translator);

    // Qt's own options (-platform, -style) are gone from the arguments by now.
    QCommandLineParser parser;
    startup::describeCommandLine(parser);
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "tavelin: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    // "tavelin FOLDER..." selects those folders as a restore of the remembered ones would.
    const QStringList folders = startup::startFolders(parser.positionalArguments(), QDir::currentPath());
    tavelinMainWindow window(tavelinMainWindow::configFromSettings(), folders);
    window.show();
    return app.exec();
}
