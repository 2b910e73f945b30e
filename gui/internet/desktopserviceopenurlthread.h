#ifndef TAVELIN_DESKTOPSERVICEOPENURLTHREAD_H
#define TAVELIN_DESKTOPSERVICEOPENURLTHREAD_H

#include <QThread>
#include <QUrl>

// Hands one address to the desktop's default application on a short-lived thread of
// its own, so that the GUI thread never waits for the desktop service.
//
// Create it with new, start it and keep no pointer: the object deletes itself once its
// thread has finished. An invalid address opens nothing; what the desktop service
// answers is not looked at.
class desktopServiceOpenUrlThread : public QThread {
    Q_OBJECT

public:
    explicit desktopServiceOpenUrlThread(const QUrl& url);

    const QUrl& url() const { return m_url; }

protected:
    void run() override;

private slots:
    void hasFinished();

private:
    const QUrl m_url;
};

#endif
