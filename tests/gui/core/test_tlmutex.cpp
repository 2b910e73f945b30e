/*
 * Checks that a component given a TLMutex really locks that mutex, first within one thread, then
 * against a second one.
 */
#include "base/tlmutex.h"
#include "lmmutex.h"

#include "common/waitdeadline.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>

namespace {

struct component : lumetra::mutexHandler {};

} // namespace

TEST(TLMutex, GuardsAnEngineComponentAcrossThreads)
{
    TLMutex tl;
    component c;
    ASSERT_TRUE(c.setMutex(&tl));
    c.enableAutoMutex(false);
    ASSERT_TRUE(c.enableMutex());

    c.lock();
    EXPECT_FALSE(tl.tryLock()) << "the component holds the Qt mutex";

    std::atomic<bool> entered{false};
    QThread* other = QThread::create([&] {
        c.lock();
        entered = true;
        c.unlock();
    });
    other->start();
    QThread::msleep(50);
    EXPECT_FALSE(entered.load());
    // Must come before the wait: the other thread is blocked in lock() until then and could not
    // finish.
    c.unlock();
    ASSERT_TRUE(other->wait(m_WaitDeadlineMs));
    EXPECT_TRUE(entered.load());
    delete other;

    // The mutex is free again once both sides have unlocked.
    EXPECT_TRUE(tl.tryLock());
    tl.unlock();
}
