#ifndef TAVELIN_TESTS_MODELFIXTURE_H
#define TAVELIN_TESTS_MODELFIXTURE_H

// Pictures to load and a canvas model of a test's own, with no widget: the model's
// parts are driven through its slots and observed through its signals and lists.

#include "canvas/canvasmodel.h"
#include "canvasprint.h"
#include "common/waitdeadline.h"

#include <QDir>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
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

// A model made from a configuration of the test's own, laid out on an 800 x 600
// canvas as a view of that size would ask, with the states and prompts it went
// through.
class canvasModelFixture : public ::testing::Test {
protected:
    static constexpr int m_WaitMs = m_WaitDeadlineMs;

    void SetUp() override
    {
        // Name order as in an English locale, whatever the machine's.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(m_root.isValid());
        make(testConfig(m_root.filePath("cache")));
    }

    // A new model from config; the logs start again.
    void make(const canvasConfig& config)
    {
        m_pModel.reset();
        m_states.clear();
        m_prompts.clear();
        m_pModel = std::make_unique<canvasModel>(config);
        m_pModel->controller().setCanvasSize(m_Canvas.width(), m_Canvas.height(), false);
        QObject::connect(m_pModel.get(), &canvasModel::stateChanged,
                         [this] { m_states.push_back(m_pModel->currentState()); });
        QObject::connect(m_pModel.get(), &canvasModel::promptRequested,
                         [this](canvasModel::prompt p) { m_prompts.push_back(p); });
    }

    canvasModel& model() const { return *m_pModel; }
    QString folder(const QString& name) const { return m_root.filePath(name); }

    // Changes the folders as the explorer would and waits until the change has run.
    bool choose(const QStringList& dirs, const QStringList& removed = {})
    {
        model().changeDirs(QSet<QString>(removed.begin(), removed.end()), QSet<QString>(dirs.begin(), dirs.end()));
        return QTest::qWaitFor([&] {
            return (model().currentState() == canvasModel::DirsChanged ||
                    model().currentState() == canvasModel::AwaitingSearchDir ||
                    model().currentState() == canvasModel::Idle) &&
                   model().workerQuiet();
        }, m_WaitMs);
    }
    // Loads and sorts the chosen folders and waits until the map is done.
    bool loadAndSort()
    {
        if (!model().load())
            return false;
        return QTest::qWaitFor([&] {
            return settledNow() && model().currentSortMode() == canvasModel::SortByColor;
        }, m_WaitMs);
    }
    bool settledNow() const { return model().currentState() == canvasModel::Idle && model().workerQuiet(); }
    bool settled(int ms = m_WaitMs)
    {
        return QTest::qWaitFor([&] { return settledNow(); }, ms);
    }
    bool waitForState(canvasModel::state s, int ms = m_WaitMs)
    {
        return QTest::qWaitFor([&] { return model().currentState() == s; }, ms);
    }
    bool seen(canvasModel::state s) const { return std::find(m_states.begin(), m_states.end(), s) != m_states.end(); }
    canvasModel::prompt lastPrompt() const { return m_prompts.empty() ? canvasModel::NoPrompt : m_prompts.back(); }

    static const thumbnail* record(const lumetra::refPtr<lumetra::controllerImage>& p)
    {
        return static_cast<const thumbnail*>(p.get());
    }
    static QRect rectOf(const lumetra::refPtr<lumetra::controllerImage>& p)
    {
        return QRect(p->m_iLeft, p->m_iTop, p->m_iRight - p->m_iLeft, p->m_iBottom - p->m_iTop);
    }
    static QStringList namesOf(const canvasModel::imageList& list)
    {
        QStringList names;
        for (const auto& p : list)
            names << record(p)->m_FileInfo.fileName();
        return names;
    }

    const QSize m_Canvas{800, 600};
    QTemporaryDir m_root;
    std::unique_ptr<canvasModel> m_pModel;
    std::vector<canvasModel::state> m_states;
    std::vector<canvasModel::prompt> m_prompts;
};

#endif
