#ifndef TAVELIN_METADATAEDITOR_H
#define TAVELIN_METADATAEDITOR_H

#include <QByteArray>
#include <QString>

#include <functional>

namespace Exiv2 {
class Image;
}

// Changes the metadata of a picture file through Exiv2 without ever leaving the file
// half written: the whole file is read into memory (at most m_MaxBytes), changed there,
// and the result replaces the file in one rename (QSaveFile), with the file's
// permissions. A failure at any step leaves the file as it was.
//
// The file must be writable by the caller (a read-only file is refused with that
// reason, even where the folder would allow the rename) and sit in a folder that takes
// a new file. Any thread may call; each call works on its own copy.
class metadataEditor {
public:
    static constexpr qsizetype m_MaxBytes = qsizetype(512) << 20;

    // change gets the file's image with its metadata read and may throw. Answers ""
    // when the file was written, else the reason.
    static QString edit(const QString& path, const std::function<void(Exiv2::Image&)>& change);
    // The same on bytes in memory; out gets the changed file.
    static QString editBytes(const QByteArray& in, QByteArray& out, const std::function<void(Exiv2::Image&)>& change);

    // Why path cannot be rewritten in place ("" when it can): gone, not a regular file,
    // read-only, or in a read-only folder.
    static QString refusal(const QString& path);
    // Replaces path's contents by bytes through a temporary and a rename; "" or the reason.
    static QString replaceFile(const QString& path, const QByteArray& bytes);
};

#endif
