#include "folders/folderprefetch.h"

#include "base/logcategories.h"
#include "base/threadhandoff.h"
#include "folders/folderloader.h"

#include <QDataStream>
#include <QFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

void preparedFolder::planFiles(const QList<QFileInfo>& entries)
{
    files.clear();
    files.reserve(std::size_t(entries.size()));
    for (const QFileInfo& entry : entries) {
        // A fresh info: the folder list's own are shared with other threads, and
        // asking them about the file writes their cached state.
        const QFileInfo own(entry.filePath());
        const QString imagePath = own.isSymLink() ? own.symLinkTarget() : own.absoluteFilePath();
        file planned{QFileInfo(imagePath), QString()};
        // One state read serves the key and, through the shared info, the record.
        planned.key = folderLoader::fileKey(planned.target);
        files.push_back(std::move(planned));
    }
}

folderPrefetch::folderPrefetch(tavelinCache<tavelinItems>* cache, bool decodeSmall, std::vector<folder> folders,
                               std::size_t ahead)
    : m_pCache(cache && cache->isInit() ? cache : nullptr), m_bDecodeSmall(decodeSmall),
      m_Folders(std::move(folders)), m_uAhead(std::max<std::size_t>(1, ahead)),
      m_pPool(std::make_unique<QThreadPool>()), m_Prepared(m_Folders.size()), m_Done(m_Folders.size())
{
    // The threads mostly wait for the disk and for the small copies, which the table
    // decodes on the application's pool.
    m_pPool->setMaxThreadCount(int(m_uAhead));
    for (std::size_t i = 0; i < m_Folders.size() && i < m_uAhead; ++i)
        submit(i);
}

folderPrefetch::~folderPrefetch()
{
    for (std::size_t i = 0; i < m_uSubmitted; ++i)
        if (m_Done[i].isValid())
            m_Done[i].waitForFinished();
    m_pPool->waitForDone();
}

void folderPrefetch::submit(std::size_t i)
{
    auto prepared = std::make_shared<preparedFolder>();
    prepared->table.m_bDecodeSmall = m_bDecodeSmall;
    // The index is this thread's: the entry file is looked up here, read on the pool.
    QString entryFile;
    if (m_pCache && m_pCache->fileName(m_Folders[i].path, &entryFile))
        entryFile = m_pCache->path() + entryFile;
    else
        entryFile.clear();
    prepared->entries = *m_Folders[i].files;
    prepared->entryFile = entryFile;
    m_Prepared[i] = prepared;
    // The task holds only the pointer: m_Prepared[i] keeps the record alive until take()
    // has waited for it, and a capture that the pool's thread copies or moves (a shared
    // pointer, a string) would be a write the thread sanitizer cannot order.
    preparedFolder* const p = prepared.get();
    handoffRelease(p);
    m_Done[i] = QtConcurrent::run(m_pPool.get(), [p]() {
        handoffAcquire(p);
        if (!p->entryFile.isEmpty()) {
            QFile file(p->entryFile);
            if (file.open(QIODevice::ReadOnly)) {
                QDataStream in(&file);
                p->wasCached = p->table.load(in) && in.status() == QDataStream::Ok;
            }
            if (!p->wasCached) {
                qCWarning(lcCache).noquote() << "the table in" << p->entryFile << "cannot be read; it is rebuilt";
                p->table.m_table.clear(); // what a failed read left behind is no table
            }
        }
        p->planFiles(p->entries);
        p->entries.clear();
        handoffRelease(p);
    });
    m_uSubmitted = i + 1;
}

preparedFolder folderPrefetch::take(std::size_t i)
{
    if (i >= m_Folders.size() || !m_Prepared[i])
        return {};
    m_Done[i].waitForFinished();
    handoffAcquire(m_Prepared[i].get());
    preparedFolder prepared = std::move(*m_Prepared[i]);
    m_Prepared[i].reset();
    m_Done[i] = QFuture<void>();
    if (m_uSubmitted < m_Folders.size())
        submit(m_uSubmitted);
    return prepared;
}
