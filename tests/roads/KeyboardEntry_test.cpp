/*
 * Builds a recipient template in the designer, with three edits whose Tab order follows the
 * hot-key numbers, then types waybills with the keyboard and checks two things: the text of each
 * printed PDF, and the rows the history database and its Excel export keep. RoadRecipientTemplate
 * must succeed first, because TypeWaybillAndPrint expects the page it leaves, with exactly three
 * edits. The same TRoadProgram carries the program's state from one step to the next.
 */
#include "Design.h"
#include "FrmViewExt_Letter2.h"
#include "WenkDbGrid.h"
#include "Main.h"
#include "RoadSteps.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One waybill's values, in the order Tab visits the fields: name, mobile, address.
struct TWaybill {
    QString Name, Mobile, Address;
};

// Typed and printed in this order, so the history read by ID must list them in the same order.
const TWaybill Waybills[] = {
    {QStringLiteral("王一"), QStringLiteral("13900000001"), QStringLiteral("北京市海淀区中关村大街1号")},
    {QStringLiteral("李二"), QStringLiteral("13900000002"), QStringLiteral("上海市浦东新区世纪大道2号")},
    {QStringLiteral("张三"), QStringLiteral("13900000003"), QStringLiteral("广州市天河区天河路3号")},
};

// A template with the recipient's name, mobile and address fields (stored-value numbers 2, 7 and 4)
// whose Tab order the designer's hot-key numbers 1, 2 and 3 set.
bool RoadRecipientTemplate(TRoadProgram &program)
{
    if (!RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("韵达运单")))
        return false;
    // Flag becomes each edit's DbStoreFlag, and it picks the Value_N column the history query
    // reads (2, 7, 4). The edits sit 60 px apart, one under another.
    const struct {
        int Flag;
        QPoint At;
    } fields[] = {{2, QPoint(40, 40)}, {7, QPoint(40, 100)}, {4, QPoint(40, 160)}};
    // An ASSERT inside the lambda returns only from the lambda, so this flag tells whether every
    // step ran.
    bool designed = false;
    return RoadDesign(program,
                      [&](TFrmDesign *designer) {
                          int order = 0;
                          for (const auto &field : fields) {
                              QWidget *edit = RoadAddControl(designer, QStringLiteral("编辑框"), field.At);
                              ASSERT_NE(edit, nullptr);
                              // The click comes before the two property sets, so they apply to
                              // this new edit.
                              ASSERT_TRUE(ClickWidget(edit));
                              ASSERT_TRUE(RoadSetProperty(designer, QStringLiteral("DbStoreFlag"), QString::number(field.Flag)));
                              // Gives hot keys 1, 2, 3 in the array's order, so Tab goes name,
                              // mobile, address even though the flags are 2, 7, 4.
                              ASSERT_TRUE(RoadSetProperty(designer, QStringLiteral("HotKeyIndex"), QString::number(++order)));
                          }
                          // Armed before the click, because saving shows a box that would
                          // otherwise block. It is held while the click runs.
                          auto saved = AnswerNextBox(QMessageBox::Ok);
                          ASSERT_TRUE(ClickCaption(designer, QStringLiteral("保存模板")));
                          designed = true;
                      }) &&
           designed;
}

// One waybill typed as a user types it: a click into the first field, then Tab from field to field;
// printed. The PDF's text.
QString TypeWaybillAndPrint(TRoadProgram &program, const TWaybill &waybill)
{
    const QList<QWidget *> edits = RoadPageEdits(program);
    // Any other count fails and returns an empty string, which the caller's comparison then
    // reports as a mismatch.
    if (edits.size() != 3) {
        ADD_FAILURE() << edits.size() << " fields on the page";
        return QString();
    }
    if (!TypeInto(edits[0], waybill.Name))
        return QString();
    for (int field : {1, 2}) {
        if (!PressKey(Qt::Key_Tab))
            return QString();
        // Checks that Tab followed the hot-key order and did not go to some other widget.
        if (QApplication::focusWidget() != edits[field]) {
            ADD_FAILURE() << "Tab did not go on to field " << field + 1;
            return QString();
        }
        // Ctrl+A selects whatever the field already holds, so the typed value replaces it.
        if (!PressKey(Qt::Key_A, Qt::ControlModifier) || !TypeText(field == 1 ? waybill.Mobile : waybill.Address))
            return QString();
        EXPECT_EQ(TypedText(edits[field]), field == 1 ? waybill.Mobile : waybill.Address);
    }
    const QString pdf = RoadPrintToPdf(program);
    // simplified() collapses line breaks and runs of spaces, giving "name mobile address" as the
    // test expects.
    return pdf.isEmpty() ? QString() : PdfText(pdf).simplified();
}

} // namespace

