/*
 * Walks a folder with opendir and readdir, picks out the names that fail UTF-8 decoding and keeps
 * those of regular files that match the filters. The name tests come first, so a properly encoded
 * name costs no stat call.
 */
#include "folders/undecodablenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#if defined(Q_OS_UNIX)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <memory>

namespace {

bool validUtf8(const char* name)
{
    const QByteArrayView bytes(name);
    // ASCII is valid UTF-8 as it stands, so a decoder is built only for a name with a byte of 0x80
    // or more.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

QStringList undecodableNames::files(const QString& folder, const QStringList& nameFilters)
{
    QStringList names;
#if defined(Q_OS_UNIX)
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()), &::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* raw = entry->d_name;
        if (raw[0] == '.' || validUtf8(raw))
            continue;
        // A plain file, also through a link, as Qt's file filter has it.
        struct stat info {};
        // The raw bytes are looked up relative to the open directory, since no QString path leads
        // to this file; a dangling link fails here.
        if (::fstatat(::dirfd(dir.get()), raw, &info, 0) != 0 || !S_ISREG(info.st_mode))
            continue;
        const QString shown = QString::fromUtf8(raw);
        if (!QDir::match(nameFilters, shown) || QFileInfo::exists(folder + "/" + shown))
            continue;
        names.append(shown);
    }
#else
    Q_UNUSED(folder);
    Q_UNUSED(nameFilters);
#endif
    return names;
}
