#ifndef TAVELIN_TLMSGWIDGET_H
#define TAVELIN_TLMSGWIDGET_H

#include <QFrame>
#include <QList>
#include <QString>

class QHBoxLayout;
class TLValueLabel;
class QPushButton;

// A message bar that the canvas shows over itself: a centred, word-wrapped text and a
// row of push buttons below it. The caller connects the buttons that addButton returns.
//
// The panel keeps itself centred in its parent and sized to its text: at most
// m_PreferredWidth wide (narrower in a narrow parent, with m_Gap left on each side) and
// as tall as the wrapped text needs, so a long message wraps instead of being cut off.
class TLMsgWidget : public QFrame {
    Q_OBJECT

public:
    static constexpr int m_Margin = 10;
    static constexpr int m_PreferredWidth = 300;
    static constexpr int m_MinHeight = 150;
    static constexpr int m_Gap = 8;

    explicit TLMsgWidget(QWidget* parent = nullptr);
    ~TLMsgWidget() override;

    void setText(const QString& text);
    QString text() const;
    // Clears the text and deletes every button.
    void reset();
    // A push button with this text (object name "startButton") appended to the row.
    QPushButton* addButton(const QString& text);
    const QList<QPushButton*>& buttons() const { return m_buttons; }

    // Centres the panel in its parent at the size its text needs there.
    void fitToParent();

signals:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TLValueLabel* m_pLabel = nullptr;
    QHBoxLayout* m_pButtonRow = nullptr;
    QList<QPushButton*> m_buttons;
};

#endif
