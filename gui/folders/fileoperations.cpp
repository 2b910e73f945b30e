#include "folders/fileoperations.h"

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
    if (!info.isFile() || !uniqueFileName(name, info, QDir(destinationDir)))
        return QString();
    const QString target = QDir(destinationDir).filePath(name);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    if (m_beforeTransfer)
        m_beforeTransfer(target);
    // NewOnly creates the file or fails: a name taken in the meantime is never replaced.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QString();
    struct stat created {};
    if (::fstat(out.handle(), &created) != 0) {
        out.close();
        out.remove();
        return QString();
    }
    QByteArray block;
    bool ok = true;
    while (ok && !in.atEnd()) {
        block = in.read(m_CopyBlock);
        ok = !block.isEmpty() && writeBlock(out, block.constData(), block.size()) == block.size();
    }
    // Done only when the bytes are on the disk and the file is still there under its
    // name: writing into a folder that was removed meanwhile succeeds, and closes
    // without an error, but leaves nothing behind.
    ok = ok && in.error() == QFileDevice::NoError && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    ok = ok && out.error() == QFileDevice::NoError;
    const bool there = isSameFile(target, created);
    ok = ok && there && syncFolder(QFileInfo(target).absolutePath());
    if (!ok) {
        // Only the file this copy created goes, and only if the name is still its own.
        if (there)
            QFile::remove(target);
        return QString();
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
    if (!info.exists() || !uniqueFileName(name, info, QDir(destinationDir)))
        return QString();
    const QString target = QDir(destinationDir).filePath(name);
    if (m_beforeTransfer)
        m_beforeTransfer(target);
    return renameNoReplace(info.absoluteFilePath(), target) ? target : QString();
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
        if (!file.exists())
            ++result.failed;
        else if (moveToTrash(file.fileName()))
            markGone(record, result);
        else
            refused.append(record);
    }
    if (refused.isEmpty())
        return result;
    if (!askPermanent || !askPermanent(int(refused.size()))) {
        result.failed += unsigned(refused.size());
        return result;
    }
    for (thumbnail* record : std::as_const(refused)) {
        if (QFile::remove(record->m_FileInfo.absoluteFilePath()))
            markGone(record, result);
        else
            ++result.failed;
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
