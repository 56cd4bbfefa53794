// A machine of the kind the tests must not touch, made in namespaces of this test's own: a CUPS
// scheduler listening on the local socket /run/cups/cups.sock and on port 631 of every address
// (localhost, ::1, another address of the machine), with a default queue, named as well by
// /etc/cups/client.conf, ~/.cups/client.conf, CUPS_SERVER and PRINTER. Test programs that print
// with no printer of their own run on that machine, pass, and the scheduler gets no request.
#include "PrivateCups.h"
#include "TextLocale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The machine's address besides the loopback ones (TEST-NET-1, never routed).
const char OtherAddress[] = "192.0.2.63";
const QString MachineQueue = QStringLiteral("machineq");

// Test programs that looked at the machine's print service before: the printer list and the PDF
// entry, a raw job on the default printer, and a road that prints on the PDF entry.
const char *const TestPrograms[] = {"platform_PrintServiceRules", "engine_PrinterHelpers", "roads_PrintRoads"};

std::string MachineError;

bool Fail(const std::string &step)
{
    MachineError = step + ": " + std::strerror(errno);
    return false;
}

// The loopback interface up, with the machine's other address beside 127.0.0.1 and ::1.
bool MachineNetwork()
{
    if (!BringLoopbackUp())
        return false;
    ifreq other{};
    std::strncpy(other.ifr_name, "lo:1", IFNAMSIZ - 1);
    auto *address = reinterpret_cast<sockaddr_in *>(&other.ifr_addr);
    address->sin_family = AF_INET;
    inet_pton(AF_INET, OtherAddress, &address->sin_addr);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const bool added = fd >= 0 && ioctl(fd, SIOCSIFADDR, &other) == 0;
    const int error = errno;
    if (fd >= 0)
        close(fd);
    errno = error;
    return added;
}

// An empty /run/cups for the machine's socket. Where the machine has none, /run becomes a folder of
// this namespace's own holding everything of the real /run, bound in, and an empty cups.
bool MachineSocketFolder()
{
    if (access("/run/cups", F_OK) == 0)
        return mount("tmpfs", "/run/cups", "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=755") == 0;
    const char *temp = std::getenv("TMPDIR");
    std::string kept = std::string(temp && *temp ? temp : "/tmp") + "/qelv-machine-run-XXXXXX";
    if (!mkdtemp(kept.data()))
        return false;
    bool made = mount("/run", kept.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
                mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=755") == 0;
    if (made) {
        if (DIR *folder = opendir(kept.c_str())) {
            while (const dirent *entry = readdir(folder)) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                const std::string from = kept + '/' + name;
                const std::string to = "/run/" + name;
                struct stat info {};
                if (lstat(from.c_str(), &info) != 0)
                    continue;
                if (S_ISLNK(info.st_mode)) {
                    char target[4096];
                    const ssize_t length = readlink(from.c_str(), target, sizeof target - 1);
                    if (length > 0)
                        symlink(std::string(target, size_t(length)).c_str(), to.c_str());
                } else if (S_ISDIR(info.st_mode)) {
                    if (mkdir(to.c_str(), 0755) == 0)
                        mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr);
                } else if (WriteFileInOneWrite(to.c_str(), std::string(), O_CREAT | O_TRUNC)) {
                    mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr);
                }
            }
            closedir(folder);
        }
        made = mkdir("/run/cups", 0755) == 0;
    }
    const int error = errno;
    umount2(kept.c_str(), MNT_DETACH);
    rmdir(kept.c_str());
    errno = error;
    return made;
}

