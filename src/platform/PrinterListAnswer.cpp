#include "PrinterListAnswer.h"

#include "CupsLibrary.h"
#include "PrintService.h"
#include "PrinterDevice.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

using TOptions = QList<QPair<QByteArray, QByteArray>>;

bool LoginRefused(int ippStatus)
{
    return ippStatus == IPP_STATUS_ERROR_FORBIDDEN || ippStatus == IPP_STATUS_ERROR_NOT_AUTHENTICATED
           || ippStatus == IPP_STATUS_ERROR_NOT_AUTHORIZED || ippStatus == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
}

// An IPP status as the service gave it: its keyword, its message after it.
QString IppStatusText(int status, const char *message)
{
    // Beyond the statuses libcups names the number itself stands.
    const QString keyword = status >= 0 && status < 0x2000
                                ? QString::fromUtf8(Cups().ippErrorString(static_cast<ipp_status_t>(status)))
                                : QStringLiteral("0x%1").arg(status, 4, 16, QLatin1Char('0'));
    const QString said = message ? QString::fromUtf8(message) : QString();
    return said.isEmpty() || said == keyword ? keyword : keyword + QStringLiteral(" (") + said + QLatin1Char(')');
}

// Why a question of the list got no scheduler's answer: the words the user is told. Empty when
// `answer` is a scheduler's answer that says what was asked (successful, or that it has none).
QString ListAnswerError(const TPrintServiceLink &link, ipp_t *answer)
{
    const auto &cups = Cups();
    if (!answer) {
        if (link.Silent())
            return PrintServiceWaitsEnded() ? PrintEndedWithProgramText
                                            : SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, QString(), QString());
        if (link.ForeignAnswer())
            return SpoolerRefusalText(TSpoolerRefusal::NotAPrintService, QString(), ForeignAnswerText(link.ForeignAnswer()));
        if (link.DroppedError())
            return SpoolerRefusalText(TSpoolerRefusal::ConnectionLost, QString(), QString());
        const int status = cups.httpGetStatus(link.Http());
        if (status == HTTP_STATUS_UNAUTHORIZED || status == HTTP_STATUS_FORBIDDEN
            || status == HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED || LoginRefused(cups.cupsLastError()))
            return SpoolerRefusalText(NotAllowedRefusal(), QString(), QString());
        // A head that is no HTTP status line at all.
        if (status == HTTP_STATUS_ERROR)
            return SpoolerRefusalText(TSpoolerRefusal::NotAPrintService, QString(), BrokenHttpAnswerText);
        return SpoolerRefusalText(TSpoolerRefusal::ServiceError, QString(), QStringLiteral("HTTP %1").arg(status));
    }
    const int status = cups.ippGetStatusCode(answer);
    if (status <= IPP_STATUS_OK_CONFLICTING || status == IPP_STATUS_ERROR_NOT_FOUND)
        return QString();
    ipp_attribute_t *message = cups.ippFindAttribute(answer, "status-message", IPP_TAG_TEXT);
    const QString said = IppStatusText(status, message ? cups.ippGetString(message, 0, nullptr) : nullptr);
    return SpoolerRefusalText(LoginRefused(status) ? NotAllowedRefusal() : TSpoolerRefusal::ServiceError,
                              QString(), said);
}

// Sends one question of the list: nullptr when it was no scheduler's answer (`error` says why).
ipp_t *AskList(TPrintServiceLink &link, ipp_op_t operation, QString *error)
{
    const auto &cups = Cups();
    ipp_t *request = cups.ippNewRequest(operation);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    ipp_t *answer = link.Ask(request, "/");
    NotePrintServiceProgress();
    *error = ListAnswerError(link, answer);
    if (!error->isEmpty() && answer) {
        cups.ippDelete(answer);
        return nullptr;
    }
    return answer;
}

// The printer-name of each printer the answer lists.
QList<QByteArray> NamesIn(ipp_t *answer)
{
    const auto &cups = Cups();
    QList<QByteArray> names;
    if (cups.ippGetStatusCode(answer) > IPP_STATUS_OK_CONFLICTING)
        return names;
    for (ipp_attribute_t *attribute = cups.ippFirstAttribute(answer); attribute;
         attribute = cups.ippNextAttribute(answer)) {
        const char *name = cups.ippGetName(attribute);
        if (cups.ippGetGroupTag(attribute) != IPP_TAG_PRINTER || !name || std::strcmp(name, "printer-name") != 0
            || cups.ippGetValueTag(attribute) != IPP_TAG_NAME)
            continue;
        const char *value = cups.ippGetString(attribute, 0, nullptr);
        names.append(QByteArray(value ? value : ""));
    }
    return names;
}

int CompareNoCase(const QByteArray &left, const QByteArray &right)
{
    return left.compare(right, Qt::CaseInsensitive);
}

