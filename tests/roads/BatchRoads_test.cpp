#include "../../apps/TerminationSignals.h"
#include "AppFolder.h"
#include "Design.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "FrmConfig.h"
#include "Main.h"
#include "MainExcelRows.h"
#include "PEdit.h"
#include "PEditDesigned.h"
#include "PLetterSN.h"
#include "PrintControls.h"
#include "PrivateCups.h"
#include "RoadSteps.h"
#include "TestSupport.h"
#include "WenkSqlDb.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString TemplateTitle = QStringLiteral("韵达批量");
const QString FirstNumber = QStringLiteral("7700000001");
constexpr int RowCount = 100;

QString RecipientName(int row)
{
    return QStringLiteral("收件人%1").arg(row, 3, 10, QLatin1Char('0'));
}

// The rows a shop exports: a name and an address per recipient, under a caption row, written by
// openpyxl (.xlsx) or xlwt (.xls).
QString WriteRecipients(const QString &folder, const QString &suffix, int count = RowCount)
{
    const QString file = folder + QStringLiteral("收件人") + suffix;
    QList<QStringList> rows{{QStringLiteral("姓名"), QStringLiteral("地址")}};
    for (int row = 1; row <= count; ++row)
        rows << QStringList{RecipientName(row), QStringLiteral("北京市海淀区中关村大街%1号").arg(row)};
    EXPECT_TRUE(WriteWorkbook(file, rows));
    return file;
}

// A template file from an older installation, where the designer still bound fields to a
// worksheet: two text fields bound to the columns "姓名" and "地址" of a data source this
// installation does not have, and a waybill number. Its markup is written by hand in tests/data and
// packed into a template file by a script of the tests.
QString WriteBoundTemplateFile(const QString &file)
{
    const QString data = SourceFolder() + QStringLiteral("tests/data/roads/");
    QByteArray out;
    EXPECT_EQ(RunProgram(QStringLiteral("/usr/bin/python3"),
                         {data + QStringLiteral("pack_template.py"), data + QStringLiteral("韵达批量.template.xml"),
                          data + QStringLiteral("韵达批量.settings.xml"), file, TemplateTitle, QStringLiteral("快递单")},
                         QByteArray(), &out),
              0)
        << out.toStdString();
    return file;
}

