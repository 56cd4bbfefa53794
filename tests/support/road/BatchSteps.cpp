/*
 * Drives the main program through the batch-printing roads. It writes a recipients workbook,
 * imports an older template and binds its two fields to that workbook in the designer, then sets
 * timed printing and a tiled layout. It runs "快速连续打印" with each pause answered, and reads back
 * what the PDFs, the history database and Config.ini hold. The steps build on the road helpers,
 * which arm an answer for the next modal window before the click that opens it. So calls must
 * follow RoadBoundBatchTemplate, which starts the program, and come in the order a user takes
 * them.
 */
#include "BatchSteps.h"

#include "Design.h"
#include "DesignedControls.h"
#include "FrmConfig.h"
#include "Main.h"
#include "MainExcelRows.h"
#include "NumEdit.h"
#include "PEdit.h"
#include "PrintControls.h"
#include "PrintLayoutDialogs.h"
#include "RoadSteps.h"
#include "TestSupport.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSpinBox>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The template file of an older installation whose designer still bound its two text fields to a
// worksheet this installation does not have; its markup in tests/data, packed by the tests' script.
QString WriteBoundTemplateFile(const QString &file)
{
    // RunProgram returns the script's exit code. The script's output is joined to the failure
    // message, so a packing error shows in the log.
    const QString data = SourceFolder() + QStringLiteral("tests/data/roads/");
    QByteArray out;
    EXPECT_EQ(RunProgram(QStringLiteral("/usr/bin/python3"),
                         {data + QStringLiteral("pack_template.py"), data + QStringLiteral("韵达批量.template.xml"),
                          data + QStringLiteral("韵达批量.settings.xml"), file, BatchTemplateTitle, QStringLiteral("快递单")},
                         QByteArray(), &out),
              0)
        << out.toStdString();
    // The path is returned whether or not the script succeeded.
    return file;
}

// In the designer: the workbook set up as a new data source ("设置绑定的Excel文件"), the top field
// bound to its "姓名", the other to "地址"; saved.
void BindToWorkbook(TFrmDesign *designer, const QString &workbook)
{
    // The two fields are told apart by height on the design surface. After sorting by y, edits[0]
    // is the top one and gets "姓名"; edits[1] gets "地址".
    QList<QWidget *> edits;
    for (const QPointer<QWidget> &control : CurrentControlList())
        if (qobject_cast<TQELVEdit *>(control.data()))
            edits << control;
    std::sort(edits.begin(), edits.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    ASSERT_EQ(edits.size(), 2);
    ASSERT_TRUE(ClickWidget(edits[0]));
    std::unique_ptr<TModalAnswer> newSource, file;
    // The answers nest in the order the windows open. The sources window's answer is armed first.
    // Inside it, the "新建数据库联接" answer is armed before "新建" is clicked, and inside that one the
    // file dialog's answer is armed before "选择连接". Each answer catches only the next modal window.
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
    // Choosing the command entry opens the sources window and leaves the box empty. A false from
    // ChooseInCombo is therefore accepted when the box shows no entry (index -1).
    ASSERT_TRUE(ChooseInCombo(designer->DbConnCombobox, QStringLiteral("设置绑定的Excel文件")) ||
                designer->DbConnCombobox->currentIndex() == -1);
    ASSERT_TRUE(sources->Wait(QStringLiteral("\"外部数据源设置\"")));
    // Waiting on the outer window does not prove the nested windows came, so each nested answer is
    // checked here for having been made and answered.
    ASSERT_TRUE(newSource && newSource->Answered()) << "no \"新建数据库联接\" window";
    ASSERT_TRUE(file && file->Answered()) << "no file dialog for the workbook";
    // The new source, named "收件人表" in the dialog above, now shows in the connection box.
    ASSERT_TRUE(ChooseInCombo(designer->DbConnCombobox, QStringLiteral("收件人表")));
    ASSERT_GT(designer->DbTableCombobox->count(), 0);
    // The first table listed is taken, whatever its name.
    ASSERT_TRUE(ChooseInCombo(designer->DbTableCombobox, designer->DbTableCombobox->itemText(0)));
    ASSERT_TRUE(ChooseInCombo(designer->CBFieldCombobox, QStringLiteral("姓名")));
    // Clicking the second field makes it the current one, so the next field choice binds that
    // field.
    ASSERT_TRUE(ClickWidget(edits[1]));
    ASSERT_TRUE(ChooseInCombo(designer->CBFieldCombobox, QStringLiteral("地址")));
    // The OK answer is armed before saving so the box that saving shows is accepted. It lives
    // until the function returns.
    auto saved = AnswerNextBox(QMessageBox::Ok);
    ASSERT_TRUE(ClickCaption(designer, QStringLiteral("保存模板")));
}

} // namespace

