#include "folders/fileoperationjob.h"

#include "base/threadhandoff.h"

#include <QtConcurrent/QtConcurrentRun>

fileOperationJob::fileOperationJob(bool move, const QStringList& sources, const QString& destinationDir,
                                   std::unique_ptr<fileOperations> operations, QObject* parent)
    : fileOperationJob(move ? operation::Move : operation::Copy, sources, destinationDir, std::move(operations), parent)
{
}

fileOperationJob::fileOperationJob(operation op, const QStringList& sources, const QString& destinationDir,
                                   std::unique_ptr<fileOperations> operations, QObject* parent)
    : QObject(parent)
    , m_op(op)
    , m_lstSources(sources)
    , m_strDestination(destinationDir)
    , m_pOperations(operations ? std::move(operations) : std::make_unique<fileOperations>())
{
    m_pOperations->m_cancelled = [this] { return m_bCancel.load(std::memory_order_relaxed); };
    connect(&m_watcher, &QFutureWatcher<QList<fileTransfer>>::finished, this, &fileOperationJob::finished);
}

fileOperationJob::~fileOperationJob()
{
    cancel();
    waitForFinished();
}

void fileOperationJob::start()
{
    if (m_bStarted)
        return;
    m_bStarted = true;
    // The sources and the copier pass to the pool thread here and come back with the
    // finished future (see run()).
    handoffRelease(this);
    m_watcher.setFuture(QtConcurrent::run([this] { return run(); }));
}

void fileOperationJob::cancel()
{
    m_bCancel.store(true, std::memory_order_relaxed);
}

bool fileOperationJob::isFinished() const
{
    return m_bStarted && m_watcher.isFinished();
}

void fileOperationJob::waitForFinished()
{
    if (m_bStarted) {
        m_watcher.waitForFinished();
        handoffAcquire(this);
    }
}

QList<fileTransfer> fileOperationJob::transfers() const
{
    if (!isFinished())
        return {};
    handoffAcquire(this);
    return m_watcher.result();
}

QList<fileTransfer> fileOperationJob::run()
{
    handoffAcquire(this);
    const handoffReleaseOnExit handBack(this);
    QList<fileTransfer> transfers;
    transfers.reserve(m_lstSources.size());
    const int n = total();
    for (const QString& source : m_lstSources) {
        // After a cancel every further file comes back Cancelled at once.
        switch (m_op) {
        case operation::Copy: transfers.append(m_pOperations->copyTo(source, m_strDestination)); break;
        case operation::Move: transfers.append(m_pOperations->moveTo(source, m_strDestination)); break;
        case operation::Trash: transfers.append(m_pOperations->trash(source)); break;
        case operation::Remove: transfers.append(m_pOperations->remove(source)); break;
        }
        const int done = int(transfers.size());
        // Queued to this object's thread; dropped if the job is gone by then. The counts
        // travel as the call's arguments, which Qt copies itself: a lambda's captures
        // would be written here and read there without an order the thread sanitizer sees.
        QMetaObject::invokeMethod(this, "reportProgress", Qt::QueuedConnection, Q_ARG(int, done), Q_ARG(int, n));
    }
    return transfers;
}

void fileOperationJob::reportProgress(int done, int total)
{
    emit progress(done, total);
}
