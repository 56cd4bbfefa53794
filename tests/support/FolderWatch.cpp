/*
 * Counts, per file name in one watched folder, how often inotify reports it opened and how often
 * something is moved onto it. Events queue in the kernel, and each query first drains them into
 * the counts, so a count reflects every event read up to that call. Clear drains and then forgets
 * everything counted so far.
 */
#include "FolderWatch.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

TFolderWatch::TFolderWatch(const QString &folder)
{
    // Non-blocking, so Drain's read fails once the queue is empty instead of waiting. This is what
    // ends its loop.
    FWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The kernel merges an event into the one queued before it when both are the same: the closes
    // between the opens keep each open an event of its own.
    const uint32_t events = IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MOVED_TO;
    if (FWatch < 0 || inotify_add_watch(FWatch, QFile::encodeName(folder).constData(), events) < 0) {
        ADD_FAILURE() << "the folder cannot be watched: " << std::strerror(errno);
        if (FWatch >= 0)
            ::close(std::exchange(FWatch, -1));
    }
}

TFolderWatch::~TFolderWatch()
{
    if (FWatch >= 0)
        ::close(FWatch);
}

void TFolderWatch::Drain()
{
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(FWatch, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // An empty queue, a closed descriptor (-1 after a failed set-up) or any other error ends
        // the drain.
        if (n <= 0)
            break;
        // Records vary in length: a fixed header followed by `len` bytes of padded name. Each step
        // skips both.
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->mask & IN_Q_OVERFLOW)
                ADD_FAILURE() << "the watch lost events";
            // Events without a name concern the folder itself and are not counted.
            if (event->len > 0) {
                const QString name = QFile::decodeName(event->name);
                if (event->mask & IN_OPEN)
                    ++FOpens[name];
                if (event->mask & IN_MOVED_TO)
                    ++FReplaces[name];
            }
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

int TFolderWatch::Opens(const QString &name)
{
    Drain();
    return FOpens.value(name);
}

int TFolderWatch::Replaces(const QString &name)
{
    Drain();
    return FReplaces.value(name);
}

void TFolderWatch::Clear()
{
    Drain();
    FOpens.clear();
    FReplaces.clear();
}
