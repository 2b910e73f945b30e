/*
 * Copies, moves, trashes, deletes and renames single files, and turns the outcomes into counts and
 * texts for the user. Each per-file operation returns a fileTransfer whose failure stays None only
 * on success; low-level helpers leave the cause in errno, which failureOf() sorts into a reason.
 * tally() then pairs those transfers with the thumbnail records by position and fills a
 * fileOpResult, from which the message functions build their texts. New names are chosen first and
 * claimed later by calls that refuse an existing entry, so a name taken in between leads to a
 * failure, not to a replaced file.
 */
#include "folders/fileoperations.h"

#include "base/logcategories.h"
#include "folders/desktoptrash.h"
#include "folders/tavelindirs.h"
#include "thumbs/thumbnail.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The context string must be the one the translations are filed under, otherwise the text comes
// back as written.
QString tr(const char* text)
{
    return QCoreApplication::translate("fileOperations", text);
}

// exists() follows links and says no for a link whose file is missing. The link still occupies the
// name, hence the second test.
bool entryTaken(const QDir& dir, const QString& name)
{
    const QFileInfo entry(dir.filePath(name));
    return entry.exists() || entry.isSymLink();
}

// Whether path names the file whose status is `file` (not one that took its name).
bool isSameFile(const QString& path, const struct stat& file)
{
    // Device and inode together identify a file whatever its name. A path that no longer exists
    // fails the stat and so counts as a different file.
    struct stat now {};
    return ::stat(QFile::encodeName(path).constData(), &now) == 0 && now.st_dev == file.st_dev &&
           now.st_ino == file.st_ino;
}

// Puts the folder's new entry on the disk. File systems that cannot sync a folder
// say so (EINVAL, EROFS), and a folder that may be written but not read cannot be
// opened for it; neither makes the copy fail.
bool syncFolder(const QString& folder)
{
    // The descriptor of the folder itself is needed: syncing the file does not guarantee that its
    // entry in the folder has reached the disk.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    ::close(fd);
    return synced;
}

} // namespace

// Finds a name for the file that is free in dir, and leaves out untouched when there is none. The
// answer holds only for the moment of the check, so whoever creates the entry must still refuse an
// existing one.
bool fileOperations::uniqueFileName(QString& out, const QFileInfo& fileInfo, const QDir& dir)
{
    const QString name = fileInfo.fileName();
    if (!entryTaken(dir, name)) {
        out = name;
        return true;
    }
    // baseName() ends at the first dot and completeSuffix() holds all that follows, so the number
    // goes before the whole suffix: "a.tar.gz" becomes "a_2.tar.gz", and ".hidden", with an empty
    // base, becomes "_2.hidden".
    const QString base = fileInfo.baseName();
    const QString suffix = fileInfo.completeSuffix();
    // The unnumbered name counts as the first, so numbering starts at 2 and includes m_MaxSuffix.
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

// Compares the cleaned path first and then the path with its links resolved, so that a loaded
// folder is also recognised when it is reached through a link.
bool fileOperations::isLoadedFolder(const QString& destination, const tavelinDirs& dirs)
{
    if (dirs.m_mapDirs.contains(tavelinDirs::cleanPath(destination)))
        return true;
    const QString canonical = QFileInfo(destination).canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist; such a folder must not be
    // looked up.
    return !canonical.isEmpty() && dirs.m_setCanonicalPaths.contains(canonical);
}

// Walks up from the first loaded folder to the nearest parent that is not loaded. With
// /photos/2020 and /photos both loaded, the result is "/".
QString fileOperations::destinationStart(const tavelinDirs& dirs)
{
    // The loaded folders are refused as destinations: the dialog opens beside them.
    QString folder = dirs.firstDir();
    if (folder.isEmpty())
        return QDir::homePath();
    while (isLoadedFolder(folder, dirs)) {
        // The root is its own parent. Without the test below, a loaded root would keep the loop
        // going forever.
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            return QDir::homePath();
        folder = up;
    }
    return folder;
}

// May write less than size; copyTo() takes a count other than size as a failed write.
qint64 fileOperations::writeBlock(QFile& out, const char* data, qint64 size)
{
    return out.write(data, size);
}

// Maps an errno to the reason shown to the user. The source is needed only for ENOENT; pass the
// errno as a saved value, since the file queries made here can change the global one.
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
    case ENOENT:
        // ENOENT can mean the source or the destination folder. Only a look at the source tells
        // them apart, and a link counts as present even when its file is missing.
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
    // The text comes from the error passed in, not from errno, which the calls since the failure
    // may have changed.
    const QString reason = qt_error_string(error);
    logFailure(operation, t.source, where.isEmpty() ? reason : where + ": " + reason);
    // An empty target marks the failure for callers that look at nothing else, such as those of
    // copyFile().
    t.target.clear();
    t.failure = fileOperations::failureOf(error, t.source);
    // The system's text is kept only for Other; the other reasons that failureOf() gives have a
    // wording of their own in reasonLines().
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
    if (failure == fileOpFailure::Other)
        t.systemError = text;
    return t;
}

