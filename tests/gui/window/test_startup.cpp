#include "window/startup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// An application folder "bin" beside optional "Plugins" and "Translations" folders.
struct installFixture {
    QTemporaryDir root;
    QString bin() const { return root.filePath("bin"); }
    installFixture() { QDir().mkpath(bin()); }
    void addFile(const QString& relative, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(root.filePath(relative)).path());
        QFile f(root.filePath(relative));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
};

// The smallest file QTranslator accepts: the magic number and no sections.
const QByteArray emptyQm = QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd");

}

TEST(startup, PluginFoldersArePrependedAndQtsOwnStay)
{
    installFixture install;
    QDir().mkpath(install.root.filePath("Plugins"));
    const QStringList qt = {"/usr/lib/qt6/plugins", install.bin()};
    const QStringList paths = startup::pluginPaths(install.bin(), qt);
    EXPECT_EQ(paths, QStringList({install.bin(), install.root.filePath("Plugins"), "/usr/lib/qt6/plugins"}));

    // Without a Plugins folder the second entry is the parent of the application's folder.
    QDir(install.root.filePath("Plugins")).removeRecursively();
    EXPECT_EQ(startup::pluginPaths(install.bin(), {}), QStringList({install.bin(), QDir(install.root.path()).absolutePath()}));
}

TEST(startup, OnlyASingleTranslationFileIsLoaded)
{
    const struct {
        const char* what;
        QList<QPair<QString, QByteArray>> files;
        bool loaded;
    } cases[] = {
        {"no folder", {}, false},
        {"one file", {{"Translations/de.qm", emptyQm}}, true},
        {"two files", {{"Translations/de.qm", emptyQm}, {"Translations/fr.qm", emptyQm}}, false},
        {"one damaged file", {{"Translations/de.qm", "not a translation"}}, false},
        {"other files only", {{"Translations/readme.txt", "x"}}, false},
    };
    for (const auto& c : cases) {
        installFixture install;
        for (const auto& [name, bytes] : c.files)
            install.addFile(name, bytes);
        QTranslator translator;
        EXPECT_EQ(startup::loadTranslation(install.bin(), translator), c.loaded) << c.what;
    }
}

TEST(startup, CommandLineFoldersBecomeAbsoluteCleanPaths)
{
    EXPECT_EQ(startup::startFolders({"photos", "/data/./trips/", "../up"}, "/home/user"),
              QStringList({"/home/user/photos", "/data/trips", "/home/up"}));
    EXPECT_TRUE(startup::startFolders({}, "/home/user").isEmpty());
}

// --help and --version answer without any window system: no display, no platform.
TEST(startup, HelpAndVersionNeedNoDisplay)
{
    const struct {
        QStringList args;
        int status;
        const char* out;
    } cases[] = {
        {{"--version"}, 0, "tavelin "},
        {{"-v"}, 0, "tavelin "},
        {{"--help"}, 0, "Usage: "},
        {{"photos", "-h"}, 0, "Usage: "},
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    for (const auto& c : cases) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(TAVELIN_APP, c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.status) << qPrintable(c.args.join(' '));
        EXPECT_TRUE(out.startsWith(c.out)) << qPrintable(out);
        EXPECT_TRUE(out.contains("[FOLDER...]") || !out.startsWith("Usage")) << qPrintable(out);
    }
}
