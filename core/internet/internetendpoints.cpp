/*
 * Begins with the built-in addresses and keys, lets each non-empty setting replace its own value,
 * and strips trailing slashes from the four bases because the request paths begin with one.
 * fromSettings takes the stored text without judging it; isUsableBase is the separate test for
 * that.
 */
#include "internet/internetendpoints.h"
#include "thumbs/flickrimgsearchresult.h"

#include <QSettings>

const char* const internetEndpoints::m_SettingsGroup = "Search Options";
// Renaming one of these keys makes values already stored under it go unread.
const char* const internetEndpoints::m_YahooBaseKey = "yahoo service";
const char* const internetEndpoints::m_YahooAppIdKey = "yahoo application id";
const char* const internetEndpoints::m_FlickrRestBaseKey = "flickr service";
const char* const internetEndpoints::m_FlickrPictureBaseKey = "flickr picture host";
const char* const internetEndpoints::m_FlickrPhotoPageBaseKey = "flickr photo page host";
const char* const internetEndpoints::m_FlickrApiKeyKey = "flickr api key";

// The Yahoo V1 web service answers over plain http only; Flickr offers https throughout.
const char* const internetEndpoints::m_DefaultYahooBase = "http://search.yahooapis.com";
const char* const internetEndpoints::m_DefaultYahooAppId = "quorbelvant";
const char* const internetEndpoints::m_DefaultFlickrRestBase = "https://api.flickr.com";
const char* const internetEndpoints::m_DefaultFlickrPictureBase = flickrImgSearchResult::m_DefaultPictureBase;
const char* const internetEndpoints::m_DefaultFlickrPhotoPageBase = flickrImgSearchResult::m_DefaultPhotoPageBase;
const char* const internetEndpoints::m_DefaultFlickrApiKey = "4ed28244a59d7fbaa20d5ad4dbfe1788";

namespace {

void readString(QSettings& settings, const char* key, QString& value)
{
    // Trimmed before the test, so a value of blanks alone also keeps the default.
    const QString stored = settings.value(QLatin1String(key)).toString().trimmed();
    if (!stored.isEmpty())
        value = stored;
}

QString withoutTrailingSlash(QString base)
{
    while (base.endsWith('/'))
        base.chop(1);
    return base;
}

} // namespace

internetEndpoints internetEndpoints::fromSettings(QSettings& settings)
{
    internetEndpoints e;
    settings.beginGroup(QLatin1String(m_SettingsGroup));
    readString(settings, m_YahooBaseKey, e.yahooBase);
    readString(settings, m_YahooAppIdKey, e.yahooAppId);
    readString(settings, m_FlickrRestBaseKey, e.flickrRestBase);
    readString(settings, m_FlickrPictureBaseKey, e.flickrPictureBase);
    readString(settings, m_FlickrPhotoPageBaseKey, e.flickrPhotoPageBase);
    readString(settings, m_FlickrApiKeyKey, e.flickrApiKey);
    settings.endGroup();
    // The list holds pointers, so the loop changes the members themselves. The id and the key are
    // no addresses and stay as stored.
    for (QString* base : {&e.yahooBase, &e.flickrRestBase, &e.flickrPictureBase, &e.flickrPhotoPageBase})
        *base = withoutTrailingSlash(*base);
    return e;
}

internetEndpoints internetEndpoints::fromSettings()
{
    QSettings settings;
    return fromSettings(settings);
}

void internetEndpoints::redirectAllTo(const QString& base)
{
    const QString b = withoutTrailingSlash(base);
    yahooBase = flickrRestBase = flickrPictureBase = flickrPhotoPageBase = b;
}

bool internetEndpoints::isUsableBase(const QString& base)
{
    // Strict parsing would reject the bare "%1" as a broken percent sequence, so a sample farm
    // number stands in: "farm%1" is tested as "farm1".
    const QUrl url(QString(base).replace(QLatin1String("%1"), QLatin1String("1")), QUrl::StrictMode);
    // An address without a scheme fails here: "localhost:8080" parses with "localhost" as its
    // scheme.
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}
