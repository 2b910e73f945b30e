#ifndef TAVELIN_TESTS_FILEWORKBENCH_H
#define TAVELIN_TESTS_FILEWORKBENCH_H

// Folders of photo files with their records for the file-operation tests, and the
// contents found in folders, by hash, to check that every file exists exactly once.

#include "folders/fileoperations.h"
#include "thumbs/thumbnail.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace fileWorkbench {

inline QByteArray contentOf(const QString& name)
{
    // Different sizes and bytes per file, a few over one copy block.
    const int size = 100 + int(qHash(name) % 5000) + (name.startsWith("big") ? int(fileOperations::m_CopyBlock) * 2 + 17 : 0);
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + int(qHash(name))) & 0xff);
    return bytes;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    ASSERT_EQ(f.write(bytes), bytes.size());
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray hashOf(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256);
}

// How often each content is present in the folders (recursively), by hash.
inline QMap<QByteArray, int> hashes(const QStringList& folders)
{
    QMap<QByteArray, int> count;
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            ++count[hashOf(readFile(it.next()))];
    }
    return count;
}

inline QStringList names(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name);
}

// A source folder of photos with their records, and a destination folder.
struct workbench {
    QTemporaryDir root;
    QString src = root.filePath("src");
    QString dst = root.filePath("dst");
    std::vector<std::unique_ptr<thumbnail>> records;

    explicit workbench(const QStringList& files, const QStringList& present = {})
    {
        QDir().mkpath(src);
        QDir().mkpath(dst);
        for (const QString& name : files) {
            writeFile(src + "/" + name, contentOf(name));
            auto t = std::make_unique<thumbnail>();
            t->m_FileInfo = QFileInfo(src + "/" + name);
            t->m_uFlags |= thumbnail::m_SelectFlag | thumbnail::m_ValidFlag;
            records.push_back(std::move(t));
        }
        for (const QString& name : present)
            writeFile(dst + "/" + name, "already here: " + name.toUtf8());
    }
    QList<thumbnail*> selected() const
    {
        QList<thumbnail*> list;
        for (const auto& r : records)
            list.append(r.get());
        return list;
    }
    QStringList gone() const
    {
        QStringList list;
        for (const auto& r : records)
            if (r->m_uFlags & thumbnail::m_MovedOrDeletedFlag)
                list.append(r->m_FileInfo.fileName());
        return list;
    }
};

// The contents of counts with one of each of `more` added and one of each of `fewer`
// taken away, leaving out what is no longer there.
inline QMap<QByteArray, int> changed(QMap<QByteArray, int> counts, const QList<QByteArray>& more,
                                     const QList<QByteArray>& fewer)
{
    for (const QByteArray& content : more)
        ++counts[hashOf(content)];
    for (const QByteArray& content : fewer)
        --counts[hashOf(content)];
    counts.removeIf([](const auto& e) { return e.value() == 0; });
    return counts;
}

} // namespace fileWorkbench

#endif
