#include "panels/tlstatuswidget.h"

#include "panels/tlvaluelabel.h"

#include <QFormLayout>
#include <QLabel>
#include <QLocale>

TLStatusWidget::TLStatusWidget(QWidget* parent)
    : TLStatusWidget(QString(), parent)
{
}

TLStatusWidget::TLStatusWidget(const QString& title, QWidget* parent)
    : QFrame(parent)
    , m_pDirs(new TLValueLabel("-", this))
    , m_pFiles(new TLValueLabel("-", this))
    , m_pSelected(new TLValueLabel("-", this))
    , m_pMessage(new QLabel(this))
{
    setWindowTitle(title);
    // Each caption becomes the buddy of its value, which a screen reader reads as it is.
    auto* layout = new QFormLayout(this);
    layout->addRow(tr("Folders:"), m_pDirs);
    layout->addRow(tr("Images:"), m_pFiles);
    layout->addRow(tr("Selected images: "), m_pSelected);
    m_pMessage->setWordWrap(true);
    m_pMessage->setTextFormat(Qt::PlainText);
    m_pMessage->setAccessibleName(tr("Folder message"));
    m_pMessage->hide();
    layout->addRow(m_pMessage);
    setAccessibleName(tr("Status"));
    setAccessibleDescription(tr("Numbers of folders, images and selected images on the canvas"));
}

QString TLStatusWidget::numDirs() const { return m_pDirs->text(); }
QString TLStatusWidget::numFiles() const { return m_pFiles->text(); }
QString TLStatusWidget::numSelected() const { return m_pSelected->text(); }
QString TLStatusWidget::message() const { return m_pMessage->text(); }

void TLStatusWidget::setMessage(const QString& text)
{
    m_pMessage->setText(text);
    m_pMessage->setVisible(!text.isEmpty());
}

namespace {

// The counts arrive as plain digits; they are shown in the format of the user's
// locale (1.234 in German, 1,234 in English). Any other text stays as it is.
QString localNumber(const QString& text)
{
    bool ok = false;
    const qulonglong n = text.toULongLong(&ok);
    return ok ? QLocale().toString(n) : text;
}

} // namespace

void TLStatusWidget::setStatusWidget(const QString& strNumDirs, const QString& strNumFiles)
{
    m_pDirs->setValue(localNumber(strNumDirs));
    m_pFiles->setValue(localNumber(strNumFiles));
}

void TLStatusWidget::setNumSelected(const QString& strSelected)
{
    m_pSelected->setValue(localNumber(strSelected));
}
