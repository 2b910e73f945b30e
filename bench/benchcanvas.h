#ifndef TAVELIN_BENCHCANVAS_H
#define TAVELIN_BENCHCANVAS_H

#include "canvas/canvasmodel.h"
#include "canvas/tavelinwidget.h"

#include <QTest>

#include <QtGlobal>

#include <memory>

// The model a benchmark's canvas shows; a base of benchCanvas so that it is made
// before the widget and destroyed after it, as the main window holds them.
struct benchModelHolder {
    explicit benchModelHolder(const canvasConfig& config) : m_pModel(std::make_unique<canvasModel>(config)) {}
    std::unique_ptr<canvasModel> m_pModel;
};

// The canvas with its model, made from config.
class benchCanvas : private benchModelHolder, public tavelinWidget {
public:
    explicit benchCanvas(const canvasConfig& config) : benchModelHolder(config), tavelinWidget(*m_pModel) {}
    canvasModel& model() const { return *m_pModel; }
};

// The configuration of a benchmark's model: the cache in cacheFolder.
inline canvasConfig benchConfig(const QString& cacheFolder)
{
    canvasConfig config;
    config.cacheFolder = cacheFolder;
    return config;
}

// Shows the canvas at width x height on the platform and past its splash, as the main
// window does at start-up. A canvas the platform never shows ends the benchmark.
inline void showCanvas(QWidget& canvas, int width, int height)
{
    canvas.resize(width, height);
    canvas.show();
    if (!QTest::qWaitForWindowExposed(&canvas))
        qFatal("the canvas was never shown");
    if (auto* view = qobject_cast<tavelinWidget*>(&canvas))
        view->splashWindowShown();
}

#endif
