/*
 * Shows three counters as text in a form layout and hands the same text back through its getters.
 * The strings are displayed as they come, without parsing, so any number formatting is up to the
 * caller.
 */
#include "panels/tlstatuswidget.h"

#include <QFormLayout>
#include <QLabel>

TLStatusWidget::TLStatusWidget(QWidget* parent)
    : TLStatusWidget(QString(), parent)
{
}

// Each counter reads "-" until its first report. The labels exist before the layout is built
// because addRow takes them as fields.
TLStatusWidget::TLStatusWidget(const QString& title, QWidget* parent)
    : QFrame(parent)
    , m_pDirs(new QLabel("-", this))
    , m_pFiles(new QLabel("-", this))
    , m_pSelected(new QLabel("-", this))
{
    setWindowTitle(title);
    auto* layout = new QFormLayout(this);
    layout->addRow(tr("Folders:"), m_pDirs);
    layout->addRow(tr("Images:"), m_pFiles);
    layout->addRow(tr("Selected images: "), m_pSelected);
    m_pDirs->setAccessibleName(tr("Folders"));
    m_pFiles->setAccessibleName(tr("Images"));
    m_pSelected->setAccessibleName(tr("Selected images"));
    setAccessibleName(tr("Status"));
    setAccessibleDescription(tr("Numbers of folders, images and selected images on the canvas"));
}

QString TLStatusWidget::numDirs() const { return m_pDirs->text(); }
QString TLStatusWidget::numFiles() const { return m_pFiles->text(); }
QString TLStatusWidget::numSelected() const { return m_pSelected->text(); }

// Folders and images change together; the selection has its own setter, so it can change without
// the totals being known.
void TLStatusWidget::setStatusWidget(const QString& strNumDirs, const QString& strNumFiles)
{
    m_pDirs->setText(strNumDirs);
    m_pFiles->setText(strNumFiles);
}

void TLStatusWidget::setNumSelected(const QString& strSelected)
{
    m_pSelected->setText(strSelected);
}