// Reports a link whose file is missing. Where it points goes to the log only, while the user sees
// the general text for DanglingLink.
fileTransfer danglingLink(const fileTransfer& t, const char* operation, const QFileInfo& link)
{
    return failedAs(t, operation, fileOpFailure::DanglingLink,
                    "a link to " + link.symLinkTarget() + ", which is not there");
}

// Resolves links, "." and ".." in path, which must exist. An empty result means that it could not
// be resolved.
QByteArray realFolder(const QByteArray& path)
{
    // With a null buffer realpath() allocates the result itself, so it has to be released with
    // free() once copied.
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return QByteArray();
    const QByteArray folder(resolved);
    std::free(resolved);
    return folder;
}

// Removes the link at path if it is still the one whose status is `link`. It is first
// renamed to a name of its own in its folder, so that a file that took its name
// meanwhile is put back instead of removed. 0 when it is gone, else the system's error,
// or -1 when another entry had taken its name.
int removeLink(const QByteArray& path, const struct stat& link)
{
    // The temporary name lies in the same folder, so the rename stays within one file system.
    // Process id and 64 random bits keep parallel moves, in this process or another, from choosing
    // the same name.
    const int slash = path.lastIndexOf('/');
    const QByteArray aside = path.left(slash + 1) + ".tavelin-link-" + QByteArray::number(::getpid()) + '-' +
                             QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    if (!fileOperations::renameNoReplace(QFile::decodeName(path), QFile::decodeName(aside)))
        return errno;
    // The identity is checked after the rename. Checked under the old name, the entry could be
    // exchanged between the check and the unlink. lstat() looks at the link itself, not at the
    // file it leads to.
    struct stat moved {};
    if (::lstat(aside.constData(), &moved) == 0 && S_ISLNK(moved.st_mode) && moved.st_dev == link.st_dev &&
        moved.st_ino == link.st_ino)
        return ::unlink(aside.constData()) == 0 ? 0 : errno;
    // Putting the entry back can fail when its name has been taken once more; it then stays under
    // the temporary name, and the log says where.
    if (!fileOperations::renameNoReplace(QFile::decodeName(aside), QFile::decodeName(path)))
        qCWarning(lcFiles).noquote() << "a file that took the name" << QFile::decodeName(path) << "meanwhile is now"
                                     << QFile::decodeName(aside);
    // errno values are positive, so -1 cannot be mistaken for one.
    return -1;
}

} // namespace

