#include "folders/desktoptrash.h"

#include "folders/fileoperations.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A trash folder: its path, and the folder its info entries' paths are relative to
// (empty for the home trash, whose entries hold absolute paths).
struct trashPlace {
    QByteArray dir;
    QByteArray topdir;
};

QByteArray join(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// A folder of ours, made with mode 0700 when missing; a link or another user's folder
// is not taken.
bool ownFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat s {};
    return ::lstat(path.constData(), &s) == 0 && S_ISDIR(s.st_mode) && s.st_uid == ::geteuid();
}

bool prepared(const QByteArray& trash)
{
    return ownFolder(trash) && ownFolder(join(trash, "files")) && ownFolder(join(trash, "info"));
}

// The device of path or, when it does not exist yet, of its nearest existing parent.
bool deviceOf(QByteArray path, dev_t& device)
{
    for (int i = 0; i < 4096 && !path.isEmpty(); ++i) {
        struct stat s {};
        if (::stat(path.constData(), &s) == 0) {
            device = s.st_dev;
            return true;
        }
        const int slash = path.lastIndexOf('/');
        path = slash > 0 ? path.left(slash) : QByteArray(slash == 0 ? "/" : "");
    }
    return false;
}

// The top folder of the file system holding the folder `folder` (on device).
QByteArray mountTop(QByteArray folder, dev_t device)
{
    while (folder != "/") {
        const int slash = folder.lastIndexOf('/');
        const QByteArray parent = slash > 0 ? folder.left(slash) : QByteArray("/");
        struct stat s {};
        if (::stat(parent.constData(), &s) != 0 || s.st_dev != device)
            break;
        folder = parent;
    }
    return folder;
}

bool volumeTrash(const QByteArray& topdir, trashPlace& place)
{
    const QByteArray uid = QByteArray::number(qulonglong(::geteuid()));
    const QByteArray shared = join(topdir, ".Trash");
    struct stat s {};
    if (::lstat(shared.constData(), &s) == 0 && S_ISDIR(s.st_mode) && (s.st_mode & S_ISVTX) &&
        prepared(join(shared, uid))) {
        place = {join(shared, uid), topdir};
        return true;
    }
    const QByteArray own = join(topdir, ".Trash-" + uid);
    if (!prepared(own))
        return false;
    place = {own, topdir};
    return true;
}

// The trash that takes a file of device: the home trash on its own file system, else
// the trash of the file's volume. No other trash is tried: a move between file
// systems would be a copy.
bool trashFor(const QByteArray& file, dev_t device, trashPlace& place)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    dev_t homeDevice = 0;
    if (!data.isEmpty() && deviceOf(QFile::encodeName(data), homeDevice) && homeDevice == device) {
        if (!QDir().mkpath(data))
            return false;
        place = {join(QFile::encodeName(data), "Trash"), QByteArray()};
        return prepared(place.dir);
    }
    const int slash = file.lastIndexOf('/');
    return volumeTrash(mountTop(slash > 0 ? file.left(slash) : QByteArray("/"), device), place);
}

QByteArray infoText(const QByteArray& file, const trashPlace& place)
{
    QByteArray path = file;
    if (!place.topdir.isEmpty())
        path = file.mid(place.topdir.endsWith('/') ? place.topdir.size() : place.topdir.size() + 1);
    return "[Trash Info]\nPath=" + QUrl::toPercentEncoding(QString::fromLocal8Bit(path), "/") + "\nDeletionDate=" +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + '\n';
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The i-th name tried for a file in the trash: its own, then base_2.suffix and so on.
QByteArray trashName(const QFileInfo& info, int i)
{
    if (i == 0)
        return QFile::encodeName(info.fileName());
    QString name = info.baseName() + '_' + QString::number(i + 1);
    if (!info.completeSuffix().isEmpty())
        name += '.' + info.completeSuffix();
    return QFile::encodeName(name);
}

} // namespace

bool desktopTrash::moveToTrash(const QString& path, QString* inTrash)
{
    const QFileInfo info(path);
    const QByteArray file = QFile::encodeName(info.absoluteFilePath());
    struct stat s {};
    if (::lstat(file.constData(), &s) != 0 || S_ISDIR(s.st_mode))
        return false;
    trashPlace place;
    if (!trashFor(file, s.st_dev, place))
        return false;
    const QByteArray text = infoText(file, place);
    for (int i = 0; i < m_MaxNames; ++i) {
        const QByteArray name = trashName(info, i);
        const QByteArray infoPath = join(join(place.dir, "info"), name + ".trashinfo");
        const QByteArray target = join(join(place.dir, "files"), name);
        // The info entry claims the name; only "taken" lets the next name be tried.
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = writeAll(fd, text);
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            ::unlink(infoPath.constData());
            return false;
        }
        struct stat taken {};
        if (::lstat(target.constData(), &taken) == 0) {
            // A file without its info entry: the name is not ours either.
            ::unlink(infoPath.constData());
            continue;
        }
        if (fileOperations::renameNoReplace(QFile::decodeName(file), QFile::decodeName(target))) {
            if (inTrash)
                *inTrash = QFile::decodeName(target);
            return true;
        }
        const int error = errno;
        ::unlink(infoPath.constData());
        if (error != EEXIST)
            return false;
    }
    return false;
}
