#include "Design.h"
#include "EditPanels.h"
#include "Main.h"
#include "FrmConfig.h"
#include "PrivateCups.h"
#include "RoadSteps.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QPageSize>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

// Printers as a shop has them. A queue of cups-filters' generic PDF driver as it ships, standard
// papers only, no custom size: the waybill template is 231 x 127 mm, which this printer does not
// have. Its jobs, the print and the reprint of the last job alike, keep the printer's paper, each
// value at its millimetres from the paper's edge: nothing fitted or turned. And a queue set to fit
// every page to the paper and turn it, whose defaults the program's jobs override.

namespace {

constexpr double MmPerPoint = 25.4 / 72;
constexpr double MmPerPixel = 25.4 / 96;   // the design page

// Two values: one near the form's top left corner, one far from it, where a page fitted to the
// paper would move it by centimetres.
const QString NearValue = QStringLiteral("张三");
const QString FarValue = QStringLiteral("李四");

// A waybill template (of the new-template dialog's own size, 231 x 127 mm, when none is given) with
// the near value's field at the top left and the far value's at `far` (design pixels).
bool RoadWaybillWithTwoFields(TRoadProgram &program, QSize formMm = QSize(), QPoint far = QPoint(600, 300))
{
    const QString category = QStringLiteral("快递单");
    if (!program.Start() || !RoadNewCategory(program, category) || !RoadSelectNode(program, category) ||
        !RoadNewTemplate(program, QStringLiteral("中通运单"), QString(), formMm.width(), formMm.height()))
        return false;
    bool designed = false;
    RoadDesign(program, [&](TFrmDesign *designer) {
        if (!RoadAddControl(designer, QStringLiteral("编辑框"), QPoint(60, 80)) ||
            !RoadAddControl(designer, QStringLiteral("编辑框"), far))
            return;
        auto saved = AnswerNextBox(QMessageBox::Ok);
        designed = ClickCaption(designer, QStringLiteral("保存模板"));
    });
    const QList<QWidget *> edits = RoadPageEdits(program);
    return designed && edits.size() == 2 && TypeInto(edits[0], NearValue) && TypeInto(edits[1], FarValue);
}

// Where a field stands on the form, in millimetres from its top left edge.
QRectF FieldMm(TRoadProgram &program, int index)
{
    QWidget *edit = RoadPageEdits(program).value(index);
    // The form's page: its top left corner is the paper's.
    TEditPanels *page = program.Window()->CurrentPage;
    QWidget *form = page ? page->DesignPanel.data() : nullptr;
    if (!edit || !form || !form->isAncestorOf(edit))
        return QRectF();
    const QRect box(edit->mapTo(form, QPoint(0, 0)), edit->size());
    return QRectF(box.x() * MmPerPixel, box.y() * MmPerPixel, box.width() * MmPerPixel, box.height() * MmPerPixel);
}

// What pdfinfo and pdftotext -bbox read of a job: its page, how it is turned, and where the two
// values stand, in millimetres from the page's top left edge.
struct TJobPage {
    QSizeF PageMm;
    int Rotation = -1;
    QRectF Near;
    QRectF Far;
};

QRectF WordMm(const QString &pdf, const QString &word)
{
    const QRectF points = PdfWordBox(pdf, word);
    return QRectF(points.x() * MmPerPoint, points.y() * MmPerPoint, points.width() * MmPerPoint,
                  points.height() * MmPerPoint);
}

TJobPage ReadJob(const QString &pdf)
{
    TJobPage job;
    job.PageMm = PdfPageSizeMm(pdf);
    QByteArray info;
    RunProgram(QStringLiteral("pdfinfo"), {pdf}, QByteArray(), &info);
    const QRegularExpressionMatch rotation =
        QRegularExpression(QStringLiteral("^Page rot:\\s*([0-9]+)"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(info));
    if (rotation.hasMatch())
        job.Rotation = rotation.captured(1).toInt();
    job.Near = WordMm(pdf, NearValue);
    job.Far = WordMm(pdf, FarValue);
    return job;
}

// The job stands on the printer's own paper, unturned, each value inside its field as the form has it.
void ExpectOnTheForm(const TJobPage &job, const QSizeF &paperMm, const QRectF &nearField, const QRectF &farField)
{
    EXPECT_NEAR(job.PageMm.width(), paperMm.width(), 0.5);
    EXPECT_NEAR(job.PageMm.height(), paperMm.height(), 0.5);
    EXPECT_EQ(job.Rotation, 0);
    // Half a millimetre for the glyphs' own bearings.
    const auto inside = [](const QRectF &word, const QRectF &field) {
        return !word.isNull() && field.adjusted(-0.5, -0.5, 0.5, 0.5).contains(word);
    };
    EXPECT_TRUE(inside(job.Near, nearField)) << "the near value at (" << job.Near.x() << ", " << job.Near.y()
                                             << ") mm, its field at (" << nearField.x() << ", " << nearField.y() << ")";
    EXPECT_TRUE(inside(job.Far, farField)) << "the far value at (" << job.Far.x() << ", " << job.Far.y()
                                           << ") mm, its field at (" << farField.x() << ", " << farField.y() << ")";
}

// Waits for the queue's next completed job and reads it.
TJobPage NextJob(const TPrivateCups &cups, int before)
{
    if (!cups.WaitForCompletedJobs(TPrivateCups::PdfQueue, before + 1))
        return TJobPage();
    const QString pdf = cups.DevicePdf();
    return pdf.isEmpty() ? TJobPage() : ReadJob(pdf);
}

// "批量重复打印" on the ribbon page "打印": the count dialog confirmed as it opens (once).
bool RoadReprint(TRoadProgram &program)
{
    auto count = AnswerNextModal([](QWidget *dialog) { ClickCaption(dialog, QStringLiteral("确定")); });
    return RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("批量重复打印")) &&
           count->Wait(QStringLiteral("the reprint's count"));
}

void RoadAutoPaperFeed(TRoadProgram &program, bool on)
{
    auto answer = AnswerNextModal([&](QWidget *window) {
        if (auto *settings = dynamic_cast<TFrmConfig *>(window)) {
            QCheckBox *box = settings->CheckAutoPaperFeed;
            if (box->isChecked() != on)
                ClickWidget(box, QPoint(8, box->height() / 2));
            EXPECT_EQ(box->isChecked(), on);
        } else {
            ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" opened";
        }
        ClickCaption(window, QStringLiteral("保存并关闭"));
    });
    EXPECT_TRUE(RoadRibbonCommand(program, QStringLiteral("设置中心"), QStringLiteral("设置中心")));
    EXPECT_TRUE(answer->Wait());
}

} // namespace

