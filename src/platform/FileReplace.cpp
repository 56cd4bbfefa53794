#include "FileReplace.h"

#include <QFile>
#include <QThreadPool>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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
// online discard that waits for the device, most of a millisecond on every replace. The old copy is
// held open across the rename and let go on a pool thread, so the caller does not wait for it.
void LetGoOfOldCopy(int fd)
{
    if (fd < 0)
        return;
    if (!QThreadPool::globalInstance()->tryStart([fd] { ::close(fd); }))
        ::close(fd);
}
} // namespace

bool ReplaceFileWithoutSync(const QString &fileName, const QByteArray &bytes, QString &error)
{
    // Plain system calls: the settings file is replaced on every template a user opens.
    const QByteArray target = QFile::encodeName(fileName);
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = ErrorText(errno);
        return false;
    }
    struct stat existing;
    const mode_t mode = ::stat(target.constData(), &existing) == 0 ? existing.st_mode & 0777 : 0644;
    bool written = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0;
    int failure = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    const int oldCopy = written ? ::open(target.constData(), O_RDONLY | O_CLOEXEC) : -1;
    if (written && ::rename(temporary.constData(), target.constData()) == 0) {
        LetGoOfOldCopy(oldCopy);
        return true;
    }
    if (written)
        failure = errno;
    if (oldCopy >= 0)
        ::close(oldCopy);
    ::unlink(temporary.constData());   // the old file stays as it was
    error = ErrorText(failure);
    return false;
}

bool ReadFileBytes(const QString &fileName, QByteArray &bytes)
{
    bytes.clear();
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (read) {
        // The size is a hint: a file that grows meanwhile is read to its end all the same.
        bytes.resize(qsizetype(info.st_size) + 1);
        qsizetype have = 0;
        for (;;) {
            if (have == bytes.size())
                bytes.resize(bytes.size() * 2);
            const ssize_t n = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                read = n == 0;
                break;
            }
            have += n;
        }
        bytes.resize(read ? have : 0);
    }
    ::close(fd);
    return read;
}
