#include "folders/tavelindirs.h"

#include "common/waitdeadline.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder tree made of empty files; names ending in "/" are folders.
class tree {
public:
    explicit tree(const QStringList& entries)
    {
        for (const QString& e : entries) {
            if (e.endsWith('/')) {
                QDir().mkpath(path(e));
            } else {
                QDir().mkpath(QFileInfo(path(e)).path());
                QFile f(path(e));
                f.open(QIODevice::WriteOnly);
            }
        }
    }
    QString path(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? m_dir.path() : m_dir.path() + "/" + relative;
    }
    void link(const QString& target, const QString& name) const
    {
        ASSERT_TRUE(QFile::link(path(target), path(name)));
    }
    // A link whose target is stored as given (relative to the link's folder).
    void relativeLink(const QByteArray& target, const QString& name) const
    {
        ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(path(name)).constData()), 0);
    }

private:
    QTemporaryDir m_dir;
};

QStringList fileNames(const tavelinDirs& dirs, const QString& key)
{
    QStringList names;
    for (const QFileInfo& info : dirs.m_mapDirs.value(key))
        names.append(info.fileName());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(tavelinDirs, nameFilters)
{
    const tavelinDirs dirs;
    // The 26 patterns of the first release in their order, then the formats of phones
    // and cameras, lower case and upper case.
    ASSERT_EQ(dirs.m_lstNameFilters.size(), 26 + 2 * 22);
    EXPECT_EQ(dirs.m_lstNameFilters.first(), "*.jpg");
    EXPECT_EQ(dirs.m_lstNameFilters[12], "*.svg");
    EXPECT_EQ(dirs.m_lstNameFilters[13], "*.JPG");
    EXPECT_EQ(dirs.m_lstNameFilters[25], "*.SVG");
    EXPECT_EQ(dirs.m_lstNameFilters[26], "*.webp");
    for (const char* pattern : {"*.heic", "*.heif", "*.avif", "*.cr2", "*.cr3", "*.nef", "*.nrw", "*.arw", "*.srf",
                                "*.sr2", "*.dng", "*.orf", "*.rw2", "*.raf", "*.pef", "*.srw", "*.3fr", "*.erf",
                                "*.kdc", "*.mrw", "*.x3f", "*.WEBP", "*.HEIC", "*.X3F"})
        EXPECT_GE(dirs.m_lstNameFilters.indexOf(pattern), 26) << pattern;
}

TEST(tavelinDirs, scanFindsImageFilesOfAnyCase)
{
    const tree t({"a.jpg", "b.PNG", "c.Jpg", "d.TIFF", "e.svg", "f.Heic", "g.webp", "h.AVIF", "i.dNg", "j.CR3",
                  "notes.txt", ".hidden.jpg", "jpg", "k.heic.txt", "sub/inner.jpg"});
    tavelinDirs dirs;
    EXPECT_TRUE(dirs.addDir(t.path(), false, true));
    EXPECT_EQ(fileNames(dirs, t.path()), (QStringList{"a.jpg", "b.PNG", "c.Jpg", "d.TIFF", "e.svg", "f.Heic", "g.webp",
                                                      "h.AVIF", "i.dNg", "j.CR3"}));
    EXPECT_EQ(dirs.numFiles(), 10u);
    EXPECT_EQ(dirs.firstDir(), t.path());

    const tree none({".x.jpg", "readme.md"});
    EXPECT_TRUE(dirs.addDir(none.path(), false, true));
    EXPECT_TRUE(dirs.m_mapDirs.contains(none.path()));
    EXPECT_TRUE(dirs.m_mapDirs.value(none.path()).isEmpty());
    EXPECT_EQ(dirs.numFiles(), 10u);

    // Not a folder, or missing: ignored without failure.
    EXPECT_TRUE(dirs.addDir(t.path("a.jpg"), false, true));
    EXPECT_TRUE(dirs.addDir(t.path("missing"), true, true));
    EXPECT_EQ(dirs.m_mapDirs.size(), 2);
}

TEST(tavelinDirs, recursionAndItsRemoval)
{
    const tree t({"1.jpg", "x/2.jpg", "x/y/3.jpg", "x/y/4.png", "z/"});
    tavelinDirs dirs;
    ASSERT_TRUE(dirs.addDir(t.path(), true, true));
    EXPECT_EQ(dirs.m_mapDirs.size(), 4);
    EXPECT_EQ(dirs.numFiles(), 4u);
    EXPECT_TRUE(dirs.m_setRecursiveRoots.contains(t.path()));
    EXPECT_TRUE(dirs.m_setRecursedDirs.contains(t.path("x/y")));

    // A subfolder that is already present is not scanned twice.
    EXPECT_TRUE(dirs.addDir(t.path("x"), true, true));
    EXPECT_EQ(dirs.numFiles(), 4u);

    dirs.removeDir(t.path());
    EXPECT_TRUE(dirs.m_mapDirs.isEmpty());
    EXPECT_EQ(dirs.numFiles(), 0u);
    EXPECT_TRUE(dirs.m_setRecursiveRoots.isEmpty());
    EXPECT_TRUE(dirs.m_setRecursedDirs.isEmpty());

    // Without recursion only the folder itself comes and goes.
    ASSERT_TRUE(dirs.addDir(t.path(), false, true));
    ASSERT_TRUE(dirs.addDir(t.path("x"), false, true));
    dirs.removeDir(t.path());
    EXPECT_EQ(dirs.m_mapDirs.keys(), QStringList{t.path("x")});
    EXPECT_EQ(dirs.numFiles(), 1u);
}

TEST(tavelinDirs, linksAreStoredUnderTheirTarget)
{
    const tree t({"real/a.jpg", "real/b.jpg", "real/deeper/c.jpg"});
    t.link("real", "alias");
    t.link("real", "real/deeper/loop"); // a link back up must not recurse for ever
    tavelinDirs dirs;
    ASSERT_TRUE(dirs.addDir(t.path("alias"), true, true));
    ASSERT_TRUE(dirs.addDir(t.path("real"), true, true));
    EXPECT_EQ(dirs.m_mapDirs.size(), 2);
    EXPECT_EQ(dirs.numFiles(), 3u);
    EXPECT_TRUE(dirs.m_mapDirs.contains(t.path("real")));
    EXPECT_EQ(dirs.symLinkName(t.path("real")), t.path("alias"));
    EXPECT_EQ(dirs.symLinkName(t.path("real/deeper")), t.path("real/deeper"));

    dirs.removeDir(t.path("alias"));
    EXPECT_FALSE(dirs.m_mapDirs.contains(t.path("real")));
    EXPECT_TRUE(dirs.m_mapSymLinks.isEmpty());
}

// A folder deleted after its scan still leaves the set when it is deselected, with the
// subfolders a recursive scan found below it and under the link it was chosen by.
TEST(tavelinDirs, vanishedFoldersLeaveTheSet)
{
    struct removal {
        const char* chosen;
        bool recursive;
        const char* deleted;
    };
    const removal cases[] = {
        {"plain", false, "plain"},
        {"deep", true, "deep"},
        {"alias", false, "target"},
        {"alias", false, "alias"},
    };
    for (const removal& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " with " + c.deleted + " deleted");
        const tree t({"plain/a.jpg", "deep/b.jpg", "deep/x/c.jpg", "deep/x/y/d.jpg", "target/e.jpg", "other/f.jpg"});
        t.link("target", "alias");
        tavelinDirs dirs;
        ASSERT_TRUE(dirs.addDir(t.path(c.chosen), c.recursive, true));
        ASSERT_TRUE(dirs.addDir(t.path("other"), false, true));

        const QString deleted = t.path(c.deleted);
        if (QFileInfo(deleted).isSymLink())
            ASSERT_TRUE(QFile::remove(deleted));
        else
            ASSERT_TRUE(QDir(deleted).removeRecursively());
        dirs.removeDir(t.path(c.chosen));

        EXPECT_EQ(dirs.m_mapDirs.keys(), QStringList{t.path("other")});
        EXPECT_EQ(dirs.numFiles(), 1u);
        EXPECT_TRUE(dirs.m_mapSymLinks.isEmpty());
        EXPECT_TRUE(dirs.m_setRecursiveRoots.isEmpty());
        EXPECT_TRUE(dirs.m_setRecursedDirs.isEmpty());
    }
}

