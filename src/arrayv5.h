/*
 * Keeps a heap block whose length is settled at construction; both counted constructors share one
 * allocation helper.
 */
#ifndef TAVELIN_ARRAYV5_H
#define TAVELIN_ARRAYV5_H

#include "imageerror.h"

#include <memory>
#include <new>

// A fixed-size owned array of the feature code (instantiated for unsigned char and
// float). Indexing is unchecked: the extractors size their arrays themselves.
template <typename T>
class arrayV5 {
public:
    arrayV5() = default;
    explicit arrayV5(unsigned int count) { allocate(count); }
    arrayV5(unsigned int count, const T& value)
    {
        allocate(count);
        for (unsigned int i = 0; i < m_uSize; ++i)
            m_pVals[i] = value;
    }

    // Declaring these also suppresses the implicit moves, so an array is handed on by reference or
    // pointer.
    arrayV5(const arrayV5&) = delete;
    arrayV5& operator=(const arrayV5&) = delete;

    T& operator[](unsigned int i) { return m_pVals[i]; }
    const T& operator[](unsigned int i) const { return m_pVals[i]; }
    T& at(unsigned int i) { return m_pVals[i]; }
    const T& at(unsigned int i) const { return m_pVals[i]; }

    unsigned int size() const { return m_uSize; }
    bool empty() const { return m_uSize == 0; }
    T* pVals() { return m_pVals.get(); }
    const T* pVals() const { return m_pVals.get(); }

private:
    void allocate(unsigned int count)
    {
        // A zero count leaves m_pVals null, so pVals() returns null and no index is valid.
        if (count == 0)
            return;
        // The elements of unsigned char and float start uninitialised; without a fill value they
        // must be written before they are read.
        m_pVals.reset(new (std::nothrow) T[count]);
        if (!m_pVals)
            THROW_IMAGE_ERROR(imageError::BadAlloc);
        m_uSize = count;
    }

    unsigned int m_uSize = 0;
    std::unique_ptr<T[]> m_pVals;
};

#endif
