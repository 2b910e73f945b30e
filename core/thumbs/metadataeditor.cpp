/*
 * Rewrites a picture's metadata by taking the whole file through memory. edit checks the path,
 * reads the file, lets editBytes apply the change and hands the result to replaceFile, the one
 * step that touches the disk. Errors travel as strings: an empty one means success, so each step
 * returns early on a non-empty one.
 */
#include "thumbs/metadataeditor.h"

#include "thumbs/photometadata.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

// The answer describes the moment of the call, so the later open, write and commit still report
// their own errors.
QString metadataEditor::refusal(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return QStringLiteral("the file is gone");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
    // EROFS tells a volume mounted read-only from a file without write permission.
    if (::access(name.constData(), W_OK) != 0)
        return errno == EROFS ? QStringLiteral("the volume is read-only") : QStringLiteral("the file is read-only");
    // QSaveFile creates its temporary beside the target, so the folder has to be writable as well
    // as the file.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::access(folder.constData(), W_OK) != 0)
        return errno == EROFS ? QStringLiteral("the volume is read-only") : QStringLiteral("the folder is read-only");
    return QString();
}

QString metadataEditor::replaceFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write the file: %1").arg(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return QStringLiteral("cannot write the file: %1").arg(file.errorString());
    }
    if (!file.commit())
        return QStringLiteral("cannot write the file: %1").arg(file.errorString());
    return QString();
}

// out is assigned only after the changed image was read back in full; on a failure it keeps its
// old value.
QString metadataEditor::editBytes(const QByteArray& in, QByteArray& out,
                                  const std::function<void(Exiv2::Image&)>& change)
{
    photoMetadataReader::initialiseExiv2();
    try {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(in.constData()), long(in.size()));
        if (!image.get())
            return QStringLiteral("not a picture format with metadata");
        image->readMetadata();
        change(*image);
        image->writeMetadata();
        // writeMetadata changed the image's own in-memory copy, not in, so the result is fetched
        // from there. Opening also puts the position back to the start, which the read of the full
        // size relies on.
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0)
            return QStringLiteral("cannot read the changed file back");
        const long size = long(io.size());
        Exiv2::DataBuf buffer = io.read(size);
        io.close();
        if (buffer.size_ != size)
            return QStringLiteral("cannot read the changed file back");
        // Makes a deep copy, because the buffer frees its memory at the end of the block.
        out = QByteArray(reinterpret_cast<const char*>(buffer.pData_), qsizetype(buffer.size_));
        return QString();
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler has to come first.
        return QStringLiteral("the metadata is too large");
    } catch (const std::exception& e) {
        return QStringLiteral("cannot write the metadata: %1").arg(QString::fromUtf8(e.what()).left(200));
    } catch (...) {
        return QStringLiteral("cannot write the metadata");
    }
}

QString metadataEditor::edit(const QString& path, const std::function<void(Exiv2::Image&)>& change)
{
    const QString refused = refusal(path);
    if (!refused.isEmpty())
        return refused;
    QFile file(path);
    if (file.size() > m_MaxBytes)
        return QStringLiteral("the file is too large");
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the file: %1").arg(file.errorString());
    // As many bytes as the file holds, one more to see it grow past the bound: reading
    // the bound itself would make room for all of it at every edit.
    const QByteArray in = file.read(std::min<qint64>(file.size(), m_MaxBytes) + 1);
    file.close();
    if (in.size() > m_MaxBytes)
        return QStringLiteral("the file is too large");
    QByteArray out;
    // change runs inside editBytes's try block, so whatever it throws comes back here as a reason
    // and the file is not replaced.
    const QString failed = editBytes(in, out, change);
    if (!failed.isEmpty())
        return failed;
    return replaceFile(path, out);
}

#pragma GCC diagnostic pop
