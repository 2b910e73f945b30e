#ifndef TAVELIN_LOGCATEGORIES_H
#define TAVELIN_LOGCATEGORIES_H

#include <QLoggingCategory>

// The application's log categories, all of them here so that one list names what can
// be switched. Warnings (and worse) are on, debug and info lines off, until
// QT_LOGGING_RULES says otherwise, for example
//   QT_LOGGING_RULES="tavelin.*.debug=true"        everything
//   QT_LOGGING_RULES="tavelin.cache.warning=false" no cache warnings
// Log lines never show the internet services' id or key.
Q_DECLARE_LOGGING_CATEGORY(lcLoad)     // "tavelin.load": decoding files, thumbnails
Q_DECLARE_LOGGING_CATEGORY(lcCache)    // "tavelin.cache": the thumbnail cache and its tables
Q_DECLARE_LOGGING_CATEGORY(lcFiles)    // "tavelin.files": folders, copying, moving, deleting
Q_DECLARE_LOGGING_CATEGORY(lcInternet) // "tavelin.internet": search requests, downloads
Q_DECLARE_LOGGING_CATEGORY(lcCanvas)   // "tavelin.canvas": the canvas's states and jobs

#endif