// The bound text fields of the designer's page, top first.
QList<QWidget *> DesignerEdits()
{
    QList<QWidget *> edits;
    for (const QPointer<QWidget> &control : CurrentControlList())
        if (qobject_cast<TQELVEdit *>(control.data()))
            edits << control;
    std::sort(edits.begin(), edits.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    return edits;
}

// In the designer: the recipients' workbook set up as a new data source ("设置绑定的Excel文件"),
// then the first field bound to its sheet and "姓名", the second to "地址"; saved.
void BindToWorkbook(TFrmDesign *designer, const QString &workbook)
{
    const QList<QWidget *> edits = DesignerEdits();
    ASSERT_EQ(edits.size(), 2);
    ASSERT_TRUE(ClickWidget(edits[0]));
    std::unique_ptr<TModalAnswer> newSource, file;
    auto sources = AnswerNextModal([&](QWidget *window) {
        newSource = AnswerNextModal([&](QWidget *dialog) {
            ASSERT_TRUE(ClickCaption(dialog, QStringLiteral("Excel")));
            ASSERT_TRUE(TypeInto(VisibleLineEdit(dialog, 0), QStringLiteral("收件人表")));
            file = AnswerNextFileDialog(workbook);
            ASSERT_TRUE(ClickCaption(dialog, QStringLiteral("选择连接")));
            ASSERT_TRUE(file->Wait(QStringLiteral("the workbook's file dialog")));
            ClickCaption(dialog, QStringLiteral("确定"));
        });
        ASSERT_TRUE(ClickCaption(window, QStringLiteral("新建")));
        ASSERT_TRUE(newSource->Wait(QStringLiteral("\"新建数据库联接\"")));
        ClickCaption(window, QStringLiteral("关闭"));
    });
    ASSERT_TRUE(ChooseInCombo(designer->DbConnCombobox, QStringLiteral("设置绑定的Excel文件")) ||
                designer->DbConnCombobox->currentIndex() == -1);
    ASSERT_TRUE(sources->Wait(QStringLiteral("\"外部数据源设置\"")));
    ASSERT_TRUE(newSource && newSource->Answered()) << "no \"新建数据库联接\" window";
    ASSERT_TRUE(file && file->Answered()) << "no file dialog for the workbook";
    ASSERT_TRUE(ChooseInCombo(designer->DbConnCombobox, QStringLiteral("收件人表")));
    ASSERT_GT(designer->DbTableCombobox->count(), 0);
    ASSERT_TRUE(ChooseInCombo(designer->DbTableCombobox, designer->DbTableCombobox->itemText(0)));
    ASSERT_TRUE(ChooseInCombo(designer->CBFieldCombobox, QStringLiteral("姓名")));
    ASSERT_TRUE(ClickWidget(edits[1]));
    ASSERT_TRUE(ChooseInCombo(designer->CBFieldCombobox, QStringLiteral("地址")));
    auto saved = AnswerNextBox(QMessageBox::Ok);
    ASSERT_TRUE(ClickCaption(designer, QStringLiteral("保存模板")));
}

// The library gets the template file ("导入模板") into a new category, the designer binds it to
// the workbook, and the page shows the rows.
void RoadBoundTemplate(TRoadProgram &program, const QString &workbook, int rows = RowCount)
{
    ASSERT_TRUE(program.Start());
    const QString file = WriteBoundTemplateFile(program.File(QStringLiteral("韵达批量.Qelv")));
    ASSERT_TRUE(RoadNewCategory(program, QStringLiteral("快递单")));
    std::unique_ptr<TModalAnswer> imported;
    auto importing = AnswerNextModal([&](QWidget *form) {
        auto files = AnswerNextFileDialog(file);
        ASSERT_TRUE(ClickCaption(form, QStringLiteral("...")));
        ASSERT_TRUE(files->Wait(QStringLiteral("the template's file dialog")));
        imported = AnswerNextBox(QMessageBox::Ok);
        ClickCaption(form, QStringLiteral("确定"));
    });
    ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("模板管理"), QStringLiteral("导入模板")));
    ASSERT_TRUE(importing->Wait(QStringLiteral("\"导入模板\"")));
    imported.reset();
    ASSERT_TRUE(RoadSelectNode(program, TemplateTitle));
    ASSERT_TRUE(RoadDesign(program, [&](TFrmDesign *designer) { BindToWorkbook(designer, workbook); }));
    ASSERT_TRUE(program.Window()->ExcelTabel2 && program.Window()->ExcelTabel2->Active());
    ASSERT_EQ(program.Window()->ExcelTabel2->RecordCount(), rows);
}

QWidget *PageWaybillNumber(bool mustBe = true)
{
    for (const QPointer<QWidget> &control : ControlList())
        if (qobject_cast<TQelvLetterSN *>(control.data()) && control->isVisible())
            return control;
    if (mustBe)
        ADD_FAILURE() << "no waybill number on the page";
    return nullptr;
}

// "快速连续打印" over the rows with "自动连续快速打印" ticked: the range dialog answered (from the
// first row, or from the selected one), then each pause between pages: "是" to the question, the
// countdown left to run out. `interrupt` may act on a pause instead (true: it did). The number of
// pauses met.
int RoadBatchPrint(TRoadProgram &program, bool fromSelected, int pages,
                   const std::function<bool(int pause, QWidget *window)> &interrupt = nullptr)
{
    TFrmMain *main = program.Window();
    EXPECT_TRUE(SetChecked(main->AutoPrint));
    auto range = AnswerNextModal([fromSelected](QWidget *dialog) {
        if (fromSelected) {
            ASSERT_TRUE(ClickCaption(dialog, QStringLiteral("从选择的数据开始打印")));
        }
        ClickCaption(dialog, QStringLiteral("确定"));
    });
    std::vector<std::unique_ptr<TModalAnswer>> pauses;
    for (int pause = 0; pause < pages; ++pause)
        pauses.push_back(AnswerNextModal([pause, &interrupt](QWidget *window) {
            if (interrupt && interrupt(pause, window))
                return;
            if (qobject_cast<QMessageBox *>(window))
                ClickStandardButton(window, QMessageBox::Yes);
        }));
    EXPECT_TRUE(RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("快速连续打印")));
    EXPECT_TRUE(range->Wait(QStringLiteral("the range dialog")));
    int answered = 0;
    for (const auto &answer : pauses)
        answered += answer->Answered();
    return answered;
}

