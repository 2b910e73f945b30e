#include "folders/desktoptrash.h"

#include "folders/fileoperations.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// A trash folder: its path, and the folder its info entries' paths are relative to
// (empty for the home trash, whose entries hold absolute paths).
struct desktopTrash::place {
    QByteArray dir;
    QByteArray topdir;
};

namespace {

constexpr char g_InfoSuffix[] = ".trashinfo";
constexpr qsizetype g_InfoSuffixSize = sizeof(g_InfoSuffix) - 1;
// A shortened name keeps its last extension only when it is at most this long.
constexpr qsizetype g_MaxKeptExtension = 32;
// No number beyond this is tried for one name.
constexpr qint64 g_MaxNumber = qint64(1) << 30;
// How often the free name found may be taken by another program before it is claimed.
constexpr int g_MaxRaces = 1000;

QByteArray join(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QString shown(const QByteArray& path)
{
    return QFile::decodeName(path);
}

// A folder of ours, made with mode 0700 when missing; a link or another user's folder
// is not taken.
bool ownFolder(const QByteArray& path, QString& refusal)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        refusal = QCoreApplication::translate("desktopTrash", "the trash folder %1 cannot be made: %2").arg(shown(path), qt_error_string(errno));
        return false;
    }
    struct stat s {};
    if (::lstat(path.constData(), &s) != 0 || !S_ISDIR(s.st_mode) || s.st_uid != ::geteuid()) {
        refusal = QCoreApplication::translate("desktopTrash", "the trash folder %1 is not a folder of this user's own").arg(shown(path));
        return false;
    }
    return true;
}

bool prepared(const QByteArray& trash, QString& refusal)
{
    return ownFolder(trash, refusal) && ownFolder(join(trash, "files"), refusal) &&
           ownFolder(join(trash, "info"), refusal);
}

bool volumeTrash(const QByteArray& topdir, QByteArray& dir, QString& refusal)
{
    const QByteArray uid = QByteArray::number(qulonglong(::geteuid()));
    const QByteArray shared = join(topdir, ".Trash");
    struct stat s {};
    QString sharedRefusal;
    if (::lstat(shared.constData(), &s) == 0 && S_ISDIR(s.st_mode) && (s.st_mode & S_ISVTX) &&
        prepared(join(shared, uid), sharedRefusal)) {
        dir = join(shared, uid);
        return true;
    }
    // Without a usable shared trash, the user's own one on the volume.
    dir = join(topdir, ".Trash-" + uid);
    if (prepared(dir, refusal))
        return true;
    refusal = QCoreApplication::translate("desktopTrash", "its drive (%1) has no trash that can be used: %2").arg(shown(topdir), refusal);
    return false;
}

QByteArray infoText(const QByteArray& file, const QByteArray& topdir)
{
    QByteArray path = file;
    if (!topdir.isEmpty())
        path = file.mid(topdir.endsWith('/') ? topdir.size() : topdir.size() + 1);
    // The bytes of the name as the file system has them, escaped as in addresses.
    return "[Trash Info]\nPath=" + path.toPercentEncoding("/") + "\nDeletionDate=" +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + '\n';
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The first room bytes of bytes, not ending inside a UTF-8 character (whose
// continuation bytes are 10xxxxxx).
QByteArray cutAt(const QByteArray& bytes, qsizetype room)
{
    if (bytes.size() <= room)
        return bytes;
    qsizetype n = qMax<qsizetype>(room, 0);
    while (n > 0 && (uchar(bytes[n]) & 0xC0) == 0x80)
        --n;
    return bytes.left(n);
}

// The first number from `from` on that taken() does not claim. The step doubles past
// taken numbers and the gap is then halved: a name taken 1 to n times costs about
// 2 log2(n) look-ups. A number freed in between may be passed over (any free name will
// do); -1 when the numbers run out.
template<typename Taken> qint64 firstFree(const Taken& taken, qint64 from)
{
    if (!taken(from))
        return from;
    qint64 lo = from; // taken
    qint64 step = 1;
    qint64 hi = from + 1;
    while (taken(hi)) {
        lo = hi;
        step *= 2;
        hi = from + step;
        if (hi > g_MaxNumber)
            return -1;
    }
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        (taken(mid) ? lo : hi) = mid;
    }
    return hi;
}

} // namespace