QString BatchRecipientName(int row)
{
    // The row is zero-padded to three digits: row 7 gives "收件人007", which BatchNamesIn's \d{3}
    // matches. Row 1000 gives four digits, of which the pattern takes only three.
    return QStringLiteral("收件人%1").arg(row, 3, 10, QLatin1Char('0'));
}

QString WriteBatchRecipients(const QString &folder, const QString &suffix, int count)
{
    // The suffix is appended directly, so it must carry its own dot.
    const QString file = folder + QStringLiteral("收件人") + suffix;
    // The first row holds the captions. A count of 3 writes four rows, with recipients 001 to 003
    // on rows 1 to 3.
    QList<QStringList> rows{{QStringLiteral("姓名"), QStringLiteral("地址")}};
    for (int row = 1; row <= count; ++row)
        rows << QStringList{BatchRecipientName(row), QStringLiteral("北京市海淀区中关村大街%1号").arg(row)};
    EXPECT_TRUE(WriteWorkbook(file, rows));
    return file;
}

void RoadBoundBatchTemplate(TRoadProgram &program, const QString &workbook, int rows)
{
    ASSERT_TRUE(program.Start());
    // The template is packed into the program's own fresh folder.
    const QString file = WriteBoundTemplateFile(program.File(QStringLiteral("韵达批量.Qelv")));
    ASSERT_TRUE(RoadNewCategory(program, QStringLiteral("快递单")));
    std::unique_ptr<TModalAnswer> imported;
    // The import's confirmation answer is armed inside the form's handler, only after the file
    // dialog has been answered. It then catches the box that 确定 brings rather than the file
    // dialog.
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
    ASSERT_TRUE(RoadSelectNode(program, BatchTemplateTitle));
    ASSERT_TRUE(RoadDesign(program, [&](TFrmDesign *designer) { BindToWorkbook(designer, workbook); }));
    // After binding, the main window's workbook table must be open, and its record count must
    // equal the recipient rows, the caption row not counted.
    ASSERT_TRUE(program.Window()->ExcelTabel2 && program.Window()->ExcelTabel2->Active());
    ASSERT_EQ(program.Window()->ExcelTabel2->RecordCount(), rows);
}

QWidget *BatchWaybillNumber(bool mustBe)
{
    // The first visible waybill number control is returned; hidden ones are skipped.
    for (const QPointer<QWidget> &control : ControlList())
        if (qobject_cast<TQelvLetterSN *>(control.data()) && control->isVisible())
            return control;
    if (mustBe)
        ADD_FAILURE() << "no waybill number on the page";
    return nullptr;
}

void RoadBatchTimedPrinting(TRoadProgram &program)
{
    ASSERT_TRUE(RoadSettingsCentre(program, [](TFrmConfig *settings) {
        ASSERT_TRUE(SetChecked(settings->CheckAutoTimedPrint));
        // The interval is typed into the spin box as text, the way a user enters it.
        ASSERT_TRUE(TypeInto(settings->SpinPrintInterval, QStringLiteral("200")));
    }));
}

void RoadBatchTiles(TRoadProgram &program, int across, int widthMm)
{
    auto layout = AnswerNextModal([&](QWidget *window) {
        // A wrong window fails the assertion instead of being filled in.
        auto *dialog = dynamic_cast<TFrmPrintSettings *>(window);
        ASSERT_TRUE(dialog) << "not the layout dialog";
        ASSERT_TRUE(SetChecked(dialog->CBBoUserPrintSetting));
        ASSERT_TRUE(TypeInto(dialog->EdPrintXCount, QString::number(across)));
        ASSERT_TRUE(TypeInto(dialog->EdPrintXWidth, QString::number(widthMm)));
        // One copy down, so each page holds a single row of `across` copies.
        ASSERT_TRUE(TypeInto(dialog->EdPrintYCount, QStringLiteral("1")));
        ClickCaption(dialog, QStringLiteral("确定"));
    });
    ASSERT_TRUE(ClickCaption(program.Window(), QStringLiteral("打印布局")));
    ASSERT_TRUE(layout->Wait(QStringLiteral("\"打印布局设置\"")));
    // The main window's own fields are checked after the dialog closes, to show the settings were
    // taken.
    ASSERT_TRUE(program.Window()->UserPrintSetting);
    ASSERT_EQ(program.Window()->PrintXCount, across);
    ASSERT_EQ(program.Window()->PrintXWidth, widthMm);
}

