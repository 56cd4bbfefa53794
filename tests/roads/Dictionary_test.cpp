#include "Design.h"
#include "DesignedControls.h"
#include "FrmDict.h"
#include "Main.h"
#include "QelvDataBind.h"
#include "QELVControlComm.h"
#include "RoadSteps.h"
#include "TemplateXml.h"
#include "TestSupport.h"

#include "XStandard.h"

#include <QGroupBox>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace {

// In the dictionary window: a category typed into the input box, an entry typed into the title
// field (the data follows the title), saved.
void AddEntry(QWidget *dicts, const QString &category, const QString &entry)
{
    auto name = AnswerNextModal([&](QWidget *box) {
        if (TypeInto(VisibleLineEdit(box), category))
            ClickStandardButton(box, QMessageBox::Ok);
    });
    ASSERT_TRUE(ClickCaption(dicts, QStringLiteral("+添加分类")));
    ASSERT_TRUE(name->Wait(QStringLiteral("the category's input box")));
    auto *window = dynamic_cast<TFrmDicts *>(dicts);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ClickItem(window->DBGrid1, category));
    ASSERT_TRUE(ClickCaption(dicts, QStringLiteral("新建")));
    ASSERT_TRUE(TypeInto(window->XEdit1, entry));
    ASSERT_TRUE(ClickCaption(dicts, QStringLiteral("保存")));
}

} // namespace

// A dictionary entry made through "寄件人信息" is picked into a field in the designer with the mouse:
// the pick list's "关闭" is its way out, and the entry left current when it closes is bound. The
// page then shows the entry in the field and prints it.
TEST(Roads, DictionaryEntryIsPickedIntoAField)
{
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("中通运单")));

    auto dicts = AnswerNextModal([](QWidget *window) {
        AddEntry(window, QStringLiteral("城市"), QStringLiteral("北京"));
        ClickCaption(window, QStringLiteral("关闭"));
    });
    ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("数据导入"), QStringLiteral("寄件人信息")));
    ASSERT_TRUE(dicts->Wait(QStringLiteral("the dictionary window")));

    QString bound;
    ASSERT_TRUE(RoadDesign(program, [&](TFrmDesign *designer) {
        QWidget *field = RoadAddControl(designer, QStringLiteral("编辑框"), QPoint(60, 60));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(ClickWidget(field));
        ASSERT_TRUE(RevealInTabs(designer->XBitBtn2));
        auto pick = AnswerNextModal([](QWidget *window) {
            auto *list = dynamic_cast<TFrmDicts *>(window);
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(ClickItem(list->DBGrid1, QStringLiteral("城市")));
            ASSERT_TRUE(ClickItem(list->DBGrid2, QStringLiteral("北京")));
            ASSERT_TRUE(ClickCaption(window, QStringLiteral("关闭")));
        });
        ASSERT_TRUE(ClickWidget(designer->XBitBtn2));
        ASSERT_TRUE(pick->Wait(QStringLiteral("the pick list")));
        EXPECT_EQ(designer->EdBindId->text(), QStringLiteral("北京"));
        auto *bind = Supports<IQELVDataBind>(AsInterface(DesignInstanceOf(field)));
        ASSERT_NE(bind, nullptr);
        bound = bind->GetBindField();
        auto saved = AnswerNextBox(QMessageBox::Ok);
        ASSERT_TRUE(ClickCaption(designer, QStringLiteral("保存模板")));
    }));
    EXPECT_EQ(bound, QStringLiteral("北京"));
    const QList<QWidget *> edits = RoadPageEdits(program);
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(TypedText(edits.first()), QStringLiteral("北京")) << "the page shows the bound entry";
    const QString pdf = RoadPrintToPdf(program);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(PdfText(pdf).simplified(), QStringLiteral("北京"));
    program.Close();
    // Firebird's own tool finds the entry the user made.
    const TIsqlRows entries = IsqlSelect(program.File("db/QELV_DATA3.FDB"),
                                         "select Title, DictData from PP_DictDetail where Title = '北京' or DictData = '北京'");
    ASSERT_TRUE(entries.Ok) << entries.Output.toStdString();
    ASSERT_EQ(entries.Rows.size(), 1) << entries.Output.toStdString();
    EXPECT_EQ(entries.Rows[0].value("TITLE"), QStringLiteral("北京"));
    EXPECT_EQ(entries.Rows[0].value("DICTDATA"), QStringLiteral("北京"));
}
