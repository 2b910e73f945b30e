/*
 * Starts the application: it sets the names, plugin paths and translation, then shows the main
 * window and runs the event loop.
 */
#include "window/startup.h"
#include "window/tavelinmainwindow.h"

#include <QApplication>
#include <QDir>
#include <QTranslator>

int main(int argc, char* argv[])
{
    // The platform's default widget style stays.
    QApplication app(argc, argv);
    // A QSettings made without arguments finds its store by these names, so they are set before
    // the configuration is read.
    QCoreApplication::setOrganizationName(tavelinMainWindow::m_OrganizationName);
    QCoreApplication::setOrganizationDomain(tavelinMainWindow::m_OrganizationDomain);
    QCoreApplication::setApplicationName(tavelinMainWindow::m_ApplicationName);

    const QString appDir = QCoreApplication::applicationDirPath();
    QCoreApplication::setLibraryPaths(startup::pluginPaths(appDir, QCoreApplication::libraryPaths()));

    // Declared before the window and therefore destroyed after it, so the translation lasts as
    // long as the widgets.
    QTranslator translator;
    if (startup::loadTranslation(appDir, translator))
        QCoreApplication::installTranslator(&translator);

    // "tavelin FOLDER..." selects those folders as a restore of the remembered ones would.
    const QStringList folders = startup::startFolders(QCoreApplication::arguments(), QDir::currentPath());
    tavelinMainWindow window(tavelinMainWindow::configFromSettings(), folders);
    window.show();
    return app.exec();
}
