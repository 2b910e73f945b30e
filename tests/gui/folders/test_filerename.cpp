#include "folders/fileoperations.h"

#include "common/nonrootchild.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The folder's entries with their contents: what a refused rename must leave as it was.
QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> out;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile file(entry.absoluteFilePath());
        out.insert(entry.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?"));
    }
    return out;
}

} // namespace

// Each new name against a folder holding photo.jpg, taken.jpg, a dangling link and a
// sub-folder: the name the file gets, or the reason it keeps its own.
TEST(fileRename, RenamesInPlaceOrRefusesWithTheReason)
{
    const struct {
        QString name;
        bool keepExtension;
        const char* result; // the new file name, or a part of the refusal
        bool ok;
    } cases[] = {
        {"beach", true, "beach.jpg", true},
        {"beach.jpg", true, "beach.jpg", true},
        {"beach.JPG", true, "beach.JPG", true},
        {"beach.png", true, "beach.png.jpg", true},
        {"beach", false, "beach", true},
        {"Strand am Meer ä", true, "Strand am Meer ä.jpg", true},
        {" spaced ", true, " spaced .jpg", true},
        {"", true, "empty", false},
        {"   ", true, "empty", false},
        {"a/b", true, "\"/\"", false},
        {"../up", true, "\"/\"", false},
        {"..", false, "cannot be a file name", false},
        {".", false, "cannot be a file name", false},
        {QString("nul") + QChar(0) + "x", true, "cannot be a file name", false},
        {QString(252, 'x'), true, "too long", false},
        {QString(128, QChar(0x00E4)), false, "too long", false}, // 256 bytes in UTF-8
        {"taken", true, "\"taken.jpg\" exists already", false},
        {"TAKEN.jpg", true, "TAKEN.jpg", true}, // another name on a case-sensitive file system
        {"dangling", true, "\"dangling.jpg\" exists already", false},
        {"folder", false, "\"folder\" exists already", false},
        {"photo", true, "already has this name", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + (c.keepExtension ? " (extension kept)" : ""));
        QTemporaryDir dir;
        put(dir.filePath("photo.jpg"), "photo");
        put(dir.filePath("taken.jpg"), "taken");
        ASSERT_EQ(::symlink("nowhere.jpg", QFile::encodeName(dir.filePath("dangling.jpg")).constData()), 0);
        ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
        const auto before = contents(dir.path());

        const fileRename r = fileOperations::renameInPlace(dir.filePath("photo.jpg"), c.name, c.keepExtension);
        if (c.ok) {
            EXPECT_TRUE(r.ok()) << r.refusal.toStdString();
            EXPECT_EQ(r.target, dir.filePath(c.result));
            auto expected = before;
            expected.remove("photo.jpg");
            expected.insert(c.result, "photo");
            EXPECT_EQ(contents(dir.path()), expected);
        } else {
            EXPECT_FALSE(r.ok());
            EXPECT_TRUE(r.target.isEmpty());
            EXPECT_TRUE(r.refusal.contains(c.result)) << r.refusal.toStdString();
            EXPECT_EQ(contents(dir.path()), before);
            const fileOpMessage box = fileOperations::renameFailed(dir.filePath("photo.jpg"), r);
            EXPECT_EQ(box.text, "Cannot rename photo.jpg: " + r.refusal + ".");
        }
    }
}

// The file vanished, a name taken between the check and the rename (never replaced),
// a read-only folder (seen by an ordinary user: root renames anywhere).
TEST(fileRename, RacesAndReadOnlyFoldersChangeNothing)
{
    QTemporaryDir dir;
    fileRename r = fileOperations::renameInPlace(dir.filePath("vanished.jpg"), "other");
    EXPECT_EQ(r.refusal, "the file is gone");
    EXPECT_TRUE(contents(dir.path()).isEmpty());

    // The no-replace rename itself refuses a name that appeared after the check.
    put(dir.filePath("a.jpg"), "a");
    put(dir.filePath("b.jpg"), "b");
    EXPECT_FALSE(fileOperations::renameNoReplace(dir.filePath("a.jpg"), dir.filePath("b.jpg")));
    EXPECT_EQ(contents(dir.path()), (QMap<QString, QByteArray>{{"a.jpg", "a"}, {"b.jpg", "b"}}));

    EXPECT_EQ(nonRootChild::run([] {
                  QTemporaryDir own;
                  QFile file(own.filePath("locked.jpg"));
                  if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
                      return std::string("no file");
                  file.close();
                  QFile::setPermissions(own.path(), QFile::ReadOwner | QFile::ExeOwner);
                  const fileRename refused = fileOperations::renameInPlace(own.filePath("locked.jpg"), "free");
                  const bool kept = QFile::exists(own.filePath("locked.jpg")) && !QFile::exists(own.filePath("free.jpg"));
                  QFile::setPermissions(own.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                  std::string report;
                  if (refused.refusal != "the folder is read-only")
                      report += "refusal: " + refused.refusal.toStdString();
                  if (!kept)
                      report += " the file moved";
                  return report;
              }),
              "");
}
