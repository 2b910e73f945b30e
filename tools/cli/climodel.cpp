/*
 * Drives the event-based canvasModel as if its jobs were blocking calls. runJob starts a job and
 * spins a local event loop until jobEnded arrives, while waitQuiet spins one until the worker is
 * idle. choose and loadForCopies are built on these, so a command can read the model as soon as
 * they return.
 */
#include "climodel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

canvasConfig cliModel::config(const QString& cacheDir)
{
    canvasConfig config;
    if (!cacheDir.isEmpty())
        config.cacheFolder = cacheDir;
    // Nothing paints here: every core decodes.
    config.threadCount = 0;
    return config;
}

cliModel::cliModel(const canvasConfig& config) : m_pModel(std::make_unique<canvasModel>(config))
{
}

cliModel::~cliModel() = default;

void cliModel::choose(const cliFolderOptions& folders)
{
    m_pModel->enableRecursiveLoad(folders.recursive);
    QSet<QString> add;
    for (const QString& dir : folders.dirs)
        add.insert(QFileInfo(dir).absoluteFilePath());
    // The start function returns true in every case, so this waits for the end of JobChangeDirs
    // even when the folder set is empty.
    runJob(tavelinWorker::job::JobChangeDirs, [&] {
        m_pModel->changeDirs({}, add);
        return true;
    });
}

cliModel::jobEnd cliModel::runJob(tavelinWorker::job j, const std::function<bool()>& start)
{
    // The loop is also the connection's context object: when it goes out of scope the connection
    // ends, so the lambda cannot reach the dead locals. Connecting before start() catches a job
    // that ends during that call.
    QEventLoop loop;
    bool ended = false;
    jobEnd end;
    // The model emits it once it has handled the job's end.
    QObject::connect(m_pModel.get(), &canvasModel::jobEnded, &loop,
                     [&](tavelinWorker::job finished, tavelinWorker::outcome outcome, const QString& errorText) {
                         if (finished != j)
                             return;
                         ended = true;
                         end.outcome = outcome;
                         end.errorText = errorText;
                         loop.quit();
                     });
    if (!start())
        return end;
    // A quit() before exec() has no effect, so entering the loop after an early end would wait
    // forever.
    if (!ended)
        loop.exec();
    return end;
}

void cliModel::waitQuiet()
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (m_pModel->workerQuiet())
            loop.quit();
    });
    // Looks every 5 ms; the running loop meanwhile delivers the worker's queued events.
    poll.start(5);
    if (!m_pModel->workerQuiet())
        loop.exec();
    // What the last job reported is handled before the caller reads the model.
    QCoreApplication::processEvents();
}

canvasConfig copiesConfig(const QString& cacheDir)
{
    canvasConfig config = cliModel::config(cacheDir);
    config.keepPictures = false;
    return config;
}

bool loadForCopies(cliModel& canvas, const cliFolderOptions& folders)
{
    canvas.choose(folders);
    canvas.runJob(tavelinWorker::job::JobLoadDirs, [&] { return canvas.model().load(); });
    // Order matters: the load has ended, so this stops the job that followed it, and only then is
    // the model idle enough to count images. The load's own outcome is not looked at.
    canvas.model().abortJob();
    canvas.waitQuiet();
    return canvas.model().numImages() > 0;
}
