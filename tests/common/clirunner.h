#ifndef TAVELIN_TESTS_CLIRUNNER_H
#define TAVELIN_TESTS_CLIRUNNER_H

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

// Runs the tavelin-cli built with the tests (TAVELIN_CLI) and collects what it says.
struct cliRun {
    int status; // exit status, -1 when the tool crashed or did not finish
    QString out;
    QString err;
};

inline cliRun runTavelinCli(const QStringList& args, int timeoutMs = 120000)
{
    // Without a runtime folder Qt warns on stderr, which would hide what the tool says.
    static QTemporaryDir runtime;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    p.setProcessEnvironment(env);
    p.start(TAVELIN_CLI, args);
    const bool finished = p.waitForFinished(timeoutMs);
    return {finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

// The largest resident size any finished child of this process had, in bytes: a
// bound on what the runs of the tool so far needed at their peak (ctest runs each case
// as a process of its own).
inline long long childrenPeakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (long long)usage.ru_maxrss * 1024;
}

#endif
