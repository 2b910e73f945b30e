#include "thumbs/flickrimgsearchresult.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// The attributes come from the answer: each stays inside its own path segment, and the
// farm inside its host label, whatever characters it holds.
QString segment(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "@"));
}

QString hostLabel(QString text)
{
    static const QRegularExpression notLabel(QStringLiteral("[^0-9A-Za-z-]"));
    return text.remove(notLabel);
}

} // namespace

QString flickrImgSearchResult::thumbnailURL() const
{
    // arg() would also replace a %1 inside the farm text; the base is filled alone.
    QString base = pictureBase;
    base.replace(QLatin1String("%1"), hostLabel(farm));
    return QStringLiteral("%1/%2/%3_%4_m.jpg").arg(base, segment(server), segment(id), segment(secret));
}

QString flickrImgSearchResult::photoPageURL() const
{
    return QStringLiteral("%1/photos/%2/%3").arg(photoPageBase, segment(owner), segment(id));
}
