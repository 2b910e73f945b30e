#ifndef TAVELIN_TLMUTEX_H
#define TAVELIN_TLMUTEX_H

#include "lmmutex.h"

#include <QMutex>

// The application's engine mutex: a non-recursive Qt mutex. The canvas owns one and
// hands it to its sorter and dynamic searcher; it is never taken twice by one thread.
class TLMutex : public lumetra::mutex {
public:
    TLMutex() = default;
    TLMutex(const TLMutex&) = delete;
    TLMutex& operator=(const TLMutex&) = delete;

    void lock() override { m_Mutex.lock(); }
    void unlock() override { m_Mutex.unlock(); }
    bool tryLock() { return m_Mutex.tryLock(); }

private:
    QMutex m_Mutex;
};

#endif