// The machine this test makes: namespaces of its own (in a user namespace for a user, who stays
// themself there), where its scheduler may take the machine's socket folder and port 631.
bool EnterMachine()
{
    bool ownUsers = false;
    if (const char *failed = UnshareAsSelf(CLONE_NEWNS | CLONE_NEWNET, &ownUsers))
        return Fail(failed);
    if (!MachineNetwork())
        return Fail("the network's interfaces");
    // A scheduler running as a user takes port 631 in this network.
    if (!WriteFileInOneWrite("/proc/sys/net/ipv4/ip_unprivileged_port_start", "0"))
        return Fail("ports for users");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 &&
        mount(nullptr, "/run", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Fail("private mounts");
    if (!MachineSocketFolder())
        return Fail("the scheduler socket's folder");
    // The machine's client settings name its print server.
    if (access("/etc/cups", F_OK) == 0 &&
        (mount("tmpfs", "/etc/cups", "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=755") != 0 ||
         !WriteFileInOneWrite("/etc/cups/client.conf", std::string("ServerName ") + OtherAddress + ":631\n", O_CREAT | O_TRUNC)))
        return Fail("the machine's client settings");
    return true;
}

QStringList AccessLog(const TPrivateCups &machine)
{
    QFile log(machine.Folder() + QStringLiteral("log/access_log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The queues a connection to `host` lists, the default one marked with "*".
QStringList ListedQueues(const char *host, int port)
{
    http_t *http = host ? httpConnect2(host, port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 10000, nullptr)
                        : CUPS_HTTP_DEFAULT;
    if (host && !http)
        return {QStringLiteral("no connection")};
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    QStringList queues;
    for (int i = 0; i < count; ++i)
        queues << QString::fromUtf8(dests[i].name) + (dests[i].is_default ? QStringLiteral("*") : QString());
    cupsFreeDests(count, dests);
    if (http)
        httpClose(http);
    queues.sort();
    return queues;
}

} // namespace

TEST(MachinePrintService, TestProgramsReachNoSchedulerOfTheMachine)
{
    TPrivateCups machine(TPrivateCups::TPdfDriver::Stock, TPrivateCups::TQueueDefaults::Scheduler,
                         "Listen /run/cups/cups.sock\nPort 631\nAccessLogLevel all\n");
    ASSERT_TRUE(machine.Running());
    ASSERT_TRUE(machine.AddStockQueue(MachineQueue));
    ASSERT_TRUE(machine.SetDefaultPrinter(MachineQueue));

    // The scheduler answers wherever a machine's does, and libcups finds it by the machine's settings.
    const QStringList machineQueues{QStringLiteral("QelvPdf"), QStringLiteral("QelvRaw"), MachineQueue + QLatin1Char('*')};
    static const struct {
        const char *Host;
        int Port;
    } Reached[] = {
        {"/run/cups/cups.sock", 0}, // the local socket
        {"localhost", 631},
        {"127.0.0.1", 631},
        {"::1", 631},
        {OtherAddress, 631},
        {nullptr, 0}, // /etc/cups/client.conf
    };
    qunsetenv("CUPS_SERVER");
    qunsetenv("CUPS_SERVERROOT");
    cupsSetServer(nullptr);
    for (const auto &row : Reached)
        EXPECT_EQ(ListedQueues(row.Host, row.Port), machineQueues) << (row.Host ? row.Host : "the client settings");

    // A user of the machine who names it every way.
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".cups")));
    QFile userSettings(home.filePath(QStringLiteral(".cups/client.conf")));
    ASSERT_TRUE(userSettings.open(QIODevice::WriteOnly));
    userSettings.write(QByteArray("ServerName localhost:631\n"));
    userSettings.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("CUPS_SERVER"), QString::fromLatin1(OtherAddress) + QStringLiteral(":631"));
    environment.insert(QStringLiteral("PRINTER"), MachineQueue);
    environment.insert(QStringLiteral("LPDEST"), MachineQueue);

    const qsizetype requestsBefore = AccessLog(machine).size();
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const char *name : TestPrograms) {
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(environment);
        program->setProcessChannelMode(QProcess::MergedChannels);
        program->start(folder + QString::fromLatin1(name), {});
        programs.push_back(std::move(program));
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        QProcess &program = *programs[i];
        const bool ended = program.waitForFinished(240000);
        const QByteArray output = program.readAll();
        EXPECT_TRUE(ended && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0)
            << TestPrograms[i] << " failed on the machine:\n"
            << output.right(6000).toStdString();
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
    }

    const QStringList requests = AccessLog(machine).mid(requestsBefore);
    EXPECT_TRUE(requests.isEmpty()) << "the machine's scheduler got " << requests.size() << " requests:\n"
                                    << requests.mid(0, 20).join('\n').toStdString();
    for (const QString &queue : {MachineQueue, TPrivateCups::PdfQueue, TPrivateCups::RawQueue})
        EXPECT_EQ(machine.AllJobs(queue), QList<int>()) << "jobs on the machine's queue " << queue.toStdString();
}

// The test makes the machine before anything else, and leaves it to no namespace of the test
// programs: those take their own, as every test program does.
int main(int argc, char **argv)
{
    if (!EnterMachine()) {
        std::fprintf(stderr, "the test cannot make a machine of its own in namespaces (%s)\n", MachineError.c_str());
        return 1;
    }
    UseUtf8WhenLocaleIsC();
    QTemporaryDir runtimeDir;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    // The user's own client settings stay out of the machine's.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
