#ifndef TAVELIN_TESTS_FAKEIMAGESERVICES_H
#define TAVELIN_TESTS_FAKEIMAGESERVICES_H

#include "localhttpserver.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

// Both image search services as the clients see them, served by a localHttpServer:
//   - Yahoo:  /ImageSearchService/V1/imageSearch?...&results=R&start=S answers a
//             ResultSet with the results S .. S+R-1 of `available`, each naming its
//             picture /pic/N.jpg on this server;
//   - Flickr: /services/rest/?method=flickr.photos.search&per_page=P&page=G answers an
//             rsp/photos page; photo N has server "7", secret "sN", farm "1", so its
//             picture (with the picture host sent here) is /7/N_sN_m.jpg;
//   - pictures: JPEGs of pictureSize, red for even N and blue for odd N.
// `total` is what the answer claims (by default the available number); `fault` may
// answer any request in its place, to misbehave. Configure it before the server starts.
struct fakeImageServices {
    unsigned int available = 150;
    std::optional<QByteArray> total; // the total attribute's text; nullopt: `available`
    bool omitTotal = false;
    unsigned int pageResults = 1000000; // at most this many results on any page
    QSize pictureSize{500, 375};
    using faultHandler = std::function<std::optional<httpTestResponse>(const httpTestRequest&)>;
    faultHandler fault;

    // Every request answered with status (and no content).
    static faultHandler failingWith(int status)
    {
        return [status](const httpTestRequest&) -> std::optional<httpTestResponse> {
            httpTestResponse a;
            a.status = status;
            return a;
        };
    }
    // The usual answers of a service with `available` results, each ms late: only the
    // pictures, or every answer (a distant server).
    static faultHandler late(int ms, bool picturesOnly, unsigned int available = 150)
    {
        return [ms, picturesOnly, available](const httpTestRequest& r) -> std::optional<httpTestResponse> {
            if (ms == 0 || (picturesOnly && pictureNumber(r.path) < 0))
                return std::nullopt;
            fakeImageServices plain;
            plain.available = available;
            httpTestResponse a = plain(r);
            a.delayMs = ms;
            return a;
        };
    }

    static bool isEven(unsigned int n) { return n % 2 == 0; }

    httpTestResponse operator()(const httpTestRequest& r) const
    {
        if (fault)
            if (std::optional<httpTestResponse> f = fault(r))
                return *f;
        if (r.path == QLatin1String("/ImageSearchService/V1/imageSearch"))
            return yahooPage(r.host, r.query.queryItemValue("start").toUInt(),
                             r.query.queryItemValue("results").toUInt());
        if (r.path == QLatin1String("/services/rest/")) {
            const unsigned int perPage = r.query.queryItemValue("per_page").toUInt();
            const unsigned int page = r.query.queryItemValue("page").toUInt();
            return flickrPage(page, perPage);
        }
        const int n = pictureNumber(r.path);
        if (n >= 0) {
            httpTestResponse p;
            p.contentType = "image/jpeg";
            p.body = picture(unsigned(n));
            return p;
        }
        httpTestResponse missing;
        missing.status = 404;
        missing.body = "no such page";
        return missing;
    }

    // The number N of a picture path of either service, or -1.
    static int pictureNumber(const QString& path)
    {
        QString name;
        if (path.startsWith(QLatin1String("/pic/")) && path.endsWith(QLatin1String(".jpg")))
            name = path.mid(5, path.size() - 9);
        else if (path.startsWith(QLatin1String("/7/")) && path.endsWith(QLatin1String("_m.jpg")))
            name = path.mid(3).section('_', 0, 0);
        bool ok = false;
        const int n = name.toInt(&ok);
        return ok ? n : -1;
    }

    QByteArray totalAttribute(const char* name) const
    {
        if (omitTotal)
            return QByteArray();
        return QByteArray(" ") + name + "=\"" + total.value_or(QByteArray::number(available)) + "\"";
    }

    httpTestResponse yahooPage(const QByteArray& host, unsigned int start, unsigned int results) const
    {
        const QByteArray base = "http://" + host;
        httpTestResponse p;
        p.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ResultSet" + totalAttribute("totalResultsAvailable") + ">\n";
        results = std::min(results, pageResults);
        for (unsigned int n = std::max(start, 1u); n < start + results && n <= available; ++n)
            p.body += yahooResult(base, n);
        p.body += "</ResultSet>\n";
        return p;
    }

    QByteArray yahooResult(const QByteArray& base, unsigned int n) const
    {
        const QByteArray i = QByteArray::number(n);
        return "<Result><Title>picture " + i + "</Title><Url>/full/" + i + ".jpg</Url><ClickUrl>http://click.test/" + i +
               "</ClickUrl><RefererUrl>http://page.test/" + i + "</RefererUrl><Height>" +
               QByteArray::number(pictureSize.height()) + "</Height><Width>" + QByteArray::number(pictureSize.width()) +
               "</Width><Thumbnail><Url>" + base + "/pic/" + i + ".jpg</Url><Height>96</Height></Thumbnail></Result>\n";
    }

    httpTestResponse flickrPage(unsigned int page, unsigned int perPage) const
    {
        httpTestResponse p;
        p.body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rsp stat=\"ok\">\n<photos page=\"" +
                 QByteArray::number(page) + "\" perpage=\"" + QByteArray::number(perPage) + "\"" +
                 totalAttribute("total") + ">\n";
        const unsigned int first = (std::max(page, 1u) - 1) * perPage + 1;
        for (unsigned int n = first; n < first + std::min(perPage, pageResults) && n <= available; ++n) {
            const QByteArray i = QByteArray::number(n);
            p.body += "<photo id=\"" + i + "\" owner=\"own" + i + "@N01\" secret=\"s" + i +
                      "\" server=\"7\" farm=\"1\" title=\"photo " + i + "\" ispublic=\"1\" isfriend=\"0\" isfamily=\"0\"/>\n";
        }
        p.body += "</photos>\n</rsp>\n";
        return p;
    }

    QByteArray picture(unsigned int n) const
    {
        const bool even = isEven(n);
        const QMutexLocker locker(&cache->mutex);
        QByteArray& bytes = cache->pictures[even];
        if (bytes.isEmpty()) {
            QImage img(pictureSize, QImage::Format_RGB32);
            img.fill(even ? QColor(220, 30, 30) : QColor(30, 40, 220));
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            img.save(&buffer, "JPG", 90);
        }
        return bytes;
    }

    struct pictureCache {
        QMutex mutex;
        QMap<bool, QByteArray> pictures;
    };
    std::shared_ptr<pictureCache> cache = std::make_shared<pictureCache>();
};

// A server answering as the given services.
struct fakeServiceServer {
    const fakeImageServices services;
    localHttpServer server;

    explicit fakeServiceServer(fakeImageServices s = fakeImageServices())
        : services(std::move(s)), server([this](const httpTestRequest& r) { return services(r); })
    {
    }
    QString base() const { return server.base(); }
};

#endif
