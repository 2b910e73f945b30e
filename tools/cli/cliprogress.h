#ifndef TAVELIN_CLIPROGRESS_H
#define TAVELIN_CLIPROGRESS_H

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdio>
#include <functional>

// The progress line of a long folder load on a terminal: "loading 1200 of 5000 files,
// 810 files/s, 0:05 left", rewritten in place on stderr a few times a second and wiped
// before the command prints its last line. When stderr is no terminal nothing is
// written at all, so scripts read exactly what they read without it.
//
// done is asked on the thread that runs the event loop (the caller's); it must be
// safe to call there while the load runs.
class cliProgress {
public:
    static constexpr int m_IntervalMs = 250;

    cliProgress(std::function<std::size_t()> done, std::size_t total);
    ~cliProgress();
    cliProgress(const cliProgress&) = delete;
    cliProgress& operator=(const cliProgress&) = delete;

    // Wipes the line; nothing more is written afterwards.
    void finish();

    // The text of the line (no carriage return): the rate and the time left appear
    // once a file is done.
    static QString line(std::size_t done, std::size_t total, double seconds);

private:
    void show();

    std::function<std::size_t()> m_done;
    std::size_t m_total;
    bool m_bActive;
    int m_iShownLength = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

#endif