// Works out the text a link needs in destinationDir to lead to the same place as before. An
// absolute text holds from anywhere and is kept; a relative one is resolved from the link's folder
// and rebuilt from the destination. Returns false when one of the folders cannot be resolved.
bool fileOperations::movedLinkText(const QByteArray& linkPath, const QByteArray& text, const QString& destinationDir,
                                   QByteArray& out)
{
    if (text.startsWith('/')) {
        out = text;
        return true;
    }
    const int slash = linkPath.lastIndexOf('/');
    // For a link directly in the root the slash is at 0, and cutting there would leave an empty
    // folder.
    const QByteArray linkFolder = slash > 0 ? linkPath.left(slash) : QByteArray("/");
    const int textSlash = text.lastIndexOf('/');
    const QByteArray last = text.mid(textSlash + 1);
    // The folder the text leads to, resolved as the system resolves it from the link's
    // folder; a text ending in "." or ".." is resolved whole.
    QByteArray pointed;
    if (last.isEmpty() || last == "." || last == "..") {
        pointed = realFolder(linkFolder + '/' + text);
    } else {
        // The last part is left unresolved: if it is itself a link, the moved link goes on leading
        // to that link, not to the file behind it.
        const QByteArray folder = realFolder(textSlash < 0 ? linkFolder : linkFolder + '/' + text.left(textSlash));
        // Only the root ends in a slash after resolving; adding another would give an empty part
        // when the path is split.
        if (!folder.isEmpty())
            pointed = (folder.endsWith('/') ? folder : folder + '/') + last;
    }
    // The system follows ".." from the real folder, so the steps must be counted on the resolved
    // destination, not on a path that runs through links.
    const QByteArray destination = realFolder(QFile::encodeName(destinationDir));
    if (pointed.isEmpty() || destination.isEmpty())
        return false;
    // mid(1) drops the empty part before the leading slash. Example: link /a/b/l with text
    // "../c/x.jpg", moved to /a/d/e, gives from = a, d, e and to = a, c, x.jpg. One part is
    // common, two steps lead up, and the new text is "../../c/x.jpg".
    const QList<QByteArray> from = destination.split('/').mid(1);
    const QList<QByteArray> to = pointed.split('/').mid(1);
    qsizetype common = 0;
    // The root splits into a single empty part, which is no folder name: it must not match here,
    // nor count as a step up below.
    while (common < from.size() && common < to.size() && !from[common].isEmpty() && from[common] == to[common])
        ++common;
    // The paths share nothing but the root, so the absolute path is used instead of climbing all
    // the way up.
    if (common == 0) {
        out = pointed;
        return true;
    }
    QList<QByteArray> steps;
    for (qsizetype i = common; i < from.size(); ++i)
        if (!from[i].isEmpty())
            steps.append("..");
    steps += to.mid(common);
    // No steps remain when the link leads to the destination folder itself; a link's text cannot
    // be empty, so it becomes ".".
    out = steps.isEmpty() ? QByteArray(".") : steps.join('/');
    return true;
}

// For callers that need only the new path; it is empty when the copy failed or was cancelled.
QString fileOperations::copyFile(const QString& source, const QString& destinationDir)
{
    return copyTo(source, destinationDir).target;
}

