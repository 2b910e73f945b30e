#ifndef TAVELIN_SOMTHREADS_H
#define TAVELIN_SOMTHREADS_H

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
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
    void run(const std::function<void(unsigned int)>& job);

    // Cuts [0, count) into about four ranges per worker (none shorter than minRange
    // unless count is) and runs range(begin, end) over them on all workers. The split
    // does not change the result of steps whose ranges are independent.
    void forRanges(std::size_t count, std::size_t minRange, const std::function<void(std::size_t, std::size_t)>& range);

    // All cores the system reports, at least 1.
    static unsigned int hardwareThreads();

private:
    void helperLoop(unsigned int worker);

    std::vector<std::thread> m_Helpers;
    std::mutex m_Mutex;
    std::condition_variable m_Start;
    std::condition_variable m_Done;
    const std::function<void(unsigned int)>* m_pJob = nullptr;
    unsigned long long m_uGeneration = 0;
    unsigned int m_uActive = 0; // helpers inside the current job
    bool m_bStop = false;
};

} // namespace lumetra

#endif
