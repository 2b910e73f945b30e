#ifndef TAVELIN_ARRAY_H
#define TAVELIN_ARRAY_H

#include "imageerror.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <new>

namespace arrayDetail {

// Allocates count elements; an allocation that cannot be satisfied is reported as
// cause 3 rather than ending the program.
template <typename T>
std::unique_ptr<T[]> allocate(unsigned int count)
{
    T* p = nullptr;
    try {
        p = new (std::nothrow) T[count];
    } catch (const std::bad_alloc&) {
        p = nullptr; // an element constructor that allocates may still throw
    }
    if (!p)
        THROW_IMAGE_ERROR(imageError::BadAlloc);
    return std::unique_ptr<T[]>(p);
}

} // namespace arrayDetail

// A plain heap array of a fixed number of elements. Indices are not checked.
template <typename T>
class array {
public:
    explicit array(unsigned int count) : m_uCount(count), m_pVals(arrayDetail::allocate<T>(count)) {}

    array(unsigned int count, const T& value) : array(count)
    {
        for (unsigned int i = 0; i < m_uCount; ++i)
            m_pVals[i] = value;
    }

    array(const array&) = delete;
    array& operator=(const array&) = delete;

    unsigned int size() const { return m_uCount; }
    T* pVals() { return m_pVals.get(); }
    const T* pVals() const { return m_pVals.get(); }
    T& operator[](unsigned int i) { return m_pVals[i]; }
    const T& operator[](unsigned int i) const { return m_pVals[i]; }

private:
    unsigned int m_uCount;
    std::unique_ptr<T[]> m_pVals;
};

// A row-major two-dimensional array: element (i, j) is pVals()[i * xSize() + j], so
// operator[](i) is the start of row i. Indices are not checked.
template <typename T>
class array2D {
public:
    array2D(unsigned int xSize, unsigned int ySize)
        : m_uXSize(xSize), m_uYSize(ySize), m_uCount(checkedCount(xSize, ySize)),
          m_pVals(arrayDetail::allocate<T>(m_uCount))
    {
    }

    array2D(unsigned int xSize, unsigned int ySize, const T& value) : array2D(xSize, ySize)
    {
        for (unsigned int i = 0; i < m_uCount; ++i)
            m_pVals[i] = value;
    }

    array2D(const array2D&) = delete;
    array2D& operator=(const array2D&) = delete;

    unsigned int size() const { return m_uCount; }
    unsigned int xSize() const { return m_uXSize; }
    unsigned int ySize() const { return m_uYSize; }
    T* pVals() { return m_pVals.get(); }
    const T* pVals() const { return m_pVals.get(); }
    T* operator[](unsigned int i) { return m_pVals.get() + static_cast<std::size_t>(i) * m_uXSize; }
    const T* operator[](unsigned int i) const { return m_pVals.get() + static_cast<std::size_t>(i) * m_uXSize; }

private:
    // A product that does not fit the element count could never be allocated.
    static unsigned int checkedCount(unsigned int xSize, unsigned int ySize)
    {
        const std::uint64_t n = static_cast<std::uint64_t>(xSize) * ySize;
        if (n > std::numeric_limits<unsigned int>::max())
            THROW_IMAGE_ERROR(imageError::BadAlloc);
        return static_cast<unsigned int>(n);
    }

    unsigned int m_uXSize;
    unsigned int m_uYSize;
    unsigned int m_uCount;
    std::unique_ptr<T[]> m_pVals;
};

#endif
