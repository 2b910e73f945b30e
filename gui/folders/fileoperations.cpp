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

QString tr(const char* text)
{
    return QCoreApplication::translate("fileOperations", text);
}

// The warning of one file that an operation could not handle, with the system's
// reason; answers the empty path of a failed copy or move.
QString failed(const char* operation, const QString& path, const QString& reason)
{
    qCWarning(lcFiles).noquote() << operation << path << "failed:" << reason;
    return QString();
}

QString systemReason()
{
    return qt_error_string(errno);
}

bool entryTaken(const QDir& dir, const QString& name)
{
    const QFileInfo entry(dir.filePath(name));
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
    const QString canonical = QFileInfo(destination).canonicalFilePath();
    return !canonical.isEmpty() && dirs.m_setCanonicalPaths.contains(canonical);
}

qint64 fileOperations::writeBlock(QFile& out, const char* data, qint64 size)
{
    return out.write(data, size);
}

QString fileOperations::copyFile(const QString& source, const QString& destinationDir)
{
    const QFileInfo info(source);
    QString name;
    if (!info.isFile())
        return failed("copying", source, info.exists() ? "not a file" : "no such file");
    if (!uniqueFileName(name, info, QDir(destinationDir)))
        return failed("copying", source, "every free name in " + destinationDir + " is taken");
    const QString target = QDir(destinationDir).filePath(name);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed("copying", source, in.errorString());
    if (m_beforeTransfer)
        m_beforeTransfer(target);
    // NewOnly creates the file or fails: a name taken in the meantime is never replaced.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return failed("copying", source, target + ": " + out.errorString());
    struct stat created {};
    if (::fstat(out.handle(), &created) != 0) {
        const QString reason = systemReason();
        out.close();
        out.remove();
        return failed("copying", source, target + ": " + reason);
    }
    // The first step that fails gives the reason; the later ones are not tried.
    QString reason;
    QByteArray block;
    while (reason.isEmpty() && !in.atEnd()) {
        block = in.read(m_CopyBlock);
        if (block.isEmpty())
            reason = in.errorString();
        else if (writeBlock(out, block.constData(), block.size()) != block.size())
            reason = target + ": " + out.errorString();
    }
    if (reason.isEmpty() && in.error() != QFileDevice::NoError)
        reason = in.errorString();
    // Done only when the bytes are on the disk and the file is still there under its
    // name: writing into a folder that was removed meanwhile succeeds, and closes
    // without an error, but leaves nothing behind.
    if (reason.isEmpty() && !out.flush())
        reason = target + ": " + out.errorString();
    if (reason.isEmpty() && ::fsync(out.handle()) != 0)
        reason = target + ": " + systemReason();
    out.close();
    if (reason.isEmpty() && out.error() != QFileDevice::NoError)
        reason = target + ": " + out.errorString();
    const bool there = isSameFile(target, created);
    if (reason.isEmpty() && !there)
        reason = target + ": the copy is gone (its folder was removed or renamed meanwhile)";
    if (reason.isEmpty() && !syncFolder(QFileInfo(target).absolutePath()))
        reason = QFileInfo(target).absolutePath() + ": " + systemReason();
    if (!reason.isEmpty()) {
        // Only the file this copy created goes, and only if the name is still its own.
        if (there)
            QFile::remove(target);
        return failed("copying", source, reason);
    }
    out.setPermissions(in.permissions());
    return target;
}

bool fileOperations::renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
#ifdef __linux__
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // File systems without an atomic no-replace rename: a hard link fails when the name
    // exists; the old name goes only once the new one holds the file.
    if (::link(src.constData(), dst.constData()) != 0)
        return false;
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

QString fileOperations::moveFile(const QString& source, const QString& destinationDir)
{
    const QFileInfo info(source);
    QString name;
    if (!info.exists())
        return failed("moving", source, "no such file");
    if (!uniqueFileName(name, info, QDir(destinationDir)))
        return failed("moving", source, "every free name in " + destinationDir + " is taken");
    const QString target = QDir(destinationDir).filePath(name);
    if (m_beforeTransfer)
        m_beforeTransfer(target);
    if (!renameNoReplace(info.absoluteFilePath(), target))
        return failed("moving", source, target + ": " + systemReason());
    return target;
}

void fileOperations::markGone(thumbnail* record, fileOpResult& result)
{
    record->m_uFlags |= thumbnail::m_MovedOrDeletedFlag;
    record->m_uFlags &= thumbnail::m_SelectMask & thumbnail::m_PreDeSelectMask;
    ++result.done;
    const QString folder = record->m_FileInfo.absolutePath();
    if (!result.sourceFolders.contains(folder))
        result.sourceFolders.append(folder);
}

fileOpResult fileOperations::copyRecords(const QList<thumbnail*>& records, const QString& destinationDir)
{
    fileOpResult result;
    for (thumbnail* record : records) {
        if (copyFile(record->m_FileInfo.absoluteFilePath(), destinationDir).isEmpty())
            ++result.failed;
        else
            ++result.done;
    }
    return result;
}

fileOpResult fileOperations::moveRecords(const QList<thumbnail*>& records, const QString& destinationDir)
{
    fileOpResult result;
    for (thumbnail* record : records) {
        if (moveFile(record->m_FileInfo.absoluteFilePath(), destinationDir).isEmpty())
            ++result.failed;
        else
            markGone(record, result);
    }
    return result;
}

fileOpResult fileOperations::deleteRecords(const QList<thumbnail*>& records,
                                           const std::function<bool(int refused)>& askPermanent)
{
    fileOpResult result;
    QList<thumbnail*> refused;
    for (thumbnail* record : records) {
        QFile file(record->m_FileInfo.absoluteFilePath());
        if (!file.exists()) {
            failed("deleting", file.fileName(), "no such file");
            ++result.failed;
        } else if (moveToTrash(file.fileName())) {
            markGone(record, result);
        } else {
            refused.append(record);
        }
    }
    if (refused.isEmpty())
        return result;
    if (!askPermanent || !askPermanent(int(refused.size()))) {
        for (const thumbnail* record : std::as_const(refused))
            failed("deleting", record->m_FileInfo.absoluteFilePath(), "the trash does not take it, and it was kept");
        result.failed += unsigned(refused.size());
        return result;
    }
    for (thumbnail* record : std::as_const(refused)) {
        QFile file(record->m_FileInfo.absoluteFilePath());
        if (file.remove()) {
            markGone(record, result);
        } else {
            failed("deleting", file.fileName(), file.errorString());
            ++result.failed;
        }
    }
    return result;
}

fileOpMessage fileOperations::loadedFolderError(bool move)
{
    return {fileOpMessage::Critical, tr("Error"),
            move ? tr("Cannot move to directories currently loaded") : tr("Cannot copy to directories currently loaded")};
}

fileOpMessage fileOperations::copyFailed(unsigned int n)
{
    return {fileOpMessage::Warning, tr("Copy failed"), tr("Copying failed for ") + QString::number(n) + tr(" files...")};
}

fileOpMessage fileOperations::moveFailed(unsigned int n)
{
    return {fileOpMessage::Warning, tr("Moving failed"),
            tr("Moving failed for ") + QString::number(n) + tr(" files...\nPossible reason: destination files exist...")};
}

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
