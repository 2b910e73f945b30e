#ifndef TAVELIN_INTERNETENDPOINTS_H
#define TAVELIN_INTERNETENDPOINTS_H

#include <QString>
#include <QUrl>

class QSettings;

// Where the two image search services are reached, and the keys sent to them. All of it
// lives in the settings group "Search Options"; the application reads it and never
// writes it, so a user (or a test) can point the clients at another server.
//
// The bases are scheme://host[:port]; requests append their own path and query, so a
// base's port is kept and https works wherever the service offers it. The key and
// the id are secrets of the installation: error texts and log lines never show them
// (see SyncHTTP::redacted).
struct internetEndpoints {
    // Keys of the settings group "Search Options".
    static const char* const m_SettingsGroup;
    static const char* const m_YahooBaseKey;
    static const char* const m_YahooAppIdKey;
    static const char* const m_FlickrRestBaseKey;
    static const char* const m_FlickrPictureBaseKey;
    static const char* const m_FlickrPhotoPageBaseKey;
    static const char* const m_FlickrApiKeyKey;

    // The services' public addresses and the built-in id and key.
    static const char* const m_DefaultYahooBase;
    static const char* const m_DefaultYahooAppId;
    static const char* const m_DefaultFlickrRestBase;
    static const char* const m_DefaultFlickrPictureBase;
    static const char* const m_DefaultFlickrPhotoPageBase;
    static const char* const m_DefaultFlickrApiKey;

    QString yahooBase = m_DefaultYahooBase;
    QString yahooAppId = m_DefaultYahooAppId;
    QString flickrRestBase = m_DefaultFlickrRestBase;
    // May hold %1, replaced by the photo's farm number.
    QString flickrPictureBase = m_DefaultFlickrPictureBase;
    QString flickrPhotoPageBase = m_DefaultFlickrPhotoPageBase;
    QString flickrApiKey = m_DefaultFlickrApiKey;

    // Reads the group "Search Options" of settings; missing or empty values keep the
    // defaults.
    static internetEndpoints fromSettings(QSettings& settings);
    // The same from the application's own settings store.
    static internetEndpoints fromSettings();

    // Sends every request of both services (search, Flickr pictures and photo pages)
    // to base instead. Picture addresses that a Yahoo answer names stay as they are.
    void redirectAllTo(const QString& base);

    // A base is usable when it is an http or https address with a host.
    static bool isUsableBase(const QString& base);
};

#endif
