/*
 * Checks how image records handle their flags, feature vectors, sizes and copies, and how refPtr
 * shares and releases them. The record tests first put a record into a known good state and then
 * make the call under test, so a refused call can be told from one that overwrote something. The
 * refPtr tests count destructor runs in a global that each of them resets first. The last test
 * runs records without an implementation object in child processes and matches the assertion text
 * they print.
 */
#include "lmimage.h"
#include "lmimageimpl.h"
#include "lmrefptr.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace lumetra;

namespace {

// Consecutive values make each component distinct, so a shifted or partly copied vector shows up:
// rampVector(1.0f)[5] is 6 and rampVector(100.0f)[5] is 105.
std::array<float, 99> rampVector(float start)
{
    std::array<float, 99> v{};
    for (unsigned i = 0; i < v.size(); ++i)
        v[i] = start + static_cast<float>(i);
    return v;
}

// A record whose implementation object can be taken away, to reach the assertions.
struct brokenImage : controllerImage {
    void dropImpl() { m_pImpl = nullptr; }
};

} // namespace

TEST(ImageRecord, FlagConstantsAreComplementaryPairs)
{
    EXPECT_EQ(image::m_ValidFeatureDataFlag, 1u);
    // Each mask is the bitwise complement of its flag, so and-ing with it clears that one bit: ~1u
    // is 0xFFFFFFFE and ~2u is 0xFFFFFFFD.
    EXPECT_EQ(image::m_ValidFeatureDataMask, 0xFFFFFFFEu);
    EXPECT_EQ(controllerImage::m_VisibleFlag, 2u);
    EXPECT_EQ(controllerImage::m_VisibleMask, 0xFFFFFFFDu);

    EXPECT_EQ(image::majorVersion(), 2u);
    EXPECT_EQ(image::minorVersion(), 0u);
    EXPECT_EQ(image::featureDataSize(), 99u);
    // 99 floats of 4 bytes each.
    EXPECT_EQ(image::featureDataByteSize(), 396u);
}

TEST(ImageRecord, InitialStateOfTheThreeRecords)
{
    image plain;
    EXPECT_EQ(plain.m_uFlags, 0u);
    EXPECT_FALSE(plain.featureDataValid());
    // The vector of a new record is zeroed: it is streamed to disk even when invalid.
    for (unsigned i = 0; i < 99; ++i)
        ASSERT_EQ(plain.featureData()[i], 0.0f) << i;

    sortImage sorted;
    EXPECT_EQ(sorted.mapXPos(), 0u);
    EXPECT_EQ(sorted.mapYPos(), 0u);

    controllerImage shown;
    EXPECT_TRUE(shown.visible());
    EXPECT_FALSE(shown.featureDataValid());
    // Compares the whole word, so a new controller record may have no bit set besides the visible
    // one.
    EXPECT_EQ(shown.m_uFlags, controllerImage::m_VisibleFlag);
    EXPECT_EQ(shown.width(), 0u);
    EXPECT_EQ(shown.m_iRight, 0);
}

TEST(ImageRecord, SetFeatureDataAcceptsOnlyVersionTwoWithData)
{
    struct Case {
        unsigned version;
        bool withData;
        bool expected;
    };
    // A null pointer is refused even with the right version, and versions on both sides of 2 are
    // refused even with good data.
    const Case cases[] = {{2, true, true}, {1, true, false}, {3, true, false}, {0, true, false}, {2, false, false}};
    for (const Case& c : cases) {
        controllerImage record;
        std::array<float, 99> before = rampVector(100.0f);
        // Starts from a valid vector, so the checks below can see what a refusal does to existing
        // data.
        ASSERT_TRUE(record.setFeatureData(2, before.data()));
        record.m_uFlags |= 0xF0u; // bits of a derived record must survive

        std::array<float, 99> data = rampVector(1.0f);
        EXPECT_EQ(record.setFeatureData(c.version, c.withData ? data.data() : nullptr), c.expected)
            << "version " << c.version;
        // A refused call also clears the valid flag of a record that was valid before, while the
        // old numbers stay in the vector. Callers must therefore test the flag and not judge by
        // the contents.
        EXPECT_EQ(record.featureDataValid(), c.expected);
        EXPECT_EQ(record.featureData()[5], c.expected ? 6.0f : 105.0f) << "vector unchanged on refusal";
        EXPECT_EQ(record.m_uFlags & 0xF0u, 0xF0u);
        EXPECT_TRUE(record.visible());
    }
}

TEST(ImageRecord, CopiesAreValidAndIndependent)
{
    controllerImage source;
    std::array<float, 99> v = rampVector(0.5f);
    ASSERT_TRUE(source.setFeatureData(2, v.data()));
    source.m_uMapXPos = 3;
    source.m_uMapYPos = 4;
    source.m_iLeft = -5;
    source.m_iBottom = 40;
    ASSERT_TRUE(source.setWidth(64));
    ASSERT_TRUE(source.setHeight(48));

    controllerImage copy(source);
    controllerImage assigned;
    assigned = source;
    for (controllerImage* c : {&copy, &assigned}) {
        EXPECT_TRUE(c->featureDataValid());
        // The copy must own its own vector; a shared pointer would let a later setFeatureData() on
        // one record alter the other.
        EXPECT_NE(c->featureData(), source.featureData());
        EXPECT_EQ(c->mapXPos(), 3u);
        EXPECT_EQ(c->mapYPos(), 4u);
        EXPECT_EQ(c->m_iLeft, -5);
        EXPECT_EQ(c->m_iBottom, 40);
        EXPECT_EQ(c->width(), 64u);
        EXPECT_EQ(c->height(), 48u);
        for (unsigned i = 0; i < 99; ++i)
            ASSERT_EQ(c->featureData()[i], v[i]);

        // Overwrites the copy after it has been compared. Both copies end up holding the ramp from
        // -7, which is why the self-assignment check further down expects -7 and not 0.5.
        std::array<float, 99> other = rampVector(-7.0f);
        ASSERT_TRUE(c->setFeatureData(2, other.data()));
        EXPECT_EQ(source.featureData()[0], 0.5f) << "changing a copy changed the source";
    }

    assigned = assigned; // self-assignment keeps everything
    EXPECT_EQ(assigned.featureData()[0], -7.0f);
}

