#include "../../apps/TerminationSignals.h"
#include "Base64.h"
#include "Design.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "ExportRecord.h"
#include "FrmConfig.h"
#include "GridFileWriter.h"
#include "Main.h"
#include "MainExcelRows.h"
#include "PDesignPanel.h"
#include "PEdit.h"
#include "PEditDesigned.h"
#include "PLetterSN.h"
#include "PrintControls.h"
#include "PrivateCups.h"
#include "QELVXMLDocument.h"
#include "RoadSteps.h"
#include "SettingsXml.h"
#include "TemplateXml.h"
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
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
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

// The rows a shop exports: a name and an address per recipient, under a caption row.
QString WriteRecipients(const QString &folder, const QString &suffix, int rows = RowCount)
{
    const QString file = folder + QStringLiteral("收件人") + suffix;
    std::unique_ptr<TGridFileWriter> writer;
    if (suffix == QLatin1String(".xlsx"))
        writer = std::make_unique<TXlsxGridWriter>();
    else
        writer = std::make_unique<TXlsRecordWriter>();
    EXPECT_TRUE(writer->Begin(file, {QStringLiteral("姓名"), QStringLiteral("地址")}));
    for (int row = 1; row <= rows; ++row)
        writer->AddRow({RecipientName(row), QStringLiteral("北京市海淀区中关村大街%1号").arg(row)});
    EXPECT_TRUE(writer->Commit()) << writer->LastError().toStdString();
    return file;
}

