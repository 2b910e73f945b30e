#ifndef TAVELIN_TESTS_CANVASFIXTURE_H
#define TAVELIN_TESTS_CANVASFIXTURE_H

#include "canvas/canvasmodel.h"
#include "canvasprint.h"
#include "canvas/tavelinwidget.h"
#include "common/waitdeadline.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Readable names in failure messages.
inline void PrintTo(const QString& s, std::ostream* out)
{
    *out << '"' << s.toStdString() << '"';
}

// A picture that differs from its neighbours in colour and layout, so that the map
// has something to sort: a hue from index, a bar whose place moves with it.
inline QImage generatedPicture(int index, int width = 96, int height = 72)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv((index * 37) % 360, 160 + (index * 13) % 90, 120 + (index * 29) % 130));
    QPainter painter(&picture);
    painter.fillRect(QRect((index * 11) % width, 0, width / 5, height), QColor::fromHsv((index * 71) % 360, 200, 230));
    return picture;
}

// Writes count generated pictures named prefix0.png, prefix1.png, ... into dir.
inline QStringList writePictures(const QString& dir, int count, const QString& prefix = "img", int side = 96)
{
    QDir().mkpath(dir);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = QString("%1/%2%3.png").arg(dir, prefix).arg(i);
        generatedPicture(i, side, side * 3 / 4).save(path, "PNG");
        paths << path;
    }
    return paths;
}

// The configuration of a test's model: its cache in cacheFolder.
inline canvasConfig testConfig(const QString& cacheFolder)
{
    canvasConfig config;
    config.cacheFolder = cacheFolder;
    return config;
}

// A canvas on the offscreen platform with its model's cache in a folder of its own.
class canvasTest : public ::testing::Test {
protected:
    static constexpr int m_WaitMs = m_WaitDeadlineMs;

    void SetUp() override
    {
        // Name order as in an English locale, whatever the machine's.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(m_root.isValid());
        ASSERT_NO_FATAL_FAILURE(make(testConfig(m_root.filePath("cache"))));
    }

    // A new model from config, shown in a new canvas.
    void make(const canvasConfig& config)
    {
        m_pCanvas.reset();
        m_pModel = std::make_unique<canvasModel>(config);
        m_pCanvas = std::make_unique<tavelinWidget>(*m_pModel);
        m_pCanvas->resize(800, 600);
        m_pCanvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pCanvas.get()));
        m_pCanvas->splashWindowShown();
    }

    void TearDown() override
    {
        m_pCanvas.reset();
        m_pModel.reset();
    }

    canvasModel& model() const { return *m_pModel; }

    QString folder(const QString& name) const { return m_root.filePath(name); }

    bool waitForState(canvasModel::state s, int ms = m_WaitMs)
    {
        return QTest::qWaitFor([&] { return model().currentState() == s; }, ms);
    }

    // Selects the folders as the explorer would and waits for the folder count.
    bool choose(const QStringList& dirs, const QStringList& removed = {})
    {
        model().changeDirs(QSet<QString>(removed.begin(), removed.end()), QSet<QString>(dirs.begin(), dirs.end()));
        return QTest::qWaitFor([&] {
            return model().currentState() == canvasModel::DirsChanged ||
                   (model().currentState() == canvasModel::Idle && model().workerQuiet());
        }, m_WaitMs);
    }

    // Loads and sorts the chosen folders and waits until the map is done.
    bool loadAndSort()
    {
        if (!model().load())
            return false;
        return QTest::qWaitFor([&] {
            return model().currentState() == canvasModel::Idle && model().workerQuiet() &&
                   model().currentSortMode() == canvasModel::SortByColor;
        }, m_WaitMs);
    }

    static const thumbnail* record(const lumetra::refPtr<lumetra::controllerImage>& p)
    {
        return static_cast<const thumbnail*>(p.get());
    }

    // The largest image on screen.
    QSize shownSize() const
    {
        QSize largest;
        for (const auto& p : model().images()) {
            if (p->visible() && p->m_iRight - p->m_iLeft > largest.width())
                largest = QSize(p->m_iRight - p->m_iLeft, p->m_iBottom - p->m_iTop);
        }
        return largest;
    }

    QRect rectOf(const lumetra::refPtr<lumetra::controllerImage>& p) const
    {
        return QRect(p->m_iLeft, p->m_iTop, p->m_iRight - p->m_iLeft, p->m_iBottom - p->m_iTop);
    }

    QTemporaryDir m_root;
    std::unique_ptr<canvasModel> m_pModel;
    std::unique_ptr<tavelinWidget> m_pCanvas;
};

#endif
