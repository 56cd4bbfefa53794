#include "FrmConfig.h"
#include "Main.h"
#include "NumEdit.h"
#include "RoadSteps.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

struct TShownSettings {
    bool GlobalOffset = false;
    bool TimedPrint = false;
    QString OffsetX, OffsetY;
    int Interval = 0;
};

// Opens "设置中心"; `change` runs on the open window before it is read and left with `button`.
TShownSettings InSettingsCentre(TRoadProgram &program, const std::function<void(TFrmConfig *)> &change,
                                const QString &button)
{
    TShownSettings shown;
    EXPECT_TRUE(RoadSettingsCentre(
        program,
        [&](TFrmConfig *settings) {
            change(settings);
            shown = {settings->CheckGlobalOffset->isChecked(), settings->CheckAutoTimedPrint->isChecked(),
                     settings->EditOffsetX->text(), settings->EditOffsetY->text(), settings->SpinPrintInterval->value()};
        },
        button));
    return shown;
}

} // namespace

// "设置中心": the global offset, timed continuous printing and its interval typed in and saved are in
// the database and shown again after the program starts anew; the offset moves the printed text.
TEST(Roads, SettingsCentreValuesAreKeptAndUsed)
{
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("中通运单")));
    ASSERT_TRUE(RoadDesignEditBox(program));
    const QString before = RoadTypeAndPrint(program, QStringLiteral("张三 北京"));
    ASSERT_FALSE(before.isEmpty());

    const TShownSettings typed = InSettingsCentre(
        program,
        [](TFrmConfig *settings) {
            ASSERT_TRUE(SetChecked(settings->CheckGlobalOffset));
            ASSERT_TRUE(TypeInto(settings->EditOffsetX, QStringLiteral("12")));
            ASSERT_TRUE(TypeInto(settings->EditOffsetY, QStringLiteral("6")));
            ASSERT_TRUE(SetChecked(settings->CheckAutoTimedPrint));
            ASSERT_TRUE(TypeInto(settings->SpinPrintInterval, QStringLiteral("1500")));
        },
        QStringLiteral("保存并关闭"));
    EXPECT_TRUE(typed.GlobalOffset);
    EXPECT_TRUE(typed.TimedPrint);
    EXPECT_EQ(typed.Interval, 1500);
    program.Close();

    // Firebird's own tool reads the rows the settings centre wrote.
    const TIsqlRows rows = IsqlSelect(program.File(QStringLiteral("db/QELV_DATA3.FDB")),
                                      QStringLiteral("select configid, config_ivalue from PP_CONFIG "
                                                     "where configid in (1, 2, 3, 4, 5) order by configid"));
    ASSERT_TRUE(rows.Ok) << rows.Output.toStdString();
    EXPECT_EQ(rows.Column("CONFIGID"), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(rows.Column("CONFIG_IVALUE"), (QStringList{"1", "12", "6", "1", "1500"}));

    ASSERT_TRUE(program.Start());
    const TShownSettings again = InSettingsCentre(program, [](TFrmConfig *) {}, QStringLiteral("直接退出"));
    EXPECT_TRUE(again.GlobalOffset);
    EXPECT_TRUE(again.TimedPrint);
    EXPECT_EQ(again.OffsetX, QStringLiteral("12"));
    EXPECT_EQ(again.OffsetY, QStringLiteral("6"));
    EXPECT_EQ(again.Interval, 1500);

    ASSERT_TRUE(RoadSelectNode(program, QStringLiteral("中通运单")));
    const QString after = RoadTypeAndPrint(program, QStringLiteral("张三 北京"));
    ASSERT_FALSE(after.isEmpty());
    // The offsets count in the template's unit, millimetres for a new template.
    const QRectF moved = PdfWordBox(after, QStringLiteral("张三"));
    const QRectF first = PdfWordBox(before, QStringLiteral("张三"));
    ASSERT_FALSE(moved.isNull());
    ASSERT_FALSE(first.isNull());
    EXPECT_NEAR(moved.left() - first.left(), 12 * 72 / 25.4, 0.5);
    EXPECT_NEAR(moved.top() - first.top(), 6 * 72 / 25.4, 0.5);
    program.Close();
}

// The template's own offsets beside the page: each arrow button nudges its offset by one, and the
// row's buttons lie side by side where the user clicks them; saved, they move the print.
TEST(Roads, OffsetArrowsNudgeTheTemplateOffsets)
{
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("中通运单")));
    ASSERT_TRUE(RoadDesignEditBox(program));
    const QString before = RoadTypeAndPrint(program, QStringLiteral("张三 北京"));
    ASSERT_FALSE(before.isEmpty());
    TFrmMain *main = program.Window();
    const struct {
        QWidget *Arrow;
        QString X, Y;
    } steps[] = {{main->OffSetPtn_Right, "1", "0"}, {main->OffSetPtn_Right, "2", "0"}, {main->OffSetPtn_Bottom, "2", "1"},
                 {main->OffSetPtn_Left, "1", "1"},  {main->OffSetPtn_Top, "1", "0"},    {main->OffSetPtn_Right, "2", "0"},
                 {main->OffSetPtn_Bottom, "2", "1"}};
    for (const auto &step : steps) {
        ASSERT_TRUE(ClickWidget(step.Arrow)) << step.Arrow->objectName().toStdString();
        EXPECT_EQ(main->XEdit3->text(), step.X);
        EXPECT_EQ(main->XEdit4->text(), step.Y);
    }
    auto help = AnswerNextBox(QMessageBox::Ok);
    ASSERT_TRUE(ClickCaption(main, QStringLiteral("调整打印偏移说明")));
    ASSERT_TRUE(help->Wait(QStringLiteral("the offsets' help")));
    EXPECT_TRUE(help->Text().contains(QStringLiteral("向左偏移"))) << help->Text().toStdString();

    // Saved with the template, the print moves right by 2 and down by 1 in its unit, millimetres.
    ASSERT_TRUE(ClickCaption(main, QStringLiteral("保存设置")));
    const QString after = RoadPrintToPdf(program);
    ASSERT_FALSE(after.isEmpty());
    const QRectF first = PdfWordBox(before, QStringLiteral("张三"));
    const QRectF moved = PdfWordBox(after, QStringLiteral("张三"));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(moved.isNull());
    EXPECT_NEAR(moved.left() - first.left(), 2 * 72 / 25.4, 0.5);
    EXPECT_NEAR(moved.top() - first.top(), 1 * 72 / 25.4, 0.5);
    program.Close();
}
