/*
 * Checks the rules that turn one answer from the print service about a watched job into a step,
 * the reason given for a failed job, and the sentence shown to the user. The cases table pairs an
 * IPP job state, the job's reasons and the service's message with the step JudgeJobAnswer must
 * return. The other tests build a TJobFate field by field and compare JobFateText's whole
 * sentence, and feed oversized input to check that JobFateReason stays within JobFateReasonChars.
 */
#include "JobFate.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

// What one answer about a watched job comes to: a job the service cancelled or aborted is told, one
// the user or an operator cancelled is not, and one that waits where a hold keeps it is no failure.

namespace {

// Rule is only the label for a failing row. Reason is compared only when Step is Failed, so rows
// with any other step leave it empty.
const struct TJudgeCase {
    const char *Rule;
    int State;
    QStringList Reasons;
    QString Message;
    TJobWatchStep Step;
    QString Reason;     // the words told, for a failed job
} Cases[] = {
    {"the backend cancelled it (CUPS 2.4 names no canceller)", IPP_JSTATE_CANCELED,
     {QStringLiteral("processing-to-stop-point")}, QStringLiteral("Printer cannot print with supplied options."),
     TJobWatchStep::Failed, QStringLiteral("Printer cannot print with supplied options.")},
    {"the printer cancelled it, saying only why", IPP_JSTATE_CANCELED, {QStringLiteral("job-canceled-at-device")},
     QString(), TJobWatchStep::Failed, QStringLiteral("job-canceled-at-device")},
    {"aborted, with no words", IPP_JSTATE_ABORTED, {QStringLiteral("none")}, QString(), TJobWatchStep::Failed, QString()},
    {"aborted by the system", IPP_JSTATE_ABORTED, {QStringLiteral("aborted-by-system")}, QString(), TJobWatchStep::Failed,
     QStringLiteral("aborted-by-system")},
    {"the user cancelled it", IPP_JSTATE_CANCELED, {QStringLiteral("job-canceled-by-user")},
     QStringLiteral("Canceled by user."), TJobWatchStep::Settled, QString()},
    {"an operator cancelled it", IPP_JSTATE_CANCELED, {QStringLiteral("job-canceled-by-operator")}, QString(),
     TJobWatchStep::Settled, QString()},
    {"cancelled, and the service says nothing of why (a user's cancel on CUPS 2.4)", IPP_JSTATE_CANCELED,
     {QStringLiteral("processing-to-stop-point")}, QString(), TJobWatchStep::Settled, QString()},
    {"printed", IPP_JSTATE_COMPLETED, {QStringLiteral("job-completed-successfully")}, QString(), TJobWatchStep::Settled,
     QString()},
    {"printed, with warnings", IPP_JSTATE_COMPLETED, {QStringLiteral("job-completed-with-warnings")}, QString(),
     TJobWatchStep::Settled, QString()},
    {"completed, the document unprintable", IPP_JSTATE_COMPLETED,
     {QStringLiteral("job-completed-with-errors"), QStringLiteral("document-unprintable-error")}, QString(),
     TJobWatchStep::Failed, QStringLiteral("job-completed-with-errors, document-unprintable-error")},
    {"completed, the document's format wrong, with the service's words", IPP_JSTATE_COMPLETED,
     {QStringLiteral("document-format-error")}, QStringLiteral("Bad PDF."), TJobWatchStep::Failed,
     QStringLiteral("Bad PDF.")},
    {"held until the user releases it: still queued", IPP_JSTATE_HELD, {QStringLiteral("job-hold-until-specified")},
     QString(), TJobWatchStep::Watching, QString()},
    {"pending", IPP_JSTATE_PENDING, {QStringLiteral("none")}, QString(), TJobWatchStep::Watching, QString()},
    {"printing", IPP_JSTATE_PROCESSING, {QStringLiteral("job-printing")}, QStringLiteral("Printing page 1"),
     TJobWatchStep::Watching, QString()},
    {"stopped with its printer", IPP_JSTATE_STOPPED, {QStringLiteral("printer-stopped")}, QString(),
     TJobWatchStep::Watching, QString()},
};

} // namespace

