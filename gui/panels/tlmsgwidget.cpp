#include "panels/tlmsgwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TLMsgWidget::TLMsgWidget(QWidget* parent) : QFrame(parent)
{
    setCursor(Qt::ArrowCursor);
    setAccessibleName(tr("Message"));
    setAccessibleDescription(tr("A message of the canvas with the buttons that answer it"));

    m_pLabel = new QLabel(this);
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
}

TLMsgWidget::~TLMsgWidget() = default;

void TLMsgWidget::setText(const QString& text)
{
    m_pLabel->setText(text);
    // Screen readers announce the panel by its text.
    setAccessibleDescription(text);
}

QString TLMsgWidget::text() const
{
    return m_pLabel->text();
}

void TLMsgWidget::reset()
{
    m_pLabel->clear();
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
