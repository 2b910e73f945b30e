#ifndef TAVELIN_TESTS_URLCATCHER_H
#define TAVELIN_TESTS_URLCATCHER_H

#include <QList>
#include <QObject>
#include <QUrl>

#include <mutex>

// The addresses the desktop service is asked to open. Each opener thread calls open()
// itself and may still be returning from it after the test has seen its address: the
// one catcher lives as long as the program, and its list is guarded.
class urlCatcher : public QObject {
    Q_OBJECT
public:
    static urlCatcher& instance()
    {
        static urlCatcher catcher;
        return catcher;
    }
    QList<QUrl> urls() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_urls;
    }
    // Catches the file addresses from now on, with none caught yet.
    void catchFiles();
public slots:
    void open(const QUrl& url);

private:
    mutable std::mutex m_mutex;
    QList<QUrl> m_urls;
};

#endif
