#include "folders/desktoptrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/trashhome.h"
#include "fileworkbench.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace fileWorkbench;

namespace {

// A volume mounted at top, as the trash sees it: the folders at and below top report a
// device of their own. Only what the trash is given to look at decides: a path through
// a link to top is not below top until it is resolved.
class volumeAt : public desktopTrash {
public:
    explicit volumeAt(const QString& top) : m_top(QFile::encodeName(QFileInfo(top).canonicalFilePath())) {}

protected:
    int statOf(const QByteArray& path, struct stat& s, bool follow) const override
    {
        const int r = desktopTrash::statOf(path, s, follow);
        if (r == 0 && (path == m_top || path.startsWith(m_top + '/')))
            s.st_dev = ~s.st_dev;
        return r;
    }

private:
    QByteArray m_top;
};

QByteArray infoOf(const QString& trash, const QString& name)
{
    return readFile(trash + "/info/" + name + ".trashinfo");
}

QByteArray pathLine(const QByteArray& path)
{
    return "\nPath=" + path.toPercentEncoding("/") + "\nDeletionDate=";
}

} // namespace

// ~/link -> <root>/vol/deep/sub: a file trashed through the link goes where its real
// folder is, and its info entry names that folder, as the desktop lists it.
TEST(desktopTrash, aFileGoesToTheTrashOfItsRealPlace)
{
    const QString uid = QString::number(::geteuid());
    for (const int scenario : {0, 1, 2, 3, 4}) {
        trashHome home;
        QTemporaryDir root;
        const QString homeDir = QString::fromLocal8Bit(qgetenv("HOME"));
        const QString sub = root.filePath("vol/deep/sub");
        ASSERT_TRUE(QDir().mkpath(sub + "/x"));
        for (const char* name : {"a.jpg", "b.jpg"})
            writeFile(sub + "/" + name, name);
        ASSERT_TRUE(QFile::link("a.jpg", sub + "/l.jpg"));
        ASSERT_TRUE(QFile::link(sub, homeDir + "/link"));
        ASSERT_TRUE(QFile::link(sub + "/x", homeDir + "/up"));
        const QString realSub = QFileInfo(sub).canonicalFilePath();
        const QString vol = QFileInfo(root.filePath("vol")).canonicalFilePath();
        const QString homeTrash = QFileInfo(home.trashFiles()).path();

        struct {
            const char* name;
            bool volume;
            QString given;
            QString trash;
            QByteArray path;
        } c;
        if (scenario == 0)
            c = {"home trash", false, homeDir + "/link/a.jpg", homeTrash, QFile::encodeName(realSub + "/a.jpg")};
        if (scenario == 1)
            c = {"home trash, '..' after a link", false, homeDir + "/up/../b.jpg", homeTrash,
                 QFile::encodeName(realSub + "/b.jpg")};
        if (scenario == 2)
            c = {"home trash, the file itself a link", false, homeDir + "/link/l.jpg", homeTrash,
                 QFile::encodeName(realSub + "/l.jpg")};
        if (scenario == 3)
            c = {"the volume's own trash", true, homeDir + "/link/a.jpg", vol + "/.Trash-" + uid, "deep/sub/a.jpg"};
        if (scenario == 4) {
            // The administrator's shared trash: a folder with the sticky bit.
            ASSERT_TRUE(QDir().mkpath(vol + "/.Trash"));
            ASSERT_EQ(::chmod(QFile::encodeName(vol + "/.Trash").constData(), 01777), 0);
            c = {"the volume's shared trash", true, homeDir + "/link/a.jpg", vol + "/.Trash/" + uid, "deep/sub/a.jpg"};
        }
        SCOPED_TRACE(c.name);
        const QString name = QFileInfo(c.given).fileName();
        QString inTrash;
        QString refusal;
        const bool trashed = c.volume ? volumeAt(vol).trash(c.given, &inTrash, &refusal)
                                      : desktopTrash().trash(c.given, &inTrash, &refusal);
        ASSERT_TRUE(trashed) << qPrintable(refusal);
        EXPECT_EQ(inTrash.toStdString(), (c.trash + "/files/" + name).toStdString());
        EXPECT_TRUE(infoOf(c.trash, name).contains(pathLine(c.path))) << infoOf(c.trash, name).constData();
        EXPECT_FALSE(QFileInfo(sub + "/" + name).isSymLink() || QFileInfo::exists(sub + "/" + name));
        if (scenario == 2) {
            EXPECT_TRUE(QFileInfo(inTrash).isSymLink()) << "the link went, not its file";
            EXPECT_EQ(readFile(sub + "/a.jpg"), "a.jpg");
        } else {
            EXPECT_EQ(readFile(inTrash), name.toLatin1());
        }
        // Nothing went to a trash of the unresolved place.
        EXPECT_FALSE(QFileInfo::exists(sub + "/.Trash-" + uid));
        if (c.volume) {
            EXPECT_FALSE(QFileInfo::exists(homeTrash)) << "not the home trash";
        }
    }
}

