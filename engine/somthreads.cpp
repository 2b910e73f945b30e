/*
 * Runs one job at a time on the calling thread and a fixed set of helpers. runJob publishes the
 * job under the mutex with a new generation, works as worker 0, then withdraws it and waits for
 * the active count to reach zero. Each helper in helperLoop waits for a generation it has not
 * seen, joins, and counts itself out.
 */
#include "somthreads.h"

#include <algorithm>
#include <atomic>
#include <system_error>

namespace lumetra {

somThreads::somThreads(unsigned int threads)
{
    // Both 0 and 1 give no helpers; 4 gives three, numbered 1 to 3.
    const unsigned int helpers = threads > 1 ? threads - 1 : 0;
    m_Helpers.reserve(helpers);
    for (unsigned int i = 0; i < helpers; ++i) {
        try {
            m_Helpers.emplace_back(&somThreads::helperLoop, this, i + 1);
        } catch (const std::system_error&) {
            // Out of threads: the sort runs on those it got.
            break;
        }
    }
}

somThreads::~somThreads()
{
    {
        // Without the lock, a helper about to sleep could miss the flag and the wake-up.
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_bStop = true;
    }
    m_Start.notify_all();
    for (std::thread& t : m_Helpers)
        t.join();
}

unsigned int somThreads::hardwareThreads()
{
    const unsigned int n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

void somThreads::helperLoop(unsigned int worker)
{
    unsigned long long seen = 0;
    for (;;) {
        jobRef job;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Start.wait(lock, [&] { return m_bStop || m_uGeneration != seen; });
            if (m_bStop)
                return;
            seen = m_uGeneration;
            // Too late: worker 0 has finished the work already.
            if (!m_Job.call)
                continue;
            // Copying and counting under one lock means runJob cannot return while this helper
            // still uses the callable.
            job = m_Job;
            ++m_uActive;
        }
        job.call(job.callable, worker);
        bool last;
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            last = --m_uActive == 0;
        }
        if (last)
            m_Done.notify_one();
    }
}

void somThreads::runJob(jobRef job)
{
    if (m_Helpers.empty()) {
        job.call(job.callable, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Job = job;
        ++m_uGeneration;
    }
    m_Start.notify_all();
    job.call(job.callable, 0);
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Job = jobRef{};
    m_Done.wait(lock, [&] { return m_uActive == 0; });
}

std::size_t somThreads::rangeLength(std::size_t count, std::size_t minRange) const
{
    if (size() == 1)
        return count;
    const std::size_t wanted = std::size_t(size()) * 4;
    // Rounded up: 1000 items on 4 workers give (1000 + 15) / 16 = 63 per range.
    return std::max<std::size_t>({(count + wanted - 1) / wanted, minRange, 1});
}

} // namespace lumetra