// The texts of the new PDFs, each checked to be one page.
QStringList NewPdfTexts(TRoadProgram &program, const QStringList &before)
{
    QStringList texts;
    for (const QString &name : program.PdfFiles()) {
        if (before.contains(name))
            continue;
        const QString file = program.File(QStringLiteral("print/") + name);
        EXPECT_EQ(PdfPageCount(file), 1) << name.toStdString();
        texts << PdfText(file);
    }
    return texts;
}

// The recipients' names found in the PDF texts.
QStringList NamesIn(const QStringList &texts)
{
    static const QRegularExpression name(QStringLiteral("收件人\\d{3}"));
    QStringList names;
    for (const QString &text : texts)
        for (const auto &match : name.globalMatch(text))
            names << match.captured();
    names.sort();
    return names;
}

// The history as isql-fb reads it after the program closed: the number of printed pages, and the
// waybill numbers and recipients of the waybill rows in the order they were written.
struct THistory {
    int Pages = -1;
    QStringList Numbers;
    QStringList Names;
};

THistory ReadHistory(const QString &database)
{
    THistory history;
    const TIsqlRows pages = IsqlSelect(database, QStringLiteral("select count(*) as PAGES from PP_PrintHistory"));
    const TIsqlRows rows = IsqlSelect(database, QStringLiteral("select trim(Value_31) as WAYBILL, trim(Value_1) as RECIPIENT "
                                                               "from PP_EXT_LETTER where iType = 1 order by ID"));
    EXPECT_TRUE(pages.Ok) << pages.Output.toStdString();
    EXPECT_TRUE(rows.Ok) << rows.Output.toStdString();
    if (pages.Ok && pages.Rows.size() == 1)
        history.Pages = pages.Rows[0].value(QStringLiteral("PAGES")).toInt();
    history.Numbers = rows.Column(QStringLiteral("WAYBILL"));
    history.Names = rows.Column(QStringLiteral("RECIPIENT"));
    return history;
}

QStringList Consecutive(qint64 first, int count)
{
    QStringList numbers;
    for (int i = 0; i < count; ++i)
        numbers << QString::number(first + i);
    return numbers;
}

class BatchRoads : public testing::TestWithParam<const char *> {};

} // namespace

// A workbook of 100 recipients bound to a template: "快速连续打印" over every row prints 100 pages
// with 100 history rows whose waybill numbers run on by one; a second run, from a row the user
// selects, goes on from the next number.
TEST_P(BatchRoads, EveryRowPrintsOnceWithTheNextWaybillNumber)
{
    TRoadProgram program;
    const QString workbook = WriteRecipients(program.Folder(), QString::fromLatin1(GetParam()));
    RoadBoundTemplate(program, workbook);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(TypeInto(PageWaybillNumber(), FirstNumber));

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(RoadBatchPrint(program, false, RowCount), RowCount);
    const qint64 elapsed = clock.elapsed();
    const QStringList first = NewPdfTexts(program, {});
    ASSERT_EQ(first.size(), RowCount) << "in " << elapsed << " ms";
    QStringList expected;
    for (int row = 1; row <= RowCount; ++row)
        expected << RecipientName(row);
    EXPECT_EQ(NamesIn(first), expected);
    program.Close();
    THistory history = ReadHistory(program.File(QStringLiteral("db/QELV_DATA3.FDB")));
    EXPECT_EQ(history.Pages, RowCount);
    EXPECT_EQ(history.Numbers, Consecutive(FirstNumber.toLongLong(), RowCount));

    // Started again: the page shows the next number; the run from row 98 prints its last 3 rows.
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(RoadSelectNode(program, TemplateTitle));
    ASSERT_TRUE(WaitFor([] { return PageWaybillNumber(false) != nullptr; }, QStringLiteral("the page's waybill number")));
    QWidget *number = PageWaybillNumber();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(VisibleCaption(number), QString::number(FirstNumber.toLongLong() + RowCount));
    const QStringList before = program.PdfFiles();
    ASSERT_TRUE(ClickItem(program.Window()->ExcelGrid, RecipientName(98)));
    EXPECT_EQ(RoadBatchPrint(program, true, 3), 3);
    EXPECT_EQ(NamesIn(NewPdfTexts(program, before)),
              (QStringList{RecipientName(98), RecipientName(99), RecipientName(100)}));
    program.Close();
    history = ReadHistory(program.File(QStringLiteral("db/QELV_DATA3.FDB")));
    EXPECT_EQ(history.Pages, RowCount + 3);
    EXPECT_EQ(history.Numbers, Consecutive(FirstNumber.toLongLong(), RowCount + 3));
    std::cout << "[ ROAD ] " << GetParam() << ": " << RowCount << " pages in " << elapsed << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Roads, BatchRoads, testing::Values(".xlsx", ".xls"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param + 1);
                         });

