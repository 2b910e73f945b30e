#ifndef TAVELIN_TLCOLORLABEL_H
#define TAVELIN_TLCOLORLABEL_H

#include <QLabel>
#include <QPixmap>
#include <QRgb>

// One chosen colour of the colour page: a bar of the colour with the removal cross at
// its right end; a left click asks for its removal.
class TLColorLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLColorLabel(QWidget* parent = nullptr);

    QRgb color() const { return m_color; }
    void setColor(QRgb color);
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