// Writes the source block by block into a newly created file, puts file and folder entry on the
// disk, and takes the partial copy away on failure or cancellation. The source is only read. The
// target is filled in only at the very end.
fileTransfer fileOperations::copyTo(const QString& source, const QString& destinationDir)
{
    fileTransfer t;
    t.source = source;
    constexpr const char* copying = "copying";
    if (cancelled())
        return failedAs(t, copying, fileOpFailure::Cancelled, QString());
    const QFileInfo info(source);
    // exists() and the reading below follow links, so a link to a file is copied as that file's
    // contents. moveTo(), in contrast, moves the link itself.
    if (!info.exists())
        return info.isSymLink() ? danglingLink(t, copying, info)
                                : failedAs(t, copying, fileOpFailure::SourceGone, "no such file");
    if (!info.isFile())
        return failedAs(t, copying, fileOpFailure::Other, tr("not a file"));
    QString name;
    if (!uniqueFileName(name, info, QDir(destinationDir)))
        return failedAs(t, copying, fileOpFailure::NameTaken, "every free name in " + destinationDir + " is taken");
    const QString target = QDir(destinationDir).filePath(name);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failedWith(t, copying, errno);
    // Runs between the choice of the name and its creation, the time in which another program
    // could take that name.
    if (m_beforeTransfer)
        m_beforeTransfer(target);
    // NewOnly creates the file or fails: a name taken in the meantime is never replaced.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return failedWith(t, copying, errno, target);
    // Remembers which file was created, so that after the writing the name can be checked against
    // it before anything is removed.
    struct stat created {};
    if (::fstat(out.handle(), &created) != 0) {
        // Saved first, because close() and remove() may overwrite errno.
        const int error = errno;
        out.close();
        out.remove();
        return failedWith(t, copying, error, target);
    }
    QByteArray block;
    bool ok = true;
    bool stopped = false;
    int error = 0;
    // Cancellation is looked at before each block, so a stop waits for at most one block to be
    // read and written.
    while (ok && !in.atEnd()) {
        if (cancelled()) {
            stopped = true;
            break;
        }
        // Cleared so that an old value is not reported as the cause. A read or write that fails
        // without setting errno is reported as EIO.
        errno = 0;
        block = in.read(m_CopyBlock);
        // The loop has just seen that the input is not at its end, so an empty block means a
        // failed read, not the end of the file.
        ok = !block.isEmpty() && writeBlock(out, block.constData(), block.size()) == block.size();
        if (!ok)
            error = errno != 0 ? errno : EIO;
    }
    // Done only when the bytes are on the disk and the file is still there under its
    // name: writing into a folder that was removed meanwhile succeeds, and closes
    // without an error, but leaves nothing behind.
    ok = ok && !stopped && in.error() == QFileDevice::NoError;
    // flush() hands Qt's buffer to the system and fsync() then brings it to the disk; the other
    // way round, the last bytes could be missed.
    if (ok && !(out.flush() && ::fsync(out.handle()) == 0)) {
        ok = false;
        error = errno != 0 ? errno : EIO;
    }
    // A copy keeps the original's modification time, as file managers' copies do (a
    // file system that cannot take it leaves the copy's own).
    struct stat original {};
    // Has to come after the last write, which would set the modification time anew, and before
    // close(), while both handles are valid. futimens() expects the access time first.
    if (ok && ::fstat(in.handle(), &original) == 0) {
        const struct timespec times[2] = {original.st_atim, original.st_mtim};
        ::futimens(out.handle(), times);
    }
    // Closing can still report a write error, so the result is checked once more before the copy
    // counts as done.
    out.close();
    if (ok && out.error() != QFileDevice::NoError) {
        ok = false;
        error = errno != 0 ? errno : EIO;
    }
    // Decides two things: whether the copy succeeded, and whether a failed one may be removed
    // under this name.
    const bool there = isSameFile(target, created);
    if (ok && there && !syncFolder(QFileInfo(target).absolutePath())) {
        ok = false;
        error = errno != 0 ? errno : EIO;
    }
    ok = ok && there;
    if (!ok) {
        // Only the file this copy created goes, and only if the name is still its own.
        if (there)
            QFile::remove(target);
        // A stop is reported first, then the vanished copy, for which no errno may exist, and only
        // then the recorded error.
        if (stopped)
            return failedAs(t, copying, fileOpFailure::Cancelled, QString());
        if (!there)
            return failedAs(t, copying, fileOpFailure::Other,
                            target + ": " + tr("the copy is gone (its folder was removed or renamed meanwhile)"));
        // A read error noticed only through in.error() leaves error at 0, hence EIO.
        return failedWith(t, copying, error != 0 ? error : EIO, target);
    }
    // Done last, once the copy is complete on the disk. A refusal here does not turn the copy into
    // a failure.
    out.setPermissions(in.permissions());
    t.target = target;
    return t;
}

