/*
 * Keeps one progress line on stderr up to date from a timer, asking a callback for the number of
 * files done. The constructor draws the first line, later ones need a running event loop, and
 * finish wipes the line.
 */
#include "cliprogress.h"

#include <algorithm>
#include <cmath>

#include <unistd.h>

cliProgress::cliProgress(std::function<std::size_t()> done, std::size_t total)
    : m_done(std::move(done)), m_total(total), m_bActive(total > 0 && isatty(STDERR_FILENO) == 1)
{
    if (!m_bActive)
        return;
    m_clock.start();
    QObject::connect(&m_timer, &QTimer::timeout, [this] { show(); });
    m_timer.start(m_IntervalMs);
    show();
}

cliProgress::~cliProgress()
{
    finish();
}

void cliProgress::finish()
{
    // Makes a second call harmless, such as the destructor's after an explicit finish.
    if (!m_bActive)
        return;
    m_bActive = false;
    m_timer.stop();
    // Spaces over the last text, then back to the start of the line for what follows.
    std::fprintf(stderr, "\r%*s\r", m_iShownLength, "");
    std::fflush(stderr);
}

QString cliProgress::line(std::size_t done, std::size_t total, double seconds)
{
    // Keeps the unsigned total - done from wrapping around.
    done = std::min(done, total);
    QString text = QString("loading %1 of %2 files").arg(done).arg(total);
    if (done == 0 || !(seconds > 0.0))
        return text;
    // 100 of 1000 files in 10 seconds is 10 files/s, so 90 seconds remain, shown as 1:30.
    const double rate = double(done) / seconds;
    const long left = std::lround(double(total - done) / rate);
    return text + QString(", %1 files/s, %2:%3 left")
                      .arg(std::lround(rate))
                      .arg(left / 60)
                      .arg(left % 60, 2, 10, QLatin1Char('0'));
}

void cliProgress::show()
{
    const QByteArray text = line(m_done(), m_total, double(m_clock.nsecsElapsed()) / 1e9).toLocal8Bit();
    // Padded to the length of the line before, which may have been longer.
    std::fprintf(stderr, "\r%-*s", m_iShownLength, text.constData());
    std::fflush(stderr);
    // Only grows, so finish blanks the longest line shown.
    m_iShownLength = std::max(m_iShownLength, int(text.size()));
}
