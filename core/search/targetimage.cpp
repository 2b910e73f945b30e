#include "search/targetimage.h"

#include "base/qimagefeatures.h"

namespace {

// Block sides of the colour patterns for two, three and four colours.
constexpr int g_TwoColorSquare = 11;
constexpr int g_ThreeColorBlock = 7;
constexpr int g_FourColorBlock = 5;

int patternIndex(int k, int x, int y)
{
    switch (k) {
    case 2: return (x / g_TwoColorSquare + y / g_TwoColorSquare) % 2;
    case 3: return (x / g_ThreeColorBlock + targetImage::m_ColorSide * (y / g_ThreeColorBlock)) % 3;
    case 4: return (x / g_FourColorBlock + 2 * ((y / g_FourColorBlock) % 2)) % 4;
    default: return 0;
    }
}

} // namespace

QImage targetImage::sketchPicture(const QImage& drawing)
{
    if (drawing.isNull())
        return QImage();
    const QImage rgb = drawing.convertToFormat(QImage::Format_RGB32);
    if (rgb.size() == QSize(m_SketchWidth, m_SketchHeight))
        return rgb;
    return rgb.scaled(m_SketchWidth, m_SketchHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage targetImage::colorPattern(const QList<QRgb>& colors)
{
    const int k = int(colors.size());
    if (k < 1 || k > m_MaxColors)
        return QImage();
    QImage picture(m_ColorSide, m_ColorSide, QImage::Format_RGB32);
    for (int y = 0; y < m_ColorSide; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < m_ColorSide; ++x)
            row[x] = 0xFF000000u | colors[patternIndex(k, x, y)];
    }
    return picture;
}

thumbnail targetImage::record(const QImage& picture)
{
    thumbnail target;
    if (picture.isNull())
        return target;
    target.m_Thumb = picture.depth() == 32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    target.m_uFlags |= thumbnail::m_ValidFlag;
    target.setBaseMembers();
    // The vector of the picture at its own fixed size, not of a thumbnail's canonical
    // picture: sketches and colour patterns are compared as they are drawn.
    calculateQImageFeatureData(target.m_Thumb, target);
    return target;
}
