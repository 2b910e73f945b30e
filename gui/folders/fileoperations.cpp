/*
 * Copies, moves, trashes and deletes files one at a time, and turns the outcomes into counts and
 * message texts. copyTo, moveTo, trash and remove each return a fileTransfer, whose failure None
 * means success. The record functions run them over a list of thumbnails, and tally adds the
 * results up by index, so both lists must keep the same order; after a move or a deletion it also
 * flags the records. A cancel is looked for before each file and, in a copy, before each block.
 * The message functions only build a text for the caller to show.
 */
#include "folders/fileoperations.h"

#include "core/logcategories.h"
#include "folders/desktoptrash.h"
#include "folders/tavelindirs.h"
#include "thumbs/thumbnail.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The context name is part of the lookup key: with another one the texts of this code would come
// out untranslated.
QString tr(const char* text)
{
    return QCoreApplication::translate("fileOperations", text);
}

bool entryTaken(const QDir& dir, const QString& name)
{
    const QFileInfo entry(dir.filePath(name));
    // exists() follows links, so a dangling link would look like a free name; isSymLink() catches
    // it.
    return entry.exists() || entry.isSymLink();
}

// Whether path names the file whose status is `file` (not one that took its name).
bool isSameFile(const QString& path, const struct stat& file)
{
    struct stat now {};
    return ::stat(QFile::encodeName(path).constData(), &now) == 0 && now.st_dev == file.st_dev &&
           now.st_ino == file.st_ino;
}

// Puts the folder's new entry on the disk. File systems that cannot sync a folder
// say so (EINVAL, EROFS), and a folder that may be written but not read cannot be
// opened for it; neither makes the copy fail.
bool syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    ::close(fd);
    return synced;
}

} // namespace

// Tries the file's own name, then base_2, base_3 and so on up to m_MaxSuffix. The name is split at
// its first dot, so photo.tar.gz becomes photo_2.tar.gz. The answer holds only for the moment,
// since another program can take the name right after; copyTo and moveTo therefore create or
// rename without replacing. When no name is free, out stays as it was.
bool fileOperations::uniqueFileName(QString& out, const QFileInfo& fileInfo, const QDir& dir)
{
    const QString name = fileInfo.fileName();
    if (!entryTaken(dir, name)) {
        out = name;
        return true;
    }
    const QString base = fileInfo.baseName();
    const QString suffix = fileInfo.completeSuffix();
    for (int i = 2; i <= m_MaxSuffix; ++i) {
        QString candidate = base + '_' + QString::number(i);
        if (!suffix.isEmpty())
            candidate += '.' + suffix;
        if (!entryTaken(dir, candidate)) {
            out = candidate;
            return true;
        }
    }
    return false;
}

bool fileOperations::isLoadedFolder(const QString& destination, const tavelinDirs& dirs)
{
    if (dirs.m_mapDirs.contains(tavelinDirs::cleanPath(destination)))
        return true;
    // The canonical path recognises a loaded folder that is reached through a link. It is empty
    // for a path that does not exist, and such a path must not match.
    const QString canonical = QFileInfo(destination).canonicalFilePath();
    return !canonical.isEmpty() && dirs.m_setCanonicalPaths.contains(canonical);
}

// copyTo compares the returned count with size: a short write or -1 fails the file.
qint64 fileOperations::writeBlock(QFile& out, const char* data, qint64 size)
{
    return out.write(data, size);
}

// Sorts errno values into the reasons that the messages tell apart. Anything not listed becomes
// Other, and the message then shows the system's own text.
fileOpFailure fileOperations::failureOf(int error, const QString& source)
{
    switch (error) {
    case EXDEV: return fileOpFailure::CrossDevice;
    case EROFS:
    case EACCES:
    case EPERM: return fileOpFailure::ReadOnly;
    case ENOSPC:
    case EDQUOT: return fileOpFailure::DiskFull;
    case EEXIST:
    case ENOTEMPTY: return fileOpFailure::NameTaken;
    // ENOENT can also mean that the destination folder is missing, so the source is looked up: it
    // counts as gone only when neither a file nor a dangling link is left under its name.
    case ENOENT:
        return QFileInfo(source).exists() || QFileInfo(source).isSymLink() ? fileOpFailure::Other
                                                                            : fileOpFailure::SourceGone;
    default: return fileOpFailure::Other;
    }
}

