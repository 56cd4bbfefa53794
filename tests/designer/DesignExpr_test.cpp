/*
 * Exercises the designer's formula window in each of its two modes. N2 shows it modally: the
 * recording sink's DialogHandler reads and edits the window while it is up and returns its result.
 * N17 opens a non-modal window, which the designer exposes through ExprWindow(). The tests follow
 * the memo text and the check box back into Form->ExprStr and BoExprStr and into the settings XML
 * that SaveDesign records in Saved. They also check that text picked in either memo selects a
 * control, and that the toolbar builds formula lines from the selected controls.
 */
#include "DesignFixture.h"

#include "Base64.h"
#include "FrmExpr.h"
#include "SettingsXml.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>

namespace {

class DesignExpr : public DesignFixture {
protected:
    // Tests compare formula text with the ID each control reports, never with fixed strings.
    static QString IdOf(QWidget *control) { return Supports<IQELVElment>(AsInterface(control))->GetID(); }

    QString LastSettings() const
    {
        // Walks Saved from the newest entry, so after several saves the latest settings text wins.
        // It gives an empty string when no settings save was recorded.
        for (auto it = Saved.rbegin(); it != Saved.rend(); ++it)
            if (it->Which == QLatin1String("settings"))
                return it->Xml;
        return QString();
    }
    QString SettingsKey(const QString &xml, const QString &key)
    {
        // XmlGetValue requires an owner object; this one ends with the call.
        QObject owner;
        return XmlGetValue(xml, key, &owner);
    }

    // Selects text of a memo and lets the mouse button go over it.
    static void SelectAndRelease(QPlainTextEdit *memo, int line, int from, int length)
    {
        QTextCursor cursor(memo->document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, from);
        cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, length);
        memo->setTextCursor(cursor);
        // Only a release is sent, straight to the viewport, so the cursor selection set above is
        // what the designer reads when it reacts.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), memo->viewport()->mapToGlobal(QPointF(2, 2)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(memo->viewport(), &release);
    }
};

TEST_F(DesignExpr, TheModalWindowHandsItsTextAndSwitchToTheSettingsXml)
{
    Open();
    Form->ExprStr = QStringLiteral("A = B;");
    // Turns the switch off so the window should open with CheckBox1 unchecked.
    Form->SetUseExpr(false);
    QString shownText;
    // Starts true, so the later EXPECT_FALSE proves the handler really read the box.
    bool shownSwitch = true;
    Sink.DialogHandler = [&](QDialog *dialog) {
        auto *window = dynamic_cast<TFrmExpr *>(dialog);
        // Any other dialog is answered with 0 and left alone.
        if (!window)
            return 0;
        shownText = window->XMemo2->toPlainText();
        shownSwitch = window->CheckBox1->isChecked();
        window->CheckBox1->setChecked(true);
        // The second menu entry adds its function template on a new line after the existing text,
        // as the expected string below shows.
        window->FunctionMenu->actions().at(1)->trigger();
        return 0;
    };
    Form->N2->trigger();
    EXPECT_EQ(shownText, QStringLiteral("A = B;"));
    EXPECT_FALSE(shownSwitch);
    EXPECT_EQ(Form->ExprStr, QStringLiteral("A = B;\nROUND (浮点 [, 位数，可为负数，不填按整数四舍五入])"));
    EXPECT_TRUE(Form->BoExprStr);
    // The modal path leaves no window behind.
    EXPECT_EQ(Form->ExprWindow(), nullptr);

    Form->SaveDesign();
    const QString xml = LastSettings();
    // The settings XML stores the formula encoded, so it is decoded before the comparison; the
    // switch is saved as "1".
    EXPECT_EQ(DecodeStringEx(SettingsKey(xml, "EXPRSTR")), Form->ExprStr);
    EXPECT_EQ(SettingsKey(xml, "BOEXPRSTR"), QStringLiteral("1"));
}

TEST_F(DesignExpr, TheNonModalWindowStaysOnTopAndHandsBackOnCloseAndWhenTheDesignerCloses)
{
    Open();
    Form->ExprStr = QStringLiteral("X;");
    // N17 opens the window without blocking, so the test can drive it directly.
    Form->N17->trigger();
    auto *window = qobject_cast<TFrmExpr *>(Form->ExprWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->XMemo2->toPlainText(), QStringLiteral("X;"));
    window->XMemo2->setPlainText(QStringLiteral("Y;"));
    window->CheckBox1->setChecked(true);
    // Closing hands both the memo text and the check box back to the designer.
    window->close();
    EXPECT_EQ(Form->ExprStr, QStringLiteral("Y;"));
    EXPECT_TRUE(Form->BoExprStr);

    // Opening it again frees the closed one; closing the designer frees the open one, which hands
    // its text back before the save question compares the texts.
    QCoreApplication::processEvents();
    Form->N17->trigger();
    QPointer<QWidget> second = Form->ExprWindow();
    ASSERT_TRUE(second);
    qobject_cast<TFrmExpr *>(second.data())->XMemo2->setPlainText(QStringLiteral("Z;"));
    // Queues the answer to the save question asked while the designer closes.
    Sink.BoxAnswers.push_back(IDYES);
    Form->close();
    // The QPointer turning null proves that closing the designer destroyed the open window.
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(Form->ExprStr, QStringLiteral("Z;"));
    EXPECT_EQ(Sink.BoxTexts(), QStringList({"是否保存修改?"}));
    // Answering yes saved settings holding the text that the window handed back.
    EXPECT_EQ(DecodeStringEx(SettingsKey(LastSettings(), "EXPRSTR")), QStringLiteral("Z;"));
}

