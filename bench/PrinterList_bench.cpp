// From a click on 打印 to the printer list shown, over a private scheduler with 50 queues (the tests'
// PDF and raw queues and 48 more, on cups-filters' generic PDF driver where it is there): the program's
// path (a printer object of its own: the list and the default printer's description on one connection
// whose silence is bounded, the default chosen) beside the plainest one (a connection, cupsGetDests2,
// the names, no bound at all), and that one again on a connection bounded by libcups' own time-out,
// which polls before every read. Every side then fills and shows 打印's list window and closes it, so each pays the
// same window. The sides take turns in rounds, each round starting one side later; a first click of
// each is not counted.
// Bar: the program's median at most 1.5 times the plain one; the exit code is 0 only when the bar is
// met and both sides listed all 50 queues.
// Optional: QELV_BENCH_ROUNDS sets the rounds (default 40).
#include "AppFolder.h"
#include "PrintDialogs.h"
#include "PrintService.h"
#include "PrinterDevice.h"
#include "XStandard.h"
#include "PrivateCups.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cups/cups.h>
#include <vector>

namespace {
constexpr int QueueCount = 50;

// The list window both sides show, 打印's own: the names in its list, the chosen one marked, shown
// and closed again.
void ShowList(const QStringList &names, int chosen, const QString &error = QString())
{
    TFrmPrint dialog;
    dialog.XListBox1->clear();
    dialog.XListBox1->addItems(names);
    dialog.SetListError(error);
    dialog.XListBox1->SetItemIndex(chosen);
    dialog.show();
    QCoreApplication::processEvents();
    dialog.close();
}

// The program's click: its own printer object, the default printer chosen, the list shown.
int ProgramClick()
{
    QtPrinterDevice printer;
    printer.SetTitle(QStringLiteral("QelvLetter"));
    const QStringList names = printer.Printers();
    printer.SelectDefaultPrinter();
    ShowList(names, printer.PrinterIndex(), printer.ListError());
    return int(names.size());
}

// The plainest click: libcups' list on a connection of its own, the list shown. `bounded` gives the
// connection libcups' own time-out of a second a wait (libcups then polls before each read).
int PlainClick(bool bounded = false)
{
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    if (!http)
        return 0;
    if (bounded)
        httpSetTimeout(http, 1.0, [](http_t *, void *) { return 1; }, nullptr);
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    QStringList names;
    int chosen = 0;
    for (int i = 0; i < count; ++i) {
        names << QString::fromUtf8(dests[i].name);
        if (dests[i].is_default)
            chosen = i;
    }
    cupsFreeDests(count, dests);
    httpClose(http);
    ShowList(names, chosen);
    return int(names.size());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (!LeaveMachinePrintService()) {
        std::fprintf(stderr, "the benchmark cannot be kept from the machine's print service: %s\n",
                     MachinePrintServiceError().c_str());
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = qEnvironmentVariableIntValue("QELV_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("QELV_BENCH_ROUNDS")
                                                                             : 40;
    QTemporaryDir home;
    SetProgramFolderForTest(home.path());
    TPrivateCups cups;
    if (!cups.Running()) {
        std::fprintf(stderr, "the private scheduler did not start: %s\n", qPrintable(cups.Error()));
        return 2;
    }
    // 48 more queues on the PDF driver, beside the PDF queue and the raw one.
    for (int i = 2; i < QueueCount; ++i) {
        const int code = QProcess::execute(QStringLiteral("/usr/sbin/lpadmin"),
                                           {QStringLiteral("-h"), cups.Socket(), QStringLiteral("-p"),
                                            QStringLiteral("Queue%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("-E"),
                                            QStringLiteral("-v"), QStringLiteral("file:///dev/null"), QStringLiteral("-m"),
                                            QStringLiteral("drv:///cupsfilters.drv/genpdf.ppd")});
        if (code != 0 && QProcess::execute(QStringLiteral("/usr/sbin/lpadmin"),
                                           {QStringLiteral("-h"), cups.Socket(), QStringLiteral("-p"),
                                            QStringLiteral("Queue%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("-E"),
                                            QStringLiteral("-v"), QStringLiteral("file:///dev/null")})
                             != 0) {
            std::fprintf(stderr, "could not add queue %d\n", i);
            return 2;
        }
    }
    // Not counted: Qt's print support and libcups loaded, the scheduler's caches warm.
    if (ProgramClick() != QueueCount || PlainClick() != QueueCount || PlainClick(true) != QueueCount) {
        std::fprintf(stderr, "a side did not list all %d queues\n", QueueCount);
        return 1;
    }
    std::vector<double> times[3];   // the program, plain, plain on a bounded connection
    bool listed = true;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 3; ++turn) {
            const int side = (turn + round) % 3;
            QElapsedTimer clock;
            clock.start();
            const int count = side == 0 ? ProgramClick() : PlainClick(side == 2);
            const double ms = clock.nsecsElapsed() / 1e6;
            listed = listed && count == QueueCount;
            times[side].push_back(ms);
        }
    }
    const std::vector<double> &program = times[0];
    const std::vector<double> &plain = times[1];
    const std::vector<double> &bounded = times[2];
    const double ratio = Median(program) / Median(plain);
    std::printf("打印 to the list shown, %d queues, medians of %d rounds of turns\n", QueueCount, rounds);
    std::printf("  program: %.2f ms a click [%.2f..%.2f]\n", Median(program),
                *std::min_element(program.begin(), program.end()), *std::max_element(program.begin(), program.end()));
    std::printf("  plain:   %.2f ms a click [%.2f..%.2f]\n", Median(plain),
                *std::min_element(plain.begin(), plain.end()), *std::max_element(plain.begin(), plain.end()));
    std::printf("  plain on a bounded connection: %.2f ms a click [%.2f..%.2f]\n", Median(bounded),
                *std::min_element(bounded.begin(), bounded.end()), *std::max_element(bounded.begin(), bounded.end()));
    std::printf("  ratio %.2f to plain (bar 1.5), %.2f to plain on a bounded connection%s\n", ratio,
                Median(program) / Median(bounded), listed ? "" : "; a side did not list every queue");
    return listed && ratio <= 1.5 ? 0 : 1;
}
