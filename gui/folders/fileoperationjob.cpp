/*
 * Copies or moves a list of files on a Qt pool thread, one after another, and collects one
 * fileTransfer per source. start() hands run() to the pool; the watcher passes its end on as
 * finished(), after which transfers() returns the list.
 */
#include "folders/fileoperationjob.h"

#include <QtConcurrent/QtConcurrentRun>

fileOperationJob::fileOperationJob(bool move, const QStringList& sources, const QString& destinationDir,
                                   std::unique_ptr<fileOperations> operations, QObject* parent)
    : QObject(parent)
    , m_bMove(move)
    , m_lstSources(sources)
    , m_strDestination(destinationDir)
    , m_pOperations(operations ? std::move(operations) : std::make_unique<fileOperations>())
{
    // The operations ask this before each file and between the blocks of a copy, so a cancel also
    // ends a long copy midway.
    m_pOperations->m_cancelled = [this] { return m_bCancel.load(std::memory_order_relaxed); };
    connect(&m_watcher, &QFutureWatcher<QList<fileTransfer>>::finished, this, &fileOperationJob::finished);
}

fileOperationJob::~fileOperationJob()
{
    // run() uses this object's members on another thread, so they must outlive it.
    cancel();
    waitForFinished();
}

void fileOperationJob::start()
{
    if (m_bStarted)
        return;
    m_bStarted = true;
    m_watcher.setFuture(QtConcurrent::run([this] { return run(); }));
}

void fileOperationJob::cancel()
{
    m_bCancel.store(true, std::memory_order_relaxed);
}

bool fileOperationJob::isFinished() const
{
    // A watcher without a future also reads as finished; m_bStarted tells the two cases apart.
    return m_bStarted && m_watcher.isFinished();
}

void fileOperationJob::waitForFinished()
{
    if (m_bStarted)
        m_watcher.waitForFinished();
}

QList<fileTransfer> fileOperationJob::transfers() const
{
    // result() would block while the job runs, so an unfinished job gives an empty list.
    return isFinished() ? m_watcher.result() : QList<fileTransfer>();
}

QList<fileTransfer> fileOperationJob::run()
{
    QList<fileTransfer> transfers;
    transfers.reserve(m_lstSources.size());
    const int n = total();
    for (const QString& source : m_lstSources) {
        // After a cancel every further file comes back Cancelled at once.
        transfers.append(m_bMove ? m_pOperations->moveTo(source, m_strDestination)
                                 : m_pOperations->copyTo(source, m_strDestination));
        const int done = int(transfers.size());
        // Queued to this object's thread; dropped if the job is gone by then.
        QMetaObject::invokeMethod(this, [this, done, n] { emit progress(done, n); }, Qt::QueuedConnection);
    }
    return transfers;
}