// Requests the abort when a scan has not ended within the wait deadline, so that a
// scan that would not end fails the test instead of hanging it.
class scanWatchdog {
public:
    static constexpr std::chrono::milliseconds m_Bound{m_WaitDeadlineMs};
    scanWatchdog()
        : m_Thread([this] {
              std::unique_lock<std::mutex> lock(m_Mutex);
              if (!m_Ended.wait_for(lock, m_Bound, [this] { return m_bEnded; }))
                  m_Abort.request();
          })
    {
    }
    ~scanWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_bEnded = true;
        }
        m_Ended.notify_one();
        m_Thread.join();
    }
    const lumetra::abortFlag* flag() const { return &m_Abort; }

private:
    lumetra::abortFlag m_Abort;
    std::mutex m_Mutex;
    std::condition_variable m_Ended;
    bool m_bEnded = false;
    std::thread m_Thread;
};

// Links that lead back into the tree through other links: every folder is scanned
// once under one key and every image listed once, however many ways lead to it.
TEST(tavelinDirs, linkCyclesEnd)
{
    struct linkCase {
        const char* name;
        QStringList links; // "NAME=TARGET", targets relative to the link's folder
    };
    const linkCase cases[] = {
        {"one pair", {"l1=.", "sub/up=../l1"}},
        {"two links to the root, climbing back through them", {"l1=.", "l2=.", "sub/up1=../l1", "sub/up2=../l2", "sub/deep/up=../../l2/sub"}},
        {"links to links", {"l1=.", "l2=l1", "sub/up=../l2/l1"}},
    };
    for (const linkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const tree t({"a.jpg", "sub/b.jpg", "sub/deep/c.png"});
        for (const QString& link : c.links) {
            const QStringList parts = link.split('=');
            t.relativeLink(parts[1].toUtf8(), parts[0]);
        }
        const scanWatchdog watchdog;
        tavelinDirs dirs;
        ASSERT_TRUE(dirs.addDir(t.path(), true, true, watchdog.flag())) << "the scan did not end";
        EXPECT_EQ(dirs.m_mapDirs.size(), 3) << dirs.m_mapDirs.keys().join(' ').toStdString();
        EXPECT_EQ(dirs.numFiles(), 3u);
        QSet<QString> images;
        for (const QList<QFileInfo>& files : dirs.m_mapDirs)
            for (const QFileInfo& file : files)
                images.insert(file.canonicalFilePath());
        EXPECT_EQ(images.size(), 3);

        dirs.removeDir(t.path());
        EXPECT_TRUE(dirs.m_mapDirs.isEmpty());
        EXPECT_EQ(dirs.numFiles(), 0u);
        // Removed folders can be scanned again.
        ASSERT_TRUE(dirs.addDir(t.path(), true, true));
        EXPECT_EQ(dirs.numFiles(), 3u);
    }
}

