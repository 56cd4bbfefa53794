#pragma once
#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>

// Ctrl+C and SIGTERM end the programs the way closing the main window does: the event loops end, the
// connections are closed and the log is flushed. The Firebird client installs handlers of its own at
// the first database open that would swallow both signals, so they are blocked in every thread from
// the start (threads inherit the mask) and one watcher thread takes them with sigwait.

inline std::atomic<bool> &TerminationRequestedFlag()
{
    static std::atomic<bool> requested{false};
    return requested;
}

// A signal came: the program is ending and starts nothing more.
inline bool TerminationRequested()
{
    return TerminationRequestedFlag().load();
}

// Called first in main, before any thread exists; `ending`, when given, is called on the watcher's
// thread as a signal comes, before the event loops are told to end.
inline void EndOnTerminationSignals(void (*ending)() = nullptr)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, ending] {
        int signal = 0;
        while (sigwait(&set, &signal) == 0) {
            TerminationRequestedFlag() = true;
            if (ending)
                ending();
            // exit() ends every running event loop, a modal box's too.
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        }
    }).detach();
}