namespace {

// The warning of one file that an operation could not handle, with the reason.
void logFailure(const char* operation, const QString& path, const QString& reason)
{
    qCWarning(lcFiles).noquote() << operation << path << "failed:" << reason;
}

// The transfer t failed with the system's errno `error` (at `where`, when given).
fileTransfer failedWith(fileTransfer t, const char* operation, int error, const QString& where = QString())
{
    // The reason comes from the argument, not from errno, which the calls made here may change.
    const QString reason = qt_error_string(error);
    logFailure(operation, t.source, where.isEmpty() ? reason : where + ": " + reason);
    t.target.clear();
    t.failure = fileOperations::failureOf(error, t.source);
    // Only Other needs the system's text; the other errno failures have a fixed sentence in
    // reasonLines().
    if (t.failure == fileOpFailure::Other)
        t.systemError = reason;
    return t;
}

// The transfer t failed for a reason the system did not give; text says which.
fileTransfer failedAs(fileTransfer t, const char* operation, fileOpFailure failure, const QString& text)
{
    // Stopping is the user's choice, not a failure.
    if (failure != fileOpFailure::Cancelled)
        logFailure(operation, t.source, text);
    t.target.clear();
    t.failure = failure;
    // Only the text of Other is kept for the user; for the other failures it goes no further than
    // the log.
    if (failure == fileOpFailure::Other)
        t.systemError = text;
    return t;
}

} // namespace

// The result is empty when the copy failed or was cancelled, since both paths clear the target. A
// caller that needs the reason uses copyTo().
QString fileOperations::copyFile(const QString& source, const QString& destinationDir)
{
    return copyTo(source, destinationDir).target;
}

// Creates a new file under a free name, fills it block by block, syncs it and its folder, and
// reports success only if the name still leads to that file. Every failure after the creation runs
// through a clean-up that removes the partial copy.
fileTransfer fileOperations::copyTo(const QString& source, const QString& destinationDir)
{
    fileTransfer t;
    t.source = source;
    constexpr const char* copying = "copying";
    if (cancelled())
        return failedAs(t, copying, fileOpFailure::Cancelled, QString());
    const QFileInfo info(source);
    if (!info.exists())
        return failedAs(t, copying, fileOpFailure::SourceGone, "no such file");
    // A link to a regular file passes this test, and the copy then holds the contents, not the
    // link.
    if (!info.isFile())
        return failedAs(t, copying, fileOpFailure::Other, tr("not a file"));
    QString name;
    if (!uniqueFileName(name, info, QDir(destinationDir)))
        return failedAs(t, copying, fileOpFailure::NameTaken, "every free name in " + destinationDir + " is taken");
    const QString target = QDir(destinationDir).filePath(name);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failedWith(t, copying, errno);
    // Runs between the choice of the name and its creation, the gap in which another program may
    // take it.
    if (m_beforeTransfer)
        m_beforeTransfer(target);
    // NewOnly creates the file or fails: a name taken in the meantime is never replaced.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return failedWith(t, copying, errno, target);
    // Device and inode of the new file are kept, so that the end of the copy can tell it from
    // another file under the same name.
    struct stat created {};
    if (::fstat(out.handle(), &created) != 0) {
        // Saved first, because close() and remove() may change errno.
        const int error = errno;
        out.close();
        out.remove();
        return failedWith(t, copying, error, target);
    }
    QByteArray block;
    bool ok = true;
    bool stopped = false;
    int error = 0;
    // An empty source is at its end at once: the loop is skipped, ok stays true and an empty copy
    // results.
    while (ok && !in.atEnd()) {
        if (cancelled()) {
            // ok stays true here; stopped alone tells the clean-up that this was a cancel and not
            // an error.
            stopped = true;
            break;
        }
        // Cleared so that a value left by an earlier call is not reported as the reason. If a
        // failure sets none, EIO takes its place.
        errno = 0;
        block = in.read(m_CopyBlock);
        // atEnd() was false, so an empty block means that the read failed.
        ok = !block.isEmpty() && writeBlock(out, block.constData(), block.size()) == block.size();
        if (!ok)
            error = errno != 0 ? errno : EIO;
    }
    // Done only when the bytes are on the disk and the file is still there under its
    // name: writing into a folder that was removed meanwhile succeeds, and closes
    // without an error, but leaves nothing behind.
    ok = ok && !stopped && in.error() == QFileDevice::NoError;
    // flush() hands Qt's buffer to the system before fsync() puts it on the disk; in the other
    // order buffered bytes would miss the sync.
    if (ok && !(out.flush() && ::fsync(out.handle()) == 0)) {
        ok = false;
        error = errno != 0 ? errno : EIO;
    }
    out.close();
    // Closing can bring up an error of its own, so the state is read once more afterwards.
    if (ok && out.error() != QFileDevice::NoError) {
        ok = false;
        error = errno != 0 ? errno : EIO;
    }
    // Looked up for a failed copy too, because the removal below depends on it.
    const bool there = isSameFile(target, created);
    // Syncing the file does not cover its entry in the folder; without this step a crash could
    // lose the name of a finished copy.
    if (ok && there && !syncFolder(QFileInfo(target).absolutePath())) {
        ok = false;
        error = errno != 0 ? errno : EIO;
    }
    ok = ok && there;
    if (!ok) {
        // Only the file this copy created goes, and only if the name is still its own.
        if (there)
            QFile::remove(target);
        // Asked first, so a cancelled copy is reported as cancelled even if its file has vanished
        // as well.
        if (stopped)
            return failedAs(t, copying, fileOpFailure::Cancelled, QString());
        if (!there)
            return failedAs(t, copying, fileOpFailure::Other,
                            target + ": " + tr("the copy is gone (its folder was removed or renamed meanwhile)"));
        // A read error found only after the loop has left error at 0, hence EIO.
        return failedWith(t, copying, error != 0 ? error : EIO, target);
    }
    // The result is not checked: a copy whose permissions cannot be set still counts as done.
    out.setPermissions(in.permissions());
    t.target = target;
    return t;
}

