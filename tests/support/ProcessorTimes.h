#pragma once
#include <cstddef>
#include <ctime>
#include <gtest/gtest.h>

// The processor time this process has used, in seconds: what a check of how work grows compares,
// since a busy machine stretches the wall clock but hardly the processor time.
inline double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs read(i) for i = 0, 1, ... width - 1, again and again, count times in all, and returns the
// processor time; stops early once past limit (quadratic reads would take minutes), leaving done short.
template <typename TRead>
double TimeReads(size_t count, size_t width, double limit, size_t &done, TRead read)
{
    done = 0;
    const double start = ProcessSeconds();
    for (size_t i = 0; done < count; ++done, i = i + 1 == width ? 0 : i + 1) {
        if (done % 4096 == 0 && ProcessSeconds() - start > limit)
            break;
        read(i);
    }
    return ProcessSeconds() - start;
}

// The same number of reads timed at each width, the narrowest first. The widths tried span a factor
// of 100, so reads that walk what comes before their column take 100 times as long at the widest;
// reads whose data no longer fits the processor's caches take a few times as long, and more on a
// busy machine: a wider width may take 20 times the narrowest's processor time, and 0.1 s.
class TReadTimes {
public:
    explicit TReadTimes(const char *what) : FWhat(what) {}
    // False, with the failure told, when the reads at this width took longer than allowed.
    template <typename TRead>
    bool Within(size_t count, size_t width, TRead read)
    {
        const double limit = FFirstSeconds > 0 ? 20 * FFirstSeconds + 0.1 : 1e9;
        size_t done = 0;
        const double seconds = TimeReads(count, width, limit, done, read);
        if (done != count) {
            ADD_FAILURE() << FWhat << " took more than " << limit << " s of processor time at " << width
                          << " (stopped after " << done << " of " << count << "); " << FFirstWidth << " took "
                          << FFirstSeconds << " s";
            return false;
        }
        if (FFirstSeconds == 0) {
            FFirstSeconds = seconds;
            FFirstWidth = width;
        }
        return true;
    }

private:
    const char *FWhat;
    double FFirstSeconds = 0;
    size_t FFirstWidth = 0;
};
