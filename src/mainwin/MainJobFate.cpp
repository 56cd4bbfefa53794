#include "Main.h"

#include "FileLog.h"
#include "JobFate.h"
#include "MessageSink.h"
#include "PrintService.h"
#include "PrinterDevice.h"
#include "ProgramClock.h"

#include <QApplication>
#include <QTimer>
#include <memory>

namespace {
// A fate learned while a print is under way is asked for again after this long.
constexpr int FateRetryMs = 250;
// Jobs are watched while they are queued; the names of far older ones are settled long since.
constexpr qsizetype WatchedWaybillsKept = 4096;
// One box tells this many fates in full; the rest are counted.
constexpr qsizetype FatesShown = 20;

// "运单(编号49、50)", or, for waybills without a number, "运单(张三，2026-12-17 09:30:00打印)".
QString WaybillWords(const QStringList &names)
{
    bool numbered = true;
    for (const QString &name : names)
        numbered = numbered && name.startsWith(QStringLiteral("编号"));
    if (!numbered)
        return QStringLiteral("运单(%1)").arg(names.join(QStringLiteral("、")));
    QStringList numbers;
    for (const QString &name : names)
        numbers << name.mid(2);
    return QStringLiteral("运单(编号%1)").arg(numbers.join(QStringLiteral("、")));
}
} // namespace

QStringList TFrmMain::WaybillNames(const std::vector<TPageInFlight> &pages) const
{
    const QString printed = ProgramNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QStringList names;
    for (const TPageInFlight &page : pages) {
        QStringList numbers;
        for (const QString &number : page.Numbers)
            if (!number.isEmpty())
                numbers << number;
        if (!numbers.isEmpty()) {
            names << QStringLiteral("编号") + numbers.join(QStringLiteral("、"));
            continue;
        }
        // The first value the history keeps of it (not its title or key), as the history shows it.
        QString first;
        if (page.Rows) {
            const TStoredValueTexts &stored = page.Rows->Stored;
            for (qsizetype i = 0; i < stored.ColumnsA.size() && i < stored.ValuesA.size() && first.isEmpty(); ++i)
                if (stored.ColumnsA.at(i) != QLatin1String("Value_29") && stored.ColumnsA.at(i) != QLatin1String("Value_30"))
                    first = stored.ValuesA.at(i).toString().trimmed();
            for (qsizetype i = 0; i < stored.ValuesB.size() && first.isEmpty(); ++i)
                first = stored.ValuesB.at(i).toString().trimmed();
        }
        if (first.size() > 40)
            first = first.left(39) + QChar(0x2026);
        names << (first.isEmpty() ? QStringLiteral("%1打印").arg(printed)
                                  : QStringLiteral("%1，%2打印").arg(first, printed));
    }
    return names;
}

void TFrmMain::NoteWatchedWaybills(PrinterDevice *printer, const QStringList &waybills)
{
    const quint64 watch = printer ? printer->JobWatch() : 0;
    if (watch == 0)
        return;
    WatchedWaybills.insert(watch, waybills);
    while (WatchedWaybills.size() > WatchedWaybillsKept)
        WatchedWaybills.erase(WatchedWaybills.begin());
    if (RunsWatchingJobs > 0)
        RunJobWatches.append(watch);
}

QString TFrmMain::JobFateWords(const QList<TJobFate> &fates)
{
    QStringList lines;
    QStringList reprint;
    bool stopped = false;
    for (qsizetype i = 0; i < fates.size(); ++i) {
        const TJobFate &fate = fates.at(i);
        QString which = QStringLiteral("这份文档");
        bool waybill = false;
        if (const auto names = WatchedWaybills.constFind(fate.Watch); names != WatchedWaybills.cend()) {
            which = names->isEmpty() ? QStringLiteral("这张运单") : WaybillWords(*names);
            waybill = true;
            // A stopped printer may still be told of again: the job is watched on.
            if (fate.Kind != TJobFateKind::PrinterStopped)
                WatchedWaybills.erase(names);
        }
        stopped = stopped || fate.Kind == TJobFateKind::PrinterStopped;
        if (i < FatesShown) {
            lines << JobFateText(fate, which);
            // The job was taken: its rows were committed and its number handed out, as for a printed
            // waybill.
            if (waybill && fate.Kind != TJobFateKind::PrinterStopped)
                reprint << which;
        }
    }
    if (fates.size() > FatesShown)
        lines << QStringLiteral("……另有%1个打印任务没有打印出来或在队列中等待，请查看打印机的打印队列。").arg(fates.size() - FatesShown);
    if (!reprint.isEmpty())
        lines << QStringLiteral("%1已记入历史记录，编号不会再次使用。请排除故障后在\"历史记录查询统计\"中找到%2重新打印。")
                     .arg(reprint.join(QStringLiteral("、")),
                          reprint.size() > 1 ? QStringLiteral("它们") : reprint.first());
    if (stopped)
        lines << QStringLiteral("已停止的打印机恢复后，队列中的运单会打印出来，不需要重新打印。");
    return lines.join(QStringLiteral("\r\n"));
}

void TFrmMain::TellJobFates()
{
    // Never in the middle of a print: a box then would hold back the rows of a job the queue took, or
    // the run that takes the fates before its next page.
    if (PrintRunDepth > 0 || RunsWatchingJobs > 0 || PrintsUnderway > 0 || WaitingForPrintService()
        || QApplication::activeModalWidget()) {
        if (!std::exchange(JobFateRetryArmed, true))
            QTimer::singleShot(FateRetryMs, this, [this] {
                JobFateRetryArmed = false;
                TellJobFates();
            });
        return;
    }
    const QList<TJobFate> fates = TakeJobFates();
    if (fates.isEmpty())
        return;
    const QString text = JobFateWords(fates);
    LogError(QStringLiteral("job fate: ") + text);
    MessageSink()->MessageBox(text, JobFateCaption, MB_ICONERROR);
}

QString TFrmMain::TakeRunJobFates(bool askNow, const PrinterDevice *printerDevice, bool *unanswered)
{
    const QList<quint64> own = RunJobWatches;
    if (own.isEmpty())
        return QString();
    // What the service knows now, not only what the watch learned so far: the next page goes out only
    // if none of the run's jobs failed by now.
    const auto printer = [printerDevice] { return printerDevice ? printerDevice->PrinterName() : QString(); };
    bool answered = true;
    if (askNow && AnyWatched(own)) {
        auto asked = std::make_shared<bool>(false);
        answered = WaitForPrintService(printer(), [own, asked] { *asked = AskJobFatesNow(own); }) && *asked;
    }
    const QList<TJobFate> fates = TakeJobFates([&own](const TJobFate &fate) { return own.contains(fate.Watch); });
    if (fates.isEmpty()) {
        // A service silent for the bound would be so for the next page too: the run stops here.
        if (answered || PrintServiceWaitsEnded())
            return QString();
        if (unanswered)
            *unanswered = true;
        return SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, printer(), QString());
    }
    const QString text = JobFateWords(fates);
    LogError(QStringLiteral("job fate: ") + text);
    return text;
}