int RoadBatchPrint(TRoadProgram &program, TBatchStart start, int pages,
                   const std::function<bool(int pause, QWidget *window)> &interrupt)
{
    EXPECT_TRUE(SetChecked(program.Window()->AutoPrint));
    auto range = AnswerNextModal([start](QWidget *dialog) {
        if (start == TBatchStart::SelectedRow) {
            ASSERT_TRUE(ClickCaption(dialog, QStringLiteral("从选择的数据开始打印")));
        }
        ClickCaption(dialog, QStringLiteral("确定"));
    });
    // One answer is armed for each page before the command starts the batch. Each catches the next
    // modal window, so answer number `pause` meets pause number `pause`. With pages 3, three
    // answers wait, and the result counts how many of them met a window.
    std::vector<std::unique_ptr<TModalAnswer>> pauses;
    for (int pause = 0; pause < pages; ++pause)
        pauses.push_back(AnswerNextModal([pause, &interrupt](QWidget *window) {
            // An interrupt that returns true has dealt with the window itself, and the default is
            // skipped. Otherwise a message box gets Yes, and any other window is left alone, so
            // its count-down runs out.
            if (interrupt && interrupt(pause, window))
                return;
            if (qobject_cast<QMessageBox *>(window))
                ClickStandardButton(window, QMessageBox::Yes);
        }));
    EXPECT_TRUE(RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("快速连续打印")));
    // Only the range dialog is waited on. The pauses are merely counted, so an answer that met no
    // window adds zero.
    EXPECT_TRUE(range->Wait(QStringLiteral("the range dialog")));
    int answered = 0;
    for (const auto &answer : pauses)
        answered += answer->Answered();
    return answered;
}

QStringList BatchPageTexts(const QStringList &files)
{
    QStringList texts;
    for (const QString &file : files) {
        // A page count other than one is reported, but the file's text is still taken.
        EXPECT_EQ(PdfPageCount(file), 1) << file.toStdString();
        texts << PdfText(file);
    }
    return texts;
}

QStringList BatchNamesIn(const QStringList &texts)
{
    // The pattern is static so it is compiled once. Its \d{3} matches the names BatchRecipientName
    // makes.
    static const QRegularExpression name(QStringLiteral("收件人\\d{3}"));
    QStringList names;
    for (const QString &text : texts)
        for (const auto &match : name.globalMatch(text))
            names << match.captured();
    // Sorting lets callers compare names whatever order the pages came in.
    names.sort();
    return names;
}

TBatchHistory ReadBatchHistory(const QString &database)
{
    TBatchHistory history;
    // There are two queries. The first counts history rows. The second lists the waybill rows
    // (iType 1) in the order they were written, by ID, with trim dropping padding around the
    // stored values.
    const TIsqlRows pages = IsqlSelect(database, QStringLiteral("select count(*) as PAGES from PP_PrintHistory"));
    const TIsqlRows rows = IsqlSelect(database, QStringLiteral("select trim(Value_31) as WAYBILL, trim(Value_1) as RECIPIENT "
                                                               "from PP_EXT_LETTER where iType = 1 order by ID"));
    EXPECT_TRUE(pages.Ok) << pages.Output.toStdString();
    EXPECT_TRUE(rows.Ok) << rows.Output.toStdString();
    // Pages stays -1 when the count query failed or did not return exactly one row, which sets it
    // apart from a real count of zero.
    if (pages.Ok && pages.Rows.size() == 1)
        history.Pages = pages.Rows[0].value(QStringLiteral("PAGES")).toInt();
    history.Numbers = rows.Column(QStringLiteral("WAYBILL"));
    history.Names = rows.Column(QStringLiteral("RECIPIENT"));
    return history;
}

QStringList StoredWaybillNumbers(const QString &folder)
{
    const QString config = folder + QStringLiteral("Config.ini");
    // A missing file is reported, but the section is still read.
    EXPECT_TRUE(QFile::exists(config)) << config.toStdString();
    QStringList numbers;
    for (const QString &line : IniSectionLines(config, QStringLiteral("LetterSN")))
        numbers << line.section(QLatin1Char('='), 1);
    return numbers;
}
