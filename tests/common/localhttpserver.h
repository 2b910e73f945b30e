#ifndef TAVELIN_TESTS_LOCALHTTPSERVER_H
#define TAVELIN_TESTS_LOCALHTTPSERVER_H

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <future>
#include <memory>

// A small HTTP/1.1 server for the internet tests: it listens on the loopback address
// only, on its own thread (so a test may block while a client it started is served),
// answers every request through a handler, and can misbehave on request. Connections
// are kept open between requests. It lives at most its lifetime (default 60 seconds), so a
// hanging answer can never outlast a broken test.
struct httpTestRequest {
    QByteArray method;
    QByteArray target; // the request target exactly as received, percent-encoding kept
    QString path;      // decoded path
    QUrlQuery query;
    QByteArray host;   // the Host header: 127.0.0.1:PORT
};

struct httpTestResponse {
    enum behaviour {
        Normal,       // status, headers and the whole body
        Hang,         // never answers (the connection stays open)
        CloseMidBody, // promises the whole body, sends half of it and closes
        NoLength,     // no Content-Length: the body ends when the connection closes
        Drip,         // the head at once, then the body one byte every dripMs
    };
    int status = 200;
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    behaviour how = Normal;
    int delayMs = 0;
    int dripMs = 100;
};

class localHttpServer {
public:
    using handler = std::function<httpTestResponse(const httpTestRequest&)>;

    static constexpr int m_DefaultLifetimeMs = 60000;

    explicit localHttpServer(handler h, int lifetimeMs = m_DefaultLifetimeMs) : localHttpServer(std::move(h), {}, lifetimeMs) {}

    // An https server with the certificate and key of tls (see tests/common/tlsfixture.h).
    localHttpServer(handler h, const QSslConfiguration& tls, int lifetimeMs = m_DefaultLifetimeMs)
        : m_Handler(std::move(h)), m_Tls(tls)
    {
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        m_Thread.reset(QThread::create([this, lifetimeMs, &listening] { serve(lifetimeMs, listening); }));
        m_Thread->start();
        m_uPort = port.get();
    }

    ~localHttpServer()
    {
        {
            const QMutexLocker locker(&m_Mutex);
            if (m_pLoop)
                QMetaObject::invokeMethod(m_pLoop, "quit", Qt::QueuedConnection);
        }
        m_Thread->wait();
    }

    localHttpServer(const localHttpServer&) = delete;
    localHttpServer& operator=(const localHttpServer&) = delete;

    quint16 port() const { return m_uPort; }
    QString base() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(m_Tls.isNull() ? "http" : "https").arg(m_uPort);
    }

    // The request targets received so far, in arrival order. The list is copied
    // element by element under the lock: a shared copy would be detached later, by
    // whichever thread first iterates it, and threads detaching one list at the same
    // time race in Qt's sharing (it tests the count of owners without ordering).
    QList<QByteArray> targets() const
    {
        const QMutexLocker locker(&m_Mutex);
        QList<QByteArray> copy;
        copy.reserve(m_Targets.size());
        for (const QByteArray& t : m_Targets)
            copy.append(t);
        return copy;
    }
    int countTargets(const QByteArray& part) const
    {
        int n = 0;
        for (const QByteArray& t : targets())
            n += t.contains(part);
        return n;
    }

private:
    void serve(int lifetimeMs, std::promise<quint16>& listening)
    {
        std::unique_ptr<QTcpServer> owned;
        if (m_Tls.isNull()) {
            owned = std::make_unique<QTcpServer>();
        } else {
            auto tls = std::make_unique<QSslServer>();
            tls->setSslConfiguration(m_Tls);
            owned = std::move(tls);
        }
        QTcpServer& server = *owned;
        server.listen(QHostAddress::LocalHost, 0);
        QEventLoop loop;
        QTimer lifetime;
        lifetime.setSingleShot(true);
        QObject::connect(&lifetime, &QTimer::timeout, &loop, &QEventLoop::quit);
        lifetime.start(lifetimeMs);
        // A QSslServer offers its connections once their handshake is done.
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [this, &server] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                accept(socket);
        });
        {
            const QMutexLocker locker(&m_Mutex);
            m_pLoop = &loop;
        }
        listening.set_value(server.serverPort());
        loop.exec();
        const QMutexLocker locker(&m_Mutex);
        m_pLoop = nullptr;
        // The sockets are children of the server and go with it.
    }

    void accept(QTcpSocket* socket)
    {
        // Requests on one connection are answered in turn (keep-alive); a GET has no body.
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            *received += socket->readAll();
            for (qsizetype end = received->indexOf("\r\n\r\n"); end >= 0; end = received->indexOf("\r\n\r\n")) {
                const QByteArray head = received->left(end);
                received->remove(0, end + 4);
                handle(socket, head);
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    void handle(QTcpSocket* socket, const QByteArray& head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> line = lines.value(0).trimmed().split(' ');
        httpTestRequest request;
        request.method = line.value(0);
        request.target = line.value(1);
        for (const QByteArray& header : lines)
            if (header.toLower().startsWith("host:"))
                request.host = header.mid(5).trimmed();
        const QUrl url = QUrl::fromEncoded("http://127.0.0.1" + request.target);
        request.path = url.path();
        request.query = QUrlQuery(url);
        {
            const QMutexLocker locker(&m_Mutex);
            m_Targets.append(request.target);
        }
        const httpTestResponse response = m_Handler(request);
        QPointer<QTcpSocket> guarded(socket);
        auto answer = [guarded, response] {
            if (guarded)
                respond(guarded, response);
        };
        if (response.delayMs > 0)
            QTimer::singleShot(response.delayMs, socket, answer);
        else
            answer();
    }

    static void respond(QTcpSocket* socket, const httpTestResponse& r)
    {
        if (r.how == httpTestResponse::Hang)
            return;
        const bool closes = r.how != httpTestResponse::Normal;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " " + reason(r.status) + "\r\n";
        head += "Content-Type: " + r.contentType + "\r\n";
        head += closes ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        if (r.how != httpTestResponse::NoLength)
            head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        for (const auto& h : r.headers)
            head += h.first + ": " + h.second + "\r\n";
        head += "\r\n";
        socket->write(head);
        if (r.how == httpTestResponse::Drip) {
            // The timer goes with the socket when the client hangs up.
            auto* drip = new QTimer(socket);
            auto sent = std::make_shared<qsizetype>(0);
            QObject::connect(drip, &QTimer::timeout, socket, [socket, drip, sent, body = r.body] {
                if (*sent >= body.size()) {
                    drip->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(body.mid((*sent)++, 1));
            });
            drip->start(r.dripMs);
            return;
        }
        if (r.how == httpTestResponse::CloseMidBody) {
            socket->write(r.body.left(r.body.size() / 2));
            socket->flush();
            socket->close();
            return;
        }
        socket->write(r.body);
        if (closes)
            socket->disconnectFromHost();
    }

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
        }
    }

    handler m_Handler;
    QSslConfiguration m_Tls; // null: plain http
    std::unique_ptr<QThread> m_Thread;
    quint16 m_uPort = 0;
    mutable QMutex m_Mutex;
    QEventLoop* m_pLoop = nullptr;
    QList<QByteArray> m_Targets;
};

#endif
