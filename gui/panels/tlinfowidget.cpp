/*
 * Shows the facts of one image as captioned rows, with a button that opens its position on a map.
 * showImageInfo fills the name and the sizes and passes the metadata on to showMetadata, which
 * fills the other rows, hides those without text and stores the two map addresses. openMap later
 * uses the stored addresses, so they belong to the image shown last. An invalid record clears the
 * first three rows and puts the others back to an empty metadata record.
 */
#include "panels/tlinfowidget.h"

#include "canvas/ratingbadge.h"
#include "thumbs/photorating.h"

#include "internet/desktopserviceopenurlthread.h"
#include "panels/tlvaluelabel.h"
#include "thumbs/photometadata.h"

#include <QFormLayout>
#include <QLocale>
#include <QPushButton>

TLInfoWidget::TLInfoWidget(QWidget* parent)
    : TLInfoWidget(QString(), parent)
{
}

TLInfoWidget::TLInfoWidget(const QString& title, QWidget* parent)
    : QFrame(parent)
    , m_pName(new TLValueLabel(QString(), this))
    , m_pFileSize(new TLValueLabel(QString(), this))
    , m_pImageSize(new TLValueLabel(QString(), this))
    , m_pTaken(new TLValueLabel(QString(), this))
    , m_pCamera(new TLValueLabel(QString(), this))
    , m_pLens(new TLValueLabel(QString(), this))
    , m_pExposure(new TLValueLabel(QString(), this))
    , m_pFNumber(new TLValueLabel(QString(), this))
    , m_pIso(new TLValueLabel(QString(), this))
    , m_pFocal(new TLValueLabel(QString(), this))
    , m_pPosition(new TLValueLabel(QString(), this))
    , m_pMapButton(new QPushButton(tr("Show on Map"), this))
{
    setWindowTitle(title);
    // Each caption becomes the buddy of its value, which a screen reader reads as it is.
    m_pLayout = new QFormLayout(this);
    m_pLayout->addRow(tr("File name:"), m_pName);
    m_pLayout->addRow(tr("File size:"), m_pFileSize);
    m_pLayout->addRow(tr("Image size:"), m_pImageSize);
    m_pLayout->addRow(tr("Date taken:"), m_pTaken);
    m_pLayout->addRow(tr("Camera:"), m_pCamera);
    m_pLayout->addRow(tr("Lens:"), m_pLens);
    m_pLayout->addRow(tr("Exposure:"), m_pExposure);
    m_pLayout->addRow(tr("F-number:"), m_pFNumber);
    m_pLayout->addRow(tr("ISO:"), m_pIso);
    m_pLayout->addRow(tr("Focal length:"), m_pFocal);
    m_pLayout->addRow(tr("Position:"), m_pPosition);
    m_pRating = new TLValueLabel(QString(), this);
    m_pLayout->addRow(tr("Rating:"), m_pRating);
    m_pLayout->addRow(QString(), m_pMapButton);
    for (TLValueLabel* label : {m_pName, m_pTaken, m_pCamera, m_pLens, m_pPosition})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pMapButton->setAccessibleName(tr("Show the position on a map"));
    connect(m_pMapButton, &QPushButton::clicked, this, &TLInfoWidget::openMap);
    setAccessibleName(tr("Info"));
    setAccessibleDescription(tr("File name, size and the photograph's own record of the previewed image"));
    // Starts the panel as for an image without metadata. All rows must exist by now, since
    // showMetadata switches the visibility of rows in m_pLayout.
    showMetadata(photoMetadata());
}

QString TLInfoWidget::fileName() const { return m_pName->text(); }
QString TLInfoWidget::fileSize() const { return m_pFileSize->text(); }
QString TLInfoWidget::imageSize() const { return m_pImageSize->text(); }
QString TLInfoWidget::fileNameToolTip() const { return m_pName->toolTip(); }

TLValueLabel* TLInfoWidget::metadataLabel(const QString& row) const
{
    // The keys are fixed words, not the translated captions. The rating, the name and the sizes
    // have no key here; an unknown word gives null.
    if (row == QLatin1String("taken"))
        return m_pTaken;
    if (row == QLatin1String("camera"))
        return m_pCamera;
    if (row == QLatin1String("lens"))
        return m_pLens;
    if (row == QLatin1String("exposure"))
        return m_pExposure;
    if (row == QLatin1String("fnumber"))
        return m_pFNumber;
    if (row == QLatin1String("iso"))
        return m_pIso;
    if (row == QLatin1String("focal"))
        return m_pFocal;
    if (row == QLatin1String("position"))
        return m_pPosition;
    return nullptr;
}

