#ifndef TAVELIN_DESKTOPTRASH_H
#define TAVELIN_DESKTOPTRASH_H

#include <QString>

// Moves a file to the freedesktop.org trash, the one the desktop's file managers show:
//   - a file on the file system of the user's data folder goes to the home trash,
//     $XDG_DATA_HOME/Trash (made when missing, as on a new account);
//   - a file on another file system goes to that volume's own trash:
//     $topdir/.Trash/$uid when the administrator provided $topdir/.Trash (a real folder
//     with the sticky bit), else $topdir/.Trash-$uid;
//   - the file is renamed into the trash, never copied; it is refused when the trash
//     of its own file system cannot take it.
// Every attempt is bounded. At most m_MaxNames names are tried for the info entry, and
// any error but "name taken" ends the attempt at once: a trash folder that is not
// writable, a file system without free inodes or space refuse at the first try (Qt's
// QFile::moveToTrash retries such an info name for ever). A refused file stays where
// it was, and no info entry of it is left in the trash.
//
// Reads the environment at every call (a test gives each case a HOME of its own).
class desktopTrash {
public:
    static constexpr int m_MaxNames = 100;

    // True when the file went to the trash; inTrash then receives its new path.
    static bool moveToTrash(const QString& path, QString* inTrash = nullptr);
};

#endif