// libcups' order: by queue, the queue before its instances, the instances by name; case aside.
bool ListedBefore(const QByteArray &left, const QByteArray &right)
{
    const qsizetype leftSlash = left.indexOf('/');
    const qsizetype rightSlash = right.indexOf('/');
    if (const int queue = CompareNoCase(leftSlash < 0 ? left : left.left(leftSlash),
                                        rightSlash < 0 ? right : right.left(rightSlash));
        queue != 0)
        return queue < 0;
    if ((leftSlash < 0) != (rightSlash < 0))
        return leftSlash < 0;
    return leftSlash >= 0 && CompareNoCase(left.mid(leftSlash + 1), right.mid(rightSlash + 1)) < 0;
}

// A name given again replaces the value, as libcups keeps options.
void SetOption(TOptions &options, const QByteArray &name, const QByteArray &value)
{
    for (auto &[own, ownValue] : options)
        if (CompareNoCase(own, name) == 0) {
            ownValue = value;
            return;
        }
    options.append({name, value});
}

// The destinations of the list by name, case aside.
struct TNameIndex {
    QHash<QByteArray, QByteArray> Names;
    QByteArray Find(const QByteArray &name) const { return Names.value(name.toLower()); }
    void Add(const QByteArray &name) { Names.insert(name.toLower(), name); }
};

// One client options file (lpoptions), read as libcups reads it: "Dest" and "Default" lines of queues
// the service listed give their queue (or a new instance of it, made with its queue's options so far)
// their options; a "Default" line makes it the default unless the user named one.
void ReadClientOptions(const QByteArray &file, bool userDefault, TListedPrinters &list, TNameIndex &index)
{
    const auto &cups = Cups();
    cups_file_t *options = cups.cupsFileOpen(file.constData(), "r");
    if (!options)
        return;
    char line[8192];
    char *value = nullptr;
    int number = 0;
    while (cups.cupsFileGetConf(options, line, sizeof line, &value, &number)) {
        const bool isDefault = qstricmp(line, "default") == 0;
        if (!value || (!isDefault && qstricmp(line, "dest") != 0))
            continue;
        const char *end = value;
        while (*end && !std::isspace(static_cast<unsigned char>(*end)))
            ++end;
        const QByteArray destination(value, end - value);
        const qsizetype slash = destination.indexOf('/');
        const QByteArray queue = index.Find(slash < 0 ? destination : destination.left(slash));
        if (queue.isEmpty())
            continue;
        QByteArray name = slash < 0 ? queue : queue + destination.mid(slash);
        if (const QByteArray known = index.Find(name); !known.isEmpty()) {
            name = known;
        } else {
            index.Add(name);
            list.Names.append(name);
            list.Options.insert(name, list.Options.value(queue));
        }
        cups_option_t *parsed = nullptr;
        const int count = cups.cupsParseOptions(end, 0, &parsed);
        TOptions &own = list.Options[name];
        for (int i = 0; i < count; ++i)
            SetOption(own, QByteArray(parsed[i].name), QByteArray(parsed[i].value));
        cups.cupsFreeOptions(count, parsed);
        if (isDefault && !userDefault)
            list.Default = name;
    }
    cups.cupsFileClose(options);
}

// The printer the user named in the environment, as libcups reads it.
QByteArray UserDefault()
{
    QByteArray named = qgetenv("LPDEST");
    if (named.isEmpty() && qgetenv("PRINTER") != "lp")
        named = qgetenv("PRINTER");
    return named;
}

} // namespace

TListedPrinters AskListedPrinters(TPrintServiceLink &link)
{
    const auto &cups = Cups();
    TListedPrinters list;
    ipp_t *printers = AskList(link, IPP_OP_CUPS_GET_PRINTERS, &list.Error);
    if (!printers)
        return list;
    const QList<QByteArray> queues = NamesIn(printers);
    cups.ippDelete(printers);
    // CUPS says "not found" where it has no printer: a scheduler's own word, as an empty list is.
    if (queues.isEmpty()) {
        list.NoPrinter = true;
        return list;
    }
    TNameIndex index;
    for (const QByteArray &queue : queues)
        if (index.Find(queue).isEmpty()) {
            index.Add(queue);
            list.Names.append(queue);
        }
    // The default: the one the user named in the environment, else the one of the user's options,
    // else the service's.
    const QByteArray userDefault = UserDefault();
    QByteArray serviceDefault;
    if (userDefault.isEmpty()) {
        ipp_t *standard = AskList(link, IPP_OP_CUPS_GET_DEFAULT, &list.Error);
        if (!standard) {
            list.Names.clear();
            return list;
        }
        serviceDefault = NamesIn(standard).value(0);
        cups.ippDelete(standard);
    }
    const QByteArray root = qgetenv("CUPS_SERVERROOT");
    ReadClientOptions((root.isEmpty() ? QByteArray("/etc/cups") : root) + "/lpoptions", !userDefault.isEmpty(), list,
                      index);
    if (const QByteArray home = qgetenv("HOME"); !home.isEmpty())
        ReadClientOptions(home + "/.cups/lpoptions", !userDefault.isEmpty(), list, index);
    if (!userDefault.isEmpty())
        list.Default = index.Find(userDefault);
    else if (list.Default.isEmpty())
        list.Default = index.Find(serviceDefault);
    std::stable_sort(list.Names.begin(), list.Names.end(), ListedBefore);
    return list;
}
