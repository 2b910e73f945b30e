#include "panels/tlstatuswidget.h"

#include <QFormLayout>
#include "panels/tlvaluelabel.h"

TLStatusWidget::TLStatusWidget(QWidget* parent)
    : TLStatusWidget(QString(), parent)
{
}

TLStatusWidget::TLStatusWidget(const QString& title, QWidget* parent)
    : QFrame(parent)
    , m_pDirs(new TLValueLabel("-", this))
    , m_pFiles(new TLValueLabel("-", this))
    , m_pSelected(new TLValueLabel("-", this))
{
    setWindowTitle(title);
    // Each caption becomes the buddy of its value, which a screen reader reads as it is.
    auto* layout = new QFormLayout(this);
    layout->addRow(tr("Folders:"), m_pDirs);
    layout->addRow(tr("Images:"), m_pFiles);
    layout->addRow(tr("Selected images: "), m_pSelected);
    setAccessibleName(tr("Status"));
    setAccessibleDescription(tr("Numbers of folders, images and selected images on the canvas"));
}

QString TLStatusWidget::numDirs() const { return m_pDirs->text(); }
QString TLStatusWidget::numFiles() const { return m_pFiles->text(); }
QString TLStatusWidget::numSelected() const { return m_pSelected->text(); }

void TLStatusWidget::setStatusWidget(const QString& strNumDirs, const QString& strNumFiles)
{
    m_pDirs->setValue(strNumDirs);
    m_pFiles->setValue(strNumFiles);
}

void TLStatusWidget::setNumSelected(const QString& strSelected)
{
    m_pSelected->setValue(strSelected);
}