// A template file from an older installation, where the designer still bound fields to a
// worksheet: two text fields bound to the columns "姓名" and "地址" of a data source this
// installation does not have, and a waybill number.
QString WriteBoundTemplateFile(const QString &file)
{
    QString xml;
    QStringList ids;
    {
        DesignerOpen = true;
        DesignerControlList.clear();
        TJvDesignScrollBox host;
        TEditPanels page(0, &host);
        page.Title = TemplateTitle;
        int top = 20;
        for (int flag : {1, 4}) {
            auto *edit = dynamic_cast<TQELVEdit *>(CreatePrintControl(QStringLiteral("TQELVEdit"), page.DesignPanel));
            edit->setGeometry(40, top, 300, 24);
            edit->EditDesign()->SetDbStoreFlag(flag);
            ids << edit->GetID();
            top += 60;
        }
        CreatePrintControl(LetterSNClassName(), page.DesignPanel)->setGeometry(40, top, 160, 30);
        xml = XmlAddValue(SaveTemplateXml(&page, nullptr), QStringLiteral("TITLE"), TemplateTitle, nullptr, true);
        DesignerControlList.clear();
        DesignerOpen = false;
    }
    QObject owner;
    QString settings = XmlDocumentText(LoadStartDocument());
    // 230 x 127 mm, offsets in millimetres, as "新建模版" stores a template's size.
    const std::pair<const char *, const char *> sizes[] = {
        {"REALWIDTH", "230"}, {"REALHEIGHT", "127"}, {"REALTYPE", "1"}, {"PRINTLEFT", "0"},
        {"PRINTTOP", "0"}, {"PrintPaperWidth", "230"}, {"PrintPaperHeight", "127"}};
    for (const auto &[key, value] : sizes)
        settings = XmlAddValue(settings, QString::fromLatin1(key), QString::fromLatin1(value), &owner, true);
    const QStringList fields = {QStringLiteral("姓名"), QStringLiteral("地址")};
    for (int i = 0; i < ids.size(); ++i) {
        const QString prefix = QStringLiteral("QELVDataBind_") + ids[i];
        settings = XmlAddValue(settings, prefix + QStringLiteral("DataBindType"), QStringLiteral("2"), &owner);
        settings = XmlAddValue(settings, prefix + QStringLiteral("DataBindName"), QStringLiteral("{0LD-50URCE}"), &owner);
        settings = XmlAddValue(settings, prefix + QStringLiteral("DataBindTable"), QStringLiteral("SHEET1$"), &owner);
        settings = XmlAddValue(settings, prefix + QStringLiteral("DataBindHelpName"), fields[i], &owner);
    }
    // The library stores both texts base64-encoded, and a template file carries them as stored.
    QByteArray record = NewExportRecord(EncodeStringEx(xml), EncodeStringEx(settings));
    TExportRecordInfo info;
    info.AppId = 29;
    info.Title = TemplateTitle;
    info.Category = QStringLiteral("快递单");
    info.HasDigest = true;
    info.MainVersion = 5;
    SetExportRecordInfo(record, info);
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(record) == record.size());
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
    Settle();
    std::unique_ptr<TModalAnswer> newSource, file;
    auto sources = AnswerNextModal([&](QWidget *window) {
        newSource = AnswerNextModal([&](QWidget *dialog) {
            ClickCaption(dialog, QStringLiteral("Excel"));
            TypeInto(VisibleLineEdit(dialog, 0), QStringLiteral("收件人表"));
            file = AnswerNextFileDialog(workbook);
            ClickCaption(dialog, QStringLiteral("选择连接"));
            Settle();
            ClickCaption(dialog, QStringLiteral("确定"));
        });
        ClickCaption(window, QStringLiteral("新建"));
        Settle();
        ClickCaption(window, QStringLiteral("关闭"));
    });
    ASSERT_TRUE(ChooseInCombo(designer->DbConnCombobox, QStringLiteral("设置绑定的Excel文件")) ||
                designer->DbConnCombobox->currentIndex() == -1);
    for (int wait = 0; !sources->Answered() && wait < 50; ++wait)
        Settle(20);
    ASSERT_TRUE(sources->Answered()) << "no \"外部数据源设置\" window";
    ASSERT_TRUE(newSource && newSource->Answered()) << "no \"新建数据库联接\" window";
    ASSERT_TRUE(file && file->Answered()) << "no file dialog for the workbook";
    ASSERT_TRUE(ChooseInCombo(designer->DbConnCombobox, QStringLiteral("收件人表")));
    ASSERT_GT(designer->DbTableCombobox->count(), 0);
    ASSERT_TRUE(ChooseInCombo(designer->DbTableCombobox, designer->DbTableCombobox->itemText(0)));
    ASSERT_TRUE(ChooseInCombo(designer->CBFieldCombobox, QStringLiteral("姓名")));
    ASSERT_TRUE(ClickWidget(edits[1]));
    Settle();
    ASSERT_TRUE(ChooseInCombo(designer->CBFieldCombobox, QStringLiteral("地址")));
    auto saved = AnswerNextBox(QStringLiteral("确定"));
    ASSERT_TRUE(ClickCaption(designer, QStringLiteral("保存模板")));
    Settle();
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
        ClickCaption(form, QStringLiteral("..."));
        Settle();
        EXPECT_TRUE(files->Answered());
        imported = AnswerNextBox(QStringLiteral("确定"));
        ClickCaption(form, QStringLiteral("确定"));
    });
    ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("模板管理"), QStringLiteral("导入模板")));
    Settle();
    ASSERT_TRUE(importing->Answered());
    imported.reset();
    ASSERT_TRUE(RoadSelectNode(program, TemplateTitle));
    Settle(50);
    ASSERT_TRUE(RoadDesign(program, [&](TFrmDesign *designer) { BindToWorkbook(designer, workbook); }));
    program.Window()->activateWindow();
    Settle();
    ASSERT_TRUE(program.Window()->ExcelTabel2 && program.Window()->ExcelTabel2->Active());
    ASSERT_EQ(program.Window()->ExcelTabel2->RecordCount(), rows);
}

QWidget *PageWaybillNumber()
{
    for (const QPointer<QWidget> &control : ControlList())
        if (qobject_cast<TQelvLetterSN *>(control.data()) && control->isVisible())
            return control;
    ADD_FAILURE() << "no waybill number on the page";
    return nullptr;
}

QStringList PdfFiles(TRoadProgram &program)
{
    return QDir(program.File(QStringLiteral("print"))).entryList({QStringLiteral("*.pdf")}, QDir::Files);
}