// Waybill after waybill typed with the keyboard, Tab between the fields, each printed: every PDF
// holds its waybill and the history holds each one, in order.
TEST(Roads, WaybillsTypedWithTabArePrintedAndKept)
{
    TRoadProgram program;
    ASSERT_TRUE(RoadRecipientTemplate(program));
    for (const TWaybill &waybill : Waybills)
        EXPECT_EQ(TypeWaybillAndPrint(program, waybill), waybill.Name + " " + waybill.Mobile + " " + waybill.Address);
    // The history is read from the database file only once the program is closed.
    program.Close();
    // iType = 1 picks this template's rows, and ordering by ID gives the typing order.
    const TIsqlRows history = IsqlSelect(program.File(QStringLiteral("db/QELV_DATA3.FDB")),
                                         QStringLiteral("select Value_2, Value_7, Value_4 from PP_EXT_LETTER "
                                                        "where iType = 1 order by ID"));
    ASSERT_TRUE(history.Ok) << history.Output.toStdString();
    // One list per selected column, in the query's column order.
    QStringList expected[3];
    for (const TWaybill &waybill : Waybills) {
        expected[0] << waybill.Name;
        expected[1] << waybill.Mobile;
        expected[2] << waybill.Address;
    }
    EXPECT_EQ(history.Column(QStringLiteral("VALUE_2")), expected[0]);
    EXPECT_EQ(history.Column(QStringLiteral("VALUE_7")), expected[1]);
    EXPECT_EQ(history.Column(QStringLiteral("VALUE_4")), expected[2]);
}

// The history window ("历史记录查询统计") exported with "导出到Excel" as a workbook the program writes
// itself: Debian's xlrd reads the rows and columns the window showed.
TEST(Roads, HistoryIsExportedToExcel)
{
    TRoadProgram program;
    ASSERT_TRUE(RoadRecipientTemplate(program));
    // Two waybills, so the grid shows a caption row and two data rows, three in all.
    for (const TWaybill &waybill : {Waybills[0], Waybills[1]})
        ASSERT_FALSE(TypeWaybillAndPrint(program, waybill).isEmpty());

    // The workbook is written into a temporary folder outside the program's own.
    QTemporaryDir outside;
    const QString file = outside.filePath(QStringLiteral("历史.xls"));
    QList<QStringList> shown;
    // Armed before the ribbon command at the end, because the history window is modal. All the
    // export steps therefore run inside this handler.
    auto history = AnswerNextModal([&](QWidget *window) {
        auto *view = dynamic_cast<TFrmViewExt_Letter2 *>(window);
        ASSERT_NE(view, nullptr) << window->windowTitle().toStdString();
        QAbstractItemView *grid = view->DBGrid1;
        ASSERT_TRUE(grid && grid->model());
        // The captions and cells of the visible columns, as the user reads them.
        const auto *header = grid->findChild<QHeaderView *>();
        QStringList captions;
        QList<int> columns;
        for (int column = 0; column < grid->model()->columnCount(); ++column)
            if (!header || !header->isSectionHidden(column)) {
                columns << column;
                captions << grid->model()->headerData(column, Qt::Horizontal).toString();
            }
        shown << captions;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            QStringList cells;
            for (int column : columns)
                cells << grid->model()->index(row, column).data().toString();
            shown << cells;
        }
        // The choice of kind, the file dialog and the closing box are all armed before "导出到Excel"
        // is clicked, then each is waited for in the order it appears.
        auto kind = AnswerNextModal([](QWidget *form) {
            ASSERT_TRUE(ClickCaption(form, QStringLiteral("直接生成Excel文件(数值将被当作文本处理)")));
            auto *ok = form->findChild<QAbstractButton *>(QStringLiteral("XOk1"));
            ASSERT_NE(ok, nullptr);
            ClickWidget(ok);
        });
        auto name = AnswerNextFileDialog(file);
        auto done = AnswerNextBox(QMessageBox::Ok);
        ASSERT_TRUE(ClickCaption(window, QStringLiteral("导出到Excel")));
        ASSERT_TRUE(kind->Wait(QStringLiteral("the choice of the workbook's kind")));
        ASSERT_TRUE(name->Wait(QStringLiteral("the file dialog")));
        ASSERT_TRUE(done->Wait(QStringLiteral("the notice of the export")));
        // Closing the window ends the modal, which lets history->Wait below return.
        window->close();
    });
    ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("查询统计"), QStringLiteral("历史记录查询统计")));
    ASSERT_TRUE(history->Wait(QStringLiteral("the history window")));
    ASSERT_EQ(shown.size(), 3) << "a caption row and two waybills";
    // The test does not fix the grid's row order, so either data row may hold the first waybill.
    EXPECT_TRUE(shown[1].contains(Waybills[0].Name) || shown[2].contains(Waybills[0].Name));
    // The workbook must match the grid exactly: the caption row first, then each row's visible
    // cells.
    EXPECT_EQ(WorkbookRows(file), shown);
    program.Close();
}
