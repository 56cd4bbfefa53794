#include "Main.h"

#include "FileLog.h"
#include "JobFate.h"
#include "MessageSink.h"
#include "PrintService.h"
#include "PrinterDevice.h"

#include <QApplication>
#include <QTimer>

namespace {
// A fate learned while a print is under way is asked for again after this long.
constexpr int FateRetryMs = 250;
// Watches end within seconds; the numbers of far older ones are settled long since.
constexpr qsizetype WatchedWaybillsKept = 512;
} // namespace

void TFrmMain::NoteWatchedWaybills(PrinterDevice *printer, const std::vector<TPageInFlight> &pages)
{
    const quint64 watch = printer ? printer->JobWatch() : 0;
    if (watch == 0)
        return;
    QStringList numbers;
    for (const TPageInFlight &page : pages)
        for (const QString &number : page.Numbers)
            if (!number.isEmpty())
                numbers << number;
    WatchedWaybills.insert(watch, numbers);
    while (WatchedWaybills.size() > WatchedWaybillsKept)
        WatchedWaybills.erase(WatchedWaybills.begin());
}

QString TFrmMain::JobFateWords(const TJobFate &fate)
{
    const auto waybill = WatchedWaybills.constFind(fate.Watch);
    if (waybill == WatchedWaybills.cend())
        return JobFateText(fate, QStringLiteral("这份文档"));
    const QString which = waybill->isEmpty()
                              ? QStringLiteral("这张运单")
                              : QStringLiteral("运单(编号%1)").arg(waybill->join(QStringLiteral("、")));
    WatchedWaybills.erase(waybill);
    // The job was taken: its rows were committed and its number handed out, as for a printed waybill.
    return JobFateText(fate, which)
           + QStringLiteral("\r\n%1已记入历史记录，编号不会再次使用。请排除故障后在\"历史记录查询统计\"中找到%1重新打印。")
                 .arg(which);
}

void TFrmMain::TellJobFates()
{
    // Never in the middle of a print: a box then would hold back the rows of a job the queue took, or
    // the run that takes the fates before its next page.
    if (PrintRunDepth > 0 || PrintsUnderway > 0 || WaitingForPrintService() || QApplication::activeModalWidget()) {
        if (!std::exchange(JobFateRetryArmed, true))
            QTimer::singleShot(FateRetryMs, this, [this] {
                JobFateRetryArmed = false;
                TellJobFates();
            });
        return;
    }
    for (const TJobFate &fate : TakeJobFates()) {
        const QString text = JobFateWords(fate);
        LogError(QStringLiteral("job fate: ") + text);
        MessageSink()->MessageBox(text, JobFateCaption, MB_ICONERROR);
    }
}

QString TFrmMain::TakeRunJobFates()
{
    QStringList texts;
    for (const TJobFate &fate : TakeJobFates())
        texts << JobFateWords(fate);
    return texts.join(QStringLiteral("\r\n"));
}
