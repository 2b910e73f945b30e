#ifndef TAVELIN_TESTS_MAINWINDOWFIXTURE_H
#define TAVELIN_TESTS_MAINWINDOWFIXTURE_H

#include "canvas/tavelinwidget.h"
#include "canvas/canvasmodel.h"
#include "../canvas/canvasprint.h"
#include "common/waitdeadline.h"
#include "folders/tltreeview.h"
#include "window/tavelinmainwindow.h"
#include "window/windowplacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Main windows on the offscreen platform whose settings file and thumbnail cache lie
// in a temporary folder of the test.
class mainWindowTest : public ::testing::Test {
protected:
    static constexpr int m_WaitMs = m_WaitDeadlineMs;

    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QCoreApplication::setOrganizationName(tavelinMainWindow::m_OrganizationName);
        QCoreApplication::setApplicationName(tavelinMainWindow::m_ApplicationName);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_root.filePath("config"));
    }

    void TearDown() override
    {
        m_pWindow.reset();
    }

    // The settings file the windows of this test read and write.
    QString settingsFile() const
    {
        // The native Unix format adds the organization as a folder and the application as a .conf
        // file below the path given to setPath.
        return m_root.filePath(QString("config/%1/%2.conf")
                                   .arg(tavelinMainWindow::m_OrganizationName, tavelinMainWindow::m_ApplicationName));
    }

    void writeSettingsFile(const QByteArray& text) const
    {
        // QFile::open does not create missing folders.
        QDir().mkpath(QFileInfo(settingsFile()).path());
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    tavelinMainWindow& openWindow(const QStringList& startFolders = {})
    {
        m_pWindow = std::make_unique<tavelinMainWindow>(config(), startFolders);
        m_pWindow->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        canvas().splashWindowShown();
        return *m_pWindow;
    }

    // Closes as the user would (the settings are written) and destroys the window.
    void closeWindow()
    {
        m_pWindow->close();
        m_pWindow.reset();
    }

    tavelinWidget& canvas() const { return *m_pWindow->sortWidget(); }
    canvasModel& model() const { return m_pWindow->model(); }
    // The window's model configuration as the application makes it, with the cache in
    // the test's folder.
    canvasConfig config() const
    {
        canvasConfig c = tavelinMainWindow::configFromSettings();
        c.cacheFolder = m_root.filePath("cache");
        return c;
    }

    // Count generated pictures, each of another colour, in a new folder.
    QString pictureFolder(const QString& name, int count) const
    {
        const QString dir = m_root.filePath(name);
        QDir().mkpath(dir);
        for (int i = 0; i < count; ++i) {
            QImage picture(64, 48, QImage::Format_RGB32);
            // For i = 7 this gives hue 329 and value 167, with the stripe starting at x = 49 in
            // pic007.png.
            picture.fill(QColor::fromHsv((i * 47) % 360, 200, 100 + (i * 31) % 150));
            QPainter(&picture).fillRect((i * 7) % 64, 0, 12, 48, QColor::fromHsv((i * 83) % 360, 180, 240));
            picture.save(QString("%1/pic%2.png").arg(dir).arg(i, 3, 10, QChar('0')));
        }
        return dir;
    }

    // Nothing stored: most of the screen, centred. (The offscreen screen is small, so
    // the window's minimum height may exceed the share; width and centre still hold.)
    void expectFirstStartPlacement() const
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect expected = windowPlacement::firstStart(available);
        const QRect frame = m_pWindow->geometry();
        EXPECT_EQ(frame.width(), expected.width());
        EXPECT_NEAR(frame.center().x(), expected.center().x(), 1);
        EXPECT_GE(frame.height(), expected.height());
        // Wholly on the screen, the status panel at its bottom too.
        EXPECT_TRUE(available.contains(frame)) << frame.y() << " + " << frame.height();
    }

    bool waitUntilSorted() const
    {
        return QTest::qWaitFor(
            [&] {
                return model().currentState() == canvasModel::Idle && model().workerQuiet() &&
                       model().currentSortMode() == canvasModel::SortByColor && !model().images().empty();
            },
            m_WaitMs);
    }

    bool waitForState(canvasModel::state s) const
    {
        return QTest::qWaitFor([&] { return model().currentState() == s; }, m_WaitMs);
    }

    QAction* action(const QString& text) const
    {
        // The text must match exactly; the first match wins.
        for (QAction* a : m_pWindow->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }

    QStringList selectedFolders() const
    {
        // A selected row has one index per column, so column 0 counts each folder once. Sorting
        // makes the result independent of the selection order.
        QStringList paths;
        for (const QModelIndex& index : m_pWindow->folderView()->selectionModel()->selectedIndexes())
            if (index.column() == 0)
                paths << m_pWindow->fileSystemModel().filePath(index);
        paths.sort();
        return paths;
    }

    // Declared before m_pWindow, so it is destroyed after it.
    QTemporaryDir m_root;
    std::unique_ptr<tavelinMainWindow> m_pWindow;
};

#endif
