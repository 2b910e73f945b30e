/*
 * Lets the user paint round dabs into m_sketchImage and choose their colour and width. Presses and
 * moves on the child widgets reach the page, which sorts them by geometry: frame, colour picture
 * or neither. The chosen colour stays in m_currentColor, while colorChanged also carries colours
 * only hovered over, so its receivers show a preview and not necessarily the choice. paintEvent
 * draws the image beneath the frame, and sketchImage turns it into a record once m_bDrawn is set.
 */
#include "panels/tlfiltersketch.h"

#include "panels/tlpenwidthbutton.h"
#include "search/targetimage.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr QRgb g_White = 0xFFFFFFFFu;
// The frame shows the 185x99 drawing at (almost) its own size, so that a dab appears
// where the pointer is.
constexpr int g_FrameWidth = targetImage::m_SketchWidth;
constexpr int g_FrameHeight = 100;
constexpr int g_PickerHeight = 32;
constexpr int g_Margin = 3;

// The frame geometry holds p strictly.
bool strictlyInside(const QRect& r, const QPoint& p)
{
    // QRect's right() is left() + width() - 1: a frame at x 3 with width 185 ends at 187, so x
    // from 4 to 186 counts. The outermost pixels, where the border is, do not.
    return r.left() < p.x() && p.x() < r.right() && r.top() < p.y() && p.y() < r.bottom();
}

} // namespace

TLFilterSketch::TLFilterSketch(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_pDrawFrame(new QFrame(this))
    , m_sketchImage(targetImage::m_SketchWidth, targetImage::m_SketchHeight, QImage::Format_RGB32)
    , m_pColorPicker(new QLabel(this))
    , m_pPenGroup(new QButtonGroup(this))
{
    setMouseTracking(true);
    setAccessibleName(tr("Sketch"));
    m_sketchImage.fill(g_White);

    m_pDrawFrame->setObjectName(QStringLiteral("sketchFrame"));
    m_pDrawFrame->setMinimumHeight(g_FrameHeight);
    m_pDrawFrame->setFixedSize(g_FrameWidth, g_FrameHeight);
    m_pDrawFrame->setStyleSheet(QStringLiteral("border: 1px solid black; background-color: none;"));
    m_pDrawFrame->setMouseTracking(true);
    m_pDrawFrame->setAccessibleName(tr("Sketch drawing area"));
    m_pDrawFrame->setAccessibleDescription(tr("Draw with the mouse what the images should look like"));
    // Reached with Tab like the page's other controls.
    m_pDrawFrame->setFocusPolicy(Qt::StrongFocus);

    m_pColorPicker->setPixmap(QPixmap(QStringLiteral(":/colorChooser2")));
    m_pColorPicker->setScaledContents(true);
    m_pColorPicker->setFixedHeight(g_PickerHeight);
    m_pColorPicker->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_pColorPicker->setCursor(Qt::CrossCursor);
    m_pColorPicker->setToolTip(tr("Click left button to select a color"));
    m_pColorPicker->setMouseTracking(true);
    m_pColorPicker->setAccessibleName(tr("Sketch colour picker"));

    auto* pens = new QHBoxLayout;
    for (const int width : m_PenWidths) {
        auto* button = new TLPenWidthButton(width, this);
        button->setAccessibleName(tr("Pen width %1").arg(width));
        m_pPenGroup->addButton(button);
        pens->addWidget(button, 0, Qt::AlignCenter);
        connect(button, &QPushButton::clicked, this, qOverload<>(&TLFilterSketch::setPenWidth));
        connect(this, &TLFilterSketch::colorChanged, button, &TLPenWidthButton::setColor);
    }
    m_pPenGroup->setExclusive(true);
    // setChecked does not emit clicked, so the initial m_iPenWidth must match this first button.
    penButton(0)->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(g_Margin, g_Margin, g_Margin, g_Margin);
    layout->setSpacing(g_Margin);
    pens->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pDrawFrame, 0, Qt::AlignHCenter);
    layout->addLayout(pens);
    layout->addWidget(m_pColorPicker);
    layout->addStretch(1);
}

void TLFilterSketch::setPickerPicture(const QPixmap& picture)
{
    m_pColorPicker->setPixmap(picture);
}

TLPenWidthButton* TLFilterSketch::penButton(int index) const
{
    // The group holds only TLPenWidthButton objects, so the static cast holds; an index out of
    // range gives null.
    return static_cast<TLPenWidthButton*>(m_pPenGroup->buttons().value(index));
}

void TLFilterSketch::setPenWidth()
{
    // When the slot is called directly and not by a button's signal, there is no such sender and
    // the width stays.
    if (const auto* button = qobject_cast<TLPenWidthButton*>(sender()))
        m_iPenWidth = button->penWidth();
}

void TLFilterSketch::setPenWidth(int width)
{
    m_iPenWidth = width;
}

void TLFilterSketch::clearSketch()
{
    m_sketchImage.fill(g_White);
    m_bDrawn = false;
    update();
}

thumbnail TLFilterSketch::sketchImage() const
{
    // The flag decides, not the pixels: a sketch of white dabs still counts as drawn.
    return m_bDrawn ? targetImage::record(m_sketchImage.copy()) : thumbnail();
}

bool TLFilterSketch::insideFrame(const QPoint& p) const
{
    return strictlyInside(m_pDrawFrame->frameGeometry(), p);
}

bool TLFilterSketch::insidePicker(const QPoint& p) const
{
    return m_pColorPicker->frameGeometry().contains(p);
}

QRgb TLFilterSketch::pixelAt(const QPoint& p)
{
    // grab renders the page with its children, so p is in page coordinates and the result is the
    // colour of the picture as scaled on screen.
    return grab(QRect(p, QSize(1, 1))).toImage().pixel(0, 0);
}

void TLFilterSketch::paintDab(const QPoint& p)
{
    m_bDrawn = true;
    QPainter painter(&m_sketchImage);
    // QColor ignores the alpha of a QRgb, so the initial value 0 paints opaque black.
    const QColor color(m_currentColor);
    painter.setPen(QPen(color, m_iPenWidth));
    painter.setBrush(color);
    // Subtracting the frame's corner turns page into image coordinates: with the frame at 3, 3 the
    // point 53, 43 becomes 50, 40. That is the top left of the ellipse's rectangle; the outline
    // adds half the pen width on each side, so width 10 gives a dab about 20 pixels across.
    painter.drawEllipse(QRect(p - m_pDrawFrame->frameGeometry().topLeft(), QSize(m_iPenWidth, m_iPenWidth)));
    painter.end();
    update();
}

void TLFilterSketch::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    if (insideFrame(p)) {
        paintDab(p);
    } else if (insidePicker(p)) {
        m_currentColor = pixelAt(p);
        emit colorChanged(m_currentColor);
    }
}

void TLFilterSketch::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (insideFrame(p)) {
        // The left button must be the only one held; with a second button down the comparison
        // fails and nothing is painted.
        if (event->buttons() == Qt::LeftButton)
            paintDab(p);
    } else if (insidePicker(p)) {
        emit colorChanged(pixelAt(p));
    } else {
        emit colorChanged(m_currentColor);
    }
}

void TLFilterSketch::leaveEvent(QEvent* event)
{
    // A pointer that leaves the page straight from the picture ends the preview too.
    emit colorChanged(m_currentColor);
    QWidget::leaveEvent(event);
}

void TLFilterSketch::paintEvent(QPaintEvent*)
{
    // Undrawn, the picture is plain white: the page always shows a white area to draw on.
    QPainter painter(this);
    painter.drawImage(m_pDrawFrame->frameGeometry(), m_sketchImage);
}
