#include "FileReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {
QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The test hooks: set rarely, read on every replace and read.
std::mutex hookMutex;
TFileOperationRecorder recorder;
TFileFault readFault;
TFileFault folderSyncFault;
TFileFault unlockedTemporaryHook;   // answers 0: it only runs
std::atomic<bool> recording{false};
std::atomic<bool> faulting{false};

int Fault(const TFileFault &fault, const QByteArray &path)
{
    if (!faulting.load())
        return 0;
    std::lock_guard<std::mutex> lock(hookMutex);
    return fault ? fault(QFile::decodeName(path)) : 0;
}
// Held across a whole replace while a recorder is set, so that the record keeps the real order.
std::mutex recordedOrder;

void Record(const QByteArray &path, const QByteArray &bytes)
{
    if (!recording.load())
        return;
    std::lock_guard<std::mutex> lock(hookMutex);
    if (recorder)
        recorder({TFileOperation::Write, QFile::decodeName(path), QString(), bytes});
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// A replaced file's blocks are freed when its last user lets go of it; on a file system mounted with
// online discard that waits for the device. The old copy is held open across the rename and let go on
// a pool thread, so the caller does not wait for it. Measured on ext4 with discard, a 2 KB Config.ini
// written 200 times 10 ms apart, four rounds on a loaded machine: 6.7-9.9 ms a write on average held
// open, 10.3-13.4 ms let go by the rename (the rename itself 0.2-0.5 ms against 1-3 ms).
void LetGoOfOldCopy(int fd)
{
    if (fd < 0)
        return;
    if (!QThreadPool::globalInstance()->tryStart([fd] { ::close(fd); }))
        ::close(fd);
}

// A temporary file's name: the target's, this infix and mkostemp's six letters or digits.
constexpr char TemporaryInfix[] = ".qelv-";
constexpr size_t TemporaryInfixLength = sizeof TemporaryInfix - 1;
constexpr size_t TemporaryTailLength = 6;

// The name of the file a temporary file of this name becomes; empty when the name is not a
// temporary file's.
QByteArray TargetOfTemporaryName(const char *name)
{
    const size_t length = std::strlen(name);
    if (length <= TemporaryInfixLength + TemporaryTailLength)   // a target's name comes first
        return QByteArray();
    const char *tail = name + length - TemporaryTailLength;
    if (std::memcmp(tail - TemporaryInfixLength, TemporaryInfix, TemporaryInfixLength) != 0)
        return QByteArray();
    for (const char *c = tail; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
            return QByteArray();
    return QByteArray(name, qsizetype(tail - TemporaryInfixLength - name));
}

// The mode a file made anew gets: 0666 less the process's umask. The umask is read where the kernel
// shows it, since umask() itself could only be read by changing it under the other threads; where it
// cannot be read the file is the user's alone.
mode_t NewFileMode()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0600;
    char status[4096];
    ssize_t length;
    do
        length = ::read(fd, status, sizeof status - 1);
    while (length < 0 && errno == EINTR);
    ::close(fd);
    if (length <= 0)
        return 0600;
    status[length] = '\0';
    const char *line = std::strstr(status, "\nUmask:");
    if (!line)
        return 0600;
    char *end = nullptr;
    const unsigned long mask = std::strtoul(line + 7, &end, 8);
    if (end == line + 7 || mask > 0777)
        return 0600;
    return mode_t(0666 & ~mask);
}

// The mode the file at target is to have: its own when it is there, a new file's otherwise.
mode_t TargetMode(const QByteArray &target)
{
    struct stat existing;
    return ::stat(target.constData(), &existing) == 0 ? existing.st_mode & 0777 : NewFileMode();
}

// Makes the temporary file beside the target and locks it; the lock is held while a descriptor of
// the file is open, and ends with the process. A cleaner that came between the two removed the new
// file (it then has no name): it is made again.
int MakeLockedTemporary(const QByteArray &target, QByteArray &temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target + TemporaryInfix + "XXXXXX";
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        Fault(unlockedTemporaryHook, temporary);
        // A file system without locks refuses the cleaner's lock too, which then leaves the file.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat info;
        if (::fstat(fd, &info) != 0 || info.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// The durable steps; each answers 0 or the error number.
int SyncData(int fd)
{
    return ::fdatasync(fd) != 0 ? errno : 0;
}

// Makes the folder's names durable; a file system that cannot sync a folder (EINVAL) keeps them
// durable by itself.
int SyncFolder(const QByteArray &folder)
{
    if (const int failure = Fault(folderSyncFault, folder))
        return failure;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int failure = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    ::close(fd);
    return failure;
}

// Gives the temporary file, written whole (and synced when sync), the target's name; with sync, then
// syncs the folder. Failed leaves the temporary file for the caller to remove.
TReplaceResult PutInPlace(const QByteArray &temporary, const QByteArray &target, bool sync, QString &error)
{
    const int oldCopy = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
    if (::rename(temporary.constData(), target.constData()) != 0) {
        error = ErrorText(errno);
        if (oldCopy >= 0)
            ::close(oldCopy);
        return TReplaceResult::Failed;
    }
    LetGoOfOldCopy(oldCopy);
    if (!sync)
        return TReplaceResult::Durable;
    QByteArray folder = target;
    const qsizetype slash = folder.lastIndexOf('/');
    folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : folder.left(slash);
    if (const int failure = SyncFolder(folder)) {
        error = ErrorText(failure);
        return TReplaceResult::Unconfirmed;
    }
    return TReplaceResult::Durable;
}

TReplaceResult Replace(const QString &fileName, const QByteArray &bytes, bool sync, QString &error)
{
    std::unique_lock<std::mutex> inOrder(recordedOrder, std::defer_lock);
    if (recording.load())
        inOrder.lock();
    // Plain system calls: the settings file is replaced on every template a user opens.
    const QByteArray target = QFile::encodeName(fileName);
    QByteArray temporary;
    const int fd = MakeLockedTemporary(target, temporary);
    if (fd < 0) {
        error = ErrorText(errno);
        return TReplaceResult::Failed;
    }
    bool written = WriteAll(fd, bytes) && ::fchmod(fd, TargetMode(target)) == 0;
    int failure = written ? 0 : errno;
    if (written)
        Record(temporary, bytes);
    // The data must be on the disk before the name points at it, or a power cut can leave the
    // name on an empty or cut file.
    if (written && sync) {
        failure = SyncData(fd);
        written = failure == 0;
    }
    // The lock belongs to the open file, not the descriptor: a copy keeps it past the close that
    // tells whether the writes reached the file, until the file has its name or is gone.
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    TReplaceResult result = TReplaceResult::Failed;
    if (written)
        result = PutInPlace(temporary, QFile::encodeName(QFileInfo(fileName).absoluteFilePath()), sync, error);
    else
        error = ErrorText(failure);
    if (result == TReplaceResult::Failed)
        ::unlink(temporary.constData());   // the old file stays as it was
    if (held >= 0)
        ::close(held);
    return result;
}
} // namespace

TReplaceResult ReplaceFile(const QString &fileName, const QByteArray &bytes, QString &error)
{
    return Replace(fileName, bytes, true, error);
}

TReplaceResult ReplaceFileWithWritten(const QString &fileName, const QString &temporary, QString &error)
{
    std::unique_lock<std::mutex> inOrder(recordedOrder, std::defer_lock);
    if (recording.load())
        inOrder.lock();
    const QByteArray path = QFile::encodeName(temporary);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrorText(errno);
        return TReplaceResult::Failed;
    }
    if (recording.load()) {
        QByteArray bytes;
        ReadFileBytes(temporary, bytes);
        Record(path, bytes);
    }
    // The other writer made its file anew, as the umask gives; a file replaced keeps its own mode.
    const QByteArray target = QFile::encodeName(QFileInfo(fileName).absoluteFilePath());
    struct stat existing;
    int failure = ::stat(target.constData(), &existing) == 0 && ::fchmod(fd, existing.st_mode & 0777) != 0 ? errno : 0;
    if (!failure)
        failure = SyncData(fd);
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (failure) {
        error = ErrorText(failure);
        return TReplaceResult::Failed;
    }
    return PutInPlace(path, target, true, error);
}

bool ReplaceFileWithoutSync(const QString &fileName, const QByteArray &bytes, QString &error)
{
    return Replace(fileName, bytes, false, error) != TReplaceResult::Failed;
}

QStringList RemoveReplaceLeftovers(const QString &folder, const TReplacedFiles &own)
{
    QStringList removed;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return removed;
    const QRegularExpression shape(QRegularExpression::anchoredPattern(own.Shape));
    const auto isOwn = [&](const QString &name) {
        return own.Names.contains(name) || (!own.Shape.isEmpty() && shape.match(name).hasMatch());
    };
    const int at = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const QString target = QFile::decodeName(TargetOfTemporaryName(entry->d_name));
        if (target.isEmpty() || !isOwn(target))
            continue;
        const int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Only a file nobody holds, and only while the name is still the file locked: a replace
        // renames its file only while it holds the lock, and no new file takes a name in use.
        struct stat locked, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode)
            && ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == locked.st_dev
            && named.st_ino == locked.st_ino && ::unlinkat(at, entry->d_name, 0) == 0)
            removed << QFile::decodeName(entry->d_name);
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

