#include "folders/tavelindirs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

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
    ASSERT_EQ(dirs.m_lstNameFilters.size(), 26);
    EXPECT_EQ(dirs.m_lstNameFilters.first(), "*.jpg");
    EXPECT_EQ(dirs.m_lstNameFilters[12], "*.svg");
    EXPECT_EQ(dirs.m_lstNameFilters[13], "*.JPG");
    EXPECT_EQ(dirs.m_lstNameFilters.last(), "*.SVG");
}

TEST(tavelinDirs, scanFindsImageFilesOfAnyCase)
{
    const tree t({"a.jpg", "b.PNG", "c.Jpg", "d.TIFF", "e.svg", "notes.txt", ".hidden.jpg", "jpg", "sub/inner.jpg"});
    tavelinDirs dirs;
    EXPECT_TRUE(dirs.addDir(t.path(), false, true));
    EXPECT_EQ(fileNames(dirs, t.path()), (QStringList{"a.jpg", "b.PNG", "c.Jpg", "d.TIFF", "e.svg"}));
    EXPECT_EQ(dirs.numFiles(), 5u);
    EXPECT_EQ(dirs.firstDir(), t.path());

    const tree none({".x.jpg", "readme.md"});
    EXPECT_TRUE(dirs.addDir(none.path(), false, true));
    EXPECT_TRUE(dirs.m_mapDirs.contains(none.path()));
    EXPECT_TRUE(dirs.m_mapDirs.value(none.path()).isEmpty());
    EXPECT_EQ(dirs.numFiles(), 5u);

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
