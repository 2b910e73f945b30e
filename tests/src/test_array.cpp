#include "array.h"

#include "common/imageerrorcause.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct huge {
    char bytes[1 << 20];
};

} // namespace

TEST(Array, ElementsAndInitialValue)
{
    array<double> plain(3);
    EXPECT_EQ(plain.size(), 3u);
    ASSERT_NE(plain.pVals(), nullptr);

    array<std::string> named(4, "x");
    for (unsigned int i = 0; i < named.size(); ++i)
        EXPECT_EQ(named[i], "x");
    named[2] = "y";
    EXPECT_EQ(named.pVals()[2], "y");
}

TEST(Array, RowMajorTwoDimensions)
{
    array2D<int> a(3, 2, -1); // rows of 3 elements, 2 rows
    EXPECT_EQ(a.size(), 6u);
    EXPECT_EQ(a.xSize(), 3u);
    EXPECT_EQ(a.ySize(), 2u);
    a[1][2] = 42;
    EXPECT_EQ(a.pVals()[1 * 3 + 2], 42);
    EXPECT_EQ(a[0] + 3, a[1]);
    EXPECT_EQ(a.pVals()[0], -1);
}

TEST(Array, UnsatisfiableAllocationThrowsBadAlloc)
{
    // 2^30 MiB is far beyond any address space.
    EXPECT_EQ(causeOf([] { array<huge> a(1u << 30); }), imageError::BadAlloc);
    // A count that does not fit is refused before anything is allocated.
    EXPECT_EQ(causeOf([] { array2D<char> a(0x10000u, 0x10000u); }), imageError::BadAlloc);
}
