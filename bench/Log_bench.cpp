// Cost of LogMessage to its caller: 100,000 calls from 4 threads, median per call.
#include "AppFolder.h"
#include "FileLog.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

int main()
{
    QTemporaryDir home;
    SetProgramFolderForTest(home.path());
    // Four threads of 25,000 calls make the 100,000 calls.
    constexpr int threads = 4, perThread = 25000;
    std::vector<std::vector<double>> costs(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, &costs] {
            // Reserving up front keeps vector growth out of the loop.
            costs[size_t(t)].reserve(perThread);
            for (int i = 0; i < perThread; ++i) {
                // The text is formatted before the clock starts, so only LogMessage is measured.
                const QString text = QStringLiteral("benchmark line %1").arg(i);
                const auto start = std::chrono::steady_clock::now();
                LogMessage(text);
                costs[size_t(t)].push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            }
        });
    for (auto &w : workers)
        w.join();
    std::vector<double> all;
    for (auto &c : costs)
        all.insert(all.end(), c.begin(), c.end());
    // Partial ordering is enough for one element; with 100,000 costs it picks index 50,000, the
    // upper of the two middle values.
    std::nth_element(all.begin(), all.begin() + long(all.size() / 2), all.end());
    const double median = all[all.size() / 2];
    std::printf("LogMessage median cost: %.2f us (bar 5 us)\n", median);
    // The log writer is stopped before main returns and the temporary folder goes.
    StopLogWriter();
    return median <= 5.0 ? 0 : 1;
}
