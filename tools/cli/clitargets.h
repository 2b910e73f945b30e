#ifndef TAVELIN_CLITARGETS_H
#define TAVELIN_CLITARGETS_H

#include "cliarguments.h"
#include "lmimage.h"
#include "lmsearchtypes.h"
#include "search/searchoptions.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

// The visual targets of search and web --similar: example images, one sketch or up to
// four colours, made exactly as the search panel makes them.
struct cliTargets {
    QStringList examples;
    QString sketch;
    QList<QRgb> colors;
    int kinds = 0; // how many of the three were given
};

// The target options: --example IMAGE... (the images run up to the next option or
// folder), --sketch IMAGE and --colors RRGGBB[,...].
QList<cliOption> targetOptionList();
// The targets as parsed; false, with the message in error, when --colors is malformed.
bool takeTargets(const cliArguments& args, cliTargets& targets, QString& error);

// Empty when exactly one kind was given and its files exist, else the message.
QString checkTargets(const cliTargets& targets);

// The same targets as the search panel hands them over: the visual filter and its
// records in options. False, with the file (or "the colours") that gave no feature
// vector, when one fails.
bool makeTargets(const cliTargets& targets, searchOptions& options, QString& failed);

#endif