// "快速连续打印" over the rows with "自动连续快速打印" ticked: the range dialog answered (from the
// first row, or from the selected one), then each pause between pages: "是" to the question, the
// countdown left to run out. `interrupt` may act on a pause instead (true: it did). The number of
// pauses met.
int RoadBatchPrint(TRoadProgram &program, bool fromSelected, int pages,
                   const std::function<bool(int pause, QWidget *window)> &interrupt = nullptr)
{
    TFrmMain *main = program.Window();
    if (!main->AutoPrint->isChecked()) {
        EXPECT_TRUE(ClickWidget(main->AutoPrint, QPoint(6, main->AutoPrint->height() / 2)));
    }
    EXPECT_TRUE(main->AutoPrint->isChecked());
    auto range = AnswerNextModal([fromSelected](QWidget *dialog) {
        if (fromSelected)
            ClickCaption(dialog, QStringLiteral("从选择的数据开始打印"));
        ClickCaption(dialog, QStringLiteral("确定"));
    });
    std::vector<std::unique_ptr<TModalAnswer>> pauses;
    for (int pause = 0; pause < pages; ++pause)
        pauses.push_back(AnswerNextModal([pause, &interrupt](QWidget *window) {
            if (interrupt && interrupt(pause, window))
                return;
            if (qobject_cast<QMessageBox *>(window))
                ClickCaption(window, QStringLiteral("是(Y)"));
        }));
    EXPECT_TRUE(RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("快速连续打印")));
    Settle(50);
    EXPECT_TRUE(range->Answered());
    int answered = 0;
    for (const auto &answer : pauses)
        answered += answer->Answered();
    return answered;
}

// The texts of the new PDFs, each checked to be one page.
QStringList NewPdfTexts(TRoadProgram &program, const QStringList &before)
{
    QStringList texts;
    for (const QString &name : PdfFiles(program)) {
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
    const QString out = RunIsql(database, QStringLiteral("select 'P=' || count(*) from PP_PrintHistory;\n"
                                                         "select 'N=' || trim(Value_31) || ' M=' || trim(Value_1) "
                                                         "from PP_EXT_LETTER where iType = 1 order by ID;\n"));
    static const QRegularExpression pages(QStringLiteral("P=(\\d+)"));
    static const QRegularExpression row(QStringLiteral("N=(\\S*) M=(\\S*)"));
    if (const auto match = pages.match(out); match.hasMatch())
        history.Pages = match.captured(1).toInt();
    for (const auto &match : row.globalMatch(out)) {
        history.Numbers << match.captured(1);
        history.Names << match.captured(2);
    }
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
    if (QString::fromLatin1(GetParam()) == QLatin1String(".xlsx")) {
        const QList<QStringList> rows = WorkbookRows(workbook);
        ASSERT_EQ(rows.size(), RowCount + 1);
        EXPECT_EQ(rows[1], (QStringList{RecipientName(1), QStringLiteral("北京市海淀区中关村大街1号")}));
    }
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
    Settle(50);
    QWidget *number = PageWaybillNumber();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(VisibleCaption(number), QString::number(FirstNumber.toLongLong() + RowCount));
    const QStringList before = PdfFiles(program);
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
    EXPECT_TRUE(PdfFiles(program).isEmpty());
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

// ---- The batch interrupted: the program ends in the middle of "快速连续打印".
//
// The batch runs in a child process of this test program (this binary again, asked by
// QELV_ROAD_CHILD to be the child), started and ended the way main() starts and ends the program:
// Ctrl+C and SIGTERM taken by the programs' own watcher, the window's close ending the event loop.
// The child leaves its program folder's databases, Config.ini and PDFs in the folder QELV_ROAD_CHILD
// names, for the parent to read.

namespace {

const bool ChildTakesSignals = [] {
    if (qEnvironmentVariableIsSet("QELV_ROAD_CHILD"))
        EndOnTerminationSignals();
    return true;
}();

// "设置中心": "(B).自动定时连续打印" ticked with the shortest interval, saved.
void RoadTimedPrinting(TRoadProgram &program)
{
    auto settings = AnswerNextModal([](QWidget *window) {
        auto *config = dynamic_cast<TFrmConfig *>(window);
        ASSERT_NE(config, nullptr) << window->windowTitle().toStdString();
        if (!config->CheckAutoTimedPrint->isChecked())
            ClickWidget(config->CheckAutoTimedPrint, QPoint(6, config->CheckAutoTimedPrint->height() / 2));
        TypeInto(config->SpinPrintInterval, QStringLiteral("200"));
        ClickCaption(config, QStringLiteral("保存并关闭"));
    });
    ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("设置中心"), QStringLiteral("设置中心")));
    Settle();
    ASSERT_TRUE(settings->Answered());
}

void CopyInto(const QString &from, const QString &to)
{
    QFile::remove(to);
    EXPECT_TRUE(QFile::copy(from, to)) << from.toStdString();
}

} // namespace

