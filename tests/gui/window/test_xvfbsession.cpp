#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The built program on the real xcb platform of a virtual X server, in a temporary home:
// it starts with a folder on its command line, shows its window, loads the folder,
// quits on Ctrl+Q with status 0 and leaves its settings and its cache where the desktop
// keeps them, nothing beside the program.
TEST(tavelinProgram, StartsUnderXvfbLoadsTheFolderAndQuitsOnCtrlQSavingItsSettings)
{
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "xvfb-run is missing; scripts/install-deps.sh installs it";
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "scripts/install-deps.sh installs xdotool";

    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    for (const char* sub : {"app", "home", "config", "cache", "runtime", "photos"})
        ASSERT_TRUE(dir.mkpath(sub));
    QFile::setPermissions(dir.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A copy of the program in a writable folder, which must stay as it is.
    const QString program = dir.filePath("app/tavelin");
    ASSERT_TRUE(QFile::copy(TAVELIN_APP, program));
    for (int i = 0; i < 6; ++i) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 60, 200, 200));
        ASSERT_TRUE(picture.save(dir.filePath(QString("photos/p%1.png").arg(i))));
    }
    const QString settingsPath = dir.filePath("config/lumetra Gmbh/TavelinV4.conf");
    {
        QSettings before(settingsPath, QSettings::IniFormat);
        before.setValue("Tavelin/bgColor", QColor(32, 64, 96));
        before.setValue("Search Options/number of queries", 321);
    }

    QProcess session;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("HOME", dir.filePath("home"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    // No session bus: without an address libdbus would try to start one for the X
    // display (and loses a buffer when that fails), and with the caller's address the
    // program would talk to the real desktop. A socket that does not exist fails at once,
    // and the program runs without the bus as it must on a desktop that has none.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("runtime/no-session-bus"));
    session.setProcessEnvironment(env);
    session.setProcessChannelMode(QProcess::MergedChannels);
    session.start("xvfb-run", {"-a", "-s", "-screen 0 1280x800x24", "sh", TAVELIN_XVFB_SESSION, program,
                               dir.filePath("cache/lumetra Gmbh/TavelinV4/thumbscache"), dir.filePath("photos")});
    // Beyond the script's own bounds (a minute for each of its waits).
    ASSERT_TRUE(session.waitForFinished(240000)) << session.readAll().toStdString();
    const QString output = QString::fromLocal8Bit(session.readAll());
    ASSERT_EQ(session.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(session.exitCode(), 0) << "90: no window, 91: nothing cached, 92: no sorted map\n" << output.toStdString();

    QSettings after(settingsPath, QSettings::IniFormat);
    EXPECT_FALSE(after.value("MainWindow/geometry").toByteArray().isEmpty());
    EXPECT_FALSE(after.value("MainWindow/state").toByteArray().isEmpty());
    EXPECT_EQ(after.value("Tavelin/bgColor").value<QColor>(), QColor(32, 64, 96));
    EXPECT_EQ(after.value("Search Options/number of queries").toInt(), 321);
    EXPECT_EQ(after.value("Tavelin/numFolders").toInt(), 1);
    EXPECT_EQ(after.value("Tavelin/folder0").toString(), dir.filePath("photos"));
    EXPECT_DOUBLE_EQ(after.value("Sort Options/image spacing").toDouble(), 1.2);
    EXPECT_EQ(QDir(dir.filePath("app")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"tavelin"});
}
