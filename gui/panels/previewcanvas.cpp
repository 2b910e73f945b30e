/*
 * Shows one picture at a time and announces its description. Each slot ends in showPicture(),
 * which stores the picture with its nominal size and drops the scaled copy, and then emits
 * showImageInfo(). Painting happens later: paintEvent() asks fitRect() for the place and scales
 * only when no fitting copy is cached. The nominal size can exceed that of the decoded pixels, so
 * layout goes by m_iWidth and m_iHeight and not by m_picture.
 */
#include "panels/previewcanvas.h"

#include "thumbs/photorating.h"

#include "thumbs/photometadata.h"

#include "thumbs/thumbnail.h"
#include "thumbs/thumbnailloader.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

PreviewCanvas::PreviewCanvas(QWidget* parent)
    : QFrame(parent)
    , m_loadFailureImage(":/loadFailureImage")
{
    // Qt then fills the widget with the palette's Window colour before each paint, so paintEvent()
    // need not clear the old picture.
    setAutoFillBackground(true);
    setBackgroundColor(m_bgColor);
    setAccessibleName(tr("Preview"));
    setAccessibleDescription(tr("The image clicked or hovered on the canvas, or the file clicked in the explorer"));
}

QSize PreviewCanvas::minimumSizeHint() const
{
    return QSize(m_MinSide, m_MinSide);
}

QString PreviewCanvas::formatImageSize(qint64 bytes)
{
    constexpr qint64 kilo = 1024;
    // Megabytes start at 1000 KB, not 1024: 1,024,000 bytes are 1000 KB and show as "1.0 MB",
    // since 1000 / 1024 is 0.98.
    constexpr double shownKiloLimit = 1000.0;
    // Small numbers keep one decimal ("1.3 MB"), larger ones need none ("820 KB").
    constexpr double decimalsBelow = 100.0;
    const auto number = [](double v) {
        // Rounded before the comparison: 99.96 would print as "100.0" with a decimal, but rounds
        // to 100 and so prints as "100".
        const bool decimal = std::round(v * 10.0) / 10.0 < decimalsBelow;
        return QString("%L1").arg(v, 0, 'f', decimal ? 1 : 0);
    };
    if (bytes < kilo)
        return QString("%L1").arg(bytes) + " Byte";
    const double k = double(bytes) / double(kilo);
    if (k < shownKiloLimit)
        return number(k) + " KB";
    return number(k / double(kilo)) + " MB";
}

void PreviewCanvas::setImageFileInfo(const QFileInfo& fi)
{
    const QString path = fi.absoluteFilePath();
    // Upright like the thumbnail, a RAW file's embedded preview, never more than
    // m_MaxDecodedSide on the longer side; fullSize is the upright size of the file.
    QSize fullSize;
    const QImage picture = thumbnailLoader::loadFull(path, unsigned(m_MaxDecodedSide), &fullSize);

    m_bLoadFailed = picture.isNull();
    if (m_bLoadFailed) {
        showPicture(m_loadFailureImage, m_loadFailureImage.width(), m_loadFailureImage.height());
    } else {
        // A 6000 x 4000 file may be decoded at 2048 x 1365, yet it is laid out and reported as
        // 6000 x 4000. The decoded size serves only when the loader gives no full size.
        const QSize size = fullSize.isValid() ? fullSize : picture.size();
        showPicture(picture, size.width(), size.height());
    }

    imageInfo info;
    info.path = path;
    info.fileName = fi.fileName();
    info.fileSize = formatImageSize(fi.size());
    info.width = std::uint32_t(m_iWidth);
    info.height = std::uint32_t(m_iHeight);
    info.metadata = photoMetadataReader::read(path);
    // A sidecar's rating wins over the file's own, as the canvas reads it.
    if (const photoRating::reading r = photoRating::read(path); r.ok && r.from == photoRating::origin::Sidecar)
        info.metadata.rating = r.rating;
    info.loadFailed = m_bLoadFailed;
    info.internet = false;
    info.valid = true;
    emit showImageInfo(info);
}

