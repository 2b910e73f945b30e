#ifndef TAVELIN_BENCHCORPUS_H
#define TAVELIN_BENCHCORPUS_H

#include <QString>

#include <QtGlobal>

#include <cstdio>

// The photo corpus of the canvas benchmarks: the folder named on the command line,
// else the one in TAVELIN_CORPUS, else none (the benchmark then says how to make one
// and skips what needs it). No folder of one machine is assumed.
inline QString benchCorpusFolder(const QString& argument = {})
{
    return argument.isEmpty() ? qEnvironmentVariable("TAVELIN_CORPUS") : argument;
}

inline void printCorpusHint(const char* program)
{
    std::fprintf(stderr,
                 "%s: no photo corpus; pass its folder or set TAVELIN_CORPUS. Make one from the\n"
                 "repository with: ../shared/corpus/make-photo-corpus.sh OUTDIR 1000\n"
                 "(the photos are then in OUTDIR/photos)\n",
                 program);
}

#endif