// "打印" on the queue, then "批量重复打印" (the default printer, the same queue): with
// "(C).自动走纸" off neither asks for a paper; with it on both ask for the form's, which the printer
// lacks, and the status bar says so. Each job is on the queue's paper with the values where the form
// has them.
TEST(StockQueueRoads, PrintAndReprintKeepThePrintersPaper)
{
    TPrivateCups cups(TPrivateCups::TPdfDriver::Stock);
    ASSERT_TRUE(cups.Running());
    TRoadProgram program;
    ASSERT_TRUE(RoadWaybillWithTwoFields(program));
    const QRectF nearField = FieldMm(program, 0);
    const QRectF farField = FieldMm(program, 1);
    ASSERT_FALSE(nearField.isEmpty());
    // The queue's paper as the scheduler set it up (Letter or A4, after the machine's paper size).
    const QSizeF paper = QPrinterInfo::printerInfo(TPrivateCups::PdfQueue).defaultPageSize().size(QPageSize::Millimeter);
    ASSERT_FALSE(paper.isEmpty());
    const QString notTaken = PaperNotTakenNotice.arg(TPrivateCups::PdfQueue, QStringLiteral("231.00"), QStringLiteral("127.00"));
    QLabel *status = program.Window()->HintLabel;

    for (const bool autoFeed : {false, true}) {
        SCOPED_TRACE(autoFeed ? "(C).自动走纸 on" : "(C).自动走纸 off");
        RoadAutoPaperFeed(program, autoFeed);
        int before = cups.CompletedJobs(TPrivateCups::PdfQueue);
        {
            auto printer = AnswerPrinterList(nullptr, TPrivateCups::PdfQueue);
            ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("打印")));
            ASSERT_TRUE(printer->Wait(QStringLiteral("the printer list")));
        }
        const TJobPage printed = NextJob(cups, before);
        ExpectOnTheForm(printed, paper, nearField, farField);
        EXPECT_EQ(status->text() == notTaken, autoFeed) << status->text().toStdString();

        status->clear();
        before = cups.CompletedJobs(TPrivateCups::PdfQueue);
        ASSERT_TRUE(RoadReprint(program));
        const TJobPage reprinted = NextJob(cups, before);
        ExpectOnTheForm(reprinted, paper, nearField, farField);
        EXPECT_EQ(status->text() == notTaken, autoFeed) << status->text().toStdString();
        EXPECT_NEAR(reprinted.Far.x(), printed.Far.x(), 0.1);
        EXPECT_NEAR(reprinted.Far.y(), printed.Far.y(), 0.1);
    }
    program.Close();
    EXPECT_EQ(cups.CompletedJobNames(TPrivateCups::PdfQueue), QStringList(4, ProductBanner));
}

