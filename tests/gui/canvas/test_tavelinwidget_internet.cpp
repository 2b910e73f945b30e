/*
 * Checks how the canvas deals with internet search results by running a real download against a
 * local fake image server. Each test sets up the fake's answers, starts the server, remakes the
 * model to point at it, and only then calls download and waits on the event loop. One test feeds a
 * server error and reads the resulting message box; the other feeds three results and
 * double-clicks each picture. A recorder stands in for the desktop service, so the addresses
 * opened can be compared with the expected list.
 */
#include "canvasfixture.h"
#include "common/fakeimageservices.h"
#include "internet/internetendpoints.h"
#include "search/searchoptions.h"
#include "search/targetimage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QTimer>

namespace {

using lumetra::refPtr;

// Every address the desktop service is asked to open, whatever its scheme.
class openedAddresses : public QObject {
    Q_OBJECT
public:
    // The constructor and destructor both walk this list, so a scheme added here is registered and
    // released together.
    static constexpr const char* m_Schemes[] = {"http", "https", "file", "javascript"};

    openedAddresses()
    {
        // Qt calls the handler by its name, so "open" must match a slot of this class that takes
        // one QUrl.
        for (const char* scheme : m_Schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~openedAddresses() override
    {
        for (const char* scheme : m_Schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls() const
    {
        // Addresses can arrive from other threads while the test polls, so the copy is made under
        // the lock.
        const QMutexLocker locker(&m_Mutex);
        return m_Urls;
    }

public slots:
    void open(const QUrl& url)
    {
        const QMutexLocker locker(&m_Mutex);
        m_Urls << url;
    }

private:
    mutable QMutex m_Mutex;
    QList<QUrl> m_Urls;
};

// The canvas with its internet services answered by a local server: the model is made
// again with every service pointed there.
class canvasInternetTest : public canvasTest {
protected:
    void pointServicesAt(const QString& base, const QString& appId = "quorbelvant")
    {
        canvasConfig config = testConfig(m_root.filePath("cache"));
        config.endpoints.redirectAllTo(base);
        config.endpoints.yahooAppId = appId;
        ASSERT_NO_FATAL_FAILURE(make(config));
    }

    static searchOptions keyword(searchSource source, const QString& query)
    {
        searchOptions options;
        options.source = source;
        options.query = query;
        return options;
    }

    // The search ran and the canvas is at rest again.
    bool waitForResults(canvasModel::sortMode mode)
    {
        // Idle with a quiet worker also holds before a search has begun; the sort mode ties the
        // wait to the results being shown.
        return QTest::qWaitFor([&] {
            return model().currentState() == canvasModel::Idle && model().workerQuiet() &&
                   model().currentSortMode() == mode;
        }, m_WaitMs);
    }
};

} // namespace

TEST_F(canvasInternetTest, AFailingServiceShowsTheWarningWithoutTheKey)
{
    fakeImageServices s;
    s.fault = fakeImageServices::failingWith(500);
    fakeServiceServer server(s);
    pointServicesAt(server.base(), "SECRETID");
    QString title, text;
    // A modal box runs its own event loop and can hold up the code that raised it, so a timer
    // started before the download has to read and close it. Ticks with no box open do nothing.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        }
    });
    closer.start(10);
    searchOptions options = keyword(searchSource::Yahoo, "cat");
    model().download(options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty(); }, m_WaitMs));
    EXPECT_EQ(title, "Internet search failed");
    EXPECT_TRUE(text.contains("Internal Server Error")) << qPrintable(text);
    EXPECT_FALSE(text.contains("SECRETID")) << qPrintable(text);
    EXPECT_TRUE(waitForState(canvasModel::Idle));
    EXPECT_TRUE(model().images().empty());
}

TEST_F(canvasInternetTest, DoubleClickOpensOnlyWebAddressesOfResults)
{
    fakeImageServices s;
    s.fault = [](const httpTestRequest& r) -> std::optional<httpTestResponse> {
        // Other paths, such as the thumbnails, are not answered here.
        if (!r.path.startsWith("/ImageSearchService/"))
            return std::nullopt;
        httpTestResponse a;
        a.body = "<ResultSet totalResultsAvailable=\"3\">";
        // The three results share one thumbnail and differ in click address alone, yet three
        // images are expected.
        for (const char* click : {"http://page.test/good", "javascript:alert(1)", "file:///etc/passwd"})
            a.body += QByteArray("<Result><ClickUrl>") + click + "</ClickUrl><Thumbnail><Url>http://" + r.host +
                      "/pic/2.jpg</Url></Thumbnail></Result>";
        a.body += "</ResultSet>";
        return a;
    };
    fakeServiceServer server(s);
    pointServicesAt(server.base());
    model().setSearchCounts(inetSearchCounts::from(150, 450, 100));
    searchOptions options = keyword(searchSource::Yahoo, "x");
    model().download(options);
    ASSERT_TRUE(waitForResults(canvasModel::SortByColor));
    ASSERT_EQ(model().images().size(), 3u);
    // The downloaded pictures are painted where they are clicked.
    const QImage frame = m_pCanvas->grab().toImage();
    for (const auto& p : model().images())
        EXPECT_NE(frame.pixelColor(rectOf(p).center()), m_pCanvas->backgroundColor());

    openedAddresses opened;
    for (const auto& p : model().images()) {
        const QPoint centre = rectOf(p).center();
        QTest::mouseDClick(m_pCanvas.get(), Qt::LeftButton, Qt::NoModifier, centre);
    }
    // The open threads run on their own: wait for the good address, then a moment more
    // for any other to arrive as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.urls().isEmpty(); }, m_WaitMs));
    QTest::qWait(200);
    // Comparing the whole list also catches the good address being opened twice. The other two
    // schemes have handlers as well, so opening either would add an entry here.
    EXPECT_EQ(opened.urls(), QList<QUrl>{QUrl("http://page.test/good")});
}

#include "test_tavelinwidget_internet.moc"
