#include "panels/tlfileprogress.h"

#include "folders/fileoperationjob.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

namespace TLFileProgress {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("TLFileProgress", text);
}

} // namespace

QList<fileTransfer> run(QWidget* parent, fileOperationJob& job)
{
    QEventLoop loop;
    QObject::connect(&job, &fileOperationJob::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(m_ShowAfterMs, &loop, &QEventLoop::quit);
    job.start();
    // Painting goes on; input waits, so nothing acts on the files meanwhile.
    if (!job.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (job.isFinished())
        return job.transfers();

    QString what = tr("Copying %1 of %2 images...");
    QString title = tr("Copying %1 images");
    switch (job.kind()) {
    case fileOperationJob::operation::Copy: break;
    case fileOperationJob::operation::Move:
        what = tr("Moving %1 of %2 images...");
        title = tr("Moving %1 images");
        break;
    case fileOperationJob::operation::Trash:
    case fileOperationJob::operation::Remove:
        what = tr("Deleting %1 of %2 images...");
        title = tr("Deleting %1 images");
        break;
    }
    title = title.arg(job.total());
    QProgressDialog dialog(what.arg(0).arg(job.total()), tr("Stop"), 0, job.total(), parent);
    dialog.setObjectName("fileProgress");
    dialog.setWindowTitle(title);
    // Wide enough for the whole title beside the frame's buttons, which a window
    // manager would otherwise cut to "Copyi... images".
    dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(title) + m_TitleRoom);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    QObject::connect(&job, &fileOperationJob::progress, &dialog, [&dialog, what](int done, int total) {
        dialog.setLabelText(what.arg(done).arg(total));
        dialog.setValue(done);
    });
    QObject::connect(&dialog, &QProgressDialog::canceled, &job, [&job, &dialog] {
        job.cancel();
        dialog.setLabelText(tr("Stopping..."));
    });
    dialog.show();
    if (!job.isFinished())
        loop.exec();
    if (!job.isFinished()) {
        // The application is quitting (that ends every event loop): stop, and report
        // what was done.
        job.cancel();
        job.waitForFinished();
    }
    return job.transfers();
}

}
