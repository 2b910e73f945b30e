#include "core/tlmutex.h"
