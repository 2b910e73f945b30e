#ifndef TAVELIN_TLFILTERIMAGES_H
#define TAVELIN_TLFILTERIMAGES_H

#include "thumbs/thumbnail.h"

#include <QFrame>
#include <QList>
#include <QPixmap>
#include <QStringList>

class QMimeData;

// The "Samples" page of the search panel: example images dragged from the canvas
// (a TLMimeData each). Every example is a search target with the feature vector it
// already has. One file name is taken once; a click removes an example. The
// examples are laid out on a grid of equal cells, each picture centred in its cell at
// most 90 % of it and never enlarged; the drawing rectangle is kept in the record's
// own rectangle fields.
class TLFilterImages : public QFrame {
    Q_OBJECT
public:
    explicit TLFilterImages(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    const QList<thumbnail>& examples() const { return m_examples; }
    // Index of the first example whose rectangle holds p strictly, or -1.
    int getPictureAt(const QPoint& p) const;
    int columns() const { return m_iColumns; }
    int rows() const { return m_iRows; }

public slots:
    void clearImages();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The thumbnail a drag brings when it may be added (a TLMimeData with a name not
    // yet taken), else null.
    const thumbnail* acceptable(const QMimeData* data) const;
    bool removePictureAt(const QPoint& p);
    void setThumbSize();
    void setHovered(int index);

    QList<thumbnail> m_examples;
    QStringList m_names;   // nameToSort() of each example, in the same order
    int m_iHovered = -1;   // example under the pointer
    int m_iColumns = 0;
    int m_iRows = 0;
    double m_dCellWidth = 0.0;
    double m_dCellHeight = 0.0;
    QPixmap m_cross;
};

#endif
