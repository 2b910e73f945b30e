#ifndef TAVELIN_FILEOPERATIONJOB_H
#define TAVELIN_FILEOPERATIONJOB_H

#include "folders/fileoperations.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

// Copies, moves or deletes a list of files on a thread of the global pool, so that the
// window keeps painting while hundreds of photos go to another folder, disk or the
// trash.
//
// The job touches files only (fileOperations::copyTo, moveTo, trash, remove), never the
// canvas's records: once it has finished, transfers() holds one fileTransfer per
// source, in the order of the sources, which the GUI thread tallies against the
// records (fileOperations::tally). cancel() (any thread) stops it: the file being
// copied is removed again, files done stay done, the files not begun are reported
// Cancelled. Every source thus exists once, at its source or its destination.
//
// progress(done, total) and finished() arrive on the thread that owns the job. The
// destructor cancels a running job and waits for it.
class fileOperationJob : public QObject {
    Q_OBJECT

public:
    // What the job does with each source: Trash moves it to the desktop trash, Remove
    // deletes it for good (the destination is not used by either).
    enum class operation { Copy, Move, Trash, Remove };

    // operations: the copier to use (tests pass one with failures of their own).
    fileOperationJob(operation op, const QStringList& sources, const QString& destinationDir = QString(),
                     std::unique_ptr<fileOperations> operations = nullptr, QObject* parent = nullptr);
    fileOperationJob(bool move, const QStringList& sources, const QString& destinationDir,
                     std::unique_ptr<fileOperations> operations = nullptr, QObject* parent = nullptr);
    ~fileOperationJob() override;

    void start();
    void cancel();
    bool isFinished() const;
    void waitForFinished();
    operation kind() const { return m_op; }
    bool isMove() const { return m_op == operation::Move; }
    int total() const { return int(m_lstSources.size()); }
    // Once finished: one entry per source.
    QList<fileTransfer> transfers() const;

signals:
    void progress(int done, int total);
    void finished();

private slots:
    void reportProgress(int done, int total);

private:
    QList<fileTransfer> run();

    const operation m_op;
    const QStringList m_lstSources;
    const QString m_strDestination;
    std::unique_ptr<fileOperations> m_pOperations;
    // Set by cancel() on any thread, read by the job's pool thread between files.
    std::atomic<bool> m_bCancel{false};
    // The owner's thread's own.
    bool m_bStarted = false;
    QFutureWatcher<QList<fileTransfer>> m_watcher;
};

#endif