// A bound batch of 20 rows through "快速连续打印" on a printer queue: the queue completes 20 jobs,
// each the page of its row, nothing goes to the PDF stand-in, and the history holds 20 rows whose
// waybill numbers run on by one.
TEST(Roads, BatchPrintsEveryRowOnThePrinterQueue)
{
    constexpr int Rows = 20;
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TRoadProgram program;
    RoadBoundTemplate(program, WriteRecipients(program.Folder(), QStringLiteral(".xlsx"), Rows), Rows);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(TypeInto(PageWaybillNumber(), FirstNumber));
    EXPECT_EQ(RoadBatchPrint(program, false, Rows), Rows);
    ASSERT_TRUE(cups.WaitForCompletedJobs(TPrivateCups::PdfQueue, Rows));
    EXPECT_EQ(cups.CompletedJobs(TPrivateCups::PdfQueue), Rows);
    EXPECT_TRUE(program.PdfFiles().isEmpty());
    QStringList texts;
    for (const QString &document : cups.SentDocuments(TPrivateCups::PdfQueue)) {
        EXPECT_EQ(PdfPageCount(document), 1) << document.toStdString();
        texts << PdfText(document);
    }
    QStringList expected;
    for (int row = 1; row <= Rows; ++row)
        expected << RecipientName(row);
    EXPECT_EQ(NamesIn(texts), expected);
    program.Close();
    const THistory history = ReadHistory(program.File(QStringLiteral("db/QELV_DATA3.FDB")));
    EXPECT_EQ(history.Pages, Rows);
    EXPECT_EQ(history.Numbers, Consecutive(FirstNumber.toLongLong(), Rows));
}

namespace {

// "设置中心": "(B).自动定时连续打印" ticked with a short interval, saved.
void RoadTimedPrinting(TRoadProgram &program)
{
    ASSERT_TRUE(RoadSettingsCentre(program, [](TFrmConfig *settings) {
        ASSERT_TRUE(SetChecked(settings->CheckAutoTimedPrint));
        ASSERT_TRUE(TypeInto(settings->SpinPrintInterval, QStringLiteral("200")));
    }));
}

// What a batch left once the program closed: the history's waybill rows are exactly the recipients
// on the pages, with consecutive waybill numbers from `first`, and Config.ini's waybill number is the
// one after the last printed. The number of pages.
int CheckLeftBehind(const QString &folder, const QStringList &pdfs, qint64 first)
{
    QStringList texts;
    for (const QString &file : pdfs) {
        EXPECT_EQ(PdfPageCount(file), 1) << file.toStdString();
        texts << PdfText(file);
    }
    const THistory history = ReadHistory(folder + QStringLiteral("db/QELV_DATA3.FDB"));
    EXPECT_EQ(history.Pages, texts.size());
    QStringList names = history.Names;
    names.sort();
    EXPECT_EQ(names, NamesIn(texts));
    EXPECT_EQ(history.Numbers, Consecutive(first, int(texts.size())));
    // The page's waybill number is the one value of the section [LetterSN].
    QStringList numbers;
    for (const QString &line : IniSectionLines(folder + QStringLiteral("Config.ini"), QStringLiteral("LetterSN")))
        numbers << line.section(QLatin1Char('='), 1);
    EXPECT_EQ(numbers, QStringList{QString::number(first + texts.size())});
    return int(texts.size());
}

} // namespace

