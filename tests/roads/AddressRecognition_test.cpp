#include "Design.h"
#include "DesignedControls.h"
#include "Main.h"
#include "PEdit.h"
#include "RoadSteps.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

// The recipient's name, mobile and address fields (their stored-value numbers set in the
// designer's inspector) are filled from a full Chinese address the user copied and recognises with
// "地址识别"; the printed PDF holds them.
TEST(Roads, PastedAddressFillsTheRecipientFields)
{
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("韵达运单")));
    // Stored-value numbers: 2 the recipient's name, 7 the mobile, 4 the address.
    const struct {
        int Flag;
        QPoint At;
    } fields[] = {{2, QPoint(40, 40)}, {7, QPoint(40, 100)}, {4, QPoint(40, 160)}};
    ASSERT_TRUE(RoadDesign(program, [&](TFrmDesign *designer) {
        for (const auto &field : fields) {
            QWidget *edit = RoadAddControl(designer, QStringLiteral("编辑框"), field.At);
            ASSERT_NE(edit, nullptr);
            ASSERT_TRUE(ClickWidget(edit));
            ASSERT_TRUE(RoadSetProperty(designer, QStringLiteral("DbStoreFlag"), QString::number(field.Flag)));
        }
        auto saved = AnswerNextBox(QMessageBox::Ok);
        ASSERT_TRUE(ClickCaption(designer, QStringLiteral("保存模板")));
    }));

    QGuiApplication::clipboard()->setText(QStringLiteral("王小明，13912345678，上海市浦东新区世纪大道100号"));
    ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("地址识别")));
    QStringList texts;
    for (QWidget *edit : RoadPageEdits(program))
        texts << TypedText(edit);
    EXPECT_EQ(texts, QStringList({QStringLiteral("王小明"), QStringLiteral("13912345678"),
                                  QStringLiteral("上海市浦东新区世纪大道100号")}));
    const QString pdf = RoadPrintToPdf(program);
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = PdfText(pdf);
    for (const QString &value : texts)
        EXPECT_TRUE(text.contains(value)) << value.toStdString() << " not in " << text.toStdString();
    program.Close();
    QGuiApplication::clipboard()->clear();
}