// Renames within one file system and fails with EEXIST when the new name is taken. After false,
// errno holds the cause, which callers read before making any other call.
bool fileOperations::renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
#ifdef __linux__
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL means the file system does not know the flag, ENOSYS that the kernel lacks the call;
    // both lead to the way below. Any other error is final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // File systems without an atomic no-replace rename: a hard link fails when the name
    // exists; the old name goes only once the new one holds the file.
    if (::link(src.constData(), dst.constData()) != 0)
        return false;
    // If the old name cannot go, the new one is taken back, so that the file does not end up with
    // two names. errno is saved because that second unlink may change it.
    if (::unlink(src.constData()) != 0) {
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

// Passes on what desktopTrash reports without logging it. The refusal text travels in systemError,
// which trash() keeps for the question to the user and for the log.
fileTransfer fileOperations::trashFile(const QString& path)
{
    fileTransfer t;
    t.source = path;
    QString refusal;
    if (!desktopTrash::moveToTrash(path, &t.target, &refusal)) {
        t.target.clear();
        t.failure = fileOpFailure::Other;
        t.systemError = refusal;
    }
    return t;
}

// Moves by renaming and never falls back to copying: another file system gives CrossDevice. A link
// is moved as a link, and a relative one gets a new text so that it still leads to its file.
fileTransfer fileOperations::moveTo(const QString& source, const QString& destinationDir)
{
    fileTransfer t;
    t.source = source;
    constexpr const char* moving = "moving";
    if (cancelled())
        return failedAs(t, moving, fileOpFailure::Cancelled, QString());
    const QFileInfo info(source);
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    struct stat entry {};
    // lstat() sees the link itself, so a dangling link passes this test and is reported as such by
    // the next one.
    if (::lstat(path.constData(), &entry) != 0)
        return failedAs(t, moving, fileOpFailure::SourceGone, "no such file");
    if (!info.exists())
        return danglingLink(t, moving, info);
    QString name;
    if (!uniqueFileName(name, info, QDir(destinationDir)))
        return failedAs(t, moving, fileOpFailure::NameTaken, "every free name in " + destinationDir + " is taken");
    const QString target = QDir(destinationDir).filePath(name);
    QByteArray text;
    QByteArray newText;
    if (S_ISLNK(entry.st_mode)) {
        // readlink() adds no end mark and cuts a long text without an error, so a result that
        // fills the buffer is treated as too long.
        text.resize(PATH_MAX);
        const ssize_t n = ::readlink(path.constData(), text.data(), std::size_t(text.size()));
        if (n < 0 || n >= PATH_MAX)
            return failedWith(t, moving, n < 0 ? errno : ENAMETOOLONG, source);
        text.truncate(n);
        if (!movedLinkText(path, text, destinationDir, newText))
            return failedWith(t, moving, errno,
                              tr("the folders of the link's target or of the destination cannot be resolved"));
        // A link is moved, not copied: as for a file, only within its file system.
        struct stat destination {};
        if (::stat(QFile::encodeName(destinationDir).constData(), &destination) != 0)
            return failedWith(t, moving, errno, destinationDir);
        // symlink() would work on any file system, whereas a rename reports EXDEV by itself. The
        // comparison gives rewritten links the same rule.
        if (destination.st_dev != entry.st_dev)
            return failedWith(t, moving, EXDEV, target);
    }
    if (m_beforeTransfer)
        m_beforeTransfer(target);
    // For an ordinary file both texts are still empty and therefore equal, which leads it to the
    // plain rename.
    if (newText == text) {
        // A file, or a link that names its file the same from anywhere.
        if (!renameNoReplace(info.absoluteFilePath(), target))
            return failedWith(t, moving, errno, target);
        t.target = target;
        return t;
    }
    // The new link first (never over a name taken meanwhile), then the old one goes.
    const QByteArray made = QFile::encodeName(target);
    if (::symlink(newText.constData(), made.constData()) != 0)
        return failedWith(t, moving, errno, target);
    // The status of the new link lets the way back below remove this link and no other entry that
    // took its name.
    struct stat created {};
    const bool madeKnown = ::lstat(made.constData(), &created) == 0;
    const int error = removeLink(path, entry);
    if (error == 0) {
        t.target = target;
        return t;
    }
    // The old link was not removed, so the new one is withdrawn; otherwise the link would exist in
    // both folders. If its status is unknown it cannot be told from another entry, and it stays
    // with a warning.
    if (!madeKnown || removeLink(made, created) != 0)
        qCWarning(lcFiles).noquote() << "the new link" << target << "could not be removed again";
    // A negative value comes from removeLink() and is no errno, so it needs a text of its own.
    if (error < 0)
        return failedAs(t, moving, fileOpFailure::Other,
                        source + ": " + tr("another file took the link's name meanwhile"));
    return failedWith(t, moving, error, source);
}

// Marks a record whose file has left its folder and counts it as done. It takes the place of
// fileOpResult::add() for that file; calling both would count it twice.
void fileOperations::markGone(thumbnail* record, fileOpResult& result)
{
    record->m_uFlags |= thumbnail::m_MovedOrDeletedFlag;
    // A bit stays only when both masks contain it, which must hold for the mark set just above.
    record->m_uFlags &= thumbnail::m_SelectMask & thumbnail::m_PreDeSelectMask;
    ++result.done;
    const QString folder = record->m_FileInfo.absolutePath();
    // Several files from one folder list that folder once.
    if (!result.sourceFolders.contains(folder))
        result.sourceFolders.append(folder);
}

// Sorts one transfer into done, cancelled or failed. Cancelled files are neither failures nor
// listed among the reasons.
void fileOpResult::add(const fileTransfer& t)
{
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
    // The same system text is kept once: three files failing alike give a count of 3 and a single
    // text.
    if (t.failure == fileOpFailure::Other && !otherErrors.contains(t.systemError))
        otherErrors.append(t.systemError);
}

// Pairs records and transfers by index, so both lists must be in the same order. move stands for
// every operation that takes the source away; deleteRecords() passes true as well.
fileOpResult fileOperations::tally(const QList<thumbnail*>& records, const QList<fileTransfer>& transfers, bool move)
{
    fileOpResult result;
    for (qsizetype i = 0; i < records.size(); ++i) {
        // A transfer missing from the list was never tried.
        fileTransfer t;
        // With five records and three transfers, the last two records count as cancelled.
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

// Copies on the calling thread and returns when all files have been tried. The records stay
// unmarked, since their files remain in place.
fileOpResult fileOperations::copyRecords(const QList<thumbnail*>& records, const QString& destinationDir)
{
    QList<fileTransfer> transfers;
    for (const thumbnail* record : records)
        transfers.append(copyTo(record->m_FileInfo.absoluteFilePath(), destinationDir));
    return tally(records, transfers, false);
}

// Like copyRecords(), but tally() marks the records whose files were moved; those that failed keep
// their state.
fileOpResult fileOperations::moveRecords(const QList<thumbnail*>& records, const QString& destinationDir)
{
    QList<fileTransfer> transfers;
    for (const thumbnail* record : records)
        transfers.append(moveTo(record->m_FileInfo.absoluteFilePath(), destinationDir));
    return tally(records, transfers, true);
}

// Turns each refusal by the trash into TrashRefused, the reason deleteRecords() looks for. The
// refusal is not logged here, as the file may still be deleted for good; logKept() does so if it
// stays.
fileTransfer fileOperations::trash(const QString& source)
{
    fileTransfer t;
    t.source = source;
    constexpr const char* deleting = "deleting";
    if (cancelled())
        return failedAs(t, deleting, fileOpFailure::Cancelled, QString());
    if (!QFile::exists(source))
        return failedAs(t, deleting, fileOpFailure::SourceGone, "no such file");
    t = trashFile(source);
    // The trash's reason stays in systemError; the caller may still delete for good.
    if (t.failure != fileOpFailure::None)
        t.failure = fileOpFailure::TrashRefused;
    return t;
}

// Deletes at once, without the trash. Every failure becomes Other with Qt's text, since no errno
// is sorted here.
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

void fileOperations::logKept(const fileTransfer& refused)
{
    logFailure("deleting", refused.source, "the trash does not take it (" + refused.systemError + "), and it was kept");
}

// Tries the trash for every file first and then asks a single question about all that were
// refused. Only after a yes are these deleted for good.
fileOpResult fileOperations::deleteRecords(const QList<thumbnail*>& records,
                                           const std::function<bool(const QList<fileTransfer>& refused)>& askPermanent)
{
    QList<fileTransfer> transfers;
    // Positions in transfers, not copies, so that a second attempt can overwrite the first result
    // in place and the list still matches the records. If the second of three files is refused,
    // refusedAt holds 1.
    QList<qsizetype> refusedAt;
    QList<fileTransfer> refused;
    for (const thumbnail* record : records) {
        transfers.append(trash(record->m_FileInfo.absoluteFilePath()));
        if (transfers.last().failure == fileOpFailure::TrashRefused) {
            refusedAt.append(transfers.size() - 1);
            refused.append(transfers.last());
        }
    }
    if (!refused.isEmpty()) {
        // Without a function to ask, the answer is no: the files are kept, and their TrashRefused
        // counts as failed.
        const bool permanent = askPermanent && askPermanent(refused);
        for (const qsizetype i : std::as_const(refusedAt)) {
            if (permanent)
                transfers[i] = remove(transfers[i].source);
            else
                logKept(transfers[i]);
        }
    }
    return tally(records, transfers, true);
}

fileOpMessage fileOperations::loadedFolderError(bool move)
{
    return {fileOpMessage::Critical, tr("Error"),
            move ? tr("Cannot move to directories currently loaded") : tr("Cannot copy to directories currently loaded")};
}

// Gives one line per reason, each starting with a line break: two files on a full disk give "\n2
// files: the disk is full".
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
        case fileOpFailure::DanglingLink: why = tr("the file is a link to a file that is not there"); break;
        // Different system errors share one count under Other, so their texts are joined on one
        // line.
        default: why = r.otherErrors.join(QStringLiteral("; ")); break;
        }
        lines += QStringLiteral("\n") + files(it.value()) + QStringLiteral(": ") + why;
    }
    return lines;
}

