#ifndef TAVELIN_TESTS_TRASHHOME_H
#define TAVELIN_TESTS_TRASHHOME_H

// HOME and the data folder of the desktop trash in a temporary folder for the life of
// one object, so that a test's deleted files go to a trash of its own. The data folder
// does not exist at first, as for a new account.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

class trashHome {
public:
    trashHome()
        : m_oldHome(qgetenv("HOME"))
        , m_oldData(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath("share").toUtf8());
    }
    ~trashHome()
    {
        qputenv("HOME", m_oldHome);
        if (m_oldData.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldData);
    }
    trashHome(const trashHome&) = delete;
    trashHome& operator=(const trashHome&) = delete;

    // Where the trash keeps the files it took.
    QString trashFiles() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
    }
    // No trash can be made: the data folder is a plain file.
    void breakTrash() const
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QDir().mkpath(QFileInfo(data).absolutePath());
        QFile file(data);
        if (file.open(QIODevice::WriteOnly))
            file.write("not a folder");
    }

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    QByteArray m_oldData;
};

#endif