TEST(JobFateRules, EachAnswerComesToItsStep)
{
    for (const TJudgeCase &row : Cases) {
        // All rows share one loop, so the trace names the row behind any failed expectation.
        SCOPED_TRACE(row.Rule);
        EXPECT_EQ(JudgeJobAnswer(row.State, row.Reasons, row.Message), row.Step);
        if (row.Step == TJobWatchStep::Failed) {
            // The rows show the message taking precedence over the reasons. "Bad PDF." is returned
            // instead of document-format-error. With no message, two reasons are joined as
            // "job-completed-with-errors, document-unprintable-error". A lone "none" with no
            // message gives an empty reason.
            EXPECT_EQ(JobFateReason(row.Reasons, row.Message), row.Reason);
        }
    }
}

TEST(JobFateRules, TheWordsNameTheWaybillThePrinterAndTheReason)
{
    // Kind is left at its default, and the expected sentence uses the cancelled wording. A
    // non-empty Reason adds a second line, "\r\n打印服务: " followed by the reason.
    TJobFate fate;
    fate.Printer = QStringLiteral("QelvJpeg");
    fate.Job = 7;
    fate.Reason = QStringLiteral("Printer cannot print with supplied options.");
    EXPECT_EQ(JobFateText(fate, QStringLiteral("运单(编号49)")),
              QStringLiteral("打印机[QelvJpeg]的打印服务接受了运单(编号49)的打印任务(任务号7)后又取消了它，没有打印出来"
                             "\r\n打印服务: Printer cannot print with supplied options."));
    fate.Kind = TJobFateKind::Aborted;
    // With Reason empty, the expected text ends after the first sentence, with no service line.
    fate.Reason.clear();
    EXPECT_EQ(JobFateText(fate, QStringLiteral("这张运单")),
              QStringLiteral("打印机[QelvJpeg]的打印服务接受了这张运单的打印任务(任务号7)后又中止了它，没有打印出来"));
    fate.Kind = TJobFateKind::NotPrinted;
    EXPECT_EQ(JobFateText(fate, QStringLiteral("这张运单")),
              QStringLiteral("打印机[QelvJpeg]的打印服务结束了这张运单的打印任务(任务号7)，但没有把它打印出来"));
    // A stopped printer is not a lost job: the text says the job waits in the queue and will print
    // once the printer is resumed.
    fate.Kind = TJobFateKind::PrinterStopped;
    fate.Reason = QStringLiteral("paper jam");
    EXPECT_EQ(JobFateText(fate, QStringLiteral("这张运单")),
              QStringLiteral("打印机[QelvJpeg]已停止，这张运单的打印任务(任务号7)在队列中等待，恢复打印机后会打印出来"
                             "\r\n打印服务: paper jam"));
}

// Whatever a service sends, what is shown of it is bounded: 40 reasons of 32,000 bytes each, a
// message of 5 MB.
TEST(JobFateRules, TheServicesWordsAreBounded)
{
    // Letters cycle from 'a', so the first reason is all 'a'. The result must still start with it
    // and fit within JobFateReasonChars, although the reasons total 1,280,000 characters.
    QStringList reasons;
    for (int i = 0; i < 40; ++i)
        reasons << QString(32000, QLatin1Char('a' + i % 26));
    const QString fromReasons = JobFateReason(reasons, QString());
    EXPECT_LE(fromReasons.size(), JobFateReasonChars);
    EXPECT_TRUE(fromReasons.startsWith(QStringLiteral("aaa"))) << fromReasons.left(40).toStdString();
    // A non-empty message replaces the reasons, so the bounded result starts with 'm'.
    const QString fromMessage = JobFateReason(reasons, QString(5 * 1024 * 1024, QLatin1Char('m')));
    EXPECT_LE(fromMessage.size(), JobFateReasonChars);
    EXPECT_TRUE(fromMessage.startsWith(QStringLiteral("mmm")));
    TJobFate fate;
    fate.Printer = QStringLiteral("QelvJpeg");
    fate.Reason = fromMessage;
    // The full sentence adds the printer name and fixed words to the bounded reason, which is why
    // 100 characters are allowed over the bound.
    EXPECT_LE(JobFateText(fate, QStringLiteral("这张运单")).size(), JobFateReasonChars + 100);
}
