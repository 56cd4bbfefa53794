#pragma once
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

// A function run on a pool thread while the caller goes on with other work. Result gives what it
// returned, or raises what it raised; it is asked once. Whoever comes first runs the function: a
// pool thread, or Result itself when no pool thread has begun it by then (none free at the start,
// or none given a processor yet on a busy machine), so the caller never waits for a thread that
// has not started. A task nobody asked for still runs, or is waited for, before its owner goes.
template <typename T>
class TPoolTask {
public:
    explicit TPoolTask(std::function<T()> function, QThreadPool *pool = QThreadPool::globalInstance())
        : FShared(std::make_shared<TShared>())
    {
        FShared->Function = std::move(function);
        FResult = FShared->Promise.get_future();
        pool->tryStart([shared = FShared] { Claim(*shared); });
    }
    TPoolTask(const TPoolTask &) = delete;
    TPoolTask &operator=(const TPoolTask &) = delete;
    ~TPoolTask()
    {
        if (FResult.valid()) {
            Claim(*FShared);
            FResult.wait();
        }
    }

    T Result()
    {
        Claim(*FShared);
        return FResult.get();
    }

private:
    struct TShared {
        std::atomic<bool> Claimed{false};
        std::function<T()> Function;
        std::promise<T> Promise;
    };

    // Runs the function unless someone has already begun it.
    static void Claim(TShared &shared)
    {
        if (shared.Claimed.exchange(true))
            return;
        try {
            if constexpr (std::is_void_v<T>) {
                shared.Function();
                shared.Promise.set_value();
            } else {
                shared.Promise.set_value(shared.Function());
            }
        } catch (...) {
            shared.Promise.set_exception(std::current_exception());
        }
    }

    std::shared_ptr<TShared> FShared;
    std::future<T> FResult;
};