// The child: the bound template of the road above, then the batch inside the application's event
// loop, as main() runs it, until the program is told to end (QELV_ROAD_CHILD_MODE "term": a signal
// from the parent; "close": the window closed at the sixth pause, after five pages, as its close box
// closes it). "timed" in the mode prints with the countdown between pages instead of the question.
TEST(BatchRoadsChild, PrintsUntilTheProgramEnds)
{
    const QString out = qEnvironmentVariable("QELV_ROAD_CHILD");
    if (out.isEmpty())
        GTEST_SKIP() << "run by Roads.BatchEndsCleanly*";
    const QString mode = qEnvironmentVariable("QELV_ROAD_CHILD_MODE");
    TRoadProgram program;
    const QString workbook = WriteRecipients(program.Folder(), QStringLiteral(".xlsx"));
    RoadBoundTemplate(program, workbook);
    if (HasFatalFailure())
        return;
    if (mode.contains(QLatin1String("timed")))
        RoadTimedPrinting(program);
    ASSERT_TRUE(TypeInto(PageWaybillNumber(), FirstNumber));
    // The countdown between pages runs on the program's clock: 100 ms of it pass every 20 ms.
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&program] { program.Ticks += 100; });
    clock.start(20);
    QApplication::setQuitOnLastWindowClosed(true);
    QFile folder(out + QStringLiteral("/folder"));
    ASSERT_TRUE(folder.open(QIODevice::WriteOnly) && folder.write(program.Folder().toUtf8()) > 0);
    folder.close();
    QTimer::singleShot(0, [&] {
        RoadBatchPrint(program, false, RowCount, [&](int pause, QWidget *window) {
            // Timed printing waits the interval typed in the settings centre: the countdown starts at it.
            if (mode.contains(QLatin1String("timed"))) {
                const auto *figure = window->findChild<QLabel *>(QStringLiteral("Label1"));
                const QRegularExpressionMatch shown =
                    QRegularExpression(QStringLiteral("^(\\d+)毫秒$")).match(figure ? figure->text() : QString());
                EXPECT_TRUE(shown.hasMatch() && shown.captured(1).toInt() > 0 && shown.captured(1).toInt() <= 200)
                    << (figure ? figure->text().toStdString() : std::string("no countdown"));
            }
            // Five pages have gone to the PDF: the user closes the window instead of going on.
            if (pause != 5 || !mode.contains(QLatin1String("close")))
                return false;
            program.Window()->close();
            return true;
        });
        QCoreApplication::exit(0);
    });
    QApplication::exec();
    program.Close();
    CopyInto(program.File(QStringLiteral("db/QELV_DATA3.FDB")), out + QStringLiteral("/QELV_DATA3.FDB"));
    CopyInto(program.File(QStringLiteral("db/QELV_AREA.FDB")), out + QStringLiteral("/QELV_AREA.FDB"));
    CopyInto(program.File(QStringLiteral("Config.ini")), out + QStringLiteral("/Config.ini"));
    QDir().mkpath(out + QStringLiteral("/print"));
    for (const QString &name : PdfFiles(program))
        CopyInto(program.File(QStringLiteral("print/") + name), out + QStringLiteral("/print/") + name);
}