// Renames only onto a free name. On false the reason is in errno, which moveTo() and the trash
// code read straight after the call, so nothing may disturb it on the way out.
bool fileOperations::renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
#ifdef __linux__
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These two say that the file system or the kernel does not know the flag, and the hard link
    // below is tried. Any other error, such as EEXIST or EXDEV, is final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // File systems without an atomic no-replace rename: a hard link fails when the name
    // exists; the old name goes only once the new one holds the file.
    if (::link(src.constData(), dst.constData()) != 0)
        return false;
    if (::unlink(src.constData()) != 0) {
        // The old name would not go, so the new one is taken back and the file does not end up
        // with two names. That unlink may change errno, so the first reason is put back.
        const int error = errno;
        ::unlink(dst.constData());
        errno = error;
        return false;
    }
    return true;
}

bool fileOperations::moveToTrash(const QString& path)
{
    return desktopTrash::moveToTrash(path);
}

// Renames and never copies. A link is moved itself, because absoluteFilePath() does not resolve
// it, whereas copyTo() copies what it points to.
fileTransfer fileOperations::moveTo(const QString& source, const QString& destinationDir)
{
    fileTransfer t;
    t.source = source;
    constexpr const char* moving = "moving";
    if (cancelled())
        return failedAs(t, moving, fileOpFailure::Cancelled, QString());
    const QFileInfo info(source);
    if (!info.exists())
        return failedAs(t, moving, fileOpFailure::SourceGone, "no such file");
    QString name;
    if (!uniqueFileName(name, info, QDir(destinationDir)))
        return failedAs(t, moving, fileOpFailure::NameTaken, "every free name in " + destinationDir + " is taken");
    const QString target = QDir(destinationDir).filePath(name);
    if (m_beforeTransfer)
        m_beforeTransfer(target);
    // A destination on another file system fails here with EXDEV, which becomes CrossDevice and
    // the advice to copy instead.
    if (!renameNoReplace(info.absoluteFilePath(), target))
        return failedWith(t, moving, errno, target);
    t.target = target;
    return t;
}

// The record stays in its list and is only flagged. Its folder is noted once, however many of its
// files went, and comes from m_FileInfo, which still holds the old path.
void fileOperations::markGone(thumbnail* record, fileOpResult& result)
{
    record->m_uFlags |= thumbnail::m_MovedOrDeletedFlag;
    record->m_uFlags &= thumbnail::m_SelectMask & thumbnail::m_PreDeSelectMask;
    ++result.done;
    const QString folder = record->m_FileInfo.absolutePath();
    if (!result.sourceFolders.contains(folder))
        result.sourceFolders.append(folder);
}

