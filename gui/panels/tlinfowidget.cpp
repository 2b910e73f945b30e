#include "panels/tlinfowidget.h"

#include "panels/tlvaluelabel.h"

#include <QFormLayout>

TLInfoWidget::TLInfoWidget(QWidget* parent)
    : TLInfoWidget(QString(), parent)
{
}

TLInfoWidget::TLInfoWidget(const QString& title, QWidget* parent)
    : QFrame(parent)
    , m_pName(new TLValueLabel(QString(), this))
    , m_pFileSize(new TLValueLabel(QString(), this))
    , m_pImageSize(new TLValueLabel(QString(), this))
{
    setWindowTitle(title);
    // Each caption becomes the buddy of its value, which a screen reader reads as it is.
    auto* layout = new QFormLayout(this);
    layout->addRow(tr("File name:"), m_pName);
    layout->addRow(tr("File size:"), m_pFileSize);
    layout->addRow(tr("Image size:"), m_pImageSize);
    setAccessibleName(tr("Info"));
    setAccessibleDescription(tr("File name, file size and image size of the previewed image"));
}

QString TLInfoWidget::fileName() const { return m_pName->text(); }
QString TLInfoWidget::fileSize() const { return m_pFileSize->text(); }
QString TLInfoWidget::imageSize() const { return m_pImageSize->text(); }
QString TLInfoWidget::fileNameToolTip() const { return m_pName->toolTip(); }

void TLInfoWidget::showImageInfo(const imageInfo& info)
{
    if (!info.valid) {
        m_pName->clearValue();
        m_pFileSize->clearValue();
        m_pImageSize->clearValue();
        return;
    }
    QString name;
    QString spokenName;
    QString size;
    if (!info.internet) {
        name = info.fileName;
        size = info.fileSize;
    } else {
        // Web addresses often end in long names without blanks; break them so the dock keeps its width.
        // The lines are escaped one by one, so a break never lands inside an entity.
        const QString last = info.path.mid(info.path.lastIndexOf('/') + 1);
        spokenName = last;
        if (last.size() < m_NameBreakLength) {
            name = last.toHtmlEscaped();
        } else {
            for (qsizetype at = 0; at < last.size(); at += m_NameLineLength)
                name += (at > 0 ? "<br></br>" : "") + last.mid(at, m_NameLineLength).toHtmlEscaped();
        }
        size = tr("unknown");
    }
    // File names are shown as they are; internet names carry the line breaks.
    m_pName->setTextFormat(info.internet ? Qt::RichText : Qt::PlainText);
    m_pName->setValue(name, spokenName);
    m_pName->setToolTip(info.path);
    m_pFileSize->setValue(size);
    m_pImageSize->setValue(info.width == 0 ? tr("unknown")
                                          : tr("%1 x %2 Pixel ").arg(info.width).arg(info.height));
}