// Every spelling of a folder is the same key: the cache stores tables under it.
TEST(tavelinDirs, spellingsOfAFolderAreOneKey)
{
    const tree t({"x/a.jpg", "x/sub/b.jpg"});
    tavelinDirs dirs;
    const QString key = t.path("x");
    for (const QString& spelling : {key + "/", key + "/./", key + "/sub/..", key + "//", t.path() + "/./x/../x"}) {
        SCOPED_TRACE(spelling.toStdString());
        ASSERT_TRUE(dirs.addDir(spelling, false, true));
        EXPECT_EQ(dirs.m_mapDirs.keys().join(" ").toStdString(), key.toStdString());
        EXPECT_EQ(dirs.numFiles(), 1u);
    }
    dirs.removeDir(key + "/");
    EXPECT_TRUE(dirs.m_mapDirs.isEmpty());

    // A relative path is taken from the working folder.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(t.path()));
    dirs.addDir("x/", true, true);
    QDir::setCurrent(before);
    EXPECT_EQ(dirs.m_mapDirs.keys().join(" ").toStdString(), (key + " " + key + "/sub").toStdString());
    EXPECT_TRUE(dirs.m_setRecursiveRoots.contains(key));
}

TEST(tavelinDirs, abortLeavesTheSetAsItWas)
{
    const tree t({"a.jpg", "b.jpg", "sub/c.jpg"});
    lumetra::abortFlag abort;
    abort.request();
    tavelinDirs dirs;
    EXPECT_FALSE(dirs.addDir(t.path(), true, true, &abort));
    EXPECT_TRUE(dirs.m_mapDirs.isEmpty());
    EXPECT_EQ(dirs.numFiles(), 0u);

    abort.clear();
    EXPECT_TRUE(dirs.addDir(t.path(), true, true, &abort));
    EXPECT_EQ(dirs.numFiles(), 3u);
}