void fileOpResult::add(const fileTransfer& t)
{
    // Each transfer lands in exactly one of done, cancelled and failed. Cancelled ones get no
    // reason, so the counts in reasons add up to failed.
    if (t.failure == fileOpFailure::None) {
        ++done;
        return;
    }
    if (t.failure == fileOpFailure::Cancelled) {
        ++cancelled;
        return;
    }
    ++failed;
    ++reasons[t.failure];
    // Several files that fail with the same system text leave one entry, so the message does not
    // repeat it.
    if (t.failure == fileOpFailure::Other && !otherErrors.contains(t.systemError))
        otherErrors.append(t.systemError);
}

// transfers[i] belongs to records[i]. With 5 records and 3 transfers of a move that all succeeded,
// done is 3 and cancelled 2, and the last two records keep their flags.
fileOpResult fileOperations::tally(const QList<thumbnail*>& records, const QList<fileTransfer>& transfers, bool move)
{
    fileOpResult result;
    for (qsizetype i = 0; i < records.size(); ++i) {
        // A transfer missing from the list was never tried.
        fileTransfer t;
        t.failure = fileOpFailure::Cancelled;
        if (i < transfers.size())
            t = transfers[i];
        if (t.failure == fileOpFailure::None && move)
            markGone(records[i], result); // counts it as done
        else
            result.add(t);
    }
    return result;
}

fileOpResult fileOperations::copyRecords(const QList<thumbnail*>& records, const QString& destinationDir)
{
    QList<fileTransfer> transfers;
    // The loop does not stop at a cancel: each remaining copyTo() returns Cancelled at once, so
    // there is one transfer per record.
    for (const thumbnail* record : records)
        transfers.append(copyTo(record->m_FileInfo.absoluteFilePath(), destinationDir));
    return tally(records, transfers, false);
}

fileOpResult fileOperations::moveRecords(const QList<thumbnail*>& records, const QString& destinationDir)
{
    QList<fileTransfer> transfers;
    for (const thumbnail* record : records)
        transfers.append(moveTo(record->m_FileInfo.absoluteFilePath(), destinationDir));
    return tally(records, transfers, true);
}

fileTransfer fileOperations::trash(const QString& source)
{
    fileTransfer t;
    t.source = source;
    constexpr const char* deleting = "deleting";
    if (cancelled())
        return failedAs(t, deleting, fileOpFailure::Cancelled, QString());
    if (!QFile::exists(source))
        return failedAs(t, deleting, fileOpFailure::SourceGone, "no such file");
    // A refusal is not logged here, because deleteRecords() may still remove the file for good;
    // logKept() writes the line if it stays.
    if (!moveToTrash(source))
        t.failure = fileOpFailure::TrashRefused;
    return t;
}

// Deletes for good, past the trash. deleteRecords() calls it only after askPermanent has agreed.
fileTransfer fileOperations::remove(const QString& source)
{
    fileTransfer t;
    t.source = source;
    constexpr const char* deleting = "deleting";
    if (cancelled())
        return failedAs(t, deleting, fileOpFailure::Cancelled, QString());
    QFile file(source);
    if (!file.remove())
        return failedAs(t, deleting, fileOpFailure::Other, file.errorString());
    return t;
}

void fileOperations::logKept(const QString& source)
{
    logFailure("deleting", source, "the trash does not take it, and it was kept");
}

// Tries the trash for every file first, then asks once about all that were refused. With 10 files
// and 3 refusals, askPermanent(3) is called one time: on yes, the results of remove() replace the
// 3 refusals; on no, the tally gives 7 done and 3 failed.
fileOpResult fileOperations::deleteRecords(const QList<thumbnail*>& records,
                                           const std::function<bool(int refused)>& askPermanent)
{
    QList<fileTransfer> transfers;
    // Holds positions in transfers, so that a second attempt overwrites its own entry and the
    // order still matches the records.
    QList<qsizetype> refused;
    for (const thumbnail* record : records) {
        transfers.append(trash(record->m_FileInfo.absoluteFilePath()));
        if (transfers.last().failure == fileOpFailure::TrashRefused)
            refused.append(transfers.size() - 1);
    }
    if (!refused.isEmpty()) {
        // Without a callback the answer is no, and the refused files are kept.
        const bool permanent = askPermanent && askPermanent(int(refused.size()));
        for (const qsizetype i : std::as_const(refused)) {
            if (permanent)
                transfers[i] = remove(transfers[i].source);
            else
                logKept(transfers[i].source);
        }
    }
    // true here as well: a deleted file has left its folder just like a moved one, so its record
    // is flagged as gone.
    return tally(records, transfers, true);
}

