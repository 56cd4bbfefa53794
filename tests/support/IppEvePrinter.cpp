/*
 * Starts a real IPP printer for a test and stops it again. Start first brings up a private
 * dbus-daemon and waits for its socket file, then runs ippeveprinter on a free loopback port with
 * that bus as its system bus, and waits until the port accepts a connection. Both children reset
 * their signal mask and take SIGTERM when their parent goes, through EndWithParent. The destructor
 * stops the printer before the bus it talks to.
 */
#include "IppEvePrinter.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Children of a test end with it, whatever ends it, and see the signals a road's process blocks.
void EndWithParent()
{
    // Runs in the child between fork and exec. The child inherits the forking thread's blocked
    // signals, so without an empty mask SIGTERM from terminate() or from the parent's death could
    // stay blocked.
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

void Stop(QProcess &process)
{
    // Covers a process that never started or already ended, so the destructor may call this in any
    // case.
    if (process.state() == QProcess::NotRunning)
        return;
    // SIGTERM first, with five seconds to end; SIGKILL only if it is still there.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

sockaddr_in Loopback(int port)
{
    // Zeroed first, so every field not set here is 0. With port 0, bind lets the system choose the
    // port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A loopback port nobody listens on now: the system's choice for a socket bound to port 0.
int FreePort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    // Any failed step leaves the port at 0. The socket is closed again before returning, so the
    // port is free for ippeveprinter to bind.
    if (probe >= 0 && bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (probe >= 0)
        close(probe);
    return port;
}

bool Listens(int port)
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port);
    // A successful connect means something accepts on the port. The probe is closed at once and
    // sends nothing.
    const bool connected = probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (probe >= 0)
        close(probe);
    return connected;
}

} // namespace

TIppEvePrinter::TIppEvePrinter(const QString &formats)
{
    // Running() reports this result. On failure Error() holds the reason and any output the failed
    // child gave.
    FRunning = Start(formats);
}

TIppEvePrinter::~TIppEvePrinter()
{
    // The printer goes first, while the bus it was started against still runs.
    Stop(FPrinter);
    Stop(FBus);
}

QString TIppEvePrinter::Uri() const
{
    return QStringLiteral("ipp://localhost:%1/ipp/print").arg(FPort);
}

bool TIppEvePrinter::Start(const QString &formats)
{
    if (!FFolder.isValid()) {
        FError = QStringLiteral("no temporary folder");
        return false;
    }
    const QString folder = FFolder.path() + QLatin1Char('/');
    // The printer's spool and its TMPDIR, inside the temporary folder that goes away with the
    // object.
    QDir().mkpath(folder + QStringLiteral("spool"));
    const QString bus = QStringLiteral("unix:path=") + folder + QStringLiteral("bus");
    FBus.setProgram(QStringLiteral("/usr/bin/dbus-daemon"));
    FBus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                       QStringLiteral("--address=") + bus});
    FBus.setProcessChannelMode(QProcess::MergedChannels);
    FBus.setChildProcessModifier(EndWithParent);
    FBus.start();
    // The socket file shows that the daemon listens. The wait also ends early when the daemon
    // exits, and the last check tells that case apart.
    if (!FBus.waitForStarted(10000)
        || !QTest::qWaitFor([&] { return QFileInfo::exists(folder + QStringLiteral("bus")) || FBus.state() != QProcess::Running; },
                            10000)
        || FBus.state() != QProcess::Running) {
        // Channels are merged, so readAll returns the daemon's output and its errors together.
        FError = QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(FBus.readAll());
        return false;
    }

    FPort = FreePort();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // ippeveprinter looks for the system bus, and this variable points it at the private daemon
    // instead.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus);
    environment.insert(QStringLiteral("TMPDIR"), folder + QStringLiteral("spool"));
    FPrinter.setProcessEnvironment(environment);
    FPrinter.setProgram(QStringLiteral("/usr/sbin/ippeveprinter"));
    // -r off turns the DNS-SD announcement off. -f gives the accepted formats, -d the spool
    // folder. The last argument is the printer's name.
    FPrinter.setArguments({QStringLiteral("-r"), QStringLiteral("off"), QStringLiteral("-n"), QStringLiteral("localhost"),
                           QStringLiteral("-p"), QString::number(FPort), QStringLiteral("-f"), formats,
                           QStringLiteral("-d"), folder + QStringLiteral("spool"), QStringLiteral("QelvIppPrinter")});
    FPrinter.setProcessChannelMode(QProcess::MergedChannels);
    FPrinter.setChildProcessModifier(EndWithParent);
    FPrinter.start();
    const bool answers = FPrinter.waitForStarted(10000) && QTest::qWaitFor(
        [&] {
            // Stops polling as soon as the port answers or the printer exits. Each call opens a
            // fresh connection through Listens.
            return FPrinter.state() != QProcess::Running || Listens(FPort);
        },
        20000);
    // A printer that exited during the wait counts as a failure even if its port had answered.
    if (!answers || FPrinter.state() != QProcess::Running) {
        FError = QStringLiteral("ippeveprinter did not answer: ") + QString::fromLocal8Bit(FPrinter.readAll());
        return false;
    }
    return true;
}
