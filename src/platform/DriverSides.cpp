#include "DriverSides.h"

#include "CupsLibrary.h"
#include "PrintService.h"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// The driver options that print on both sides and their one-sided choices, the first a driver has
// taken. CUPS maps `sides` onto the first five (cupsMarkOptions); makers name their own.
struct TSidesOption {
    const char *Option;
    const char *OneSided[2];
};
const TSidesOption SidesOptions[] = {
    {"Duplex", {"None", "False"}},
    {"EFDuplex", {"None", "False"}},
    {"EFDuplexing", {"None", "False"}},
    {"KD03Duplex", {"None", "False"}},
    {"JCLDuplex", {"None", "False"}},
    {"KMDuplex", {"Single", nullptr}},
    // cups-filters' generic drivers: the printer prints the backs once the user turned the stack.
    {"manualduplex", {"off", nullptr}},
};

// A driver file is some KB, a large one some MB; a longer answer is no driver file.
constexpr qsizetype MostDriverBytes = 16 * 1024 * 1024;

// Reads the driver file that follows the scheduler's answer on the link, whole; empty when it was not.
QByteArray DriverFollowingAnswer(TPrintServiceLink &link)
{
    const auto &cups = Cups();
    QByteArray driver;
    char piece[16384];
    ssize_t got = 0;
    // The file is the rest of the answer, bounded with it.
    link.AnswerBegins();
    while ((got = cups.httpRead2(link.Http(), piece, sizeof piece)) > 0 && driver.size() <= MostDriverBytes)
        driver.append(piece, got);
    link.AnswerEnded();
    NotePrintServiceProgress();
    return got == 0 ? driver : QByteArray();
}

// libcups reads a driver file from a file descriptor: one in memory, so nothing is left on disk.
ppd_file_t *OpenDriver(const QByteArray &driver)
{
    const auto &cups = Cups();
    const int fd = memfd_create("driver", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    for (qsizetype at = 0; at < driver.size();) {
        const ssize_t written = write(fd, driver.constData() + at, size_t(driver.size() - at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            close(fd);
            return nullptr;
        }
        at += written;
    }
    cups_file_t *file = lseek(fd, 0, SEEK_SET) == 0 ? cups.cupsFileOpenFd(fd, "r") : nullptr;
    if (!file) {
        close(fd);
        return nullptr;
    }
    ppd_file_t *ppd = cups.ppdOpen2(file);
    cups.cupsFileClose(file);   // closes the descriptor too
    return ppd;
}
} // namespace

bool IsDriverSidesOption(const QByteArray &name)
{
    for (const TSidesOption &row : SidesOptions)
        if (name.compare(row.Option, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QList<QPair<QByteArray, QByteArray>> DriverOneSidedChoices(TPrintServiceLink &link, const QByteArray &queue)
{
    const auto &cups = Cups();
    if (!link.Http() || link.Refused())
        return {};
    ipp_t *request = cups.ippNewRequest(IPP_OP_CUPS_GET_PPD);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      TPrintServiceLink::QueueUri(queue).constData());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    ipp_t *answer = link.Ask(request, "/");
    NotePrintServiceProgress();
    if (!answer)
        return {};
    // Any other answer: the queue has no driver file (a raw or driverless queue), or it is on another
    // server; the scheduler's own mapping of `sides` is all there is.
    const bool given = cups.ippGetStatusCode(answer) == IPP_STATUS_OK;
    cups.ippDelete(answer);
    if (!given)
        return {};
    const QByteArray driver = DriverFollowingAnswer(link);
    ppd_file_t *ppd = driver.isEmpty() ? nullptr : OpenDriver(driver);
    if (!ppd)
        return {};
    QList<QPair<QByteArray, QByteArray>> choices;
    for (const TSidesOption &row : SidesOptions) {
        ppd_option_t *option = cups.ppdFindOption(ppd, row.Option);
        if (!option)
            continue;
        for (const char *oneSided : row.OneSided)
            if (const ppd_choice_t *choice = oneSided ? cups.ppdFindChoice(option, oneSided) : nullptr) {
                choices.append({QByteArray(option->keyword), QByteArray(choice->choice)});
                break;
            }
    }
    cups.ppdClose(ppd);
    return choices;
}
