#include "Design.h"
#include "FrmViewExt_Letter2.h"
#include "Main.h"
#include "ProgramStyle.h"
#include "RoadSteps.h"
#include "WenkDbGrid.h"
#include "XStandard.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace {

struct TWaybill {
    QString Name;
    QString Address;
    QString Number;
};

const TWaybill Waybills[] = {
    {QStringLiteral("王一"), QStringLiteral("北京市海淀区中关村大街1号"), QStringLiteral("YD880001")},
    {QStringLiteral("李二"), QStringLiteral("上海市浦东新区世纪大道2号"), QStringLiteral("YD880002")},
};

// A template whose three fields keep the recipient's name, the address and the waybill number
// (stored-value numbers 2, 4 and 31) with every print; each waybill typed into them and printed.
bool RoadPrintWaybills(TRoadProgram &program)
{
    if (!RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("韵达运单")))
        return false;
    bool designed = false;
    RoadDesign(program, [&](TFrmDesign *designer) {
        for (const auto &[flag, at] :
             {std::pair{2, QPoint(40, 40)}, std::pair{4, QPoint(40, 100)}, std::pair{31, QPoint(40, 160)}}) {
            QWidget *edit = RoadAddControl(designer, QStringLiteral("编辑框"), at);
            if (!edit || !ClickWidget(edit) ||
                !RoadSetProperty(designer, QStringLiteral("DbStoreFlag"), QString::number(flag)))
                return;
        }
        auto saved = AnswerNextBox(QMessageBox::Ok);
        designed = ClickCaption(designer, QStringLiteral("保存模板"));
    });
    if (!designed)
        return false;
    for (const TWaybill &waybill : Waybills) {
        const QList<QWidget *> edits = RoadPageEdits(program);
        if (edits.size() != 3) {
            ADD_FAILURE() << edits.size() << " fields on the page";
            return false;
        }
        if (!TypeInto(edits[0], waybill.Name) || !TypeInto(edits[1], waybill.Address) ||
            !TypeInto(edits[2], waybill.Number) || RoadPrintToPdf(program).isEmpty())
            return false;
    }
    return true;
}

// The rows a grid shows, each as the texts of its visible columns; the first row holds the titles.
QList<QStringList> ShownRows(TWenkDbGrid *grid)
{
    QList<int> columns;
    QStringList titles;
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        if (grid->Columns(i).Visible) {
            columns << i;
            titles << grid->Columns(i).Title;
        }
    }
    QList<QStringList> rows{titles};
    const QAbstractItemModel *model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (const int column : columns)
            cells << model->index(row, column).data().toString();
        rows << cells;
    }
    return rows;
}

} // namespace

// "历史记录查询统计" on the ribbon page "查询统计" opens the history as text (the chooser's
// "以文本形式查看(数据可导出Excel,可查询快递单号)" stays hidden in this build): it lists the printed
// waybills, newest first. Its "导出到Excel" with "通过调用Excel程序生成" writes a workbook that openpyxl
// reads with the titles and the waybills the view shows; "基本查询" on "快递单号" finds one waybill.
TEST(Roads, HistoryAsTextIsExportedAndQueried)
{
    TRoadProgram program;
    ASSERT_TRUE(RoadPrintWaybills(program));
    const QString workbook = program.File(QStringLiteral("运单历史.xlsx"));

    QList<QStringList> shown, found;
    QString done;
    auto view = AnswerNextModal([&](QWidget *window) {
        auto *textView = dynamic_cast<TFrmViewExt_Letter2 *>(window);
        if (!textView) {
            ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" opened";
            return;
        }
        // Its group box "查询项" is drawn by the program's style, as every window of the program.
        EXPECT_TRUE(qobject_cast<const TProgramStyle *>(textView->GroupBox1->style()));
        shown = ShownRows(textView->DBGrid1);
        auto way = AnswerNextModal([](QWidget *choice) {
            auto *button = qobject_cast<QAbstractButton *>(WidgetWithCaption(choice, QStringLiteral("通过调用Excel程序生成")));
            if (button && SetChecked(button))
                ClickCaption(choice, QStringLiteral("确定"));
        });
        auto file = AnswerNextFileDialog(workbook);
        auto completion = AnswerNextBox(QMessageBox::Ok);
        if (ClickCaption(textView, QStringLiteral("导出到Excel")) && completion->Wait(QStringLiteral("the export")))
            done = completion->Text();

        // Only the number counts: the date range (this month on the program's clock) is cleared.
        EXPECT_TRUE(SetChecked(textView->CheckBox2, false));
        EXPECT_TRUE(SetChecked(textView->CheckBox1));
        EXPECT_TRUE(ChooseInCombo(textView->ComboBox1, QStringLiteral("快递单号")));
        EXPECT_TRUE(TypeInto(textView->Edit1, Waybills[0].Number));
        EXPECT_TRUE(ClickCaption(textView, QStringLiteral("查询")));
        EXPECT_TRUE(WaitFor([&] { return textView->DBGrid1->model()->rowCount() == 1; },
                            QStringLiteral("one waybill found")));
        found = ShownRows(textView->DBGrid1);
        CloseModalWindow(textView);
    });
    ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("查询统计"), QStringLiteral("历史记录查询统计")));
    ASSERT_TRUE(view->Wait(QStringLiteral("the history as text"), 60000));
    EXPECT_EQ(done, QStringLiteral("执行完成!"));
    program.Close();

    // The rows as the view showed them: the titles, then the newest waybill first.
    ASSERT_EQ(shown.size(), 3) << "the titles and two waybills";
    for (int row = 1; row <= 2; ++row) {
        const TWaybill &waybill = Waybills[2 - row];
        EXPECT_TRUE(shown[row].contains(waybill.Name) && shown[row].contains(waybill.Address) &&
                    shown[row].contains(waybill.Number))
            << shown[row].join('|').toStdString();
    }
    // openpyxl reads the date cell with its milliseconds, which the view leaves out.
    const QList<QStringList> rows = WorkbookRows(workbook);
    ASSERT_EQ(rows.size(), shown.size());
    EXPECT_EQ(rows[0], shown[0]);
    const qsizetype date = shown[0].indexOf(QStringLiteral("日期"));
    for (int row = 1; row < rows.size(); ++row) {
        ASSERT_EQ(rows[row].size(), shown[row].size());
        for (qsizetype column = 0; column < shown[row].size(); ++column) {
            if (column == date)
                EXPECT_TRUE(rows[row][column].startsWith(shown[row][column])) << rows[row][column].toStdString();
            else
                EXPECT_EQ(rows[row][column], shown[row][column]) << shown[0][column].toStdString();
        }
    }
    ASSERT_EQ(found.size(), 2) << "the titles and one waybill";
    EXPECT_TRUE(found[1].contains(Waybills[0].Number)) << found[1].join('|').toStdString();
}
