#include "PoolTask.h"

#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

// The function's result or its exception reaches the caller, from a pool thread when one is free
// and from the caller's own thread when none is; a task nobody asked for still runs, or is waited for.
TEST(PoolTask, ResultsFailuresAndAFullPool)
{
    TPoolTask<int> sum([] { return 20 + 22; });
    EXPECT_EQ(sum.Result(), 42);

    TPoolTask<int> failing([]() -> int { throw std::runtime_error("read failed"); });
    EXPECT_THROW(
        try { failing.Result(); } catch (const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), "read failed");
            throw;
        },
        std::runtime_error);

    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::atomic<bool> release{false};
    pool.start([&release] {
        while (!release.load())
            QThread::msleep(1);
    });
    const QThread *caller = QThread::currentThread();
    TPoolTask<const QThread *> whereRun([] { return QThread::currentThread(); }, &pool);
    EXPECT_EQ(whereRun.Result(), caller) << "with no thread free it runs on the caller's thread";
    bool ranUnasked = false;
    {
        TPoolTask<void> unasked([&ranUnasked] { ranUnasked = true; }, &pool);
    }
    EXPECT_TRUE(ranUnasked) << "a task nobody asked for runs all the same";
    release = true;
    pool.waitForDone();

    std::atomic<bool> finished{false};
    {
        TPoolTask<void> unasked([&finished] {
            QThread::msleep(50);
            finished = true;
        });
    }
    EXPECT_TRUE(finished.load()) << "the task ended before its owner went";
}