QString TLInfoWidget::metadataValue(const QString& row) const
{
    const TLValueLabel* label = metadataLabel(row);
    return label ? label->text() : QString();
}

bool TLInfoWidget::isMetadataRowShown(const QString& row) const
{
    const TLValueLabel* label = metadataLabel(row);
    // isHidden tells whether the row itself was switched off; isVisible would also be false while
    // the whole panel is not on screen.
    return label && !label->isHidden();
}

void TLInfoWidget::setMetadataRow(TLValueLabel* label, const QString& text)
{
    label->setValue(text);
    // Hiding the row takes the caption along, so no caption stands beside an empty value.
    m_pLayout->setRowVisible(label, !text.isEmpty());
}

void TLInfoWidget::showMetadata(const photoMetadata& m)
{
    const QLocale locale;
    setMetadataRow(m_pTaken, m.taken.isValid() ? locale.toString(m.taken, QLocale::ShortFormat) : QString());
    setMetadataRow(m_pCamera, photoMetadataReader::cameraText(m));
    setMetadataRow(m_pLens, m.lens);
    setMetadataRow(m_pExposure, photoMetadataReader::exposureText(m.exposureTime));
    setMetadataRow(m_pFNumber, photoMetadataReader::fNumberText(m.fNumber));
    // An ISO of 0 counts as not recorded and hides the row.
    setMetadataRow(m_pIso, m.iso ? QString::number(m.iso) : QString());
    setMetadataRow(m_pFocal, photoMetadataReader::focalLengthText(m.focalLength));
    // The flags decide, not the numbers, because latitude 0 and longitude 0 are a valid place.
    const bool position = m.ok && m.hasPosition;
    setMetadataRow(m_pPosition, position ? photoMetadataReader::positionText(m.latitude, m.longitude) : QString());
    m_pLayout->setRowVisible(m_pMapButton, position);
    setMetadataRow(m_pRating, m.rating == photoRating::m_Rejected ? tr("rejected") : ratingBadge::text(m.rating));
    // Both addresses are replaced or emptied with each record, so the button cannot open the place
    // of the image before.
    m_mapUrl = position ? photoMetadataReader::geoUrl(m.latitude, m.longitude) : QUrl();
    m_webMapUrl = position ? photoMetadataReader::webMapUrl(m.latitude, m.longitude) : QUrl();
}

void TLInfoWidget::openMap()
{
    if (m_mapUrl.isEmpty())
        return;
    // The desktop service may take its time; it never holds up the GUI thread. A
    // desktop without a handler for geo: addresses gets the web map instead.
    auto* thread = new desktopServiceOpenUrlThread(m_mapUrl, m_open);
    // The lambda holds copies, so the fallback opens the place that was clicked even if another
    // image is shown meanwhile. The connection is made before start so that an early failure is
    // not missed, and with this as its context it ends with the panel.
    const QUrl web = m_webMapUrl;
    connect(thread, &desktopServiceOpenUrlThread::openFailed, this, [web, open = m_open] {
        auto* fallback = new desktopServiceOpenUrlThread(web, open);
        fallback->start();
    });
    thread->start();
}

void TLInfoWidget::showImageInfo(const imageInfo& info)
{
    if (!info.valid) {
        m_pName->clearValue();
        m_pFileSize->clearValue();
        m_pImageSize->clearValue();
        showMetadata(photoMetadata());
        return;
    }
    QString name;
    QString spokenName;
    QString size;
    if (!info.internet) {
        // Shown as plain text below, so a file name with angle brackets or ampersands needs no
        // escaping.
        name = info.fileName;
        size = info.fileSize;
    } else {
        // Web addresses often end in long names without blanks; break them so the dock keeps its width.
        // The lines are escaped one by one, so a break never lands inside an entity.
        const QString last = info.path.mid(info.path.lastIndexOf('/') + 1);
        // The part after the last slash; without a slash lastIndexOf gives -1 and the whole path
        // is taken. This copy stays unbroken and unescaped.
        spokenName = last;
        if (last.size() < m_NameBreakLength) {
            name = last.toHtmlEscaped();
        } else {
            // If m_NameLineLength were 20, a name of 45 characters would become pieces of 20, 20
            // and 5. Cutting comes before escaping, so an ampersand counts as one character.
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
                                          : tr("%1 x %2 pixels").arg(info.width).arg(info.height));
    // An internet image gets the empty record whatever info.metadata holds, so the values and the
    // map position of a photograph shown before do not stay.
    showMetadata(info.internet ? photoMetadata() : info.metadata);
}
