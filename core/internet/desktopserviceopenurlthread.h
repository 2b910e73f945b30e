#ifndef TAVELIN_DESKTOPSERVICEOPENURLTHREAD_H
#define TAVELIN_DESKTOPSERVICEOPENURLTHREAD_H

#include <QThread>
#include <QUrl>

#include <functional>

// Hands one address to the desktop's default application on a short-lived thread of
// its own, so that the GUI thread never waits for the desktop service.
//
// Create it with new, start it and keep no pointer: the object deletes itself once its
// thread has finished. An invalid address opens nothing. When the desktop service
// finds no program for the address (none installed, no default chosen), openFailed is
// emitted; the owner of the receiving object tells the user.
class desktopServiceOpenUrlThread : public QThread {
    Q_OBJECT

public:
    using opener = std::function<bool(const QUrl&)>;

    // open: what hands the address over (tests pass their own); empty: the desktop
    // service.
    explicit desktopServiceOpenUrlThread(const QUrl& url, opener open = {});

    const QUrl& url() const { return m_url; }

signals:
    void openFailed(const QUrl& url);

protected:
    void run() override;

private slots:
    void hasFinished();

private:
    const QUrl m_url;
    const opener m_open;
};

#endif
