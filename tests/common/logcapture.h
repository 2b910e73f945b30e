#ifndef TAVELIN_TESTS_LOGCAPTURE_H
#define TAVELIN_TESTS_LOGCAPTURE_H

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

// Collects the log lines of one category while it lives (from every thread: the folder
// loader logs on its pool), and lets the others pass to the previous handler. Only
// lines the category's rules let through arrive here.
class logCapture {
public:
    explicit logCapture(const char* category) : m_strCategory(QString::fromLatin1(category))
    {
        std::lock_guard<std::mutex> lock(mutex());
        current() = this;
        m_Previous = qInstallMessageHandler(&logCapture::handle);
    }
    ~logCapture()
    {
        std::lock_guard<std::mutex> lock(mutex());
        qInstallMessageHandler(m_Previous);
        current() = nullptr;
    }
    logCapture(const logCapture&) = delete;
    logCapture& operator=(const logCapture&) = delete;

    // The warnings (and worse) logged so far.
    QStringList warnings() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        return m_Warnings;
    }
    QStringList debugLines() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        return m_Debug;
    }

private:
    // A standard mutex, which the thread sanitizer sees (Qt's own is not instrumented).
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static logCapture*& current()
    {
        static logCapture* c = nullptr;
        return c;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        std::lock_guard<std::mutex> lock(mutex());
        logCapture* self = current();
        if (!self || !context.category || self->m_strCategory != QLatin1String(context.category)) {
            if (self && self->m_Previous)
                self->m_Previous(type, context, text);
            return;
        }
        (type == QtDebugMsg || type == QtInfoMsg ? self->m_Debug : self->m_Warnings).append(text);
    }

    QString m_strCategory;
    QtMessageHandler m_Previous = nullptr;
    QStringList m_Warnings;
    QStringList m_Debug;
};

#endif