// A timed batch stopped the user's ways: "终止打印(按Esc键)" on the count-down that follows the third
// page, then, on a second run, the Esc key on the one that follows the second. The pages printed are
// the history's rows, the waybill numbers consecutive over both runs.
TEST(Roads, TimedBatchStopsOnTheCountDown)
{
    TRoadProgram program;
    const QString workbook = WriteRecipients(program.Folder(), QStringLiteral(".xlsx"));
    RoadBoundTemplate(program, workbook);
    if (HasFatalFailure())
        return;
    RoadTimedPrinting(program);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(TypeInto(PageWaybillNumber(), FirstNumber));

    struct TStop {
        int AfterPages;
        bool Key;
    };
    for (const TStop stop : {TStop{3, false}, TStop{2, true}}) {
        SCOPED_TRACE(stop.Key ? "Esc" : "终止打印(按Esc键)");
        const QStringList before = program.PdfFiles();
        QStringList figures;
        bool stopped = false;
        RoadBatchPrint(program, false, RowCount, [&](int pause, QWidget *window) {
            const auto *figure = window->findChild<QLabel *>(QStringLiteral("Label1"));
            figures << (figure ? figure->text() : QString());
            // The count-down comes before each page, the first one too.
            if (pause < stop.AfterPages) {
                // The interval passes on the program's clock.
                program.Ticks += 200;
                return true;
            }
            if (pause == stop.AfterPages) {
                // The stop takes when the count-down closes at once, before its interval has passed.
                const QPointer<QWidget> countDown(window);
                stopped = (stop.Key ? PressKey(Qt::Key_Escape)
                                    : ClickCaption(window, QStringLiteral("终止打印(按Esc键)"))) &&
                          WaitFor([countDown] { return !countDown || !countDown->isVisible(); },
                                  QStringLiteral("the count-down to close"), 3000);
            }
            return true;
        });
        EXPECT_TRUE(stopped);
        EXPECT_EQ(WaitForNewPdfs(program, before, stop.AfterPages).size(), stop.AfterPages);
        EXPECT_EQ(figures.size(), stop.AfterPages + 1) << "a count-down came after the stop";
        for (const QString &figure : figures)
            EXPECT_EQ(figure, QStringLiteral("200毫秒"));
    }
    QStringList pdfs;
    for (const QString &name : program.PdfFiles())
        pdfs << program.File(QStringLiteral("print/") + name);
    program.Close();
    EXPECT_EQ(CheckLeftBehind(program.Folder(), pdfs, FirstNumber.toLongLong()), 5);
}

// ---- The batch interrupted by a signal: SIGTERM in the middle of "快速连续打印".
//
// The batch runs in a child process (this binary again, this test asked by QELV_ROAD_CHILD to be the
// child), which runs the program's event loop as main() does: SIGTERM is taken by the program's own
// watcher, which ends the loop. The child leaves its program folder's path in the folder
// QELV_ROAD_CHILD names, for the parent to read what the program left there.