namespace {

// Runs the child in `mode`. With signalAfter above 0 the child gets SIGTERM once that many PDFs
// are in its print folder; the number of PDFs seen then (-1: no signal sent). The child's output
// goes to the test log only when it failed.
int RunChild(const QString &mode, const QString &out, int signalAfter)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QELV_ROAD_CHILD"), out);
    environment.insert(QStringLiteral("QELV_ROAD_CHILD_MODE"), mode);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=BatchRoadsChild.PrintsUntilTheProgramEnds")});
    EXPECT_TRUE(child.waitForStarted());
    int seen = -1;
    QDeadlineTimer deadline(180000);
    while (!child.waitForFinished(50) && !deadline.hasExpired()) {
        if (signalAfter <= 0 || seen >= 0)
            continue;
        QFile folder(out + QStringLiteral("/folder"));
        if (!folder.open(QIODevice::ReadOnly))
            continue;
        const int pdfs = int(QDir(QString::fromUtf8(folder.readAll()) + QStringLiteral("print"))
                                 .entryList({QStringLiteral("*.pdf")}, QDir::Files)
                                 .size());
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
    return seen;
}

// What the interrupted batch left: both databases open in isql-fb; the waybill rows of the history
// are exactly the pages in the PDFs, with consecutive waybill numbers from the first; the number
// the page takes next is the one after the last printed. The number of pages.
int CheckLeftBehind(const QString &out)
{
    for (const QString &database : {QStringLiteral("QELV_DATA3.FDB"), QStringLiteral("QELV_AREA.FDB")})
        EXPECT_TRUE(RunIsql(out + QLatin1Char('/') + database, QStringLiteral("select 'OPENS' from rdb$database;\n"))
                        .contains(QStringLiteral("OPENS")))
            << database.toStdString();
    QStringList texts;
    const QDir print(out + QStringLiteral("/print"));
    for (const QString &name : print.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
        EXPECT_EQ(PdfPageCount(print.filePath(name)), 1) << name.toStdString();
        texts << PdfText(print.filePath(name));
    }
    const THistory history = ReadHistory(out + QStringLiteral("/QELV_DATA3.FDB"));
    EXPECT_EQ(history.Pages, texts.size());
    QStringList names = history.Names;
    names.sort();
    EXPECT_EQ(names, NamesIn(texts));
    EXPECT_EQ(history.Numbers, Consecutive(FirstNumber.toLongLong(), int(texts.size())));
    QFile config(out + QStringLiteral("/Config.ini"));
    EXPECT_TRUE(config.open(QIODevice::ReadOnly));
    const QString next = QString::number(FirstNumber.toLongLong() + texts.size());
    EXPECT_TRUE(QString::fromLatin1(config.readAll()).contains(QLatin1Char('=') + next + QStringLiteral("\r\n")))
        << "the next waybill number is " << next.toStdString();
    return int(texts.size());
}

} // namespace

// The window closed during the countdown after the fifth page: the batch ends there, with five
// pages in the history. (The question between pages blocks the window as a modal box does, so only
// the countdown leaves a batch to be closed in the middle.)
TEST(Roads, BatchEndsCleanlyWhenTheWindowCloses)
{
    QTemporaryDir out;
    RunChild(QStringLiteral("close timed"), out.path(), 0);
    EXPECT_EQ(CheckLeftBehind(out.path()), 5);
}

// SIGTERM in the middle of the batch, with the question between pages and with the countdown: the
// batch stops at once and the program ends as after the close box.
TEST(Roads, BatchEndsCleanlyOnSigterm)
{
    for (const QString &mode : {QStringLiteral("term"), QStringLiteral("term timed")}) {
        SCOPED_TRACE(mode.toStdString());
        QTemporaryDir out;
        const int seen = RunChild(mode, out.path(), 5);
        ASSERT_GE(seen, 5);
        const int pages = CheckLeftBehind(out.path());
        EXPECT_GE(pages, seen);
        EXPECT_LE(pages, seen + 2) << "the batch went on after the signal";
    }
}
