/*
 * Turns pointer movement over a colour picture into a short list of chosen colours, each shown as
 * a bar. While fewer than four are chosen, a move over the picture creates or recolours a preview
 * bar, a left release moves that bar into m_colors, and leaving the picture discards it. A click
 * on a bar comes back through its clicked signal to removeWidget. The layout holds the hint, the
 * chosen bars, the preview, a stretch and the picture in this order, so m_colors and the layout
 * must change together.
 */
#include "panels/tlfiltercolor.h"

#include "panels/tlcolorlabel.h"
#include "search/targetimage.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int g_PickerHeight = 105;
constexpr int g_LabelMaxHeight = 18;
// Keeps the colour bars at the top and the picture at the bottom.
constexpr int g_StretchFactor = 150;
constexpr int g_Margin = 3;

} // namespace

TLFilterColor::TLFilterColor(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_pickerPicture(QStringLiteral(":/colorChooser1"))
    , m_pPicker(new QLabel(this))
    , m_pInfo(new QLabel(tr("Select up to 4 colors"), this))
    , m_pLayout(new QVBoxLayout(this))
{
    setMouseTracking(true);
    setAccessibleName(tr("Color"));
    m_pPicker->setAccessibleName(tr("Colour picker"));
    m_pPicker->setAccessibleDescription(tr("Click a colour to add it to the search"));
    m_pPicker->setCursor(Qt::CrossCursor);
    // Tracking is set per widget: the page and the picture both need it for moves without a
    // pressed button to reach mouseMoveEvent.
    m_pPicker->setMouseTracking(true);
    m_pPicker->setFixedHeight(g_PickerHeight);
    // The picture is scaled to whatever width the page gives the label.
    m_pPicker->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_pLayout->setContentsMargins(g_Margin, g_Margin, g_Margin, g_Margin);
    m_pLayout->setSpacing(g_Margin);
    m_pLayout->addWidget(m_pInfo);
    m_pLayout->addStretch(g_StretchFactor);
    m_pLayout->addWidget(m_pPicker);
}

void TLFilterColor::setPickerPicture(const QPixmap& picture)
{
    m_pickerPicture = picture;
    scalePicker();
}

void TLFilterColor::scalePicker()
{
    // Each scaling starts from the full picture in m_pickerPicture, so repeated resizing adds no
    // blur. The label may have width 0, hence the minimum of 1.
    if (!m_pickerPicture.isNull())
        m_pPicker->setPixmap(m_pickerPicture.scaled(std::max(1, m_pPicker->width()), g_PickerHeight,
                                                    Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void TLFilterColor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The picture follows the width of the page.
    scalePicker();
}

TLColorLabel* TLFilterColor::newLabel()
{
    auto* label = new TLColorLabel(this);
    label->setCrossPixmap(QPixmap(QStringLiteral(":/cross")));
    label->setMaximumHeight(g_LabelMaxHeight);
    label->setToolTip(tr("Click to remove this color"));
    connect(label, &TLColorLabel::clicked, this, &TLFilterColor::removeWidget);
    return label;
}

void TLFilterColor::deletePreview()
{
    if (!m_pPreview)
        return;
    m_pLayout->removeWidget(m_pPreview);
    // May run inside an event the preview passed on to this page.
    m_pPreview->hide();
    m_pPreview->deleteLater();
    // Cleared at once although the widget still awaits its deletion, so the next move builds a new
    // preview.
    m_pPreview = nullptr;
}

void TLFilterColor::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (!m_pPicker->frameGeometry().contains(p) || m_colors.size() >= m_MaxColors) {
        deletePreview();
        return;
    }
    // The colour of whatever is shown under the pointer.
    m_hoverColor = grab(QRect(p, QSize(1, 1))).toImage().pixel(0, 0);
    if (!m_pPreview) {
        m_pPreview = newLabel();
        // Index 0 is the hint, so with two chosen colours the preview goes to index 3, below both
        // bars and above the stretch.
        m_pLayout->insertWidget(int(m_colors.size()) + 1, m_pPreview);
    }
    m_pPreview->setColor(m_hoverColor);
}

void TLFilterColor::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_pPreview) {
        // The preview bar itself becomes the chosen one: it already has its colour and its place
        // in the layout. Clearing m_pPreview keeps deletePreview away from it.
        m_colors.append(m_pPreview);
        m_pPreview = nullptr;
    }
    // The release that adds the fourth colour sets m_bFull and leaves the text; a further release
    // then asks to remove a colour.
    if (m_bFull)
        m_pInfo->setText(tr("Please remove a color"));
    else if (m_colors.size() == m_MaxColors)
        m_bFull = true;
    else
        m_pInfo->setText(tr("Select up to 4 colors"));
}

void TLFilterColor::leaveEvent(QEvent* event)
{
    deletePreview();
    QWidget::leaveEvent(event);
}

void TLFilterColor::removeWidget(QWidget* w)
{
    // The preview is not in m_colors, so removeOne below would not find it.
    if (w == m_pPreview) {
        deletePreview();
        return;
    }
    auto* label = qobject_cast<TLColorLabel*>(w);
    if (!label || !m_colors.removeOne(label))
        return;
    m_pLayout->removeWidget(label);
    // The label is in the middle of its own click: it goes when the event is done.
    label->hide();
    label->deleteLater();
    if (m_colors.size() < m_MaxColors) {
        m_pInfo->setText(tr("Select up to 4 colors"));
        m_bFull = false;
    }
}

void TLFilterColor::clearColors()
{
    for (TLColorLabel* label : std::as_const(m_colors)) {
        m_pLayout->removeWidget(label);
        label->hide();
        label->deleteLater();
    }
    m_colors.clear();
    m_bFull = false;
    m_pInfo->setText(tr("Select up to 4 colors"));
}

QList<QRgb> TLFilterColor::colors() const
{
    QList<QRgb> result;
    for (const TLColorLabel* label : m_colors)
        result.append(label->color());
    return result;
}

QString TLFilterColor::infoText() const
{
    return m_pInfo->text();
}

thumbnail TLFilterColor::colorImage() const
{
    return targetImage::record(targetImage::colorPattern(colors()));
}
