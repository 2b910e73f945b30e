#ifndef TAVELIN_COPIESSEARCH_H
#define TAVELIN_COPIESSEARCH_H

#include <QStringList>

// search --copies-of IMAGE... [--top N] [--cache DIR] [--recursive] DIR...: ranks the
// folders' images by their copy distance to the nearest of the given images and
// prints "DISTANCE<TAB>PATH" lines, best first. Returns the exit status.
int runCopiesSearch(const QStringList& args);

#endif