int desktopTrash::statOf(const QByteArray& path, struct stat& s, bool follow) const
{
    return follow ? ::stat(path.constData(), &s) : ::lstat(path.constData(), &s);
}

// The device of path or, when it does not exist yet, of its nearest existing parent.
bool desktopTrash::deviceOf(QByteArray path, dev_t& device) const
{
    for (int i = 0; i < 4096 && !path.isEmpty(); ++i) {
        struct stat s {};
        if (statOf(path, s, true) == 0) {
            device = s.st_dev;
            return true;
        }
        const int slash = path.lastIndexOf('/');
        path = slash > 0 ? path.left(slash) : QByteArray(slash == 0 ? "/" : "");
    }
    return false;
}

// The top folder of the file system holding `folder` (a resolved path, on device):
// its highest parent on the same device.
QByteArray desktopTrash::mountTop(QByteArray folder, dev_t device) const
{
    while (folder != "/") {
        const int slash = folder.lastIndexOf('/');
        const QByteArray parent = slash > 0 ? folder.left(slash) : QByteArray("/");
        struct stat s {};
        if (statOf(parent, s, true) != 0 || s.st_dev != device)
            break;
        folder = parent;
    }
    return folder;
}

// The trash that takes a file of device in the resolved folder: the home trash on
// its own file system, else the trash of the file's volume. No other trash is tried: a
// move between file systems would be a copy.
bool desktopTrash::trashFor(dev_t device, const QByteArray& folder, place& p, QString& refusal) const
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    dev_t homeDevice = 0;
    if (!data.isEmpty() && deviceOf(QFile::encodeName(data), homeDevice) && homeDevice == device) {
        if (!QDir().mkpath(data)) {
            refusal = QCoreApplication::translate("desktopTrash", "the data folder %1 cannot be made").arg(data);
            return false;
        }
        p = {join(QFile::encodeName(data), "Trash"), QByteArray()};
        return prepared(p.dir, refusal);
    }
    p.topdir = mountTop(folder, device);
    return volumeTrash(p.topdir, p.dir, refusal);
}

QByteArray desktopTrash::trashName(const QByteArray& name, int i, long nameMax)
{
    const qsizetype limit = qsizetype(qMax(nameMax, 16L)) - g_InfoSuffixSize;
    const QByteArray number = i <= 1 ? QByteArray() : '.' + QByteArray::number(i);
    // The number goes before the first dot; a leading dot (a hidden file) is part of
    // the name.
    const qsizetype dot = name.indexOf('.', 1);
    const QByteArray base = dot < 0 ? name : name.left(dot);
    const QByteArray suffix = dot < 0 ? QByteArray() : name.mid(dot);
    if (base.size() + number.size() + suffix.size() <= limit)
        return base + number + suffix;
    // Too long for its info entry: the name without its last extension, cut short,
    // then the number and that extension.
    const qsizetype last = name.lastIndexOf('.');
    QByteArray extension = last > 0 && name.size() - last <= g_MaxKeptExtension ? name.mid(last) : QByteArray();
    if (limit - number.size() - extension.size() < 1)
        extension.clear();
    const QByteArray stem = name.left(name.size() - extension.size());
    return cutAt(stem, limit - number.size() - extension.size()) + number + extension;
}

bool desktopTrash::moveToTrash(const QString& path, QString* inTrash, QString* refusal)
{
    return desktopTrash().trash(path, inTrash, refusal);
}

