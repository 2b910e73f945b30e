#ifndef TAVELIN_DESKTOPTRASH_H
#define TAVELIN_DESKTOPTRASH_H

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// Moves a file to the freedesktop.org trash, the one the desktop's file managers show:
//   - the file's real place counts: the folders of its path are resolved (symbolic
//     links, "..") before anything else, the file itself is not (a link goes to the
//     trash as a link). Through ~/link -> /mnt/vol/deep/sub, ~/link/a.jpg is
//     /mnt/vol/deep/sub/a.jpg;
//   - a file on the file system of the user's data folder goes to the home trash,
//     $XDG_DATA_HOME/Trash (made when missing, as on a new account), and its info entry
//     holds its absolute path;
//   - a file on another file system goes to that volume's own trash, at the top folder
//     of the volume: $topdir/.Trash/$uid when the administrator provided $topdir/.Trash
//     (a real folder with the sticky bit), else $topdir/.Trash-$uid; its info entry
//     holds its path below $topdir (deep/sub/a.jpg);
//   - the file is renamed into the trash, never copied; it is refused when the trash
//     of its own file system cannot take it.
// Names in the trash: the file's own, else a number before the first dot (a.jpg,
// a.2.jpg, a.3.jpg ...; README.2), as many as it takes. Taken numbers are skipped by
// doubling and halving, so the 10,000th file of one name costs a few dozen lookups. A
// name whose info entry (name + ".trashinfo") would pass the file system's name limit
// is shortened at a character boundary, keeping its last extension; the info entry
// keeps the whole original path.
// Any error but "name taken" ends the attempt at once: a trash folder that is not
// writable, a file system without free inodes or space refuse at the first try (Qt's
// QFile::moveToTrash retries such an info name for ever), and the refusal says why. A
// refused file stays where it was, and no info entry of it is left in the trash.
//
// Reads the environment at every call (a test gives each case a HOME of its own).
class desktopTrash {
public:
    desktopTrash() = default;
    virtual ~desktopTrash() = default;
    desktopTrash(const desktopTrash&) = delete;
    desktopTrash& operator=(const desktopTrash&) = delete;

    // True when the file went to the trash; inTrash then receives its new path.
    // Otherwise refusal receives why not, in a few words ("the trash ... cannot be
    // made: Permission denied").
    bool trash(const QString& path, QString* inTrash = nullptr, QString* refusal = nullptr) const;
    // The same with the system's own file status.
    static bool moveToTrash(const QString& path, QString* inTrash = nullptr, QString* refusal = nullptr);

    // The name tried the i-th time (1, 2, ...) for a file of that name, at most
    // nameMax - 10 bytes long so that its info entry fits.
    static QByteArray trashName(const QByteArray& name, int i, long nameMax);

protected:
    // The status of path (of the link itself when follow is false), as stat and lstat
    // answer. Every device number the trash compares comes from here: tests act a
    // volume mounted at a folder by giving the folders below it a device of their own.
    virtual int statOf(const QByteArray& path, struct stat& s, bool follow) const;

private:
    struct place;
    bool deviceOf(QByteArray path, dev_t& device) const;
    QByteArray mountTop(QByteArray folder, dev_t device) const;
    bool trashFor(dev_t device, const QByteArray& folder, place& p, QString& refusal) const;
};

#endif
