#include "MainLibraryFixture.h"

#include "Design.h"
#include "FrmFont.h"
#include "FrmNew.h"
#include "SpeedButton.h"

#include <QAction>

class MainCommandsLibrary : public MainLibraryFixture {
protected:
    // The batch-font run shows the designer, which the offscreen platform cannot size for real.
    void SetUp() override
    {
        MainLibraryFixture::SetUp();
        Previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (!text.startsWith(QLatin1String("This plugin does not support")))
                Previous(type, context, text);
        });
    }
    void TearDown() override
    {
        qInstallMessageHandler(Previous);
        MainLibraryFixture::TearDown();
    }
    static inline QtMessageHandler Previous = nullptr;
    // Runs a command that opens the new-template dialog and fills it with a 231 x 127 template.
    void MakeTemplate(const QString &name, const std::function<void()> &command)
    {
        Dialogs = [&](QDialog *dialog) {
            auto *form = qobject_cast<TFrmNew *>(dialog);
            if (!form)
                return 0;
            form->XEdit1->setText(name);
            form->XEdit2->setText("231");
            form->XEdit3->setText("127");
            form->cySpeedButton9Click();
            return 1;
        };
        command();
        Dialogs = nullptr;
    }
};

// The tree's buttons, their menu twins and the pop-up's move items reach the library commands:
// new category and template, move down and up, rename and delete.
TEST_F(MainCommandsLibrary, TreeButtonsAndMenuItemsReachTheLibrary)
{
    Tree()->setCurrentItem(nullptr);
    Sink.TextAnswers.push_back("韵达");
    Main->NewDirBtn->click();
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem *category = Tree()->topLevelItem(0);
    EXPECT_EQ(Data(category)->Title.trimmed(), "韵达");

    const struct {
        const char *Name;
        std::function<void()> Run;
    } newTemplates[] = {
        {"甲", [this] { Main->NewDocBtn->click(); }},
        {"乙", [this] { Main->N30Click(); }},
    };
    for (const auto &made : newTemplates) {
        Tree()->setCurrentItem(category);
        MakeTemplate(made.Name, made.Run);
    }
    Rebuild();
    category = Tree()->topLevelItem(0);
    ASSERT_EQ(category->childCount(), 2);
    const auto titles = [&] {
        QStringList list;
        for (int i = 0; i < category->childCount(); ++i)
            list << category->child(i)->text(0);
        return list;
    };
    EXPECT_EQ(titles(), QStringList({"甲", "乙"}));

    Tree()->setCurrentItem(category->child(0));
    Main->N42->trigger();   // down
    EXPECT_EQ(titles(), QStringList({"乙", "甲"}));
    Tree()->setCurrentItem(category->child(1));
    Main->N43->trigger();   // up
    EXPECT_EQ(titles(), QStringList({"甲", "乙"}));

    Tree()->setCurrentItem(category->child(0));
    Sink.TextAnswers.push_back("丙");
    Main->RenameBtn->click();
    Tree()->setCurrentItem(category->child(1));
    Sink.TextAnswers.push_back("丁");
    Main->N31Click();
    EXPECT_EQ(titles(), QStringList({"丙", "丁"}));

    Tree()->setCurrentItem(category->child(0));
    Main->DelDocBtn->click();
    EXPECT_EQ(titles(), QStringList({"丁"}));
    Tree()->setCurrentItem(category->child(0));
    Main->N32Click();
    EXPECT_EQ(category->childCount(), 0);
}

// "批量设置字体" runs the designer launch in batch-font mode: the designer is not shown modally,
// only the font dialog; pressed again while that dialog is open it answers "请稍后再试!"; the
// mode ends with the run.
TEST_F(MainCommandsLibrary, BatchFontRefusedWhileItsRunIsGoingOn)
{
    QTreeWidgetItem *category = NewCategory("中通");
    Tree()->setCurrentItem(category);
    MakeTemplate("甲", [this] { Main->CreateTemplate(); });
    Rebuild();
    Tree()->setCurrentItem(Tree()->topLevelItem(0)->child(0));
    Sink.Requests.clear();
    QStringList shown;
    bool modeDuringRun = false;
    Dialogs = [&](QDialog *dialog) {
        shown << QString::fromLatin1(dialog->metaObject()->className());
        if (qobject_cast<TFrmFont *>(dialog)) {
            modeDuringRun = TFrmDesign::BatchFontMode;
            Main->FontBtn->click();
        }
        return 0;
    };
    Main->FontBtn->click();
    Dialogs = nullptr;
    EXPECT_EQ(shown, QStringList{"TFrmFont"});
    EXPECT_TRUE(modeDuringRun);
    EXPECT_EQ(Sink.BoxTexts(), QStringList{"请稍后再试!"});
    EXPECT_FALSE(TFrmDesign::BatchFontMode);
}
