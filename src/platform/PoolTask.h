#pragma once
#include <QThreadPool>
#include <functional>
#include <future>
#include <memory>
#include <utility>

// A function run on a pool thread while the caller goes on with other work. Result waits for it and
// gives what it returned, or raises what it raised; it is asked once. When the pool has no thread
// free at the start, Result runs the function on the caller's thread instead.
template <typename T>
class TPoolTask {
public:
    explicit TPoolTask(std::function<T()> function, QThreadPool *pool = QThreadPool::globalInstance())
        : FFunction(std::move(function))
    {
        auto promise = std::make_shared<std::promise<T>>();
        std::future<T> result = promise->get_future();
        if (pool->tryStart([promise, function = FFunction] {
                try {
                    if constexpr (std::is_void_v<T>) {
                        function();
                        promise->set_value();
                    } else {
                        promise->set_value(function());
                    }
                } catch (...) {
                    promise->set_exception(std::current_exception());
                }
            }))
            FResult = std::move(result);
    }
    TPoolTask(const TPoolTask &) = delete;
    TPoolTask &operator=(const TPoolTask &) = delete;
    // A task whose result nobody asked for is still waited for: what it touches may go with the caller.
    ~TPoolTask()
    {
        if (FResult.valid())
            FResult.wait();
    }

    T Result()
    {
        if (FResult.valid())
            return FResult.get();
        return FFunction();
    }

private:
    std::function<T()> FFunction;
    std::future<T> FResult;
};
