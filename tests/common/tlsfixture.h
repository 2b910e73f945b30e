#ifndef TAVELIN_TESTS_TLSFIXTURE_H
#define TAVELIN_TESTS_TLSFIXTURE_H

// A self-signed certificate for 127.0.0.1, made by the openssl command in a temporary
// folder, for a loopback https server (localHttpServer); while a trustLoopback object
// lives, this process's TLS clients accept it. Without the openssl command, or a TLS
// backend in Qt, isValid() is false and the test skips.

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>

class trustLoopback {
public:
    trustLoopback() : m_Before(QSslConfiguration::defaultConfiguration())
    {
        if (!QSslSocket::supportsSsl())
            return;
        const QString key = m_Dir.filePath("key.pem"), cert = m_Dir.filePath("cert.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                  "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                  "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
            return;
        QFile keyFile(key), certFile(cert);
        if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
            return;
        const QSslCertificate certificate(certFile.readAll(), QSsl::Pem);
        const QSslKey privateKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
        if (certificate.isNull() || privateKey.isNull())
            return;
        m_Server = QSslConfiguration::defaultConfiguration();
        m_Server.setLocalCertificate(certificate);
        m_Server.setPrivateKey(privateKey);
        QSslConfiguration trusting = m_Before;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        m_bValid = true;
    }
    ~trustLoopback() { QSslConfiguration::setDefaultConfiguration(m_Before); }
    trustLoopback(const trustLoopback&) = delete;
    trustLoopback& operator=(const trustLoopback&) = delete;

    bool isValid() const { return m_bValid; }
    // For localHttpServer's https constructor.
    const QSslConfiguration& server() const { return m_Server; }

private:
    QTemporaryDir m_Dir;
    QSslConfiguration m_Before;
    QSslConfiguration m_Server;
    bool m_bValid = false;
};

#endif
