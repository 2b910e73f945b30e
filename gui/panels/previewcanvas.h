#ifndef TAVELIN_PREVIEWCANVAS_H
#define TAVELIN_PREVIEWCANVAS_H

#include "panels/imageinfo.h"

#include <QColor>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QSize>

class thumbnail;

// The Preview dock: the image the user clicked or hovers over, scaled to fit and
// never enlarged, and its description for the info panel (showImageInfo after every
// change). Files are read on the GUI thread when they are shown; a file that cannot
// be read shows the failure picture and is reported with loadFailed.
class PreviewCanvas : public QFrame {
    Q_OBJECT

public:
    // Files larger than this on their longer side are decoded reduced (JPEG decodes
    // such a size several times faster); the preview never draws them that large.
    static constexpr int m_MaxDecodedSide = 2048;
    static constexpr int m_MinSide = 50;

    explicit PreviewCanvas(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

    // "1,023 Byte", "1.0 KB", "820 KB", "1.3 MB", "5,120 MB": locale digit grouping, one
    // decimal below 100 of the unit.
    static QString formatImageSize(qint64 bytes);

    QColor backgroundColor() const { return m_bgColor; }
    // The size of the picture on show (the failure picture's for a failed load); 0 x 0 for none.
    QSize pictureSize() const { return QSize(m_iWidth, m_iHeight); }
    // Where the picture of the given size is drawn in a panel of the given size.
    static QRect fitRect(int width, int height, const QSize& panel);
    bool loadFailed() const { return m_bLoadFailed; }

public slots:
    void setImageFileInfo(const QFileInfo& fi);
    void setThumbnail(const thumbnail* t);
    void clearCanvas();
    void setBackgroundColor(const QColor& color);

signals:
    void showImageInfo(const imageInfo& info);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showPicture(const QImage& picture, int width, int height);

    QColor m_bgColor{120, 120, 120};
    QImage m_picture;
    // The picture scaled to m_drawnRect, made again when that rectangle changes.
    QPixmap m_scaled;
    int m_iWidth = 0;
    int m_iHeight = 0;
    QRect m_drawnRect;
    bool m_bLoadFailed = false;
    QImage m_loadFailureImage;
};

#endif
