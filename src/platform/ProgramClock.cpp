/*
 * Gives the program's wall-clock time and a monotonic millisecond count, each replaceable by a
 * test function through the setters. The overrides share one mutex. An atomic flag lets wall-clock
 * reads skip the lock while no time override is set.
 */
#include "ProgramClock.h"

#include <QElapsedTimer>
#include <atomic>
#include <mutex>
#include <algorithm>
#include <ctime>

namespace {
std::mutex clockMutex;
std::function<QDateTime()> nowOverride;
std::function<qint64()> tickOverride;
std::atomic<bool> nowOverridden{false};   // keeps the lock off the path of every logged line
}

QDateTime ProgramNow()
{
    if (nowOverridden.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(clockMutex);
        // Checked again under the lock: the override may have been cleared after the flag was
        // read.
        if (nowOverride)
            return nowOverride();
    }
    return QDateTime::currentDateTime();
}

void ProgramLocalNow(QDate &date, QTime &time)
{
    if (nowOverridden.load(std::memory_order_acquire)) {
        const QDateTime now = ProgramNow();
        date = now.date();
        time = now.time();
        return;
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    date = QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // A leap second gives tm_sec 60, which QTime rejects. Nanoseconds become milliseconds, e.g.
    // 999999999 becomes 999.
    time = QTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), int(ts.tv_nsec / 1000000));
}

qint64 ProgramTickCount()
{
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        if (tickOverride)
            return tickOverride();
    }
    // Started on the first real read, so ticks count from then, beginning near 0.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

void SetProgramNowForTest(std::function<QDateTime()> now)
{
    std::lock_guard<std::mutex> lock(clockMutex);
    nowOverride = std::move(now);
    nowOverridden.store(bool(nowOverride), std::memory_order_release);
}

void SetProgramTickCountForTest(std::function<qint64()> ticks)
{
    std::lock_guard<std::mutex> lock(clockMutex);
    tickOverride = std::move(ticks);
}
