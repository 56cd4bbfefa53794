/*
 * Interposes fdatasync, fsync, rename, renameat, renameat2, unlink and unlinkat. Each wrapper
 * resolves the next definition once through dlsym, calls it, and on success hands a described
 * TFileOperation to Record. Record passes it to the recorder that SetSystemCallRecorder installed.
 * The mutex, the recorder and the atomic flag are shared by every wrapper and the setter. Paths
 * are made absolute through the /proc/self links of the working folder or of a descriptor.
 */
#include "SystemCallRecorder.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Held while the recorder is called and while it is replaced, so a new recorder never runs
// alongside the old one.
std::mutex recorderMutex;
TSystemCallRecorder recorder;
// Mirrors whether a recorder is set, so a call made while nothing records returns without taking
// the lock.
std::atomic<bool> recording{false};

// The C library's definition, the next one after this executable's.
template <typename TFunction>
TFunction Next(const char *name)
{
    // RTLD_NEXT skips this executable's own definitions. Failing to find one aborts the process,
    // since the wrapper would have nothing to forward to.
    void *found = ::dlsym(RTLD_NEXT, name);
    if (!found) {
        std::fprintf(stderr, "SystemCallRecorder: no %s after this program's\n", name);
        std::abort();
    }
    return reinterpret_cast<TFunction>(found);
}

QString LinkTarget(const QByteArray &link)
{
    char target[PATH_MAX];
    // One byte is left spare and the length readlink returns bounds the copy, since readlink
    // writes no terminating NUL. Failure or an empty target yields an empty string.
    const ssize_t size = ::readlink(link.constData(), target, sizeof target - 1);
    return size > 0 ? QFile::decodeName(QByteArray(target, size)) : QString();
}

QString PathOfDescriptor(int fd)
{
    return LinkTarget("/proc/self/fd/" + QByteArray::number(fd));
}

// The path as absolute, a relative one taken from the folder of dirfd.
QString AbsolutePath(int dirfd, const char *path)
{
    const QString name = QFile::decodeName(path);
    if (name.startsWith(QLatin1Char('/')))
        return name;
    // For example, "a.tmp" with AT_FDCWD while the working folder is /tmp/x gives "/tmp/x/a.tmp".
    // The result is not cleaned, so "./a" keeps its "./".
    const QString folder = dirfd == AT_FDCWD ? LinkTarget("/proc/self/cwd") : PathOfDescriptor(dirfd);
    return folder + QLatin1Char('/') + name;
}

// Records the operation of a call that succeeded; keeps errno as the call left it.
template <typename TDescribe>
void Record(const TDescribe &describe)
{
    if (!recording.load())
        return;
    // describe runs fstat and readlink, which may set errno. The caller of the wrapped call must
    // still see the errno that the real call left.
    const int kept = errno;
    {
        std::lock_guard<std::mutex> lock(recorderMutex);
        // Checked again under the lock, because the recorder may have been cleared after the flag
        // was read.
        if (recorder)
            recorder(describe());
    }
    errno = kept;
}

void RecordSync(int fd)
{
    Record([fd] {
        struct stat info;
        // A sync on a descriptor whose fstat fails is recorded as a plain Sync.
        const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
        return TFileOperation{folder ? TFileOperation::SyncFolder : TFileOperation::Sync, PathOfDescriptor(fd), QString(),
                              QByteArray()};
    });
}

void RecordRename(int oldDirfd, const char *oldPath, int newDirfd, const char *newPath)
{
    // Capturing by reference is enough here because Record calls the lambda before returning.
    Record([&] {
        return TFileOperation{TFileOperation::Rename, AbsolutePath(oldDirfd, oldPath), AbsolutePath(newDirfd, newPath),
                              QByteArray()};
    });
}

} // namespace

void SetSystemCallRecorder(TSystemCallRecorder function)
{
    std::lock_guard<std::mutex> lock(recorderMutex);
    recorder = std::move(function);
    // Stored while the lock is held, so the flag and the recorder change together.
    recording.store(bool(recorder));
}

extern "C" {

int fdatasync(int fd)
{
    // Resolved on the first call only; later calls reuse the pointer.
    static const auto next = Next<int (*)(int)>("fdatasync");
    const int result = next(fd);
    if (result == 0)
        RecordSync(fd);
    return result;
}

int fsync(int fd)
{
    static const auto next = Next<int (*)(int)>("fsync");
    const int result = next(fd);
    if (result == 0)
        RecordSync(fd);
    return result;
}

int renameat2(int oldDirfd, const char *oldPath, int newDirfd, const char *newPath, unsigned int flags) noexcept
{
    static const auto next = Next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    const int result = next(oldDirfd, oldPath, newDirfd, newPath, flags);
    if (result == 0)
        RecordRename(oldDirfd, oldPath, newDirfd, newPath);
    return result;
}

int renameat(int oldDirfd, const char *oldPath, int newDirfd, const char *newPath) noexcept
{
    static const auto next = Next<int (*)(int, const char *, int, const char *)>("renameat");
    const int result = next(oldDirfd, oldPath, newDirfd, newPath);
    if (result == 0)
        RecordRename(oldDirfd, oldPath, newDirfd, newPath);
    return result;
}

int rename(const char *oldPath, const char *newPath) noexcept
{
    static const auto next = Next<int (*)(const char *, const char *)>("rename");
    const int result = next(oldPath, newPath);
    if (result == 0)
        RecordRename(AT_FDCWD, oldPath, AT_FDCWD, newPath);
    return result;
}

int unlinkat(int dirfd, const char *path, int flags) noexcept
{
    static const auto next = Next<int (*)(int, const char *, int)>("unlinkat");
    const int result = next(dirfd, path, flags);
    // A removed directory is not recorded, only removed files.
    if (result == 0 && !(flags & AT_REMOVEDIR))
        Record([&] { return TFileOperation{TFileOperation::Remove, AbsolutePath(dirfd, path), QString(), QByteArray()}; });
    return result;
}

int unlink(const char *path) noexcept
{
    static const auto next = Next<int (*)(const char *)>("unlink");
    const int result = next(path);
    if (result == 0)
        Record([&] { return TFileOperation{TFileOperation::Remove, AbsolutePath(AT_FDCWD, path), QString(), QByteArray()}; });
    return result;
}

} // extern "C"

bool SystemCallsInterposed()
{
    // This is true only when a global lookup of these four names finds this file's own functions.
    return ::dlsym(RTLD_DEFAULT, "fdatasync") == reinterpret_cast<void *>(&fdatasync)
        && ::dlsym(RTLD_DEFAULT, "fsync") == reinterpret_cast<void *>(&fsync)
        && ::dlsym(RTLD_DEFAULT, "rename") == reinterpret_cast<void *>(&rename)
        && ::dlsym(RTLD_DEFAULT, "unlink") == reinterpret_cast<void *>(&unlink);
}
