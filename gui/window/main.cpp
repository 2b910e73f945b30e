#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("lumetra Gmbh");
    QCoreApplication::setApplicationName("TavelinV4");

    // The main window with its docks and canvas replaces this plain window.
    QMainWindow window;
    window.setWindowTitle("Tavelin v4.2 Beta");
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
