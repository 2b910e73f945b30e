#ifndef TAVELIN_TESTS_PANELHELPERS_H
#define TAVELIN_TESTS_PANELHELPERS_H

#include "panels/tlfilterimages.h"
#include "panels/tlmimedata.h"
#include "thumbs/thumbnail.h"
#include "thumbs/thumbnailcalculator.h"

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QPixmap>
#include <QWidget>

// A canvas record of a file, with a picture of one colour and a feature vector.
inline thumbnail canvasRecord(const QString& path, QRgb color, QSize size = QSize(128, 96))
{
    thumbnail t;
    t.m_Thumb = QImage(size, QImage::Format_RGB32);
    t.m_Thumb.fill(color);
    t.setBaseMembers();
    thumbnailCalculator::calculateFeatureData(&t);
    t.m_FileInfo = QFileInfo(path);
    t.m_uFlags |= thumbnail::m_ValidFlag;
    return t;
}

// Drags data over the page and drops it; answers whether the page took it.
inline bool dropOn(QWidget* page, const QMimeData& data, QPoint at = QPoint(10, 10))
{
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &drop);
    return drop.isAccepted();
}

// A picture of vertical stripes of the given colours, for the colour pickers.
inline QPixmap stripes(const QList<QRgb>& colors, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int x = 0; x < size.width(); ++x)
        for (int y = 0; y < size.height(); ++y)
            picture.setPixel(x, y, colors[x * int(colors.size()) / size.width()]);
    return QPixmap::fromImage(picture);
}

// Shows a widget on the offscreen screen with its layout done.
inline void showAt(QWidget& w, QSize size)
{
    w.resize(size);
    w.show();
    QApplication::processEvents();
}

#endif
