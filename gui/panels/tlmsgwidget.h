#ifndef TAVELIN_TLMSGWIDGET_H
#define TAVELIN_TLMSGWIDGET_H

#include <QFrame>
#include <QList>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;

// A message bar that the canvas shows over itself: a centred, word-wrapped text and a
// row of push buttons below it. The caller connects the buttons that addButton returns.
class TLMsgWidget : public QFrame {
    Q_OBJECT

public:
    static constexpr int m_Margin = 10;

    explicit TLMsgWidget(QWidget* parent = nullptr);
    ~TLMsgWidget() override;

    void setText(const QString& text);
    QString text() const;
    // Clears the text and deletes every button.
    void reset();
    // A push button with this text (object name "startButton") appended to the row.
    QPushButton* addButton(const QString& text);
    const QList<QPushButton*>& buttons() const { return m_buttons; }

signals:
    void clicked();

private:
    QLabel* m_pLabel = nullptr;
    QHBoxLayout* m_pButtonRow = nullptr;
    QList<QPushButton*> m_buttons;
};

#endif
