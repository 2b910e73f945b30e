#ifndef TAVELIN_TESTS_NONROOTCHILD_H
#define TAVELIN_TESTS_NONROOTCHILD_H

// Runs a check in a child process as an ordinary user. Root passes every permission
// check, so what a read-only folder refuses can only be seen by someone else: as root
// the child drops to the user and group "nobody" (65534), otherwise it keeps the test's
// own user. The check answers "" when all went as expected, else what went wrong; a
// check that hangs is killed after the time-out and reported as hung.
//
// asRoot, when given, runs in the child before the user is dropped (to mount a small
// file system in a mount namespace of the child's own); answering false skips the
// check. The child ends with _exit and never returns into the test.

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nonRootChild {

constexpr uid_t m_Nobody = 65534;
constexpr const char* m_Skipped = "skipped: ";

// The folder the child may write: made by the test, given to nobody when root.
inline bool handOver(const QString& folder)
{
    return ::geteuid() != 0 || ::chown(folder.toLocal8Bit().constData(), m_Nobody, m_Nobody) == 0;
}

// Mounts a tmpfs with `options` at folder, in a mount namespace of this process's own
// whose mounts do not reach the rest of the system. Root only.
inline bool mountSmallFileSystem(const QString& folder, const char* options)
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    return ::mount("tavelin-test", folder.toLocal8Bit().constData(), "tmpfs", 0, options) == 0;
}

inline std::string run(const std::function<std::string()>& check, const std::function<bool()>& asRoot = {},
                       unsigned int timeoutSeconds = 20)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "no child process";
    if (pid == 0) {
        ::close(channel[0]);
        ::alarm(timeoutSeconds);
        std::string report;
        if (asRoot && !asRoot())
            report = std::string(m_Skipped) + "this needs root (a file system of its own)";
        else if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(m_Nobody) != 0 || ::setuid(m_Nobody) != 0))
            report = "could not become nobody";
        else
            report = check();
        const ssize_t written = ::write(channel[1], report.data(), report.size());
        ::_exit(written == ssize_t(report.size()) ? 0 : 3);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        report.append(buffer, std::size_t(n));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "the child hung (killed after the time-out)"
                                           : "the child died of signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child failed: " + report;
    return report;
}

} // namespace nonRootChild

#endif
