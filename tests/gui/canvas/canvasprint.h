#ifndef TAVELIN_TESTS_CANVASPRINT_H
#define TAVELIN_TESTS_CANVASPRINT_H

#include "canvas/canvasmodel.h"

#include <ostream>

// The model's states and sort modes by number in failure messages.
inline std::ostream& operator<<(std::ostream& out, canvasModel::state s)
{
    return out << "state " << int(s);
}

inline std::ostream& operator<<(std::ostream& out, canvasModel::sortMode m)
{
    return out << "sort mode " << int(m);
}

#endif
