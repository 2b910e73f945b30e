/*
 * Uses a counting mutex to show that mutexHandler keeps the mutex that was set apart from the one
 * lock() and unlock() use, and that enableMutex() and disableMutex() switch the latter.
 */
#include "lmmutex.h"

#include <gtest/gtest.h>

using namespace lumetra;

namespace {

struct countingMutex : mutex {
    int locks = 0;
    int unlocks = 0;
    void lock() override { ++locks; }
    void unlock() override { ++unlocks; }
};

struct component : mutexHandler {
    bool autoMutexOn() const { return m_bAutoMutex; }
};

} // namespace

TEST(MutexHandler, LocksNothingUntilARealMutexIsSetAndEnabled)
{
    countingMutex real;
    component c;
    EXPECT_TRUE(c.autoMutexOn());
    EXPECT_FALSE(c.enableMutex()) << "only the dummy is there";
    c.lock();
    c.unlock();

    EXPECT_TRUE(c.setMutex(&real));
    c.lock(); // setting does not activate
    EXPECT_EQ(real.locks, 0);

    EXPECT_TRUE(c.enableMutex());
    c.lock();
    c.unlock();
    EXPECT_EQ(real.locks, 1);
    EXPECT_EQ(real.unlocks, 1);

    c.disableMutex();
    c.lock();
    EXPECT_EQ(real.locks, 1);

    c.enableAutoMutex(false);
    EXPECT_FALSE(c.autoMutexOn());
}

TEST(MutexHandler, NullMutexFallsBackToTheDummy)
{
    countingMutex real;
    component c;
    ASSERT_TRUE(c.setMutex(&real));
    ASSERT_TRUE(c.enableMutex());

    EXPECT_FALSE(c.setMutex(nullptr));
    c.lock(); // the active mutex is unchanged by setMutex
    EXPECT_EQ(real.locks, 1);

    // Switches to the dummy while the real mutex is still locked, so the later unlock() never
    // reaches it. The counter tolerates that; a real mutex would stay held, so don't switch
    // between lock() and unlock().
    EXPECT_FALSE(c.enableMutex());
    c.lock();
    c.unlock();
    EXPECT_EQ(real.locks, 1);
    EXPECT_EQ(real.unlocks, 0);
}
