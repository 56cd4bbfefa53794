/*
 * Moves the test process into network and mount namespaces of its own, so no scheduler of the
 * machine can be reached. It takes a user namespace first when a plain unshare is refused.
 * LeaveMachinePrintService runs the steps in a fixed order: UnshareAsSelf, then BringLoopbackUp,
 * then a private mount tree with an empty tmpfs over the socket folder, and last the dropping of
 * capabilities. Any failing step stores its message, with errno's text, in the file-wide Error,
 * which MachinePrintServiceError returns.
 */
#include "MachinePrintService.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Holds the message of the last failure; a success leaves it unchanged.
std::string Error;

// Reads errno, so each caller must reach it before anything else can change errno. It always
// returns false, so callers can return its result directly.
bool Fail(const std::string &step)
{
    Error = step + ": " + std::strerror(errno);
    return false;
}

// The capabilities a user gets with a user namespace would let a test open their own files whatever
// the files' modes; the test runs with the rights the user has outside.
bool DropCapabilities()
{
    // Version 3 covers every capability word at once.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // The data array is value-initialised, so capset leaves the effective, permitted and
    // inheritable sets all empty.
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

bool WriteFileInOneWrite(const char *file, const std::string &text, int openFlags)
{
    // O_CLOEXEC keeps the descriptor from reaching programs the test starts.
    const int fd = open(file, O_WRONLY | O_CLOEXEC | openFlags, 0644);
    // A short write counts as a failure, since the /proc map files must get their whole content in
    // one write.
    const bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
    // errno is saved across close so the caller still sees why open or write failed.
    const int error = errno;
    if (fd >= 0)
        close(fd);
    errno = error;
    return written;
}

const char *UnshareAsSelf(int flags, bool *inUserNamespace)
{
    // The ids are read before unsharing; inside a fresh user namespace they read as unmapped until
    // the maps are written.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    *inUserNamespace = false;
    // Root gets the namespaces directly, and no user namespace is made.
    if (unshare(flags) == 0)
        return nullptr;
    // Adding CLONE_NEWUSER to the same call lets an unprivileged user take the other namespaces,
    // which the new user namespace then owns.
    if (unshare(CLONE_NEWUSER | flags) != 0)
        return "no network and mount namespace of the test's own could be taken (unshare)";
    *inUserNamespace = true;
    // An unprivileged process must deny setgroups before it may write gid_map. Each map sends the
    // one id to itself, so the user's files keep their owner inside.
    if (!WriteFileInOneWrite("/proc/self/setgroups", "deny") ||
        !WriteFileInOneWrite("/proc/self/uid_map", std::to_string(uid) + ' ' + std::to_string(uid) + " 1") ||
        !WriteFileInOneWrite("/proc/self/gid_map", std::to_string(gid) + ' ' + std::to_string(gid) + " 1"))
        return "the user namespace of the test's own could not map the user";
    return nullptr;
}

bool BringLoopbackUp()
{
    // The socket serves only as a handle for the interface ioctls.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The flags are read first so that setting IFF_UP keeps the others as they are.
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags = short(request.ifr_flags | IFF_UP);
        up = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    // errno is kept across close so a failed ioctl still reports its own cause.
    const int error = errno;
    close(fd);
    errno = error;
    return up;
}

bool LeaveMachinePrintService()
{
    // Only this folder is hidden; the scheduler's network ports are cut off by the new network
    // namespace instead.
    static const char SocketFolder[] = "/run/cups";
    bool ownUsers = false;
    if (const char *failed = UnshareAsSelf(CLONE_NEWNS | CLONE_NEWNET, &ownUsers))
        return Fail(failed);
    if (!BringLoopbackUp())
        return Fail("the loopback interface of the test's own network could not be brought up");
    // With no such folder there is nothing to hide, and the mount steps are skipped.
    if (access(SocketFolder, F_OK) == 0) {
        // The mount over the folder must not reach the machine's own mounts. In a chroot whose root
        // is no mount point, /run may be one.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 &&
            mount(nullptr, "/run", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return Fail("the test's own mounts could not be made private (neither / nor /run is a mount point)");
        // An empty tmpfs mounted over the folder hides whatever socket the machine keeps there.
        if (mount("tmpfs", SocketFolder, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=16k,mode=755") != 0)
            return Fail(std::string("the machine's scheduler socket folder ") + SocketFolder + " could not be hidden");
    }
    // Capabilities are dropped only after the mounts, which need them. Root, which took no user
    // namespace, drops none.
    if (ownUsers && !DropCapabilities())
        return Fail("the capabilities of the test's own user namespace could not be dropped");
    return true;
}

std::string MachinePrintServiceError()
{
    return Error;
}
