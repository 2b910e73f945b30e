#include "climodel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

cliModel::cliModel(const QString& cacheDir)
{
    // The worker reads the folder when it is made.
    tavelinWorker::setCacheFolderOverride(cacheDir);
    m_pModel = std::make_unique<canvasModel>();
    tavelinWorker::setCacheFolderOverride(QString());
    // Nothing paints here: every core decodes.
    m_pModel->worker().setThreadCount(0);
}

cliModel::~cliModel() = default;

void cliModel::choose(const cliFolderOptions& folders)
{
    m_pModel->enableRecursiveLoad(folders.recursive);
    QSet<QString> add;
    for (const QString& dir : folders.dirs)
        add.insert(QFileInfo(dir).absoluteFilePath());
    runJob(tavelinWorker::job::JobChangeDirs, [&] {
        m_pModel->changeDirs({}, add);
        return true;
    });
}

cliModel::jobEnd cliModel::runJob(tavelinWorker::job j, const std::function<bool()>& start)
{
    QEventLoop loop;
    bool ended = false;
    jobEnd end;
    // Queued to this thread after the model's own slot, which reacts first.
    QObject::connect(&m_pModel->worker(), &tavelinWorker::jobFinished, &loop,
                     [&](const handedOver<tavelinWorker::jobReport>& report) {
                         if (report.get().kind != j)
                             return;
                         ended = true;
                         end.outcome = report.get().result;
                         end.errorText = report.get().errorText;
                         loop.quit();
                     });
    if (!start())
        return end;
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
    poll.start(5);
    if (!m_pModel->workerQuiet())
        loop.exec();
    // What the last job reported is handled before the caller reads the model.
    QCoreApplication::processEvents();
}
