#ifndef TAVELIN_TLCOLORLABEL_H
#define TAVELIN_TLCOLORLABEL_H

#include <QLabel>
#include <QPixmap>
#include <QRgb>
#include <QString>

// One chosen colour of the colour page: a bar of the colour with the removal cross at
// its right end; a left click asks for its removal.
class TLColorLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLColorLabel(QWidget* parent = nullptr);

    QRgb color() const { return m_color; }
    // Also names the bar for a screen reader: "Colour red (#ff0000)".
    void setColor(QRgb color);
    // The everyday name of a colour: black, white, grey or the hue's name.
    static QString colorName(QRgb rgb);
    // The cross drawn at the right end.
    void setCrossPixmap(const QPixmap& pixmap);

signals:
    void clicked(QWidget* label);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRgb m_color = 0;
    QPixmap m_cross;
};

#endif