TEST(ImageRecord, WidthAndHeightBelowEightAreRefused)
{
    // 8 is the smallest accepted size, and 7 and 8 pin both sides of that limit.
    const struct {
        unsigned value;
        bool accepted;
    } cases[] = {{0, false}, {7, false}, {8, true}, {128, true}, {4000000, true}};
    for (const auto& c : cases) {
        controllerImage record;
        // Width and height start at different accepted values, so a refusal must leave 20 and 30
        // in place, and a mix-up of the two would be noticed.
        ASSERT_TRUE(record.setWidth(20));
        ASSERT_TRUE(record.setHeight(30));
        EXPECT_EQ(record.setWidth(c.value), c.accepted) << c.value;
        EXPECT_EQ(record.setHeight(c.value), c.accepted) << c.value;
        EXPECT_EQ(record.width(), c.accepted ? c.value : 20u);
        EXPECT_EQ(record.height(), c.accepted ? c.value : 30u);
    }
}

namespace {

int g_Destroyed = 0;

// Is only ever deleted through a counted pointer. The override on the destructor compiles only
// while the base destructor is virtual, which deletion through refPtr<controllerImage> depends on
// to free the payload.
struct derivedRecord : controllerImage {
    std::vector<int> payload = std::vector<int>(1000, 1);
    ~derivedRecord() override { ++g_Destroyed; }
};

} // namespace

TEST(RefPtr, LastReferenceDeletesTheDerivedRecord)
{
    g_Destroyed = 0;
    {
        refPtr<controllerImage> first(new derivedRecord);
        EXPECT_EQ(first.useCount(), 1u);
        {
            refPtr<controllerImage> second(first);
            refPtr<controllerImage> third;
            third = second;
            EXPECT_EQ(first.useCount(), 3u);
            EXPECT_EQ(third.get(), first.get());
        }
        // Leaving the inner scope drops two of the three references, and the object must survive
        // that.
        EXPECT_EQ(first.useCount(), 1u);
        EXPECT_EQ(g_Destroyed, 0);
    }
    EXPECT_EQ(g_Destroyed, 1);
}

TEST(RefPtr, AssignmentReleasesTheOldObject)
{
    g_Destroyed = 0;
    refPtr<controllerImage> a(new derivedRecord);
    refPtr<controllerImage> b(new derivedRecord);
    // The object a held had no other owner, so it dies here, while the object of b gains a second
    // reference.
    a = b;
    EXPECT_EQ(g_Destroyed, 1);
    EXPECT_EQ(b.useCount(), 2u);
    // Self-assignment must neither free the object nor leave the count changed.
    a = a;
    EXPECT_EQ(b.useCount(), 2u);

    refPtr<derivedRecord> derived(new derivedRecord);
    refPtr<controllerImage> base(derived); // shares the counter of the derived pointer
    EXPECT_EQ(derived.useCount(), 2u);
    // The derived pointer lets go first; the object lives on through base, so the destroyed count
    // stays at 1 until base is cleared too.
    derived = refPtr<derivedRecord>();
    EXPECT_EQ(g_Destroyed, 1);
    base = refPtr<controllerImage>();
    EXPECT_EQ(g_Destroyed, 2);

    refPtr<controllerImage> empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.useCount(), 0u);
}

using ImageRecordDeathTest = ::testing::Test;

TEST_F(ImageRecordDeathTest, MissingImplementationStopsWithTheExpression)
{
    // In this style the child process starts the test binary afresh instead of continuing from a
    // bare fork, which is safer if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            brokenImage broken;
            broken.dropImpl();
            broken.featureData();
        },
        "assertion \"m_pImpl\" failed: file \".*lmimage.cpp\", function \"featureData\"");
    EXPECT_DEATH(
        {
            brokenImage broken;
            broken.dropImpl();
            float v[99] = {};
            broken.setFeatureData(2, v);
        },
        "\"m_pImpl\".*function \"setFeatureData\"");
    // Copying a controllerImage reaches the constructor of its image base, and that is the
    // function the message must name.
    EXPECT_DEATH(
        {
            brokenImage source;
            source.dropImpl();
            controllerImage copy(source);
        },
        "\"rOther.m_pImpl\".*function \"image\"");
    EXPECT_DEATH(
        {
            brokenImage source;
            source.dropImpl();
            controllerImage target;
            target = source;
        },
        "\"rOther.m_pImpl\".*function \"operator=\"");
    // Here the source is intact and the target is broken. The opening quote in the pattern
    // matters: without it, a failure on "rOther.m_pImpl" would match as well.
    EXPECT_DEATH(
        {
            brokenImage target;
            target.dropImpl();
            brokenImage source;
            target = source;
        },
        "\"m_pImpl\".*function \"operator=\"");
}
