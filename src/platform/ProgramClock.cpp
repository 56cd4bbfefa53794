#include "ProgramClock.h"

#include <QElapsedTimer>
#include <mutex>

namespace {
std::mutex clockMutex;
std::function<QDateTime()> nowOverride;
std::function<qint64()> tickOverride;
}

QDateTime ProgramNow()
{
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        if (nowOverride)
            return nowOverride();
    }
    return QDateTime::currentDateTime();
}

qint64 ProgramTickCount()
{
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        if (tickOverride)
            return tickOverride();
    }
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
}

void SetProgramTickCountForTest(std::function<qint64()> ticks)
{
    std::lock_guard<std::mutex> lock(clockMutex);
    tickOverride = std::move(ticks);
}