// Without a printer both jobs become PDF files of one paper: the form's with "(C).自动走纸" on,
// the PDF stand-in's own with it off.
TEST(StockQueueRoads, PrintAndReprintAgreeWithoutAPrinter)
{
    TRoadProgram program;
    ASSERT_TRUE(RoadWaybillWithTwoFields(program));
    const QSizeF formMm(231, 127);
    for (const bool autoFeed : {false, true}) {
        SCOPED_TRACE(autoFeed ? "(C).自动走纸 on" : "(C).自动走纸 off");
        RoadAutoPaperFeed(program, autoFeed);
        const QString printed = RoadPrintToPdf(program);
        ASSERT_FALSE(printed.isEmpty());
        const QStringList before = program.PdfFiles();
        ASSERT_TRUE(RoadReprint(program));
        const QStringList fresh = WaitForNewPdfs(program, before);
        ASSERT_EQ(fresh.size(), 1);
        const QSizeF printedMm = PdfPageSizeMm(printed);
        const QSizeF reprintedMm = PdfPageSizeMm(program.File(QStringLiteral("print/") + fresh.first()));
        EXPECT_NEAR(reprintedMm.width(), printedMm.width(), 0.5);
        EXPECT_NEAR(reprintedMm.height(), printedMm.height(), 0.5);
        EXPECT_EQ(qAbs(printedMm.width() - formMm.width()) < 0.5 && qAbs(printedMm.height() - formMm.height()) < 0.5,
                  autoFeed)
            << printedMm.width() << " x " << printedMm.height() << " mm";
    }
    program.Close();
}