namespace {

// The child: the bound template of the roads above, then the batch inside the application's event
// loop until the program is told to end. "timed" in the mode prints with the count-down between
// pages instead of the question.
void RunBatchChild(const QString &out, const QString &mode)
{
    auto *program = new TRoadProgram;   // left to the parent, with its folder
    const QString workbook = WriteRecipients(program->Folder(), QStringLiteral(".xlsx"));
    RoadBoundTemplate(*program, workbook);
    if (testing::Test::HasFatalFailure())
        return;
    if (mode.contains(QLatin1String("timed")))
        RoadTimedPrinting(*program);
    ASSERT_TRUE(TypeInto(PageWaybillNumber(), FirstNumber));
    // The count-down between pages runs on the program's clock: 100 ms of it pass every 20 ms.
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [program] { program->Ticks += 100; });
    clock.start(20);
    QApplication::setQuitOnLastWindowClosed(true);
    QFile folder(out + QStringLiteral("/folder"));
    ASSERT_TRUE(folder.open(QIODevice::WriteOnly) && folder.write(program->Folder().toUtf8()) > 0);
    folder.close();
    QTimer::singleShot(0, [&] {
        RoadBatchPrint(*program, false, RowCount);
        QCoreApplication::exit(0);
    });
    QApplication::exec();
    EXPECT_TRUE(TerminationRequested());
    // The loop ended as main()'s does on the signal: the run ends without the close's questions.
    program->Window()->hide();
    program->Close();
    // The folder stays for the parent, which removes it.
    SetProgramFolderForTest(QString());
}

// Runs the child in `mode`; it gets SIGTERM once `signalAfter` PDFs are in its print folder. The
// child's program folder, and the number of PDFs seen at the signal.
std::pair<QString, int> RunChild(const QString &mode, const QString &out, int signalAfter)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QELV_ROAD_CHILD"), out);
    environment.insert(QStringLiteral("QELV_ROAD_CHILD_MODE"), mode);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=Roads.BatchEndsCleanlyOnSigterm")});
    EXPECT_TRUE(child.waitForStarted());
    int seen = -1;
    QString folder;
    QDeadlineTimer deadline(180000);
    while (!child.waitForFinished(50) && !deadline.hasExpired()) {
        if (seen >= 0)
            continue;
        QFile named(out + QStringLiteral("/folder"));
        if (!named.open(QIODevice::ReadOnly))
            continue;
        folder = QString::fromUtf8(named.readAll());
        const int pdfs = int(QDir(folder + QStringLiteral("print")).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
        if (pdfs >= signalAfter) {
            seen = pdfs;
            ::kill(pid_t(child.processId()), SIGTERM);
        }
    }
    if (child.state() != QProcess::NotRunning) {
        ADD_FAILURE() << "the child did not end";
        child.kill();
        child.waitForFinished();
    }
    const QByteArray output = child.readAll();
    EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                output.contains("[  PASSED  ] 1 test"))
        << output.toStdString();
    return {folder, seen};
}

} // namespace

// SIGTERM in the middle of the batch, with the question between pages and with the count-down: the
// batch stops at once and the program ends as after the close box; both databases open in isql-fb.
TEST(Roads, BatchEndsCleanlyOnSigterm)
{
    if (const QString out = qEnvironmentVariable("QELV_ROAD_CHILD"); !out.isEmpty()) {
        RunBatchChild(out, qEnvironmentVariable("QELV_ROAD_CHILD_MODE"));
        return;
    }
    for (const QString &mode : {QStringLiteral("term"), QStringLiteral("term timed")}) {
        SCOPED_TRACE(mode.toStdString());
        QTemporaryDir out;
        const auto [folder, seen] = RunChild(mode, out.path(), 5);
        ASSERT_GE(seen, 5);
        for (const QString &database : {QStringLiteral("QELV_DATA3.FDB"), QStringLiteral("QELV_AREA.FDB")}) {
            const TIsqlRows opens = IsqlSelect(folder + QStringLiteral("db/") + database,
                                               QStringLiteral("select count(*) as TABLES_ from rdb$relations"));
            EXPECT_TRUE(opens.Ok && opens.Rows.size() == 1) << database.toStdString() << opens.Output.toStdString();
        }
        QStringList pdfs;
        for (const QString &name : QDir(folder + QStringLiteral("print")).entryList({QStringLiteral("*.pdf")}, QDir::Files))
            pdfs << folder + QStringLiteral("print/") + name;
        const int pages = CheckLeftBehind(folder, pdfs, FirstNumber.toLongLong());
        EXPECT_GE(pages, seen);
        EXPECT_LE(pages, seen + 2) << "the batch went on after the signal";
        QDir(folder).removeRecursively();
    }
}
