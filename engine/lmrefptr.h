#ifndef LUMETRA_LMREFPTR_H
#define LUMETRA_LMREFPTR_H

#include <cstdint>
#include <utility>

// g++ 12 cannot see that the counter outlives every reference but the last one and
// warns about a use after free where copies are dropped one after another.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#define LUMETRA_REFPTR_QUIET 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

namespace lumetra {

// Non-intrusive shared pointer: the object and a separately allocated counter.
// The counter is a plain integer, not atomic, so all copies of one pointer must be
// made and dropped under the same lock or on one thread. The last reference deletes
// the object through its (virtual) destructor.
template <typename T>
class refPtr {
public:
    refPtr() = default;

    explicit refPtr(T* object) : m_pObject(object), m_pCount(new std::uint64_t(1)) {}

    refPtr(const refPtr& other) : m_pObject(other.m_pObject), m_pCount(other.m_pCount) { acquire(); }

    // A pointer to a derived record shares the counter of the original.
    template <typename U>
    refPtr(const refPtr<U>& other) : m_pObject(other.m_pObject), m_pCount(other.m_pCount)
    {
        acquire();
    }

    refPtr(refPtr&& other) noexcept
        : m_pObject(std::exchange(other.m_pObject, nullptr)), m_pCount(std::exchange(other.m_pCount, nullptr))
    {
    }

    // ... and takes its reference over, leaving the counter untouched.
    template <typename U>
    refPtr(refPtr<U>&& other) noexcept
        : m_pObject(std::exchange(other.m_pObject, nullptr)), m_pCount(std::exchange(other.m_pCount, nullptr))
    {
    }

    ~refPtr() { release(); }

    refPtr& operator=(const refPtr& other)
    {
        if (m_pCount != other.m_pCount) {
            refPtr copy(other);
            swap(copy);
        }
        return *this;
    }

    refPtr& operator=(refPtr&& other) noexcept
    {
        if (this != &other) {
            release();
            m_pObject = std::exchange(other.m_pObject, nullptr);
            m_pCount = std::exchange(other.m_pCount, nullptr);
        }
        return *this;
    }

    void swap(refPtr& other) noexcept
    {
        std::swap(m_pObject, other.m_pObject);
        std::swap(m_pCount, other.m_pCount);
    }

    T& operator*() const { return *m_pObject; }
    T* operator->() const { return m_pObject; }
    T* get() const { return m_pObject; }
    explicit operator bool() const { return m_pObject != nullptr; }
    std::uint64_t useCount() const { return m_pCount ? *m_pCount : 0; }

    bool operator==(const refPtr& other) const { return m_pObject == other.m_pObject; }

private:
    template <typename U>
    friend class refPtr;

    void acquire()
    {
        if (m_pCount)
            ++*m_pCount;
    }

    void release()
    {
        std::uint64_t* count = std::exchange(m_pCount, nullptr);
        T* object = std::exchange(m_pObject, nullptr);
        if (count && --*count == 0) {
            delete count;
            delete object; // deleting null does nothing
        }
    }

    T* m_pObject = nullptr;
    std::uint64_t* m_pCount = nullptr;
};

} // namespace lumetra

#ifdef LUMETRA_REFPTR_QUIET
#pragma GCC diagnostic pop
#undef LUMETRA_REFPTR_QUIET
#endif

#endif