// A queue that fits every page to its paper's printable area and turns it to landscape, and a form
// of 180 x 120 mm: smaller than the queue's Letter and turned to it. Printed on the form's own paper
// ("(C).自动走纸" on) and on the queue's (off, the form in the paper's corner), the job is as drawn:
// its page of that paper's size and unturned, each value at the form's millimetres.
TEST(StockQueueRoads, AQueueThatFitsAndTurnsPrintsTheFormAsDrawn)
{
    TPrivateCups cups(TPrivateCups::TPdfDriver::FormPaper, TPrivateCups::TQueueDefaults::FitAndTurn);
    ASSERT_TRUE(cups.Running());
    TRoadProgram program;
    const QSizeF formMm(180, 120);
    ASSERT_TRUE(RoadWaybillWithTwoFields(program, formMm.toSize(), QPoint(480, 300)));
    const QRectF nearField = FieldMm(program, 0);
    const QRectF farField = FieldMm(program, 1);
    ASSERT_FALSE(nearField.isEmpty());
    ASSERT_LT(farField.right(), formMm.width());
    ASSERT_LT(farField.bottom(), formMm.height());
    const QSizeF letterMm(215.9, 279.4);
    ASSERT_EQ(QPrinterInfo::printerInfo(TPrivateCups::PdfQueue).defaultPageSize().id(), QPageSize::Letter);

    for (const bool autoFeed : {true, false}) {
        SCOPED_TRACE(autoFeed ? "(C).自动走纸 on" : "(C).自动走纸 off");
        RoadAutoPaperFeed(program, autoFeed);
        const int before = cups.CompletedJobs(TPrivateCups::PdfQueue);
        {
            auto printer = AnswerPrinterList(nullptr, TPrivateCups::PdfQueue);
            ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("打印")));
            ASSERT_TRUE(printer->Wait(QStringLiteral("the printer list")));
        }
        ExpectOnTheForm(NextJob(cups, before), autoFeed ? formMm : letterMm, nearField, farField);
    }
    program.Close();
}

// Queues whose defaults turn the page, put several on a sheet, mirror it, print a label on it, print
// only some pages or take a paper larger than the form, one queue set anew for each: "打印" comes out
// as drawn, its one page unturned on the form's paper (or the queue's, the form at its top left
// corner), each value in its field, nothing added.
TEST(StockQueueRoads, NoQueueDefaultChangesTheForm)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TRoadProgram program;
    ASSERT_TRUE(RoadWaybillWithTwoFields(program));
    const QRectF nearField = FieldMm(program, 0);
    const QRectF farField = FieldMm(program, 1);
    ASSERT_FALSE(nearField.isEmpty());
    RoadAutoPaperFeed(program, true);
    const QSizeF formMm(231, 127);
    const QString label = QStringLiteral("QELV-LABEL");
    // A shop's paper is the queue's, as its copies are: a form on a larger sheet stands at the
    // sheet's top left corner, where the program's coordinates start.
    const QSizeF largerMm(300, 200);
    static const struct {
        const char *Defaults;   // NAME=VALUE, as lpadmin -o NAME-default=VALUE sets them
        const char *Names;
        bool QueuePaper = false;   // the queue's default paper is larger than the form
    } rows[] = {
        {"landscape=true print-scaling=fit orientation-requested=4", "landscape print-scaling orientation-requested"},
        {"number-up=2", "number-up"},
        {"booklet=on", "booklet"},
        {"mirror=true", "mirror"},
        {"page-label=QELV-LABEL", "page-label"},
        {"page-set=even", "page-set"},
        {"page-ranges=2", "page-ranges"},
        {"PageSize=Custom.300x200mm", "PageSize", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Defaults);
        ASSERT_TRUE(cups.SetDefaults(TPrivateCups::PdfQueue, QString::fromLatin1(row.Defaults).split(' ')));
        const int before = cups.CompletedJobs(TPrivateCups::PdfQueue);
        {
            auto printer = AnswerPrinterList(nullptr, TPrivateCups::PdfQueue);
            ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("打印")));
            ASSERT_TRUE(printer->Wait(QStringLiteral("the printer list")));
        }
        ASSERT_TRUE(cups.WaitForCompletedJobs(TPrivateCups::PdfQueue, before + 1));
        const QString pdf = cups.DevicePdf();
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_EQ(PdfPageCount(pdf), 1);
        ExpectOnTheForm(ReadJob(pdf), row.QueuePaper ? largerMm : formMm, nearField, farField);
        EXPECT_FALSE(PdfText(pdf).contains(label));
        ASSERT_TRUE(cups.RemoveDefaults(TPrivateCups::PdfQueue, QString::fromLatin1(row.Names).split(' ')));
    }
    program.Close();
}
