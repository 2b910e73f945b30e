#ifndef TAVELIN_TLFILTERSKETCH_H
#define TAVELIN_TLFILTERSKETCH_H

#include "thumbs/thumbnail.h"

#include <QImage>
#include <QRgb>
#include <QWidget>

class QButtonGroup;
class QFrame;
class QLabel;
class TLPenWidthButton;

// The "Sketch" page of the search panel: round dabs painted with the left button on
// a white 185x99 picture, in colours taken from a colour picture. The drawing becomes
// one sketch target.
//
// Pointer events of the children arrive here (the children do not take them); the
// drawing frame and the colour picture decide by their geometry what an event does:
// inside the frame it paints, a press on the picture picks the colour under the
// pointer, and a move over the picture shows that colour in the pen buttons without
// choosing it.
class TLFilterSketch : public QWidget {
    Q_OBJECT
public:
    static constexpr int m_PenWidths[3] = {10, 15, 20};

    explicit TLFilterSketch(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The sketch target: with something drawn a record holding a copy of the drawing,
    // its feature vector and m_ValidFlag; otherwise an empty record without the flag.
    thumbnail sketchImage() const;

    bool drawn() const { return m_bDrawn; }
    int penWidth() const { return m_iPenWidth; }
    QRgb currentColor() const { return m_currentColor; }
    const QImage& picture() const { return m_sketchImage; }
    QFrame* drawingFrame() const { return m_pDrawFrame; }
    QLabel* colorPicker() const { return m_pColorPicker; }
    // Replaces the colour picture (":/colorChooser2").
    void setPickerPicture(const QPixmap& picture);
    TLPenWidthButton* penButton(int index) const;

signals:
    void colorChanged(QRgb color);

public slots:
    void clearSketch();
    void setPenWidth();
    void setPenWidth(int width);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool insideFrame(const QPoint& p) const;
    bool insidePicker(const QPoint& p) const;
    QRgb pixelAt(const QPoint& p);
    void paintDab(const QPoint& p);

    int m_iPenWidth = m_PenWidths[0];
    bool m_bDrawn = false;
    QFrame* m_pDrawFrame;
    QImage m_sketchImage;
    QLabel* m_pColorPicker;
    QRgb m_currentColor = 0;
    QButtonGroup* m_pPenGroup;
};

#endif
