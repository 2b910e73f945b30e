#ifndef TAVELIN_TESTS_CANVASFIXTURE_H
#define TAVELIN_TESTS_CANVASFIXTURE_H

#include "canvas/canvasmodel.h"
#include "canvasprint.h"
#include "modelfixture.h"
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
