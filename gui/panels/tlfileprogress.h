#ifndef TAVELIN_TLFILEPROGRESS_H
#define TAVELIN_TLFILEPROGRESS_H

#include "folders/fileoperations.h"

#include <QList>
#include <QString>

class QWidget;
class fileOperationJob;

// Runs a copy, move or delete job to its end while the window keeps painting. A job that is
// done within m_ShowAfterMs shows nothing (the user's clicks and keys wait until it
// is); a longer one shows a window-modal progress dialog whose "Stop" cancels the job
// (the file being copied is removed, what is done stays done).
namespace TLFileProgress {

constexpr int m_ShowAfterMs = 300;
// Room beside the dialog's title, in pixels, for a window frame's icon and buttons.
constexpr int m_TitleRoom = 160;

// The transfers of the finished job (see fileOperationJob::transfers).
QList<fileTransfer> run(QWidget* parent, fileOperationJob& job);

}

#endif