bool desktopTrash::trash(const QString& path, QString* inTrash, QString* refusal) const
{
    const auto refuse = [refusal](const QString& why) {
        if (refusal)
            *refusal = why;
        return false;
    };
    // Not cleaned: ".." after a linked folder leads where the system says, not back.
    const QByteArray given = QFile::encodeName(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + '/' + path);
    const int slash = given.lastIndexOf('/');
    const QByteArray name = given.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return refuse(QCoreApplication::translate("desktopTrash", "it is not a file"));
    // The real place of the file: its folders resolved, the file itself not.
    char* resolved = ::realpath(slash > 0 ? given.left(slash).constData() : "/", nullptr);
    if (!resolved)
        return refuse(QCoreApplication::translate("desktopTrash", "its folder cannot be resolved: %1").arg(qt_error_string(errno)));
    const QByteArray folder(resolved);
    std::free(resolved);
    const QByteArray file = join(folder, name);
    struct stat s {};
    if (statOf(file, s, false) != 0)
        return refuse(errno == ENOENT ? QCoreApplication::translate("desktopTrash", "it is no longer there") : qt_error_string(errno));
    if (S_ISDIR(s.st_mode))
        return refuse(QCoreApplication::translate("desktopTrash", "it is a folder"));
    place p;
    QString why;
    if (!trashFor(s.st_dev, folder, p, why))
        return refuse(why);

    const QByteArray text = infoText(file, p.topdir);
    const QByteArray infoDir = join(p.dir, "info");
    const QByteArray filesDir = join(p.dir, "files");
    long nameMax = ::pathconf(infoDir.constData(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    // A name is taken by an info entry or by a file without one.
    const auto taken = [&](qint64 i) {
        const QByteArray candidate = trashName(name, int(i), nameMax);
        struct stat t {};
        return ::lstat(join(infoDir, candidate + g_InfoSuffix).constData(), &t) == 0 ||
               ::lstat(join(filesDir, candidate).constData(), &t) == 0;
    };
    qint64 from = 1;
    for (int race = 0; race < g_MaxRaces; ++race) {
        const qint64 i = firstFree(taken, from);
        if (i < 0)
            return refuse(QCoreApplication::translate("desktopTrash", "every name for it in the trash %1 is taken").arg(shown(p.dir)));
        from = i + 1;
        const QByteArray trashed = trashName(name, int(i), nameMax);
        const QByteArray infoPath = join(infoDir, trashed + g_InfoSuffix);
        const QByteArray target = join(filesDir, trashed);
        // The info entry claims the name; only "taken" lets the next name be tried.
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return refuse(QCoreApplication::translate("desktopTrash", "its info entry %1 cannot be written: %2").arg(shown(infoPath), qt_error_string(errno)));
        }
        const bool written = writeAll(fd, text);
        int error = errno;
        const bool closed = ::close(fd) == 0;
        if (written && !closed)
            error = errno;
        if (!written || !closed) {
            ::unlink(infoPath.constData());
            return refuse(QCoreApplication::translate("desktopTrash", "its info entry %1 cannot be written: %2").arg(shown(infoPath), qt_error_string(error)));
        }
        struct stat there {};
        if (::lstat(target.constData(), &there) == 0) {
            // A file without its info entry: the name is not ours either.
            ::unlink(infoPath.constData());
            continue;
        }
        if (fileOperations::renameNoReplace(QFile::decodeName(file), QFile::decodeName(target))) {
            if (inTrash)
                *inTrash = QFile::decodeName(target);
            return true;
        }
        error = errno;
        ::unlink(infoPath.constData());
        if (error != EEXIST)
            return refuse(QCoreApplication::translate("desktopTrash", "it cannot be moved into %1: %2").arg(shown(filesDir), qt_error_string(error)));
    }
    return refuse(QCoreApplication::translate("desktopTrash", "its names in the trash %1 kept being taken by another program").arg(shown(p.dir)));
}