fileOpMessage fileOperations::loadedFolderError(bool move)
{
    return {fileOpMessage::Critical, tr("Error"),
            move ? tr("Cannot move to directories currently loaded") : tr("Cannot copy to directories currently loaded")};
}

// Gives one line per reason, each starting with a line break so that the result can follow a
// heading. For DiskFull counted once this is a break and "1 file: the disk is full".
QString fileOperations::reasonLines(const fileOpResult& r)
{
    const auto files = [](unsigned int n) { return n == 1 ? tr("1 file") : tr("%1 files").arg(n); };
    QString lines;
    for (auto it = r.reasons.cbegin(); it != r.reasons.cend(); ++it) {
        QString why;
        switch (it.key()) {
        case fileOpFailure::CrossDevice: why = tr("cannot move to another drive; copy instead"); break;
        case fileOpFailure::ReadOnly: why = tr("the destination is read-only or may not be written"); break;
        case fileOpFailure::DiskFull: why = tr("the disk is full"); break;
        case fileOpFailure::NameTaken: why = tr("the name is taken in the destination"); break;
        case fileOpFailure::SourceGone: why = tr("the file is no longer there"); break;
        // For Other, one line carries all the different system texts that add() collected.
        default: why = r.otherErrors.join(QStringLiteral("; ")); break;
        }
        lines += QStringLiteral("\n") + files(it.value()) + QStringLiteral(": ") + why;
    }
    return lines;
}

fileOpMessage fileOperations::copyFailed(const fileOpResult& r)
{
    return {fileOpMessage::Warning, tr("Copy failed"),
            tr("Copying failed for ") + QString::number(r.failed) + tr(" files...") + QStringLiteral("\n") +
                reasonLines(r)};
}

fileOpMessage fileOperations::moveFailed(const fileOpResult& r)
{
    return {fileOpMessage::Warning, tr("Moving failed"),
            tr("Moving failed for ") + QString::number(r.failed) + tr(" files...") + QStringLiteral("\n") +
                reasonLines(r)};
}

// Names no reasons; remove() and logKept() put those in the log.
fileOpMessage fileOperations::deleteFailed(unsigned int n)
{
    return {fileOpMessage::Warning, tr("Deletion failed"),
            tr("Deletion failed for ") + QString::number(n) + tr(" files...")};
}

fileOpMessage fileOperations::confirmDeletion()
{
    return {fileOpMessage::Question, tr("Confirm Deletion"),
            tr("Do you really want to delete the selected files?\nNote: The files will be moved to the trash...")};
}

// Worded for files the trash has refused: a yes here cannot be undone from the trash, unlike one
// to confirmDeletion().
fileOpMessage fileOperations::confirmPermanentDeletion(unsigned int n)
{
    return {fileOpMessage::Question, tr("Confirm Deletion"),
            tr("%1 files cannot be moved to the trash. Do you really want to delete them?\n"
               "Note: The files will not be moved to the recycle bin...")
                .arg(n)};
}

fileOpMessage fileOperations::confirmOpen(unsigned int n)
{
    return {fileOpMessage::Question, tr("Confirm open"), tr("Do you really want to open %1 images?").arg(n)};
}

fileOpMessage fileOperations::clipboardFailed()
{
    return {fileOpMessage::Information, tr("Clipboard Operation failed"), tr("Could not copy image to clipboard")};
}

fileOpMessage fileOperations::openFailed(const QString& what)
{
    return {fileOpMessage::Warning, tr("Open failed"),
            tr("There is no program to open %1.\nInstall a viewer, or choose a default application for this "
               "kind of file in the desktop's settings.")
                .arg(what)};
}
