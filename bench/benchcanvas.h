#ifndef TAVELIN_BENCHCANVAS_H
#define TAVELIN_BENCHCANVAS_H

#include "canvas/tavelinwidget.h"

#include <QTest>

#include <QtGlobal>

// Shows the canvas at width x height on the platform and past its splash, as the main
// window does at start-up. A canvas the platform never shows ends the benchmark.
inline void showCanvas(tavelinWidget& canvas, int width, int height)
{
    canvas.resize(width, height);
    canvas.show();
    if (!QTest::qWaitForWindowExposed(&canvas))
        qFatal("the canvas was never shown");
    canvas.splashWindowShown();
}

#endif