// Counts only failed files, not cancelled ones. The line break before reasonLines() and the one it
// starts with together leave an empty line.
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

// Takes a bare count, so unlike the copy and move messages it names no reasons.
fileOpMessage fileOperations::deleteFailed(unsigned int n)
{
    return {fileOpMessage::Warning, tr("Deletion failed"),
            tr("Deletion failed for ") + QString::number(n) + tr(" files...")};
}

fileOpMessage fileOperations::confirmDeletion(unsigned int count)
{
    return {fileOpMessage::Question, tr("Move to Trash"),
            count == 1 ? tr("Move the selected image to the trash?")
                       : tr("Move the %1 selected images to the trash?").arg(count)};
}

// The two counts get their singular or plural separately and are then put into the question: 3 and
// 1 give "3 files from 1 group".
fileOpMessage fileOperations::confirmGroupDeletion(qsizetype files, qsizetype groups)
{
    const QString what = (files == 1 ? tr("1 file") : tr("%1 files").arg(files)) + QStringLiteral(" ") +
                         (groups == 1 ? tr("from 1 group") : tr("from %1 groups").arg(groups));
    return {fileOpMessage::Question, tr("Confirm Deletion"),
            tr("Do you really want to delete %1?\nNote: The files will be moved to the trash...").arg(what)};
}

