/*
 * Starts desktopServiceOpenUrlThread objects that delete themselves and checks which addresses
 * were opened or reported as failed. The first test lets QDesktopServices route a scheme of its
 * own to a collector, the second passes in an opener function that decides success. Both count
 * destroyed signals to learn that the threads are gone, and sort the results before comparing,
 * since threads finish in no fixed order.
 */
#include "internet/desktopserviceopenurlthread.h"

#include "common/waitdeadline.h"

#include <QDesktopServices>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// QDesktopServices calls its handler as a slot by name, so a QObject with a slot open(QUrl) is
// needed.
class urlCollector : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

TEST(desktopServiceOpenUrlThread, EveryThreadOpensItsAddressAndDeletesItself)
{
    urlCollector collector;
    QDesktopServices::setUrlHandler("tavelintest", &collector, "open");
    int destroyed = 0;
    const QList<QUrl> addresses = {QUrl("tavelintest://host/1"), QUrl("tavelintest://host/2"),
                                   QUrl("tavelintest://host/3"), QUrl("tavelintest://host/4"),
                                   QUrl("tavelintest://host/5"), QUrl(), QUrl("http://[bad")};
    for (const QUrl& url : addresses) {
        auto* thread = new desktopServiceOpenUrlThread(url);
        // Connected before start, so that the end of a quick thread cannot be missed. The pointer
        // is not used after start.
        QObject::connect(thread, &QObject::destroyed, [&destroyed] { ++destroyed; });
        thread->start(QThread::InheritPriority);
    }
    const bool done = QTest::qWaitFor([&] { return destroyed == int(addresses.size()); }, m_WaitDeadlineMs);
    QTest::qWait(20); // a late handler call would show up here
    // The handler is registered for the whole process, so it is removed before the assert below
    // can leave the test.
    QDesktopServices::unsetUrlHandler("tavelintest");
    ASSERT_TRUE(done);
    // The empty and the malformed address open nothing.
    std::sort(collector.urls.begin(), collector.urls.end(),
              [](const QUrl& a, const QUrl& b) { return a.toString() < b.toString(); });
    EXPECT_EQ(collector.urls, addresses.mid(0, 5));
}

TEST(desktopServiceOpenUrlThread, AnAddressNoProgramOpensIsReported)
{
    // The desktop finds a program for "ok" addresses only.
    const desktopServiceOpenUrlThread::opener open = [](const QUrl& url) { return url.host() == "ok"; };
    QList<QUrl> failed;
    int destroyed = 0;
    // Reported to an object of this thread, as the canvas receives it.
    QObject receiver;
    const QList<QUrl> addresses = {QUrl("file:///photos/a.jpg"), QUrl("tavelintest://ok/1"), QUrl("http://none/2")};
    for (const QUrl& url : addresses) {
        auto* thread = new desktopServiceOpenUrlThread(url, open);
        // With receiver as context, a signal emitted in another thread is queued to this one, so
        // the list is appended to here and needs no lock.
        QObject::connect(thread, &desktopServiceOpenUrlThread::openFailed, &receiver,
                         [&failed](const QUrl& u) { failed << u; });
        QObject::connect(thread, &QObject::destroyed, [&destroyed] { ++destroyed; });
        thread->start(QThread::InheritPriority);
    }
    const bool done = QTest::qWaitFor([&] { return destroyed == int(addresses.size()); }, m_WaitDeadlineMs);
    ASSERT_TRUE(done);
    std::sort(failed.begin(), failed.end(), [](const QUrl& a, const QUrl& b) { return a.toString() < b.toString(); });
    // The file address has an empty host and the other has "none", so the opener refuses both.
    EXPECT_EQ(failed, (QList<QUrl>{QUrl("file:///photos/a.jpg"), QUrl("http://none/2")}));
}

#include "test_desktopserviceopenurlthread.moc"
