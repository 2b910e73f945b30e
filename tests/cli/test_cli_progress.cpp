/*
 * Runs load and sort over the same twelve pictures, once through runTavelinCli and once with
 * stderr on a pseudo terminal, and compares the two. runWithTerminal forks the tool, collects both
 * streams until they end and returns them in the same cliRun form. The progress text may appear
 * only on the terminal and must end wiped, while stdout has to agree in its line count and, apart
 * from the seconds, in its last line.
 */
#include "common/clirunner.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// tavelin-cli with its stderr on a pseudo terminal and its stdout on a pipe.
cliRun runWithTerminal(const QStringList& args)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return {-1, {}, {}};
    const std::string slaveName = ptsname(master);
    int out[2];
    if (pipe(out) != 0)
        return {-1, {}, {}};
    // Everything the child needs is made before the fork.
    std::vector<std::string> words = {TAVELIN_CLI};
    for (const QString& a : args)
        words.push_back(a.toStdString());
    // execv wants writable char pointers ended by a null one. They point into words, which must
    // not change from here on.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    static QTemporaryDir cacheHome;
    const std::string cacheDir = cacheHome.path().toStdString();

    const pid_t pid = fork();
    if (pid == 0) {
        const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        if (slave < 0)
            _exit(126);
        dup2(slave, STDERR_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(slave);
        close(out[0]);
        close(out[1]);
        close(master);
        unsetenv("XDG_RUNTIME_DIR");
        setenv("XDG_CACHE_HOME", cacheDir.c_str(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent holds a write end open, reading the pipe would not reach its end after the
    // child exits.
    close(out[1]);
    QByteArray stdoutBytes, stderrBytes;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {master, POLLIN, 0}};
    bool open[2] = {true, true};
    // Both streams are drained in one loop, so the child cannot block on a full one while the
    // parent waits for the other. A silence of 120 seconds ends the loop.
    while (open[0] || open[1]) {
        if (poll(fds, 2, 120000) <= 0)
            break;
        for (int k = 0; k < 2; ++k) {
            if (!open[k] || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n <= 0) {
                // The terminal's side reads EIO once the child has closed it.
                open[k] = false;
                // poll skips a negative descriptor; otherwise the hang-up would wake it again at
                // once.
                fds[k].fd = -1;
            } else {
                (k == 0 ? stdoutBytes : stderrBytes).append(buffer, n);
            }
        }
    }
    close(out[0]);
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and is reported as -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, QString::fromLocal8Bit(stdoutBytes),
            QString::fromLocal8Bit(stderrBytes)};
}

struct photos {
    QTemporaryDir root;
    QString folder = root.filePath("photos");
    static constexpr int m_Count = 12;
    photos()
    {
        QDir().mkpath(folder);
        for (int i = 0; i < m_Count; ++i) {
            QImage p(96, 64, QImage::Format_RGB32);
            // With i at most 11, red reaches 220 and green falls to 35, so both stay within 0 to
            // 255.
            p.fill(qRgb(20 * i, 255 - 20 * i, (i * 77) % 256));
            p.save(folder + QString("/p%1.png").arg(i, 2, 10, QChar('0')));
        }
    }
};

// The last line with its seconds taken out.
QString lastLine(const QString& out)
{
    return out.trimmed().split('\n').last().replace(QRegularExpression("seconds [0-9.]+"), "seconds S");
}

} // namespace

TEST(CliProgress, OnATerminalOnlyAndWipedBeforeTheLastLine)
{
    photos f;
    for (const QString& command : {QString("load"), QString("sort")}) {
        // Each run on a cache of its own, so that both decode every file.
        const auto args = [&](const QString& run) {
            return QStringList{command, "--cache", f.root.filePath(command + "-" + run), f.folder};
        };
        const cliRun piped = runTavelinCli(args("piped"));
        ASSERT_EQ(piped.status, 0) << qPrintable(piped.err);
        // Scripts read stderr as before: nothing at all.
        EXPECT_EQ(piped.err, QString()) << qPrintable(command);

        const cliRun tty = runWithTerminal(args("tty"));
        ASSERT_EQ(tty.status, 0) << qPrintable(tty.err);
        EXPECT_EQ(lastLine(tty.out).toStdString(), lastLine(piped.out).toStdString()) << qPrintable(command);
        EXPECT_EQ(tty.out.count('\n'), piped.out.count('\n'));
        // Every shown line counts the folder's files; the last thing written wipes it.
        const QStringList shown = tty.err.split('\r', Qt::SkipEmptyParts);
        ASSERT_GE(shown.size(), 2) << qPrintable(tty.err);
        static const QRegularExpression progress(
            "^loading \\d+ of 12 files(, \\d+ files/s, \\d+:\\d\\d left)? *$");
        // The last part is left out, as it holds the blanks that wipe the line.
        for (qsizetype i = 0; i + 1 < shown.size(); ++i)
            EXPECT_TRUE(progress.match(shown[i]).hasMatch()) << qPrintable(shown[i]);
        EXPECT_TRUE(tty.err.endsWith('\r'));
        EXPECT_EQ(shown.last().trimmed(), QString()) << qPrintable(tty.err);
        // The wipe must be at least as wide as the first text shown, or the tail of that text
        // could stay on the screen.
        EXPECT_GE(shown.last().size(), shown.first().trimmed().size());
    }
}