// Lists each refused file with the reason the trash gave, but no more than m_MaxListed of them, to
// keep the question readable.
fileOpMessage fileOperations::confirmPermanentDeletion(const QList<fileTransfer>& refused)
{
    const qsizetype n = refused.size();
    QString text = (n == 1 ? tr("1 file cannot be moved to the trash:")
                           : tr("%1 files cannot be moved to the trash:").arg(n)) +
                   QStringLiteral("\n");
    for (qsizetype i = 0; i < n && i < m_MaxListed; ++i)
        text += QStringLiteral("\n") + refused[i].source + QStringLiteral(": ") + refused[i].systemError;
    // Two files beyond the limit give "... and 2 more".
    if (n > m_MaxListed)
        text += QStringLiteral("\n") + tr("... and %1 more (the log names each)").arg(n - m_MaxListed);
    text += QStringLiteral("\n\n") + tr("Do you really want to delete them for good?\n"
                                          "Note: The files will not be moved to the recycle bin...");
    return {fileOpMessage::Question, tr("Confirm Deletion"), text};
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

// Checks the new name step by step and stops at the first objection, which goes into refusal;
// target is set only on success. A link whose file is missing can be renamed too.
fileRename fileOperations::renameInPlace(const QString& source, const QString& newName, bool keepExtension)
{
    fileRename r;
    const QFileInfo info(source);
    if (!info.exists() && !info.isSymLink()) {
        r.refusal = tr("the file is gone");
        return r;
    }
    QString name = newName;
    // Trimming serves the test only: spaces around an otherwise valid name are kept.
    if (name.trimmed().isEmpty()) {
        r.refusal = tr("the new name is empty");
        return r;
    }
    // A slash would make the rename lead into another folder.
    if (name.contains(QLatin1Char('/'))) {
        r.refusal = tr("a name may not hold \"/\"");
        return r;
    }
    // A zero character would end the name early in the system calls, and "." and ".." stand for
    // folders.
    if (name.contains(QChar(0)) || name == QLatin1String(".") || name == QLatin1String("..")) {
        r.refusal = tr("\"%1\" cannot be a file name").arg(name);
        return r;
    }
    const QString suffix = info.suffix();
    // For "IMG.JPG", "sunset" becomes "sunset.JPG", while "sunset.jpg" stays because case is
    // ignored. suffix() is only the part after the last dot.
    if (keepExtension && !suffix.isEmpty() && !name.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
        name += QLatin1Char('.') + suffix;
    const QString folder = info.absolutePath();
    long maxBytes = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    // pathconf() gives -1 both on an error and where there is no fixed limit; 255 is used for
    // either.
    if (maxBytes <= 0)
        maxBytes = 255;
    // Checked after the extension was added, and in encoded bytes, since one character can take
    // several.
    if (QFile::encodeName(name).size() > maxBytes) {
        r.refusal = tr("the name is too long (at most %1 bytes)").arg(maxBytes);
        return r;
    }
    // Must come before the test for a taken name, which would find the file itself and report the
    // wrong reason.
    if (name == info.fileName()) {
        r.refusal = tr("the file already has this name");
        return r;
    }
    const QDir dir(folder);
    // Gives a clear refusal early. A name taken after this check is still caught by
    // renameNoReplace().
    if (entryTaken(dir, name)) {
        r.refusal = tr("\"%1\" exists already").arg(name);
        return r;
    }
    const QString target = dir.filePath(name);
    if (!renameNoReplace(info.absoluteFilePath(), target)) {
        // Saved because failureOf() may query the file and change errno, while the cases below
        // still need the exact value.
        const int error = errno;
        switch (failureOf(error, source)) {
        case fileOpFailure::NameTaken: r.refusal = tr("\"%1\" exists already").arg(name); break;
        case fileOpFailure::SourceGone: r.refusal = tr("the file is gone"); break;
        case fileOpFailure::ReadOnly:
            // failureOf() puts EROFS, EACCES and EPERM under one reason; the saved errno tells a
            // read-only volume from a folder that may not be written.
            r.refusal = error == EROFS ? tr("the volume is read-only") : tr("the folder is read-only");
            break;
        default: r.refusal = error == ENAMETOOLONG ? tr("the name is too long") : qt_error_string(error); break;
        }
        logFailure("renaming", source, r.refusal);
        return r;
    }
    r.target = target;
    return r;
}

// The refusal is set between a colon and a full stop, so its texts start in lower case and end
// without a stop. Both values go in with one arg() call, so a "%2" inside a file name is not
// replaced.
fileOpMessage fileOperations::renameFailed(const QString& source, const fileRename& r)
{
    return {fileOpMessage::Warning, tr("Rename failed"),
            tr("Cannot rename %1: %2.").arg(QFileInfo(source).fileName(), r.refusal)};
}