// Lists come in name order whatever order the file system keeps (creation order on
// some, name hashes on others), after a scan as after a re-read.
TEST(tavelinDirs, filesAreListedByName)
{
    QStringList names;
    for (int i = 0; i < 24; ++i)
        names.prepend(QString("img%1.jpg").arg(i, 2, 10, QChar('0')));
    names.append({"B.png", "a.PNG", "_c.gif"});
    tree t(names);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    const auto listed = [](const tavelinDirs& dirs, const QString& key) {
        QStringList order;
        for (const QFileInfo& info : dirs.m_mapDirs.value(key))
            order.append(info.fileName());
        return order;
    };
    tavelinDirs dirs;
    ASSERT_TRUE(dirs.addDir(t.path(), false, true));
    EXPECT_EQ(listed(dirs, t.path()).join(" ").toStdString(), sorted.join(" ").toStdString());
    QFile(t.path("img99.jpg")).open(QIODevice::WriteOnly);
    dirs.updateDir(t.path());
    sorted.append("img99.jpg");
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(listed(dirs, t.path()).join(" ").toStdString(), sorted.join(" ").toStdString());
}

// Names that are no valid UTF-8 have no QString of their own; Qt's listing skips them.
// They are listed under the name Qt shows (which opens nothing), so a load counts them
// as failed rather than missing them without a word.
TEST(tavelinDirs, namesThatAreNoTextAreListed)
{
    const tree t({"good.jpg"});
    const struct {
        QByteArray raw;
        bool listed;
    } cases[] = {
        {"bad\xff.jpg", true},
        {"\xc3\x28.PNG", true},       // a broken two-byte sequence
        {"\xe9t\xe9.tif", true},       // Latin-1
        {"\xff.txt", false},           // no image name
        {".\xff.jpg", false},          // hidden
        {"\xff" "dir.jpg/", false},    // a folder
    };
    for (const auto& c : cases) {
        const QByteArray path = QFile::encodeName(t.path()) + "/" + c.raw;
        if (c.raw.endsWith('/')) {
            ASSERT_EQ(::mkdir(path.chopped(1).constData(), 0700), 0);
        } else {
            const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0600);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }
    tavelinDirs dirs;
    ASSERT_TRUE(dirs.addDir(t.path(), false, true));
    QStringList expected{"good.jpg"};
    for (const auto& c : cases)
        if (c.listed)
            expected.append(QString::fromUtf8(c.raw));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fileNames(dirs, t.path()).join('|').toStdString(), expected.join('|').toStdString());
    EXPECT_EQ(dirs.numFiles(), 4u);
    for (const QFileInfo& file : dirs.m_mapDirs.value(t.path()))
        EXPECT_EQ(file.exists(), file.fileName() == "good.jpg") << file.fileName().toStdString();
}

TEST(tavelinDirs, updateDirRereadsTheFileList)
{
    tree t({"a.jpg", "b.jpg"});
    tavelinDirs dirs;
    ASSERT_TRUE(dirs.addDir(t.path(), false, true));
    QFile::remove(t.path("a.jpg"));
    QFile(t.path("c.png")).open(QIODevice::WriteOnly);
    QFile(t.path("d.gif")).open(QIODevice::WriteOnly);
    dirs.updateDir(t.path());
    EXPECT_EQ(fileNames(dirs, t.path()), (QStringList{"b.jpg", "c.png", "d.gif"}));
    EXPECT_EQ(dirs.numFiles(), 3u);
    dirs.updateDir(t.path("nowhere"));
    EXPECT_EQ(dirs.numFiles(), 3u);
}

TEST(tavelinDirs, dirtyAndClear)
{
    const tree a({"1.jpg"});
    const tree b({"2.jpg"});
    tavelinDirs dirs;
    EXPECT_FALSE(dirs.dirty());
    EXPECT_EQ(dirs.firstDir(), QString());
    dirs.addDir(a.path(), true, true);
    dirs.addDir(b.path(), false, true);
    EXPECT_TRUE(dirs.dirty());
    dirs.m_setLoaded = {a.path(), b.path()};
    EXPECT_FALSE(dirs.dirty());
    dirs.m_setLoaded = {a.path(), "/elsewhere"};
    EXPECT_TRUE(dirs.dirty());

    const tavelinDirs backup = dirs;
    dirs.clear();
    EXPECT_EQ(dirs.numFiles(), 0u);
    EXPECT_TRUE(dirs.m_mapDirs.isEmpty());
    EXPECT_FALSE(dirs.dirty());
    EXPECT_TRUE(dirs.m_setRecursiveRoots.contains(a.path())); // kept by clear()
    EXPECT_EQ(backup.numFiles(), 2u);
    EXPECT_EQ(backup.m_mapDirs.size(), 2);
}
