#include "Design.h"
#include "DesignedControls.h"
#include "Main.h"
#include "PEdit.h"
#include "RoadSteps.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Types the recipient into the page's one text field and prints; the PDF's text.
QString TypeAndPrint(TRoadProgram &program, const QString &recipient)
{
    const QString pdf = RoadTypeAndPrint(program, recipient);
    return pdf.isEmpty() ? QString() : PdfText(pdf);
}

// Answers a window by clicking its "..." button, typing the file into the file dialog, then "确定";
// the notice that follows is answered by `after`.
std::unique_ptr<TModalAnswer> AnswerFileForm(const QString &file, std::unique_ptr<TModalAnswer> &after)
{
    return AnswerNextModal([&after, file](QWidget *form) {
        auto files = AnswerNextFileDialog(file);
        ASSERT_TRUE(ClickCaption(form, QStringLiteral("...")));
        ASSERT_TRUE(files->Wait(QStringLiteral("the file dialog of ") + form->windowTitle()));
        after = AnswerNextBox(QMessageBox::Ok);
        ClickCaption(form, QStringLiteral("确定"));
    });
}

} // namespace

// A template exported to a file, deleted from the library and imported again prints the same text.
TEST(Roads, ExportedTemplateComesBackAndPrintsTheSame)
{
    QTemporaryDir outside;
    const QString file = outside.filePath(QStringLiteral("申通运单.Qelv"));
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("申通运单")));
    ASSERT_TRUE(RoadDesign(program, [&](TFrmDesign *designer) {
        ASSERT_NE(RoadAddControl(designer, QStringLiteral("编辑框"), QPoint(50, 50)), nullptr);
        ASSERT_NE(RoadAddControl(designer, QStringLiteral("标签"), QPoint(50, 150)), nullptr);
        ASSERT_TRUE(RoadSetProperty(designer, QStringLiteral("LableCaption"), QStringLiteral("收件人")));
        auto saved = AnswerNextBox(QMessageBox::Ok);
        ASSERT_TRUE(ClickCaption(designer, QStringLiteral("保存模板")));
    }));
    const QString first = TypeAndPrint(program, QStringLiteral("李雷 深圳市南山区"));
    ASSERT_TRUE(first.contains(QStringLiteral("李雷 深圳市南山区"))) << first.toStdString();

    std::unique_ptr<TModalAnswer> created;
    auto exporting = AnswerFileForm(file, created);
    ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("模板管理"), QStringLiteral("导出模板")));
    ASSERT_TRUE(exporting->Wait(QStringLiteral("\"导出模板\"")));
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(created && created->Text().contains(file)) << "the user is told where the file went";

    // Every question of the delete answered yes.
    std::vector<std::unique_ptr<TModalAnswer>> yes;
    for (int i = 0; i < 3; ++i)
        yes.push_back(AnswerNextBox(QMessageBox::Yes));
    ASSERT_TRUE(RoadSelectNode(program, QStringLiteral("申通运单")));
    ASSERT_TRUE(ClickCaption(program.Window(), QStringLiteral("删除")));
    ASSERT_TRUE(yes.front()->Wait(QStringLiteral("the delete question")));
    yes.clear();
    EXPECT_TRUE(program.Window()->QelvDocTreeView->findItems(QStringLiteral("申通运单"), Qt::MatchRecursive).isEmpty());

    std::unique_ptr<TModalAnswer> imported;
    auto importing = AnswerFileForm(file, imported);
    ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("模板管理"), QStringLiteral("导入模板")));
    ASSERT_TRUE(importing->Wait(QStringLiteral("\"导入模板\"")));
    imported.reset();
    ASSERT_TRUE(RoadSelectNode(program, QStringLiteral("申通运单")));
    const QString second = TypeAndPrint(program, QStringLiteral("李雷 深圳市南山区"));
    EXPECT_EQ(second, first);
    program.Close();
}
