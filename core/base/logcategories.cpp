#include "base/logcategories.h"

// QtWarningMsg: the lowest level a category shows unless a rule lowers it.
Q_LOGGING_CATEGORY(lcLoad, "tavelin.load", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCache, "tavelin.cache", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFiles, "tavelin.files", QtWarningMsg)
Q_LOGGING_CATEGORY(lcInternet, "tavelin.internet", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCanvas, "tavelin.canvas", QtWarningMsg)
