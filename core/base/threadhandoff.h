#ifndef TAVELIN_THREADHANDOFF_H
#define TAVELIN_THREADHANDOFF_H

#include <utility>

// Qt's thread pool, futures and mutexes synchronise inside Qt's own libraries, which
// the thread sanitizer does not see: a job run on a QThreadPool and waited for through
// its QFuture looks to it like two threads writing the job's data without order. The
// two ends of such a handoff are marked here, so that the sanitizer checks everything
// else the threads share. Outside a thread-sanitizer build both do nothing.
//
// Each direction of a handoff of the data at p is one pair: handoffRelease(p) on the
// giving thread after its last write (before the job is queued; the job's last
// step), handoffAcquire(p) on the taking thread before its first access (the job's
// first step; after waiting for the job).

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>

inline void handoffRelease(const void* p)
{
    __tsan_release(const_cast<void*>(p));
}

inline void handoffAcquire(const void* p)
{
    __tsan_acquire(const_cast<void*>(p));
}
#else
inline void handoffRelease(const void*) {}
inline void handoffAcquire(const void*) {}
#endif

// handoffRelease(p) when the scope ends, on every way out: the last step of a
// thread's run() whose results another thread reads after finished() or wait().
class handoffReleaseOnExit {
public:
    explicit handoffReleaseOnExit(const void* p) : m_p(p) {}
    ~handoffReleaseOnExit() { handoffRelease(m_p); }
    handoffReleaseOnExit(const handoffReleaseOnExit&) = delete;
    handoffReleaseOnExit& operator=(const handoffReleaseOnExit&) = delete;

private:
    const void* m_p;
};

// A value that a queued signal carries to another thread. Qt copies a queued signal's
// arguments on the emitting thread inside the emission, after any mark the emitter can
// place, and a slot receives the copy before its first statement can take one: a plain
// value argument is covered by neither end of a handoff. This wrapper marks each of its
// copies once the copy is written, and takes the mark of the object it reads first: in
// a copy, in get(), and when it ends (Qt frees the copy on the receiving thread).
template <typename T>
class handedOver {
public:
    explicit handedOver(T value) : m_value(std::move(value)) { handoffRelease(this); }
    handedOver(const handedOver& other) : m_value(other.get()) { handoffRelease(this); }
    handedOver& operator=(const handedOver& other)
    {
        if (this != &other) {
            handoffAcquire(this);
            m_value = other.get();
            handoffRelease(this);
        }
        return *this;
    }
    ~handedOver() { handoffAcquire(this); }

    const T& get() const
    {
        handoffAcquire(this);
        return m_value;
    }

private:
    T m_value;
};

#endif
