/*
 * Checks what the program settles before a window exists: plugin folders, translations, start
 * folders and the answers given on the command line. The functions are called directly where an
 * install folder in a temporary directory or plain values are enough. The help and language tests
 * run the built program as a child process instead, because its environment has to be set before
 * it starts. Only the catalogue test changes state shared by the whole test process, the default
 * locale and the installed translators, and it puts both back.
 */
#include "window/startup.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// An application folder "bin" beside optional "Plugins" and "Translations" folders.
struct installFixture {
    QTemporaryDir root;
    QString bin() const { return root.filePath("bin"); }
    // Only "bin" exists at first; a test adds the other folders itself, so their absence can be
    // tested too.
    installFixture() { QDir().mkpath(bin()); }
    void addFile(const QString& relative, const QByteArray& bytes)
    {
        // Opening a file for writing does not create its folder, so that is made first.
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
    // The application's folder is already in Qt's list here, yet the result names it once, at the
    // front, followed by Plugins and then the remaining Qt path.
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
        // A new folder and translator for each case, so that the file of "one file" is not counted
        // again in "two files".
        installFixture install;
        for (const auto& [name, bytes] : c.files)
            install.addFile(name, bytes);
        QTranslator translator;
        EXPECT_EQ(startup::loadTranslation(install.bin(), translator), c.loaded) << c.what;
    }
}

TEST(startup, CommandLineFoldersBecomeAbsoluteCleanPaths)
{
    // A relative name is resolved against the second argument: "../up" from /home/user gives
    // /home/up. An absolute one is only tidied, losing its "/./" and the final slash.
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
    // QT_QPA_PLATFORM goes as well, since a platform such as "offscreen" inherited from the test
    // run would let the program start without a display anyway.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    for (const auto& c : cases) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(TAVELIN_APP, c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        // A crash is told apart from an ordinary exit here, because the exit code means something
        // only after a normal exit.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.status) << qPrintable(c.args.join(' '));
        EXPECT_TRUE(out.startsWith(c.out)) << qPrintable(out);
        // Reads as "if this is the usage text, it names the folder arguments"; the version output
        // passes through the second half.
        EXPECT_TRUE(out.contains("[FOLDER...]") || !out.startsWith("Usage")) << qPrintable(out);
    }
}

// The German catalogue is compiled into the program and translates the menus; Qt's own
// catalogue comes with it, so that standard buttons match. A language without a
// catalogue keeps the English texts.
TEST(startup, TheCatalogueOfTheLocaleTranslatesTheMenus)
{
    const struct {
        QLocale locale;
        int catalogues;
        const char* file;   // the File menu's title
        const char* cancel; // a standard button of Qt's
        const char* count;  // a count in the locale's format
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), 2, "&Datei", "Abbrechen", "Der ausgewählte Ordner enthält 12.345 Bilddateien."},
        {QLocale(QLocale::German, QLocale::Austria), 2, "&Datei", "Abbrechen", "Der ausgewählte Ordner enthält 12\u00a0345 Bilddateien."},
        {QLocale(QLocale::English, QLocale::UnitedStates), 0, "&File", "Cancel", "Selected folder contains 12345 image files."},
    };
    // A default-constructed QLocale is a copy of the current default, so it has to be taken before
    // the loop changes it.
    const QLocale before;
    for (const auto& c : cases) {
        // The count depends on this default: arg() groups digits only for %L1, and then by the
        // default locale. The English text has a plain %1 and gives 12345, while the German one
        // gives 12.345 for Germany and a no-break space for Austria.
        QLocale::setDefault(c.locale);
        const QList<QTranslator*> installed = startup::installTranslations(*QCoreApplication::instance(), c.locale);
        EXPECT_EQ(installed.size(), c.catalogues) << qPrintable(c.locale.name());
        EXPECT_EQ(QCoreApplication::translate("tavelinMainWindow", "&File"), QString::fromUtf8(c.file));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(c.cancel));
        EXPECT_EQ(QCoreApplication::translate("tavelinWidget", "Selected folder contains %1 image files.").arg(12345),
                  QString::fromUtf8(c.count));
        // Installed translators serve the whole application. Left in place, the German ones would
        // still answer "&Datei" in the English case, which installs none of its own.
        for (QTranslator* t : installed) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    QLocale::setDefault(before);
}

// The program follows the system's language: LANG, and LANGUAGE before it.
TEST(startup, TheProgramSpeaksTheSystemLanguage)
{
    const struct {
        const char* lang;
        const char* language;
        bool german;
    } cases[] = {
        {"de_DE.UTF-8", "", true},
        {"C.UTF-8", "", false},
        {"en_US.UTF-8", "de", true},
        {"de_DE.UTF-8", "en", false},
    };
    for (const auto& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL and LC_MESSAGES take precedence over LANG, so values from the tester's own
        // environment would hide the one under test.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.remove(name);
        env.insert("LANG", c.lang);
        // An empty entry in the table means that LANGUAGE stays unset, not that it is set to an
        // empty text.
        if (*c.language)
            env.insert("LANGUAGE", c.language);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(TAVELIN_APP, {"--help"});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(out.contains(QString::fromUtf8("Ordner")), c.german) << c.lang << " " << c.language << "\n"
                                                                         << qPrintable(out);
    }
}
