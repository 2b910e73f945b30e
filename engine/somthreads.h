#ifndef TAVELIN_SOMTHREADS_H
#define TAVELIN_SOMTHREADS_H

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace lumetra {

// The helper threads of one map sort: a fixed set started once per sort and handed one
// job at a time, so that the sort's many short parallel steps (tens per pass) do not
// pay for starting threads. The calling thread takes part as worker 0 and never waits
// for a helper to start.
//
// Jobs must not throw: an exception escaping a job on a helper ends the program.
class somThreads {
public:
    // Starts up to threads - 1 helpers; fewer when the system refuses more (size()
    // tells how many work, at least 1: the caller).
    explicit somThreads(unsigned int threads);
    ~somThreads();

    somThreads(const somThreads&) = delete;
    somThreads& operator=(const somThreads&) = delete;

    unsigned int size() const { return static_cast<unsigned int>(m_Helpers.size()) + 1; }

    // Runs job(0) on the calling thread and job(worker) on every helper that gets to it
    // before job(0) has returned; returns when all of them have returned. A helper
    // without a core at the moment (a busy machine) is not waited for, so a job must be
    // able to do all of the work as worker 0 alone; the helpers share it. Everything
    // written before the call is visible to the job, everything the job wrote is
    // visible after the call.
    template <typename Job>
    void run(Job&& job)
    {
        runJob({&job, [](void* j, unsigned int worker) { (*static_cast<std::remove_reference_t<Job>*>(j))(worker); }});
    }

    // Cuts [0, count) into about four ranges per worker (none shorter than minRange
    // unless count is) and runs range(begin, end) over them on all workers. The split
    // does not change the result of steps whose ranges are independent.
    template <typename Range>
    void forRanges(std::size_t count, std::size_t minRange, Range&& range)
    {
        if (count == 0)
            return;
        const std::size_t length = rangeLength(count, minRange);
        if (length >= count) {
            range(std::size_t(0), count);
            return;
        }
        std::atomic<std::size_t> next{0};
        run([&](unsigned int) {
            for (;;) {
                const std::size_t begin = next.fetch_add(length, std::memory_order_relaxed);
                if (begin >= count)
                    return;
                range(begin, std::min(count, begin + length));
            }
        });
    }

    // All cores the system reports, at least 1.
    static unsigned int hardwareThreads();

private:
    // A job without owning it or allocating: the caller's callable and how to call it.
    struct jobRef {
        void* callable = nullptr;
        void (*call)(void*, unsigned int) = nullptr;
    };

    void runJob(jobRef job);
    std::size_t rangeLength(std::size_t count, std::size_t minRange) const;
    void helperLoop(unsigned int worker);

    std::vector<std::thread> m_Helpers;
    // Guards the job, its generation, the active count and the stop flag below; the
    // helpers wait on m_Start for a new generation, the caller on m_Done for none active.
    std::mutex m_Mutex;
    std::condition_variable m_Start;
    std::condition_variable m_Done;
    jobRef m_Job; // the current job; empty when there is none to join
    unsigned long long m_uGeneration = 0;
    unsigned int m_uActive = 0; // helpers inside the current job
    bool m_bStop = false;
};

} // namespace lumetra

#endif