TEST(desktopTrash, namesAreNumberedBeforeTheFirstDotAndFitTheirInfoEntry)
{
    const QByteArray x241(241, 'x');
    const struct {
        QByteArray name;
        int i;
        QByteArray expected;
    } cases[] = {
        {"a.jpg", 1, "a.jpg"},
        {"a.jpg", 2, "a.2.jpg"},
        {"IMG_0001.jpg", 10000, "IMG_0001.10000.jpg"},
        {"archive.tar.gz", 3, "archive.3.tar.gz"},
        {"README", 2, "README.2"},
        {".hidden", 2, ".hidden.2"},
        {".hidden.jpg", 2, ".hidden.2.jpg"},
        // 245 bytes and ".trashinfo" fill the 255 of a name exactly.
        {x241 + ".jpg", 1, x241 + ".jpg"},
        {x241 + "x.jpg", 1, x241 + ".jpg"},
        {x241 + "x.jpg", 2, x241.left(239) + ".2.jpg"},
        {x241 + "x.tar.gz", 1, QByteArray(242, 'x') + ".gz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktopTrash::trashName(c.name, c.i, 255), c.expected) << c.name.constData() << " " << c.i;

    // A cut never splits a character, and a long last extension is not kept.
    QByteArray accents;
    for (int i = 0; i < 125; ++i)
        accents += "\xc3\xa9";
    for (const QByteArray& name : {accents + ".jpg", QByteArray("a.") + QByteArray(250, 'y')}) {
        for (const int i : {1, 7, 123456}) {
            const QByteArray shortened = desktopTrash::trashName(name, i, 255);
            EXPECT_LE(shortened.size(), 245);
            EXPECT_EQ(QString::fromUtf8(shortened).toUtf8(), shortened) << "valid UTF-8";
            EXPECT_EQ(shortened.endsWith(".jpg"), name.endsWith(".jpg"));
        }
    }
}

// A camera library has one name many times: each goes to the trash under a name of its
// own, and a name too long for an info entry goes too.
TEST(desktopTrash, anyNumberOfFilesOfOneNameGoToTheTrash)
{
    trashHome home;
    QTemporaryDir root;
    constexpr int count = 101;
    const QString longName = QString(246, 'x') + ".jpg";
    for (int i = 0; i < count; ++i) {
        const QString folder = root.filePath(QString("card%1").arg(i));
        ASSERT_TRUE(QDir().mkpath(folder));
        writeFile(folder + "/IMG_0001.jpg", QByteArray::number(i));
        QString refusal;
        ASSERT_TRUE(desktopTrash::moveToTrash(folder + "/IMG_0001.jpg", nullptr, &refusal))
            << i << ": " << qPrintable(refusal);
        if (i < 3) {
            writeFile(folder + "/" + longName, "long " + QByteArray::number(i));
            ASSERT_TRUE(desktopTrash::moveToTrash(folder + "/" + longName, nullptr, &refusal)) << qPrintable(refusal);
        }
    }
    const QString trash = QFileInfo(home.trashFiles()).path();
    const QStringList files = names(trash + "/files");
    ASSERT_EQ(files.size(), count + 3);
    const QString realRoot = QFileInfo(root.path()).canonicalFilePath();
    for (int i = 0; i < count; ++i) {
        const QString name = i == 0 ? QString("IMG_0001.jpg") : QString("IMG_0001.%1.jpg").arg(i + 1);
        ASSERT_TRUE(files.contains(name)) << qPrintable(name);
        const QByteArray content = readFile(trash + "/files/" + name);
        // The info entry of each names the folder its file came from.
        EXPECT_TRUE(infoOf(trash, name).contains(
            pathLine(QFile::encodeName(realRoot + "/card" + QString::fromLatin1(content) + "/IMG_0001.jpg"))))
            << qPrintable(name);
    }
    int shortened = 0;
    for (const QString& name : files) {
        if (!name.startsWith("xxx"))
            continue;
        ++shortened;
        EXPECT_LE(QFile::encodeName(name).size() + 10, 255) << qPrintable(name);
        EXPECT_TRUE(name.endsWith(".jpg"));
        const QByteArray content = readFile(trash + "/files/" + name);
        ASSERT_TRUE(content.startsWith("long "));
        EXPECT_TRUE(infoOf(trash, name).contains(
            pathLine(QFile::encodeName(realRoot + "/card" + QString::fromLatin1(content.mid(5)) + "/" + longName))))
            << "the whole name is kept for restoring";
    }
    EXPECT_EQ(shortened, 3);
    EXPECT_EQ(names(trash + "/info").size(), count + 3);
}
