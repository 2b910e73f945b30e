#include "panels/tlmsgwidget.h"

#include <QHBoxLayout>
#include "panels/tlvaluelabel.h"

#include <QPushButton>
#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>

TLMsgWidget::TLMsgWidget(QWidget* parent) : QFrame(parent)
{
    setCursor(Qt::ArrowCursor);
    // A panel of the desktop's colours, not the canvas's: the text stays readable on any
    // canvas background.
    QPalette colours = QApplication::palette();
    colours.setResolveMask(~QPalette::ResolveMask(0));
    setPalette(colours);
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(tr("Message"));
    setAccessibleDescription(tr("A message of the canvas with the buttons that answer it"));

    m_pLabel = new TLValueLabel(QString(), this);
    m_pLabel->setObjectName("msgWidgetLabel");
    m_pLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_pLabel->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(m_Margin, m_Margin, m_Margin, m_Margin);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(m_pLabel);
    layout->addLayout(textRow);
    m_pButtonRow = new QHBoxLayout;
    layout->addLayout(m_pButtonRow);
    if (parent)
        parent->installEventFilter(this);
}

TLMsgWidget::~TLMsgWidget() = default;

void TLMsgWidget::setText(const QString& text)
{
    m_pLabel->setValue(text);
    // Screen readers announce the panel by its text.
    setAccessibleDescription(text);
    if (isVisible())
        fitToParent();
}

QString TLMsgWidget::text() const
{
    return m_pLabel->text();
}

void TLMsgWidget::reset()
{
    m_pLabel->clearValue();
    // A button may be the sender of the click that resets the panel, so it is deleted
    // once the event loop is back.
    for (QPushButton* button : std::as_const(m_buttons)) {
        m_pButtonRow->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
}

QPushButton* TLMsgWidget::addButton(const QString& text)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName("startButton");
    m_pButtonRow->addWidget(button);
    m_buttons.append(button);
    return button;
}

void TLMsgWidget::fitToParent()
{
    const QWidget* parent = parentWidget();
    if (!parent || !layout())
        return;
    const int w = std::max(1, std::min(m_PreferredWidth, parent->width() - 2 * m_Gap));
    // The height the text needs at the width the label gets; in a parent narrower than
    // the buttons the layout would reckon with their width and wrap too few lines.
    const QMargins margins = layout()->contentsMargins();
    const int frame = 2 * frameWidth();
    const int labelWidth = std::max(1, w - frame - margins.left() - margins.right());
    int need = frame + margins.top() + margins.bottom() + m_pLabel->heightForWidth(labelWidth);
    if (!m_buttons.isEmpty())
        need += layout()->spacing() + m_pButtonRow->sizeHint().height();
    const int h = std::max(m_MinHeight, need);
    setGeometry((parent->width() - w) / 2, std::max(0, (parent->height() - h) / 2), w, h);
}

bool TLMsgWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The owner may place the panel itself when it is resized; the panel settles after it.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &TLMsgWidget::fitToParent, Qt::QueuedConnection);
    return QFrame::eventFilter(watched, event);
}

void TLMsgWidget::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    fitToParent();
}
