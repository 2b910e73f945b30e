#ifndef TAVELIN_BENCHCLI_H
#define TAVELIN_BENCHCLI_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <QtGlobal>

// One timed run of tavelin-cli for the benchmarks that set the application beside it:
// the wall time from start to exit (process start included, as a user would see it)
// and the standard output. A failing run ends the benchmark.
struct timedCliRun {
    double seconds = 0;
    QByteArray output;
};

inline timedCliRun runTimedCli(const QString& program, const QStringList& args, int waitMs)
{
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(waitMs) || p.exitCode() != 0)
        qFatal("tavelin-cli failed");
    timedCliRun run;
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.output = p.readAllStandardOutput().trimmed();
    return run;
}

#endif