void PreviewCanvas::setThumbnail(const thumbnail* t)
{
    if (!t) {
        clearCanvas();
        return;
    }
    // A local file is read again for the preview. setImageFileInfo() emits the description itself,
    // hence the return.
    if (!(t->m_uFlags & thumbnail::m_INetFlag)) {
        setImageFileInfo(t->m_FileInfo);
        return;
    }
    m_bLoadFailed = false;
    const QImage picture = t->decodeLarge();
    showPicture(picture, picture.width(), picture.height());

    imageInfo info;
    if (t->m_uFlags & thumbnail::m_IsFromYahooFlag) {
        info.path = t->m_YahooResult.clickUrl;
        // The panel gets the size the search result states, while the canvas lays out the decoded
        // picture by its own size. For Flickr the size stays 0, meaning unknown.
        info.width = t->m_YahooResult.width;
        info.height = t->m_YahooResult.height;
    } else {
        info.path = t->m_FlickrResult.photoPageURL();
    }
    info.internet = true;
    info.valid = true;
    emit showImageInfo(info);
}

void PreviewCanvas::clearCanvas()
{
    m_bLoadFailed = false;
    showPicture(QImage(), 0, 0);
    // A default imageInfo is not valid, which empties the panels.
    emit showImageInfo(imageInfo());
}

void PreviewCanvas::setBackgroundColor(const QColor& color)
{
    m_bgColor = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void PreviewCanvas::showPicture(const QImage& picture, int width, int height)
{
    m_picture = picture;
    m_iWidth = picture.isNull() ? 0 : width;
    m_iHeight = picture.isNull() ? 0 : height;
    // The next picture may have the same target rectangle; with the old copy kept, paintEvent()
    // would go on drawing the previous picture.
    m_scaled = QPixmap();
    m_drawnRect = QRect();
    update();
}

// Scales by the tighter side, at most 1, and centres the result. In a 300 x 300 panel, 6000 x 4000
// gets the scale 0.05 and is drawn 300 x 200 at (0, 50); 100 x 80 keeps its size at (100, 110).
QRect PreviewCanvas::fitRect(int width, int height, const QSize& panel)
{
    if (width <= 0 || height <= 0)
        return QRect();
    const double scale = std::min({double(panel.width()) / width, double(panel.height()) / height, 1.0});
    // Truncated, but not below the exact product: 301 * (300 / 301) is 299.99999999999994 in doubles.
    constexpr double roundingSlack = 1e-9;
    const int drawnWidth = int(width * scale + roundingSlack);
    const int drawnHeight = int(height * scale + roundingSlack);
    return QRect(panel.width() / 2 - drawnWidth / 2, panel.height() / 2 - drawnHeight / 2, drawnWidth, drawnHeight);
}

void PreviewCanvas::paintEvent(QPaintEvent* event)
{
    const QRect target = fitRect(m_iWidth, m_iHeight, size());
    // A very flat picture can shrink to nothing: 4000 x 1 in a panel 300 wide has a height of
    // 0.075, truncated to 0, and is not drawn.
    if (!m_picture.isNull() && !target.isEmpty()) {
        if (target != m_drawnRect || m_scaled.isNull()) {
            // Scaling a camera-size picture on every paint would be slow; keep the result.
            m_drawnRect = target;
            // Scaled to device pixels to stay sharp: at a ratio of 2, a 300 x 200 target gets a
            // 600 x 400 pixmap, which the ratio set on it draws at 300 x 200 again.
            const qreal ratio = devicePixelRatioF();
            m_scaled = QPixmap::fromImage(m_picture.scaled(target.size() * ratio, Qt::IgnoreAspectRatio,
                                                           Qt::SmoothTransformation));
            m_scaled.setDevicePixelRatio(ratio);
        }
        QPainter painter(this);
        painter.drawPixmap(target.topLeft(), m_scaled);
    }
    // Called last, so that the frame is drawn over the picture.
    QFrame::paintEvent(event);
}
