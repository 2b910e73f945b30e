#ifndef TAVELIN_WINDOWPLACEMENT_H
#define TAVELIN_WINDOWPLACEMENT_H

#include <QRect>

// Where the main window opens: on a first start (nothing stored) most of the screen,
// centred; a stored frame that no longer fits the screen (a smaller or missing
// monitor) is shrunk to it and moved onto it, so that the title bar can be reached.
namespace windowPlacement {

// The share of the available screen a first start takes, in each direction.
constexpr double m_FirstStartShare = 0.8;

// A rectangle of m_FirstStartShare of available's size, centred in it.
QRect firstStart(const QRect& available);

// frame unchanged when it lies inside available; otherwise no larger than available
// and moved by the least amount that brings it inside.
QRect onScreen(const QRect& frame, const QRect& available);

}

#endif