TEST_F(DesignExpr, TheModalCommandClosesAnOpenNonModalWindowFirst)
{
    Open();
    Form->N17->trigger();
    QPointer<QWidget> nonModal = Form->ExprWindow();
    // Text typed only into the non-modal window must reach the modal one.
    qobject_cast<TFrmExpr *>(nonModal.data())->XMemo2->setPlainText(QStringLiteral("from the open one;"));
    QString shown;
    Sink.DialogHandler = [&](QDialog *dialog) {
        shown = dynamic_cast<TFrmExpr *>(dialog)->XMemo2->toPlainText();
        return 0;
    };
    Form->N2->trigger();
    // The modal command destroyed the non-modal window and showed its text first, as the next two
    // checks confirm.
    EXPECT_TRUE(nonModal.isNull());
    EXPECT_EQ(shown, QStringLiteral("from the open one;"));
    EXPECT_EQ(Form->ExprStr, QStringLiteral("from the open one;"));
}

TEST_F(DesignExpr, ThePickedTextSelectsAControlOnlyWhenItIsAnId)
{
    Open();
    QWidget *first = Place("EditBtn", QPoint(20, 20));
    QWidget *second = Place("EditBtn", QPoint(20, 120));
    Place("LabelBtn", QPoint(300, 300));
    // The first edit is the selection each pick starts from, so a pick that names nothing leaves
    // it selected.
    Select(first);
    Form->N17->trigger();
    auto *window = qobject_cast<TFrmExpr *>(Form->ExprWindow());
    ASSERT_NE(window, nullptr);
    // One line per numeric control: caption, three blanks, ID; the label is not listed.
    const QStringList lines = window->XMemo1->toPlainText().split('\n');
    // Two lines, one per edit, because the label is not listed.
    ASSERT_EQ(lines.size(), 2);
    const QString secondLine = lines.at(1);
    EXPECT_TRUE(secondLine.endsWith(QStringLiteral("   ") + IdOf(second)));
    // The column where the ID starts: the line's length minus the ID's length, just after the
    // three blanks.
    const int idAt = int(secondLine.size() - IdOf(second).size());

    struct TPickCase {
        const char *Comment;
        int From, Length;
        QWidget *Expected;
    };
    const TPickCase cases[] = {
        {"the whole line names no control", 0, int(secondLine.size()), first},
        {"the ID alone selects its control", idAt, int(IdOf(second).size()), second},
        {"blanks before the ID do not matter", idAt - 3, int(IdOf(second).size()) + 3, second},
    };
    for (const TPickCase &c : cases) {
        SCOPED_TRACE(c.Comment);
        // Reselects the first edit before every case, so only a successful pick moves the
        // selection.
        Select(first);
        SelectAndRelease(window->XMemo1, 1, c.From, c.Length);
        EXPECT_EQ(Form->SelectedControl.data(), c.Expected);
    }
    // In the formula memo, with the semicolon that ends the line.
    Select(first);
    window->XMemo2->setPlainText(IdOf(second) + QStringLiteral(" ;"));
    // The selection covers the ID, the blank and the semicolon; the pick still finds the second
    // edit.
    SelectAndRelease(window->XMemo2, 0, 0, int(IdOf(second).size()) + 2);
    EXPECT_EQ(Form->SelectedControl.data(), second);
    window->close();
}

TEST_F(DesignExpr, TheToolBarBuildsAssignmentsAndSumsFromNumericControls)
{
    Open();
    // ToolButton12 starts hidden once the designer opens.
    EXPECT_TRUE(Form->ToolButton12->isHidden());
    QWidget *a = Place("EditBtn", QPoint(20, 20));
    QWidget *b = Place("EditBtn", QPoint(20, 80));
    QWidget *c = Place("EditBtn", QPoint(20, 140));
    QWidget *d = Place("EditBtn", QPoint(20, 200));
    QWidget *label = Place("LabelBtn", QPoint(300, 300));

    Select(label);
    Form->ToolButton31->click();
    // A selected label adds nothing, so the formula stays empty.
    EXPECT_EQ(Form->CurrExprEdit->text(), QString()) << "a label takes no part in formulas";

    Select(a);
    Form->ToolButton31->click();
    Select(b);
    Form->ToolButton32->click();
    Select(label);
    Form->ToolButton33->click();
    // ToolButton31 sets the left side, 32 the first factor and 33 the second. With the label as
    // the second factor its slot stays empty, which leaves two blanks before the semicolon.
    EXPECT_EQ(Form->CurrExprEdit->text(), IdOf(a) + " = " + IdOf(b) + " *  ;");
    Select(c);
    Form->ToolButton33->click();
    EXPECT_EQ(Form->CurrExprEdit->text(), IdOf(a) + " = " + IdOf(b) + " * " + IdOf(c) + " ;");
    // XButton2 copies the built formula to the clipboard.
    Form->XButton2->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Form->CurrExprEdit->text());

    // XButton1 clears the formula before the sum is built.
    Form->XButton1->click();
    EXPECT_EQ(Form->CurrExprEdit->text(), QString());
    Select(a);
    Form->ToolButton31->click();
    // With XCheckBox1 on, each ToolButton33 press adds one more term joined by " + ", and three
    // blanks follow the equals sign.
    Form->XCheckBox1->setChecked(true);
    for (QWidget *control : {b, c, d}) {
        Select(control);
        Form->ToolButton33->click();
    }
    Form->XButton2->click();
    const QString sum = IdOf(a) + " =   " + IdOf(b) + " + " + IdOf(c) + " + " + IdOf(d) + " ;";
    EXPECT_EQ(Form->CurrExprEdit->text(), sum);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sum);
}

}  // namespace
