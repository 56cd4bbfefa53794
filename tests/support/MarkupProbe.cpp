/*
 * Builds the probe's picture and the inotify watch that tells whether anything opened it. The
 * constructor writes the file, watches it for opens, and only then makes the probe's folder the
 * current one. If any step fails, the test fails, Ready() is false and the current folder stays
 * unchanged.
 */
#include "MarkupProbe.h"

#include "TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace {
const QString PictureName = QStringLiteral("probe.png");
}

TMarkupProbe::TMarkupProbe() : FPreviousFolder(QDir::currentPath())
{
    // A few bytes are enough, since the probe notices opens and not decoding.
    if (!FFolder.isValid() || !WriteFileBytes(File(), QByteArrayLiteral("\x89PNG\r\n\x1a\n"))) {
        ADD_FAILURE() << "the probe's picture could not be written";
        return;
    }
    FWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Non-blocking, so Opened can drain the queue without waiting. Only opens are watched.
    if (FWatch < 0 || inotify_add_watch(FWatch, File().toLocal8Bit().constData(), IN_OPEN) < 0) {
        ADD_FAILURE() << "the probe's picture cannot be watched: " << std::strerror(errno);
        if (FWatch >= 0)
            ::close(std::exchange(FWatch, -1));
        return;
    }
    // MarkupName names the picture relative to this folder.
    QDir::setCurrent(FFolder.path());
}

TMarkupProbe::~TMarkupProbe()
{
    // Restored even when the constructor failed early, in which case the previous folder is still
    // the current one.
    QDir::setCurrent(FPreviousFolder);
    if (FWatch >= 0)
        ::close(FWatch);
}

QString TMarkupProbe::File() const
{
    return FFolder.filePath(PictureName);
}

QString TMarkupProbe::MarkupText() const
{
    return QStringLiteral("<h1>BIG</h1><a href=\"http://example.invalid/\">点我</a><img src=\"%1\">").arg(File());
}

QString TMarkupProbe::MarkupName() const
{
    return QStringLiteral("<h1>BIG<img\u00a0src=%1>").arg(PictureName);
}

bool TMarkupProbe::Opened()
{
    alignas(inotify_event) char events[4096];
    // Reads until the queue is empty, and a non-blocking read then fails. Any event at all counts.
    // FOpened stays true once set, even after the events are gone.
    while (FWatch >= 0 && ::read(FWatch, events, sizeof events) > 0)
        FOpened = true;
    return FOpened;
}
