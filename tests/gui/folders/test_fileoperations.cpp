/*
 * Checks fileOperations against real files: the choice of free names, copies, renames, moved
 * links, the trash, and the texts that tell what failed. Most tests build folders with a
 * workbench, run an operation on its records and compare names, contents and hashes with the state
 * before, so that a lost, doubled or replaced file shows up. Failures come through the
 * m_beforeTransfer callback, an overridden writeBlock, or real conditions such as permissions,
 * limits and small mounted file systems. Checks that need an ordinary user run in nonRootChild and
 * hand back a string, which is empty when all went well and otherwise says what went wrong.
 */
#include "folders/fileoperations.h"

#include "folders/desktoptrash.h"
#include "folders/tavelindirs.h"
#include "thumbs/thumbnail.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/logcapture.h"
#include "common/nonrootchild.h"
#include "common/trashhome.h"

#include <QElapsedTimer>
#include <QUrl>

#include "fileworkbench.h"

#include <memory>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fileWorkbench;

namespace {

// Content of the files that the tests plant in the role of another program. Finding it unchanged
// afterwards shows that the operation did not write over them.
constexpr const char* g_Meanwhile = "appeared meanwhile";

// Another program takes the name "raced.jpg" in the destination between the choice of
// the name and the transfer.
void raceForTheName(fileOperations& ops)
{
    // The name is free when the callback starts and taken when it returns. Only a transfer that
    // refuses an existing target leaves g_Meanwhile in place; checking the name beforehand is not
    // enough.
    ops.m_beforeTransfer = [](const QString& target) {
        if (target.endsWith("/raced.jpg"))
            writeFile(target, g_Meanwhile);
    };
}

// Makes the transfer of one file fail as on a full disk, after part of it was written.
class fullDisk : public fileOperations {
protected:
    qint64 writeBlock(QFile& out, const char* data, qint64 size) override
    {
        // The first block finds an empty file and is written; the second finds size() above 0 and
        // gets -1, the value QFile::write returns on an error. A file that fits in one block would
        // therefore be copied without failing.
        if (out.size() > 0)
            return -1;
        return fileOperations::writeBlock(out, data, size);
    }
};

// Removes the destination folder, and with it the name being written, after the
// first block of a copy, as another program could; with `replace` a new folder holding
// a file of the same name takes its place.
class vanishingDestination : public fileOperations {
public:
    explicit vanishingDestination(bool replace) : m_bReplace(replace) {}

protected:
    qint64 writeBlock(QFile& out, const char* data, qint64 size) override
    {
        // The block is written before the folder goes, and `out` stays open. On Unix an open file
        // can still be written after its name is removed, so no later write reports the loss.
        // Further blocks repeat the removal and, with m_bReplace, plant the other file anew.
        const qint64 written = fileOperations::writeBlock(out, data, size);
        const QFileInfo target(out.fileName());
        QDir(target.absolutePath()).removeRecursively();
        if (m_bReplace) {
            QDir().mkpath(target.absolutePath());
            writeFile(target.absoluteFilePath(), g_Meanwhile);
        }
        return written;
    }

private:
    bool m_bReplace;
};

// Makes the permissions of everything below root the owner's again, so that the test
// can remove what a check made read-only.
void restorePermissions(const QString& root)
{
    QDirIterator it(root, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    while (it.hasNext()) {
        const QString path = it.next();
        // Setting permissions follows a link, which would change the file it names, perhaps one
        // outside root.
        if (!it.fileInfo().isSymLink())
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// One delete of photos/f.jpg, run by nonRootChild as an ordinary user, with a trash
// made beforehand that `spoil` may break. expected: the file's name in the trash, or
// null when the trash must refuse it (then the question about deleting for good is
// asked, answered no, and the file must be where it was).
struct trashProbe {
    const char* name;
    // Gets the path of the trash this probe is expected to use and runs after the photo has been
    // written. May be empty, which leaves the trash as it is.
    std::function<void(const QString& trash)> spoil;
    const char* expected;
    // The photo on a small file system of its own, so that it goes to that volume's
    // trash; with noInodes the home is on it too and no inode is left (both need root).
    bool ownVolume = false;
    bool noInodes = false;
    // The photo is deleted through a link in root to its folder, volume/deep/sub.
    bool throughLink = false;
};

// Returns an empty string when every check holds, "no folders" or "no link" when the setup fails,
// and otherwise the failed checks joined by "; ". It changes HOME and XDG_DATA_HOME of the process
// it runs in, so it belongs in a child process.
std::string deleteAsUser(const QString& root, const trashProbe& probe)
{
    const QString volume = root + "/volume";
    const QString home = (probe.noInodes ? volume : root) + "/home";
    // With no flag set the photo is root/photos/f.jpg and the home root/home, on one file system.
    // ownVolume moves the photo alone to root/volume/photos, noInodes moves both onto the volume,
    // and throughLink puts the photo in volume/deep/sub.
    const QString photos = probe.throughLink ? volume + "/deep/sub" : (probe.ownVolume || probe.noInodes ? volume : root) + "/photos";
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/share").toUtf8());
    // Has to follow the two qputenv calls, since Qt takes this location from XDG_DATA_HOME; the
    // result is home/share/Trash.
    const QString homeTrash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    // On a volume of its own the trash is the folder .Trash-<user id> at its top. Only the home
    // trash is made below, so in that case the delete has to make the folder itself.
    const QString trash = probe.ownVolume ? volume + "/.Trash-" + QString::number(::geteuid()) : homeTrash;
    const QString photo = photos + "/f.jpg";
    if (!QDir().mkpath(photos) || !QDir().mkpath(homeTrash + "/files") || !QDir().mkpath(homeTrash + "/info"))
        return "no folders";
    writeFile(photo, "photo");
    if (probe.throughLink && !QFile::link(photos, root + "/link"))
        return "no link";
    // The photo and the link must exist by now: a probe may use up the inodes or set the file size
    // limit to 0, after which they could not be made.
    if (probe.spoil)
        probe.spoil(trash);
    // Read after spoil, so that entries planted by a probe count as already there.
    const QStringList infoBefore = names(trash + "/info");

    thumbnail record;
    // With throughLink the record names the file by way of root/link, while `photo` keeps its real
    // path. The checks below use the real one.
    record.m_FileInfo = QFileInfo(probe.throughLink ? root + "/link/f.jpg" : photo);
    record.m_uFlags |= thumbnail::m_SelectFlag;
    int asked = 0;
    QList<fileTransfer> refused;
    fileOperations ops;
    const fileOpResult r = ops.deleteRecords({&record}, [&asked, &refused](const QList<fileTransfer>& files) {
        refused = files;
        // The comma counts the question and then answers no, so nothing is deleted for good.
        return ++asked, false;
    });
    // Done before any check can fail, so that the caller's temporary folder can be removed
    // whatever the outcome.
    restorePermissions(root);

    std::string wrong;
    // Collects instead of stopping, so that one report names everything that went wrong in the
    // child.
    const auto expect = [&wrong](bool ok, const char* what) {
        if (!ok)
            wrong += std::string(wrong.empty() ? "" : "; ") + what;
    };
    if (probe.expected) {
        const QString name = probe.expected;
        // An info entry in a volume's trash gives the path from the top of that volume, such as
        // photos/f.jpg; one in the home trash gives the absolute path, percent-encoded with its
        // slashes kept. Through the link it must be the real deep/sub/f.jpg, not link/f.jpg.
        const QByteArray path = probe.throughLink ? QByteArray("deep/sub/f.jpg")
                                : probe.ownVolume ? QByteArray("photos/f.jpg")
                                                  : QUrl::toPercentEncoding(photo, "/");
        expect(r.done == 1 && r.failed == 0 && asked == 0, "not trashed");
        expect(!QFileInfo::exists(photo), "still in its folder");
        expect(readFile(trash + "/files/" + name) == "photo", "not in the trash under the expected name");
        // The line break before Path= and the DeletionDate key after it pin the whole value; a
        // longer path that merely contains the right one would not match.
        expect(readFile(trash + "/info/" + name + ".trashinfo").contains("\nPath=" + path + "\nDeletionDate="),
               "no info entry with its path");
        expect(names(trash + "/info").size() == infoBefore.size() + 1, "not one new info entry");
    } else {
        expect(r.done == 0 && r.failed == 1, "not counted as failed");
        expect(asked == 1, "the question about deleting for good was not asked once");
        // The question names the file and the trash's reason.
        const QString question = fileOperations::confirmPermanentDeletion(refused).text;
        // The size is tested first, because refused stays empty when the question was never asked
        // and refused[0] would then be out of range.
        expect(refused.size() == 1 && refused[0].source == photo && !refused[0].systemError.isEmpty() &&
                   question.contains(photo + ": " + refused[0].systemError),
               "the question does not name the file with the reason");
        expect(readFile(photo) == "photo", "the photo is not where it was");
        expect(names(trash + "/info") == infoBefore, "an info entry was left in the trash");
    }
    return wrong;
}

} // namespace

TEST(fileOperations, uniqueNameTakesTheFirstFreeSuffix)
{
    // These are 98 names, a_2.jpg to a_99.jpg. With a.jpg present too, no name is free; mid(0, 97)
    // leaves out a_99.jpg, which then has to be found as the last possible one.
    QStringList all;
    for (int i = 2; i <= 99; ++i)
        all.append(QString("a_%1.jpg").arg(i));
    // Suffixes count from 2, the first gap is used even when a higher number is taken (a_4.jpg
    // present still gives a_3.jpg), and the suffix goes before the first dot, so archive.tar.gz
    // becomes archive_2.tar.gz.
    const struct {
        const char* file;
        QStringList present;
        const char* expected; // nullptr: no name is free
    } cases[] = {
        {"a.jpg", {}, "a.jpg"},
        {"a.jpg", {"a.jpg"}, "a_2.jpg"},
        {"a.jpg", {"a.jpg", "a_2.jpg"}, "a_3.jpg"},
        {"a.jpg", {"a.jpg", "a_2.jpg", "a_4.jpg"}, "a_3.jpg"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive_2.tar.gz"},
        {"README", {"README"}, "README_2"},
        {"a.jpg", QStringList{"a.jpg"} + all, nullptr},
        {"a.jpg", QStringList{"a.jpg"} + all.mid(0, 97), "a_99.jpg"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        for (const QString& name : c.present)
            writeFile(dir.filePath(name), "x");
        QString out = "unchanged";
        // The source is only a path here, in another folder than the one searched; no file is made
        // for it.
        const bool found = fileOperations::uniqueFileName(out, QFileInfo("/elsewhere/" + QString(c.file)), QDir(dir.path()));
        EXPECT_EQ(found, c.expected != nullptr) << c.file << " with " << c.present.size() << " present";
        if (c.expected) {
            EXPECT_EQ(out, c.expected);
        }
    }
    // A dangling link takes its name too.
    QTemporaryDir dir;
    // QFileInfo::exists() is false for a link whose file is missing, so a search that asked only
    // that would take a.jpg for free.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("a.jpg")));
    QString out;
    ASSERT_TRUE(fileOperations::uniqueFileName(out, QFileInfo("a.jpg"), QDir(dir.path())));
    EXPECT_EQ(out, "a_2.jpg");
}

TEST(fileOperations, copyKeepsSourcesAndNeverReplacesAFile)
{
    // With b.jpg and b_2.jpg taken, the copy of b.jpg must become b_3.jpg; full.jpg with
    // full_2.jpg to full_99.jpg leaves that file no name at all.
    QStringList taken = {"b.jpg", "b_2.jpg"};
    for (int i = 2; i <= 99; ++i)
        taken.append(QString("full_%1.jpg").arg(i));
    taken.append("full.jpg");
    workbench w({"a.jpg", "b.jpg", "big.png", "archive.tar.gz", "full.jpg", "gone.jpg", "raced.jpg"}, taken + QStringList{"archive.tar.gz"});
    // Taken while gone.jpg still exists, which is why its content is listed as removed in the
    // comparison at the end.
    const auto before = hashes({w.src, w.dst});
    QFile::remove(w.src + "/gone.jpg"); // deleted behind the application's back
    // An old photo: its copy keeps the time it was last changed.
    const QDateTime taken2019(QDate(2019, 6, 1), QTime(12, 30, 15, 250), Qt::UTC);
    {
        QFile old(w.src + "/big.png");
        // Setting a file time needs an open file. ReadWrite leaves the content alone, where
        // WriteOnly by itself would empty it.
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        ASSERT_TRUE(old.setFileTime(taken2019, QFileDevice::FileModificationTime));
    }

    fileOperations ops;
    raceForTheName(ops);
    // Has to exist before the copy starts, or the warnings would be missed.
    const logCapture log("tavelin.files");
    const fileOpResult r = ops.copyRecords(w.selected(), w.dst);
    EXPECT_EQ(r.done, 4u);
    EXPECT_EQ(r.failed, 3u) << "gone, full (no free name up to _99), raced";
    // One warning for each file that failed, naming it and why.
    const QStringList warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 3) << qPrintable(warnings.join('\n'));
    const QStringList expected[] = {{"full.jpg", "every free name"}, {"gone.jpg", "no such file"}, {"raced.jpg", "exists"}};
    for (const QStringList& e : expected) {
        // Filtering by the full source path shows that each failed file has exactly one warning; a
        // single message about all three would not do.
        const QStringList of = warnings.filter(w.src + "/" + e[0]);
        ASSERT_EQ(of.size(), 1) << qPrintable(e[0]);
        EXPECT_TRUE(of[0].contains(e[1], Qt::CaseInsensitive)) << qPrintable(of[0]);
    }

    for (const char* name : {"a.jpg", "b_3.jpg", "big.png", "archive_2.tar.gz"})
        EXPECT_TRUE(QFileInfo::exists(w.dst + "/" + name)) << name;
    EXPECT_EQ(readFile(w.dst + "/b_3.jpg"), contentOf("b.jpg"));
    EXPECT_EQ(readFile(w.dst + "/big.png"), contentOf("big.png"));
    EXPECT_EQ(QFileInfo(w.dst + "/big.png").lastModified().toUTC(), taken2019);
    EXPECT_EQ(readFile(w.dst + "/b.jpg"), "already here: b.jpg");
    EXPECT_EQ(readFile(w.dst + "/raced.jpg"), g_Meanwhile);
    // A name lost after it was chosen is a failure and is not tried again under the next suffix.
    EXPECT_FALSE(QFileInfo::exists(w.dst + "/raced_2.jpg"));
    // Every source is still in place; the destination gained exactly the copies.
    EXPECT_EQ(names(w.src).size(), 6);
    const QList<QByteArray> copies = {contentOf("a.jpg"), contentOf("b.jpg"), contentOf("big.png"), contentOf("archive.tar.gz")};
    // The destination gained four copies and the planted raced.jpg, and gone.jpg left the source.
    // A source that was changed or a file that was replaced would upset this sum.
    EXPECT_EQ(hashes({w.src, w.dst}), changed(before, copies + QList<QByteArray>{g_Meanwhile}, {contentOf("gone.jpg")}));
    // A copy leaves the selection alone.
    EXPECT_TRUE(w.gone().isEmpty());
    for (const thumbnail* t : w.selected())
        EXPECT_TRUE(t->m_uFlags & thumbnail::m_SelectFlag);
}

TEST(fileOperations, failedCopiesLeaveNoPartAndTheSourceUntouched)
{
    {
        SCOPED_TRACE("full destination");
        // Two files, each larger than one block, so both fail on their second block. The count of
        // 2 also shows that the first failure does not end the run.
        workbench w({"big1.jpg", "big2.jpg"});
        fullDisk ops;
        const fileOpResult r = ops.copyRecords(w.selected(), w.dst);
        EXPECT_EQ(r.done, 0u);
        EXPECT_EQ(r.failed, 2u);
        EXPECT_TRUE(names(w.dst).isEmpty()) << qPrintable(names(w.dst).join(','));
        EXPECT_EQ(readFile(w.src + "/big1.jpg"), contentOf("big1.jpg"));
    }
    {
        SCOPED_TRACE("vanished destination");
        workbench w({"a.jpg", "b.jpg"});
        // The folder is missing from the start, and neither a copy nor a move may make it again.
        ASSERT_TRUE(QDir(w.dst).removeRecursively());
        fileOperations ops;
        EXPECT_EQ(ops.copyRecords(w.selected(), w.dst).failed, 2u);
        EXPECT_EQ(ops.moveRecords(w.selected(), w.dst).failed, 2u);
        EXPECT_FALSE(QFileInfo::exists(w.dst));
        EXPECT_EQ(names(w.src), (QStringList{"a.jpg", "b.jpg"}));
        EXPECT_TRUE(w.gone().isEmpty());
    }
    {
        SCOPED_TRACE("read-only destination");
        // Permission bits do not hold root back, so the refusal can be seen only as an ordinary
        // user.
        EXPECT_EQ(nonRootChild::run([] {
                      workbench w({"a.jpg"});
                      // Without write permission no entry can be made in the folder, but it can
                      // still be listed, which names(w.dst) needs below.
                      QFile::setPermissions(w.dst, QFile::ReadOwner | QFile::ExeOwner);
                      fileOperations ops;
                      const bool failed = ops.copyRecords(w.selected(), w.dst).failed == 1 &&
                                          ops.moveRecords(w.selected(), w.dst).failed == 1;
                      const bool kept = names(w.src) == QStringList{"a.jpg"} && names(w.dst).isEmpty();
                      // Must come while w still exists, so that its folders can be removed when it
                      // goes out of scope.
                      restorePermissions(w.root.path());
                      return std::string(failed ? "" : "not refused") + (kept ? "" : " files moved");
                  }),
                  "");
    }
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "destination replaced while copying" : "destination removed while copying");
        workbench w({"big.jpg"});
        vanishingDestination ops(replaced);
        // Every write succeeds here, so the loss can be seen only by looking at the destination
        // again. When it was replaced, a file of the right name is even there, so finding the name
        // is no proof of a copy.
        EXPECT_TRUE(ops.copyFile(w.src + "/big.jpg", w.dst).isEmpty()) << "the copy is not there";
        EXPECT_EQ(readFile(w.src + "/big.jpg"), contentOf("big.jpg"));
        EXPECT_EQ(readFile(w.dst + "/big.jpg"), replaced ? QByteArray(g_Meanwhile) : QByteArray()) << "the other file stays";
    }
}

TEST(fileOperations, moveRenamesEachFileOnceAndMarksItsRecord)
{
    // b.jpg has to become b_2.jpg and c.tar.gz has to become c_3.tar.gz, past the two names
    // present. gone.jpg and raced.jpg fail, which makes three done and two failed.
    workbench w({"a.jpg", "b.jpg", "c.tar.gz", "gone.jpg", "raced.jpg"}, {"b.jpg", "c.tar.gz", "c_2.tar.gz"});
    const auto before = hashes({w.src, w.dst});
    QFile::remove(w.src + "/gone.jpg");
    fileOperations ops;
    raceForTheName(ops);
    const fileOpResult r = ops.moveRecords(w.selected(), w.dst);
    EXPECT_EQ(r.done, 3u);
    EXPECT_EQ(r.failed, 2u);
    // The folder is listed once although three files left it.
    EXPECT_EQ(r.sourceFolders, QStringList{QFileInfo(w.src).absoluteFilePath()});
    EXPECT_EQ(names(w.src), QStringList{"raced.jpg"});
    EXPECT_EQ(names(w.dst), (QStringList{"a.jpg", "b.jpg", "b_2.jpg", "c.tar.gz", "c_2.tar.gz", "c_3.tar.gz", "raced.jpg"}));
    EXPECT_EQ(readFile(w.dst + "/b_2.jpg"), contentOf("b.jpg"));
    EXPECT_EQ(readFile(w.dst + "/raced.jpg"), g_Meanwhile);
    EXPECT_EQ(readFile(w.src + "/raced.jpg"), contentOf("raced.jpg"));

    // Each file exists exactly once, at its source or its destination.
    EXPECT_EQ(hashes({w.src, w.dst}), changed(before, {g_Meanwhile}, {contentOf("gone.jpg")}));

    EXPECT_EQ(w.gone(), (QStringList{"a.jpg", "b.jpg", "c.tar.gz"}));
    for (const thumbnail* t : w.selected()) {
        const bool moved = t->m_uFlags & thumbnail::m_MovedOrDeletedFlag;
        EXPECT_EQ(bool(t->m_uFlags & thumbnail::m_SelectFlag), !moved) << "failed files keep their selection";
    }
}

TEST(fileOperations, moveIsARenameOnly)
{
    // Another file system: the rename fails and nothing is copied.
    QTemporaryDir other("/dev/shm/tavelin-move-XXXXXX");
    workbench w({"a.jpg"});
    struct stat a {}, b {};
    // Two paths are on different file systems when their st_dev differ. If they are equal the
    // rename would succeed, and the test would say nothing about crossing over.
    if (!other.isValid() || ::stat(qPrintable(other.path()), &a) != 0 || ::stat(qPrintable(w.src), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    fileOperations ops;
    const logCapture log("tavelin.files");
    const fileOpResult r = ops.moveRecords(w.selected(), other.path());
    EXPECT_EQ(r.done, 0u);
    EXPECT_EQ(r.failed, 1u);
    // The system's own reason reaches the log.
    ASSERT_EQ(log.warnings().size(), 1);
    // The expected words come from the same error number, so the check does not depend on the
    // system's language.
    EXPECT_TRUE(log.warnings()[0].contains(w.src + "/a.jpg") && log.warnings()[0].contains(qt_error_string(EXDEV)))
        << qPrintable(log.warnings()[0]);
    EXPECT_TRUE(names(other.path()).isEmpty());
    EXPECT_EQ(readFile(w.src + "/a.jpg"), contentOf("a.jpg"));
    EXPECT_TRUE(w.gone().isEmpty());
}

namespace {

// The target text of the link at path, as written; empty when path is no link.
QByteArray linkText(const QString& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    // readlink() does not end the text with a zero byte, so its length has to come from n; -1, for
    // a path that is no link, gives an empty array.
    return n < 0 ? QByteArray() : QByteArray(buffer, qsizetype(n));
}

} // namespace

// A link moved to another folder still names the file it named; a link whose file is
// not there is refused as what it is.
TEST(fileOperations, movedLinksKeepNamingTheirFile)
{
    QTemporaryDir root;
    const QString src = root.filePath("src");
    // The root may itself be reached through a link. The absolute target checked further down is
    // built from the resolved path, so the expected one has to be resolved too.
    const QString real = QFileInfo(root.path()).canonicalFilePath();
    for (const char* folder : {"src", "dst", "deeper/dst", "photos/sub"})
        ASSERT_TRUE(QDir().mkpath(root.filePath(folder)));
    writeFile(root.filePath("photos/a.jpg"), "photos/a.jpg");
    // Same name as photos/a.jpg but other content. Tidied as mere text, "lnk/../a.jpg" would lead
    // here; followed by the system it leads to photos/a.jpg, and the content tells the two apart.
    writeFile(src + "/a.jpg", "src/a.jpg");
    writeFile(src + "/orig.jpg", "src/orig.jpg");
    ASSERT_TRUE(QFile::link(root.filePath("photos/sub"), src + "/lnk"));
    // A relative target counts from the link's own folder. ../photos/a.jpg in src names
    // root/photos/a.jpg; from deeper/dst, one level further down, that takes ../../photos/a.jpg,
    // and from dst, at the same depth as src, the text stays as it was.
    const struct {
        const char* link;
        const char* text; // the link's own target
        const char* destination;
        QByteArray movedText;
        const char* content; // what the moved link reads
    } cases[] = {
        {"rel.jpg", "../photos/a.jpg", "deeper/dst", "../../photos/a.jpg", "photos/a.jpg"},
        {"same.jpg", "../photos/a.jpg", "dst", "../photos/a.jpg", "photos/a.jpg"},
        {"here.jpg", "orig.jpg", "dst", "../src/orig.jpg", "src/orig.jpg"},
        // ".." after a linked folder is where the system goes, not back where it came from.
        {"up.jpg", "lnk/../a.jpg", "dst", "../photos/a.jpg", "photos/a.jpg"},
        {"abs.jpg", nullptr, "deeper/dst", QFile::encodeName(root.filePath("photos/a.jpg")), "photos/a.jpg"},
        // A link to a link stays one.
        {"chain.jpg", "here2.jpg", "deeper/dst", "../../src/here2.jpg", "src/orig.jpg"},
    };
    // The text is stored as given, so it counts from src and not from the current folder.
    // chain.jpg points at this link, and the moved text must name here2.jpg, not the orig.jpg
    // behind it.
    ASSERT_TRUE(QFile::link("orig.jpg", src + "/here2.jpg"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // A null text stands for the absolute path, which is known only once the temporary folder
        // exists.
        const QByteArray text = c.text ? QByteArray(c.text) : QFile::encodeName(root.filePath("photos/a.jpg"));
        // symlink() stores the bytes untouched, so "lnk/../a.jpg" reaches the disk with its ".."
        // in place.
        ASSERT_EQ(::symlink(text.constData(), QFile::encodeName(src + "/" + c.link).constData()), 0);
        fileOperations ops;
        const fileTransfer t = ops.moveTo(src + "/" + c.link, root.filePath(c.destination));
        ASSERT_EQ(t.failure, fileOpFailure::None) << qPrintable(t.systemError);
        EXPECT_EQ(t.target, root.filePath(c.destination) + "/" + c.link);
        EXPECT_EQ(linkText(t.target), c.movedText);
        EXPECT_EQ(readFile(t.target), c.content);
        // isSymLink() is true for a dangling link as well, so a leftover could not hide behind a
        // missing file.
        EXPECT_FALSE(QFileInfo(src + "/" + c.link).isSymLink()) << "the old link is gone";
    }
    EXPECT_EQ(readFile(src + "/a.jpg"), "src/a.jpg");
    EXPECT_EQ(readFile(src + "/orig.jpg"), "src/orig.jpg");
    // QDir::System is needed to list dangling links, and QDir::Hidden to show a temporary name
    // beginning with a dot.
    EXPECT_EQ(QDir(src).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 4)
        << "a.jpg, orig.jpg, here2.jpg, lnk: nothing left aside";

    // With nothing shared but the root, the new target is absolute.
    QByteArray out;
    // Only the text is worked out, so x.jpg need not exist. From "/" the way to the file shares no
    // folder below the root with the link's old place.
    ASSERT_TRUE(fileOperations::movedLinkText(QFile::encodeName(src + "/x.jpg"), "orig.jpg", "/", out));
    EXPECT_EQ(out, QFile::encodeName(real + "/src/orig.jpg"));

    // A dangling link, moved or copied.
    ASSERT_TRUE(QFile::link("nothing.jpg", src + "/dead.jpg"));
    fileOperations ops;
    // Copying has nothing to read and moving would carry a dead link along, so both must refuse,
    // and both must leave the link as it is.
    for (const bool move : {true, false}) {
        const fileTransfer t = move ? ops.moveTo(src + "/dead.jpg", root.filePath("dst"))
                                    : ops.copyTo(src + "/dead.jpg", root.filePath("dst"));
        EXPECT_EQ(t.failure, fileOpFailure::DanglingLink) << move;
        fileOpResult r;
        r.add(t);
        EXPECT_TRUE(fileOperations::moveFailed(r).text.contains("the file is a link to a file that is not there"));
    }
    EXPECT_EQ(linkText(src + "/dead.jpg"), "nothing.jpg");
    // exists() would be false even if the dangling link had arrived, so the check asks for the
    // link itself.
    EXPECT_FALSE(QFileInfo(root.filePath("dst/dead.jpg")).isSymLink());

    // A name taken meanwhile is not replaced, and the link stays.
    ASSERT_TRUE(QFile::link("orig.jpg", src + "/raced.jpg"));
    // Set only now, after the dangling links. The moved link gets a new text in dst, and making it
    // must not replace the file that took the name.
    raceForTheName(ops);
    EXPECT_EQ(ops.moveTo(src + "/raced.jpg", root.filePath("dst")).failure, fileOpFailure::NameTaken);
    EXPECT_EQ(readFile(root.filePath("dst/raced.jpg")), g_Meanwhile);
    EXPECT_EQ(linkText(src + "/raced.jpg"), "orig.jpg");
}

TEST(fileOperations, aLinkThatCannotLeaveItsFolderStays)
{
    // The new link is made, the old one cannot go (its folder is read-only): the new one
    // is removed again.
    EXPECT_EQ(nonRootChild::run([] {
                  QTemporaryDir root;
                  const QString src = root.filePath("src");
                  QDir().mkpath(src);
                  QDir().mkpath(root.filePath("deeper/dst"));
                  // Makes an empty file, so that the link has something to name and is not refused
                  // as dangling before the move gets as far as the read-only folder.
                  QFile(src + "/orig.jpg").open(QIODevice::WriteOnly);
                  if (!QFile::link("orig.jpg", src + "/l.jpg"))
                      return std::string("no link");
                  // Entries in src can still be read but not removed, while deeper/dst stays
                  // writable. The move thus fails at its second half, with the new link already
                  // made.
                  QFile::setPermissions(src, QFile::ReadOwner | QFile::ExeOwner);
                  fileOperations ops;
                  const fileTransfer t = ops.moveTo(src + "/l.jpg", root.filePath("deeper/dst"));
                  // Comes after the move and before the returns, so that the temporary folder can
                  // be removed.
                  restorePermissions(root.path());
                  std::string wrong;
                  if (t.failure != fileOpFailure::ReadOnly)
                      wrong += "not refused as read-only (" + std::to_string(int(t.failure)) + ") ";
                  if (linkText(src + "/l.jpg") != "orig.jpg")
                      wrong += "the link is not where it was ";
                  // Hidden and system entries count too; a new link left behind under a temporary
                  // name or without its file would otherwise go unseen.
                  if (!QDir(root.filePath("deeper/dst")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                      wrong += "the new link was left";
                  return wrong;
              }),
              "");
}

TEST(fileOperations, loadedFoldersAreRecognisedHoweverSpelled)
{
    QTemporaryDir root;
    QDir().mkpath(root.filePath("photos/2009"));
    QDir().mkpath(root.filePath("elsewhere"));
    // A second path to the same folder. Together with a trailing slash and a detour through "..",
    // it shows that folders are compared by where they lead, not by their spelling.
    ASSERT_TRUE(QFile::link(root.filePath("photos"), root.filePath("link")));
    tavelinDirs dirs;
    dirs.addDir(root.filePath("photos"), false, true);
    EXPECT_TRUE(fileOperations::isLoadedFolder(root.filePath("photos"), dirs));
    EXPECT_TRUE(fileOperations::isLoadedFolder(root.filePath("photos/"), dirs));
    EXPECT_TRUE(fileOperations::isLoadedFolder(root.filePath("elsewhere/../photos"), dirs));
    EXPECT_TRUE(fileOperations::isLoadedFolder(root.filePath("link"), dirs));
    EXPECT_FALSE(fileOperations::isLoadedFolder(root.filePath("photos/2009"), dirs)) << "not loaded without recursion";
    EXPECT_FALSE(fileOperations::isLoadedFolder(root.filePath("elsewhere"), dirs));

    // The destination dialog opens beside the loaded folders, never in one it refuses.
    EXPECT_EQ(fileOperations::destinationStart(dirs), QDir::cleanPath(root.path()));
    dirs.addDir(root.path(), false, true);
    // With the parent of photos now loaded as well, the start must go one folder higher, to the
    // one that holds root.
    EXPECT_EQ(fileOperations::destinationStart(dirs), QDir::cleanPath(QFileInfo(root.path()).absolutePath()));
    EXPECT_FALSE(fileOperations::isLoadedFolder(fileOperations::destinationStart(dirs), dirs));
}


TEST(fileOperations, deleteMovesFilesToTheTrash)
{
    trashHome home;
    workbench w({"a.jpg", "b.jpg", "gone.jpg"});
    // Goes before the hashes are taken, so `before` is just what must turn up in the trash.
    QFile::remove(w.src + "/gone.jpg");
    const auto before = hashes({w.src});
    int asked = 0;
    fileOperations ops;
    // The answer would be yes, so a question asked by mistake would show in `asked`. The missing
    // file counts as failed but must not lead to a question, as there is nothing left to delete.
    const fileOpResult r = ops.deleteRecords(w.selected(), [&asked](const QList<fileTransfer>&) { return ++asked, true; });
    EXPECT_EQ(asked, 0) << "nothing to delete for good";
    EXPECT_EQ(r.done, 2u);
    EXPECT_EQ(r.failed, 1u);
    EXPECT_TRUE(names(w.src).isEmpty());
    EXPECT_EQ(hashes({home.trashFiles()}), before) << "the files are in the trash, unchanged";
    EXPECT_EQ(w.gone(), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(r.sourceFolders, QStringList{QFileInfo(w.src).absoluteFilePath()});
}

TEST(fileOperations, withoutTrashFilesGoForGoodOnlyWhenTheUserSaysSo)
{
    trashHome home;
    home.breakTrash();
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        workbench w({"a.jpg", "b.jpg"});
        QList<fileTransfer> refused;
        fileOperations ops;
        const logCapture log("tavelin.files");
        const fileOpResult r =
            ops.deleteRecords(w.selected(), [&refused, yes](const QList<fileTransfer>& files) { return refused = files, yes; });
        // After a yes the files are deleted and nothing has failed, so nothing is logged; after a
        // no each of the two refusals gets a warning.
        EXPECT_EQ(log.warnings().size(), yes ? 0 : 2) << qPrintable(log.warnings().join('\n'));
        ASSERT_EQ(refused.size(), 2);
        // Each refusal names its file and why: here the data folder is a plain file.
        for (const fileTransfer& t : refused) {
            EXPECT_TRUE(t.source.endsWith("/a.jpg") || t.source.endsWith("/b.jpg")) << qPrintable(t.source);
            EXPECT_TRUE(t.systemError.contains("cannot be made")) << qPrintable(t.systemError);
        }
        // After a yes there are no warnings, and reading the first one would be out of range.
        if (!yes) {
            EXPECT_TRUE(log.warnings()[0].contains(refused[0].systemError)) << "the log keeps the reason";
        }
        EXPECT_EQ(r.done, yes ? 2u : 0u);
        EXPECT_EQ(r.failed, yes ? 0u : 2u);
        EXPECT_EQ(names(w.src).size(), yes ? 0 : 2);
        EXPECT_EQ(w.gone().size(), yes ? 2 : 0);
    }
}

// The trash as an ordinary user sees it: every refusal ends at once, keeps the file and
// leaves no info entry; taken names are passed over.
TEST(fileOperations, trashRefusalsEndAtOnceAndKeepTheFile)
{
    // Builds a spoil function for one of the trash's two folders. Read and execute permission
    // remain, so the folder can be listed but takes no new entry.
    const auto readOnly = [](const char* folder) {
        return [folder](const QString& trash) { QFile::setPermissions(trash + "/" + folder, QFile::ReadOwner | QFile::ExeOwner); };
    };
    const trashProbe probes[] = {
        {"info/ not writable", readOnly("info"), nullptr},
        {"files/ not writable", readOnly("files"), nullptr},
        {"names already in the trash",
         [](const QString& trash) {
             // Each name is taken in only one of the two folders: f.jpg has just an info entry,
             // f.2.jpg just a file. Either half must rule the name out, so the first free one is
             // f.3.jpg.
             writeFile(trash + "/info/f.jpg.trashinfo", "[Trash Info]\n");
             writeFile(trash + "/files/f.2.jpg", "an entry without its info");
         },
         "f.3.jpg"},
        {"a hundred names taken",
         [](const QString& trash) {
             writeFile(trash + "/info/f.jpg.trashinfo", "");
             // Together with f.jpg these are a hundred names, so the photo must become f.101.jpg.
             // The limit of 99 for copies and moves does not hold in the trash.
             for (int i = 2; i <= 100; ++i)
                 writeFile(trash + QString("/info/f.%1.jpg.trashinfo").arg(i), "");
         },
         "f.101.jpg"},
        {"info entry cannot be written (file size limit)",
         [](const QString&) {
             // Writing past the limit sends SIGXFSZ, which by default ends the process. When it is
             // ignored, the write fails with an error instead, and that is the case wanted here.
             std::signal(SIGXFSZ, SIG_IGN);
             // With a limit of 0 an info file can still be made but takes no content, so the
             // refusal comes after an entry exists and has to be taken back.
             const rlimit none{0, 0};
             ::setrlimit(RLIMIT_FSIZE, &none);
         },
         nullptr},
        {"a volume's own trash", {}, "f.jpg", true},
        {"a volume's own trash, through a link to a folder on it", {}, "f.jpg", true, false, true},
        {"no free inodes",
         [](const QString& trash) {
             // An empty file takes an inode but no space. The volume is mounted with 64 of them,
             // so open() fails long before 1000, and the loop ends there.
             for (int i = 0; i < 1000; ++i) {
                 QFile filler(trash + "/filler-" + QString::number(i));
                 if (!filler.open(QIODevice::WriteOnly))
                     break;
             }
         },
         nullptr, false, true},
    };
    for (const trashProbe& probe : probes) {
        SCOPED_TRACE(probe.name);
        QTemporaryDir root;
        QDir().mkpath(root.filePath("volume"));
        // The folders are made by this process but used by the ordinary user in the child, who has
        // to be able to write in them.
        ASSERT_TRUE(nonRootChild::handOver(root.path()) && nonRootChild::handOver(root.filePath("volume")));
        const bool ownFileSystem = probe.ownVolume || probe.noInodes;
        QElapsedTimer clock;
        clock.start();
        // The second argument mounts the small file system for probes that need a volume of their
        // own; for the others it is an empty function and the plain folder is used.
        const std::string report = nonRootChild::run(
            [&] { return deleteAsUser(root.path(), probe); },
            ownFileSystem ? std::function<bool()>([&] {
                return nonRootChild::mountSmallFileSystem(root.filePath("volume"),
                                                          probe.noInodes ? "size=1m,nr_inodes=64,mode=0777" : "size=1m,mode=0777");
            })
                          : std::function<bool()>());
        // rfind() from position 0 matches only at the start, so this asks whether the report
        // begins with the mark. A probe that could not run is printed and passed over, and the
        // others still count.
        if (report.rfind(nonRootChild::m_Skipped, 0) == 0) {
            std::printf("[ skipped  ] %s: %s\n", probe.name, report.c_str());
            continue;
        }
        EXPECT_EQ(report, "");
        // Catches a refusal that comes only after a long row of names was tried, as when an error
        // other than a taken name leads on to the next suffix.
        EXPECT_LT(clock.elapsed(), 5000) << "a refusal ends within seconds";
    }
}

TEST(fileOperations, messagesCarryTheCountsOfFailedFiles)
{
    // Adds the failures one by one through fileOpResult::add(), so the messages are built from
    // counts made by the real code and not from numbers set by hand.
    const auto result = [](const QList<std::pair<fileOpFailure, QString>>& failures) {
        fileOpResult r;
        for (const auto& [why, text] : failures) {
            fileTransfer t;
            t.failure = why;
            t.systemError = text;
            r.add(t);
        }
        return r;
    };
    // Equal reasons share one line with their count, so the two full disks become "2 files". Other
    // has no fixed text and shows the system's own words. With the cancelled file left out, the
    // total is 3.
    const fileOpResult three = result({{fileOpFailure::DiskFull, {}},
                                       {fileOpFailure::DiskFull, {}},
                                       {fileOpFailure::Other, "Input/output error"},
                                       {fileOpFailure::Cancelled, {}}});
    const fileOpResult moves = result({{fileOpFailure::CrossDevice, {}},
                                       {fileOpFailure::CrossDevice, {}},
                                       {fileOpFailure::ReadOnly, {}},
                                       {fileOpFailure::NameTaken, {}},
                                       {fileOpFailure::SourceGone, {}}});
    const struct {
        fileOpMessage m;
        fileOpMessage::kind icon;
        const char* title;
        const char* text;
    } cases[] = {
        {fileOperations::loadedFolderError(false), fileOpMessage::Critical, "Error", "Cannot copy to directories currently loaded"},
        {fileOperations::loadedFolderError(true), fileOpMessage::Critical, "Error", "Cannot move to directories currently loaded"},
        // A cancelled file is no failure.
        {fileOperations::copyFailed(three), fileOpMessage::Warning, "Copy failed",
         "Copying failed for 3 files...\n\n2 files: the disk is full\n1 file: Input/output error"},
        {fileOperations::moveFailed(moves), fileOpMessage::Warning, "Moving failed",
         "Moving failed for 5 files...\n"
         "\n2 files: cannot move to another drive; copy instead"
         "\n1 file: the destination is read-only or may not be written"
         "\n1 file: the name is taken in the destination"
         "\n1 file: the file is no longer there"},
        {fileOperations::deleteFailed(1), fileOpMessage::Warning, "Deletion failed", "Deletion failed for 1 files..."},
        {fileOperations::confirmOpen(11), fileOpMessage::Question, "Confirm open", "Do you really want to open 11 images?"},
        {fileOperations::clipboardFailed(), fileOpMessage::Information, "Clipboard Operation failed",
         "Could not copy image to clipboard"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.m.icon, c.icon) << c.title;
        EXPECT_EQ(c.m.title, c.title);
        EXPECT_EQ(c.m.text, c.text);
    }
    // The question before a delete says how many go to the trash.
    EXPECT_EQ(fileOperations::confirmDeletion(1).text, "Move the selected image to the trash?");
    EXPECT_EQ(fileOperations::confirmDeletion(37).text, "Move the 37 selected images to the trash?");
    // The question about deleting for good lists each refused file with its reason, the
    // first m_MaxListed of them.
    QList<fileTransfer> refused;
    // Two more than are listed, 12 in all as the text below says: numbers 0 to 9 are named, and 10
    // and 11 appear only as "... and 2 more".
    for (int i = 0; i < fileOperations::m_MaxListed + 2; ++i) {
        fileTransfer t;
        t.source = QString("/media/card/%1.jpg").arg(i);
        t.failure = fileOpFailure::Other;
        t.systemError = i % 2 ? "its drive (/media/card) has no trash that can be used" : "it is a folder";
        refused.append(t);
    }
    // Takes number 1 alone, whose odd index gives it the reason about the drive, to check the
    // wording for a single file.
    const fileOpMessage one = fileOperations::confirmPermanentDeletion(refused.mid(1, 1));
    EXPECT_EQ(one.icon, fileOpMessage::Question);
    EXPECT_EQ(one.text, "1 file cannot be moved to the trash:\n"
                        "\n/media/card/1.jpg: its drive (/media/card) has no trash that can be used\n\n"
                        "Do you really want to delete them for good?\nNote: The files will not be moved to the recycle bin...");
    const QString many = fileOperations::confirmPermanentDeletion(refused).text;
    EXPECT_TRUE(many.startsWith("12 files cannot be moved to the trash:\n\n/media/card/0.jpg: it is a folder\n"
                                "/media/card/1.jpg: its drive")) << qPrintable(many);
    EXPECT_TRUE(many.contains("/media/card/9.jpg: its drive"));
    EXPECT_FALSE(many.contains("/media/card/10.jpg"));
    EXPECT_TRUE(many.contains("... and 2 more"));
}

TEST(fileOperations, failuresAreClassedByTheSystemsError)
{
    QTemporaryDir dir;
    const QString present = dir.filePath("here.jpg");
    writeFile(present, "x");
    // Several system errors mean the same to the user: EROFS, EACCES and EPERM all become
    // ReadOnly, ENOSPC and EDQUOT both become DiskFull. ENOENT appears twice, with a source that
    // is gone and one that exists, because the number alone does not tell which path was missing.
    const struct {
        int error;
        QString source;
        fileOpFailure expected;
    } cases[] = {
        {EXDEV, present, fileOpFailure::CrossDevice}, {EROFS, present, fileOpFailure::ReadOnly},
        {EACCES, present, fileOpFailure::ReadOnly},   {EPERM, present, fileOpFailure::ReadOnly},
        {ENOSPC, present, fileOpFailure::DiskFull},   {EDQUOT, present, fileOpFailure::DiskFull},
        {EEXIST, present, fileOpFailure::NameTaken},  {EIO, present, fileOpFailure::Other},
        // A missing entry is the source only when the source is gone.
        {ENOENT, dir.filePath("gone.jpg"), fileOpFailure::SourceGone},
        {ENOENT, present, fileOpFailure::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileOperations::failureOf(c.error, c.source), c.expected) << std::strerror(c.error);
}

TEST(fileOperations, eachFailedTransferNamesItsReason)
{
    {
        SCOPED_TRACE("name taken, source gone");
        workbench w({"raced.jpg", "gone.jpg", "full.jpg"}, {"full.jpg"});
        // Fills each suffix up to and including the last one tried, so full.jpg fails for want of
        // a name.
        for (int i = 2; i <= fileOperations::m_MaxSuffix; ++i)
            writeFile(w.dst + QString("/full_%1.jpg").arg(i), "taken");
        QFile::remove(w.src + "/gone.jpg");
        // All three files fail in both passes, so the sources stay as they are and one workbench
        // serves for the copy and then the move.
        for (const bool move : {false, true}) {
            fileOperations ops;
            raceForTheName(ops);
            // Removes the file planted in the pass before. If it stayed, the name would be taken
            // when it is chosen, and the file would go to raced_2.jpg without any race.
            QFile::remove(w.dst + "/raced.jpg");
            const fileOpResult r = move ? ops.moveRecords(w.selected(), w.dst) : ops.copyRecords(w.selected(), w.dst);
            EXPECT_EQ(r.failed, 3u) << move;
            // raced.jpg lost its name after the choice and full.jpg never had one; both count as
            // NameTaken, which makes 2.
            EXPECT_EQ(r.reasons, (QMap<fileOpFailure, unsigned int>{{fileOpFailure::NameTaken, 2}, {fileOpFailure::SourceGone, 1}}))
                << move;
            EXPECT_EQ(readFile(w.dst + "/raced.jpg"), g_Meanwhile);
            EXPECT_EQ(readFile(w.src + "/raced.jpg"), contentOf("raced.jpg"));
        }
    }
    {
        SCOPED_TRACE("another drive");
        QTemporaryDir other("/dev/shm/tavelin-reason-XXXXXX");
        workbench w({"a.jpg"});
        struct stat a {}, b {};
        if (other.isValid() && ::stat(qPrintable(other.path()), &a) == 0 && ::stat(qPrintable(w.src), &b) == 0 &&
            a.st_dev != b.st_dev) {
            fileOperations ops;
            const fileOpResult r = ops.moveRecords(w.selected(), other.path());
            EXPECT_EQ(r.reasons, (QMap<fileOpFailure, unsigned int>{{fileOpFailure::CrossDevice, 1}}));
            EXPECT_TRUE(fileOperations::moveFailed(r).text.contains("cannot move to another drive; copy instead"));
            EXPECT_EQ(readFile(w.src + "/a.jpg"), contentOf("a.jpg"));
            // A copy does cross.
            EXPECT_EQ(ops.copyTo(w.src + "/a.jpg", other.path()).failure, fileOpFailure::None);
        } else {
            // Only printed, because GTEST_SKIP would end the whole test and drop the blocks that
            // follow.
            std::printf("[ skipped  ] no second file system at hand\n");
        }
    }
    {
        SCOPED_TRACE("read-only destination");
        EXPECT_EQ(nonRootChild::run([] {
                      workbench w({"a.jpg"});
                      QFile::setPermissions(w.dst, QFile::ReadOwner | QFile::ExeOwner);
                      fileOperations ops;
                      // The copy is tried first, on a source that no move has touched; both
                      // results are kept so that the permissions can be restored before the
                      // report.
                      const fileOpFailure copy = ops.copyTo(w.src + "/a.jpg", w.dst).failure;
                      const fileOpFailure move = ops.moveTo(w.src + "/a.jpg", w.dst).failure;
                      restorePermissions(w.root.path());
                      return std::string(copy == fileOpFailure::ReadOnly ? "" : "copy not read-only") +
                             (move == fileOpFailure::ReadOnly ? "" : " move not read-only");
                  }),
                  "");
    }
    {
        SCOPED_TRACE("full disk");
        QTemporaryDir root;
        const QString small = root.filePath("small");
        QDir().mkpath(small);
        ASSERT_TRUE(nonRootChild::handOver(root.path()));
        const std::string report = nonRootChild::run(
            [&] {
                // Made inside the child, so its folders belong to the ordinary user. Only the
                // destination is on the small file system, so the limit of 256k strikes the copy
                // and not the source.
                workbench w({"big.jpg"});
                fileOperations ops;
                const fileTransfer t = ops.copyTo(w.src + "/big.jpg", small);
                if (t.failure != fileOpFailure::DiskFull)
                    return "not told as a full disk: " + std::to_string(int(t.failure));
                // The part written before the space ran out must be removed, or it would look like
                // a finished copy.
                return std::string(names(small).isEmpty() ? "" : "a part was left");
            },
            [&] { return nonRootChild::mountSmallFileSystem(small, "size=256k,mode=0777"); });
        if (report.rfind(nonRootChild::m_Skipped, 0) == 0)
            std::printf("[ skipped  ] %s\n", report.c_str());
        else
            EXPECT_EQ(report, "");
    }
}