void SetFileOperationRecorder(TFileOperationRecorder function)
{
    std::lock_guard<std::mutex> order(recordedOrder);
    std::lock_guard<std::mutex> lock(hookMutex);
    recorder = std::move(function);
    recording.store(bool(recorder));
}

namespace {
void SetFault(TFileFault &slot, TFileFault fault)
{
    std::lock_guard<std::mutex> lock(hookMutex);
    slot = std::move(fault);
    faulting.store(readFault || folderSyncFault || unlockedTemporaryHook);
}
} // namespace

void SetFileReadFault(TFileFault fault)
{
    SetFault(readFault, std::move(fault));
}

void SetFolderSyncFault(TFileFault fault)
{
    SetFault(folderSyncFault, std::move(fault));
}

void SetUnlockedTemporaryHook(std::function<void(const QString &path)> hook)
{
    SetFault(unlockedTemporaryHook, hook ? TFileFault([hook](const QString &path) {
        hook(path);
        return 0;
    }) : TFileFault());
}

namespace {
TFileStamp StampOf(const struct stat &info)
{
    TFileStamp stamp;
    stamp.Device = quint64(info.st_dev);
    stamp.Inode = quint64(info.st_ino);
    stamp.Size = qint64(info.st_size);
    stamp.ModifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.ChangedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

// File systems whose times have nanosecond fields set from the kernel's tick clock (one tick is at
// most 10 ms); any other (FAT keeps 2 s, network file systems the server's clock) is taken at 2 s.
const struct {
    decltype(statfs::f_type) Type;
    qint64 StepNs;
} TimeSteps[] = {
    {0xEF53, 20000000},       // ext2, ext3, ext4
    {0x01021994, 20000000},   // tmpfs
    {0x58465342, 20000000},   // xfs
    {0x9123683E, 20000000},   // btrfs
    {0xF2F52010, 20000000},   // f2fs
    {0x794C7630, 20000000},   // overlayfs
};
constexpr qint64 CoarseTimeStepNs = 2000000000;

// The read of ReadFileBytesOrError; with a stamp, also the stamp and the file system's time step.
int ReadOpenFile(const QString &fileName, QByteArray &bytes, TFileStamp *stamp, qint64 *timeStepNs)
{
    bytes.clear();
    const QByteArray path = QFile::encodeName(fileName);
    if (const int failure = Fault(readFault, path))
        return failure;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat info;
    int failure = 0;
    if (::fstat(fd, &info) != 0)
        failure = errno;
    else if (!S_ISREG(info.st_mode))
        failure = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    if (!failure && stamp) {
        *stamp = StampOf(info);
        struct statfs system;
        *timeStepNs = CoarseTimeStepNs;
        if (::fstatfs(fd, &system) == 0)
            for (const auto &row : TimeSteps)
                if (row.Type == system.f_type)
                    *timeStepNs = row.StepNs;
    }
    if (!failure) {
        // The size is a hint: a file that grows meanwhile is read to its end all the same.
        bytes.resize(qsizetype(info.st_size) + 1);
        qsizetype have = 0;
        for (;;) {
            if (have == bytes.size())
                bytes.resize(bytes.size() * 2);
            const ssize_t n = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                failure = errno;
            if (n <= 0)
                break;
            have += n;
        }
        bytes.resize(failure ? 0 : have);
    }
    ::close(fd);
    return failure;
}
} // namespace

int ReadFileBytesOrError(const QString &fileName, QByteArray &bytes)
{
    return ReadOpenFile(fileName, bytes, nullptr, nullptr);
}

int ReadFileBytesOrError(const QString &fileName, QByteArray &bytes, TFileStamp &stamp, qint64 &timeStepNs)
{
    return ReadOpenFile(fileName, bytes, &stamp, &timeStepNs);
}

int FileStampOrError(const QString &fileName, TFileStamp &stamp)
{
    const QByteArray path = QFile::encodeName(fileName);
    if (const int failure = Fault(readFault, path))
        return failure;
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    stamp = StampOf(info);
    return 0;
}

bool ReadFileBytes(const QString &fileName, QByteArray &bytes)
{
    return ReadFileBytesOrError(fileName, bytes) == 0;
}
