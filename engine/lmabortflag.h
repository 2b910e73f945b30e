#ifndef LUMETRA_LMABORTFLAG_H
#define LUMETRA_LMABORTFLAG_H

#include <atomic>

namespace lumetra {

// The one way to stop a long operation (a sort of the map, a folder scan, a folder
// load) from another thread: the owner requests, the operation reads the flag between
// its steps and stops at the next one. Requesting and reading need no lock, so any
// thread may request at any time, also while the reader holds a lock of its own.
//
// Operations take a `const abortFlag*`; null means the operation cannot be aborted.
class abortFlag {
public:
    abortFlag() = default;
    abortFlag(const abortFlag&) = delete;
    abortFlag& operator=(const abortFlag&) = delete;

    void request() { m_bRequested.store(true); }
    void clear() { m_bRequested.store(false); }
    bool requested() const { return m_bRequested.load(); }
    // Whether a request came, clearing it in the same step.
    bool take() { return m_bRequested.exchange(false); }

private:
    std::atomic<bool> m_bRequested{false};
};

// For operations that take a possibly null flag.
inline bool abortRequested(const abortFlag* flag)
{
    return flag && flag->requested();
}

} // namespace lumetra

#endif
