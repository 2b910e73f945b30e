#ifndef TAVELIN_TLPENWIDTHBUTTON_H
#define TAVELIN_TLPENWIDTHBUTTON_H

#include <QPushButton>
#include <QRgb>

// A checkable button of the sketch page that shows a pen width as a disc of twice
// that diameter, in the colour a dab would have when checked.
class TLPenWidthButton : public QPushButton {
    Q_OBJECT
public:
    explicit TLPenWidthButton(int penWidth, QWidget* parent = nullptr);

    int penWidth() const { return m_iPenWidth; }
    QRgb color() const { return m_color; }

public slots:
    void setColor(QRgb color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_iPenWidth;
    QRgb m_color = 0;
};

#endif
