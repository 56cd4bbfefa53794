#include "Design.h"
#include "RoadSteps.h"

#include <QMessageBox>
#include <QWindow>
#include <gtest/gtest.h>

// "是否保存修改?" offers only 是 and 否, and 否 throws the changes away: Esc and the question's close
// box leave it open, so the design is kept until the user says which; 是 then saves it.
TEST(Roads, SaveQuestionCannotBeDismissed)
{
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("中通运单")));
    static const struct {
        const char *Name;
        bool Key;   // Esc, else the close box of the question's title bar
    } dismissals[] = {
        {"Esc", true},
        {"the close box", false},
    };
    int added = 0;
    for (const auto &dismissal : dismissals) {
        SCOPED_TRACE(dismissal.Name);
        bool asked = false;
        bool stayed = false;
        ASSERT_TRUE(RoadDesign(program, [&](TFrmDesign *designer) {
            if (!RoadAddControl(designer, QStringLiteral("编辑框"), QPoint(60, 80 + 60 * added)))
                return;
            auto question = AnswerNextModal([&](QWidget *box) {
                asked = qobject_cast<QMessageBox *>(box) && qobject_cast<QMessageBox *>(box)->text() == QStringLiteral("是否保存修改?");
                if (dismissal.Key)
                    PressKey(Qt::Key_Escape);
                else
                    box->windowHandle()->close();
                Settle();
                stayed = box->isVisible();
                if (stayed)
                    ClickStandardButton(box, QMessageBox::Yes);
            });
            // The designer's own close box asks before it closes.
            designer->windowHandle()->close();
            question->Wait(QStringLiteral("\"是否保存修改?\""));
        }));
        EXPECT_TRUE(asked);
        EXPECT_TRUE(stayed) << "the question went away without an answer";
        ++added;
        EXPECT_EQ(RoadPageEdits(program).size(), added) << "the control added in the designer was not kept";
    }
    program.Close();
}
