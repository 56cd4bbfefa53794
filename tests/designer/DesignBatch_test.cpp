/*
 * Tests the designer's batch layout commands in two ways. First, the pure BatchTargets rules are
 * checked against hand-built TBatchItem lists. Then the form's operate menu is driven through the
 * fixture, with the message sink answering each dialog a command opens and recording each box it
 * shows. Each fixture test opens the designer, places controls, sets exact geometry, selects a
 * model and triggers menu actions by object name. Assertions then compare the targets with
 * controls meant to stay untouched. The last two tests check TFrmFont alone: clamping in Preset
 * and Choice, and that ExecFrmFont writes back only after the set button.
 */
#include "DesignFixture.h"

#include "DesignBatchRules.h"
#include "FrmFont.h"
#include "FrmNum.h"
#include "InputStrFrm.h"
#include "PEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QPushButton>

using DesignBatch = DesignFixture;

namespace {

// Builds an item that is visible unless told otherwise; every other field keeps its TBatchItem
// default, so the line and edit rules see these items as neither lines nor edits.
TBatchItem Item(const char *className, QRect bounds, bool visible = true)
{
    TBatchItem item;
    item.ClassName = QString::fromLatin1(className);
    item.Bounds = bounds;
    item.Visible = visible;
    return item;
}

// Type 1 is used for the vertical lines and type 0 for the horizontal ones, matching the
// VerticalLines model 10 and the HorizontalLines model 13 below.
TBatchItem Line(int type, QRect bounds)
{
    TBatchItem item = Item("TQelvLine", bounds);
    item.LineType = type;
    return item;
}

// Sets IsEdit so the edit rules consider the item; the class name can be overridden to show that
// those rules look past the kind.
TBatchItem Edit(QRect bounds, int storeFlag = 0, const char *className = "TQELVEdit")
{
    TBatchItem item = Item(className, bounds);
    item.IsEdit = true;
    item.StoreFlag = storeFlag;
    return item;
}

// Actions are found by object name under OperateMenu, so these tests depend on names such as N3
// and N19, not on captions or menu order.
QAction *MenuItem(TFrmDesign *form, const char *name)
{
    return form->OperateMenu->findChild<QAction *>(QString::fromLatin1(name));
}

}  // namespace

TEST(DesignBatchRules, RowsColumnsAndLinesPickTheirControls)
{
    // Items are addressed by index, and each trailing comment gives the offset from its model, so
    // the tolerances can be read off: item 1 at Top 109 is 9 below item 0's 100 and joins the row,
    // while item 2 at 110 is 10 below and does not, so the row tolerance is 9 inclusive.
    const QList<TBatchItem> items = {
        Item("TQELVLabel", QRect(100, 100, 80, 20)),        // 0: the model of the label rows
        Item("TQELVLabel", QRect(300, 109, 80, 20)),        // 1: 9 pixels lower: same row
        Item("TQELVLabel", QRect(500, 110, 80, 20)),        // 2: 10 pixels lower: not
        Item("tqelvlabel", QRect(600, 91, 80, 20)),         // 3: the kind ignores case; 9 higher
        Item("TQELVLabel", QRect(700, 100, 80, 20), false), // 4: hidden
        Edit(QRect(700, 100, 80, 20)),                      // 5: another kind
        Item("TQELVLabel", QRect(102, 200, 82, 20)),        // 6: column: Left and Width 2 off
        Item("TQELVLabel", QRect(103, 300, 80, 20)),        // 7: Left 3 off: near column only
        Item("TQELVLabel", QRect(107, 400, 89, 20)),        // 8: Left 7, Width 9 off: near column
        Item("TQELVLabel", QRect(108, 500, 80, 20)),        // 9: Left 8 off: neither
        Line(1, QRect(50, 100, 1, 200)),                    // 10: the model of the vertical lines
        Line(1, QRect(90, 109, 1, 204)),                    // 11: Top 9, Height 4 off
        Line(1, QRect(90, 100, 1, 205)),                    // 12: Height 5 off
        Line(0, QRect(64, 101, 100, 1)),                    // 13: a horizontal line
        Line(0, QRect(50, 600, 114, 1)),                    // 14: Left 0, Width 14 off from 13's
        Line(0, QRect(79, 700, 100, 1)),                    // 15: Left 15 off from 13's
        Edit(QRect(102, 800, 82, 20), 0, "TQELVAreaEdit"),  // 16: an edit of another kind
    };
    // Each row names a rule, the index of its model, the indices BatchTargets must return and a
    // reason that is streamed into any failure message.
    const struct {
        TBatchRule Rule;
        int Model;
        QList<int> Expected;
        const char *Why;
    } rows[] = {
        {TBatchRule::Row, 0, {1, 3}, "Top within 9, same kind, visible, model left out"},
        {TBatchRule::Column, 0, {0, 6}, "Left and Width within 2, model included"},
        {TBatchRule::NearColumn, 0, {6, 7, 8}, "Left within 7, Width within 9"},
        {TBatchRule::VerticalLines, 10, {11}, "Top within 9, Height within 4"},
        {TBatchRule::HorizontalLines, 13, {14}, "Left and Width within 14"},
        {TBatchRule::EditColumn, 5, {5}, "edits of any kind; none near this one"},
        {TBatchRule::Row, 99, {}, "no model, no targets"},
    };
    // QList equality also compares order, so BatchTargets must return indices in the order of the
    // items; model 99 lies past the list and must give an empty result.
    for (const auto &row : rows)
        EXPECT_EQ(BatchTargets(row.Rule, items, row.Model), row.Expected) << row.Why;

    // A second list for the edit rules: item 1 is 2 off in Left and Width with store flag 3, item
    // 2 is another edit kind 1 off, item 3 is a label at the model's Left, and item 4 is far away
    // but shares flag 7.
    const QList<TBatchItem> edits = {
        Edit(QRect(100, 100, 80, 20), 7),
        Edit(QRect(102, 200, 78, 20), 3),
        Edit(QRect(101, 300, 80, 20), 7, "TQELVAreaEdit"),
        Item("TQELVLabel", QRect(100, 400, 80, 20)),
        Edit(QRect(400, 500, 30, 20), 7),
    };
    // EditColumn returns the model and both nearby edits whatever their kind or flag, but not the
    // label, although it sits at the same Left.
    EXPECT_EQ(BatchTargets(TBatchRule::EditColumn, edits, 0), QList<int>({0, 1, 2}));
    // Only item 4 is returned: item 2 shares flag 7 but is not listed, and the model is left out.
    EXPECT_EQ(BatchTargets(TBatchRule::SameStoreFlag, edits, 0), QList<int>({4}));
}

TEST_F(DesignBatch, AlignAndMoveCommandsChangeOnlyTheirTargets)
{
    Open();
    Panel()->resize(1000, 800);
    QWidget *model = Place("LabelBtn", QPoint(100, 100));
    QWidget *sameRow = Place("LabelBtn", QPoint(400, 105));
    QWidget *otherRow = Place("LabelBtn", QPoint(700, 110));
    QWidget *below = Place("LabelBtn", QPoint(105, 300));
    QWidget *hidden = Place("LabelBtn", QPoint(400, 400));
    // Geometry is set after placing so the row test uses exact numbers: sameRow's Top of 109 is 9
    // below the model, and otherRow's 110 is 10 below.
    model->setGeometry(100, 100, 90, 25);
    sameRow->setGeometry(400, 109, 60, 20);
    otherRow->setGeometry(700, 110, 60, 20);
    below->setGeometry(105, 300, 95, 20);
    hidden->setGeometry(400, 400, 60, 20);
    hidden->hide();

    // Nothing selected: the model message, nothing moves.
    MenuItem(Form.get(), "N3")->trigger();
    // BoxTexts keeps every box shown since the fixture started, so the later size check of 1
    // proves the aligning commands showed no further message.
    EXPECT_EQ(Sink.BoxTexts(), QStringList{"未选择组件，无法对齐!!!"});
    EXPECT_EQ(sameRow->y(), 109);

    Select(model);
    // N19 gives sameRow the model's Top and Height (109 to 100, 20 to 25) and keeps its Left and
    // Width; otherRow, 10 off, stays as it was.
    MenuItem(Form.get(), "N19")->trigger();
    EXPECT_EQ(sameRow->geometry(), QRect(400, 100, 60, 25));
    EXPECT_EQ(otherRow->geometry(), QRect(700, 110, 60, 20));
    // N4 gives below the model's Left, Width and Height: (105, 300, 95, 20) becomes (100, 300, 90,
    // 25), and its Top stays.
    MenuItem(Form.get(), "N4")->trigger();
    EXPECT_EQ(below->geometry(), QRect(100, 300, 90, 25));
    EXPECT_EQ(Sink.BoxTexts().size(), 1);

    // A move of minus five: every visible control, the hidden one stays.
    Sink.DialogHandler = [](QDialog *dialog) {
        // The sink calls this handler instead of running the dialog modally; the handler types the
        // amount and presses the confirm button itself, and its return value acts as the dialog
        // result.
        auto *box = static_cast<TFrmInputStr *>(dialog);
        EXPECT_EQ(box->windowTitle(), "请输入");
        box->Edit->SetText("-5");
        box->PNGButton1Click();
        return 1;
    };
    // N13 shifts visible controls by the entered amount (model 100 to 95, otherRow 700 to 695),
    // while the hidden control keeps 400.
    MenuItem(Form.get(), "N13")->trigger();
    EXPECT_EQ(model->pos(), QPoint(95, 100));
    EXPECT_EQ(otherRow->pos(), QPoint(695, 110));
    EXPECT_EQ(hidden->pos(), QPoint(400, 400));
    // Not a number counts as 0.
    Sink.DialogHandler = [](QDialog *dialog) {
        auto *box = static_cast<TFrmInputStr *>(dialog);
        box->Edit->SetText("abc");
        box->PNGButton1Click();
        return 1;
    };
    // With "abc" the amount is 0, so the model keeps the (95, 100) left by the previous move.
    MenuItem(Form.get(), "N14")->trigger();
    EXPECT_EQ(model->pos(), QPoint(95, 100));
}

TEST_F(DesignBatch, LineAndEditCommandsNeedTheirKindOfModel)
{
    Open();
    Panel()->resize(1000, 800);
    QWidget *line = Place("PlineBtn", QPoint(50, 50));
    QWidget *nearLine = Place("PlineBtn", QPoint(300, 50));
    QWidget *label = Place("LabelBtn", QPoint(600, 600));
    // The line's design interface is reached through its design instance; SetlineType(1) makes
    // both lines vertical.
    auto lineOf = [](QWidget *control) { return Supports<IQelvLineDesign>(AsInterface(DesignInstanceOf(control))); };
    lineOf(line)->SetlineType(1);
    lineOf(nearLine)->SetlineType(1);
    line->setGeometry(50, 50, 3, 200);
    // nearLine is 6 lower and 3 shorter than line; N25 later gives it line's Top and Height (56 to
    // 50, 197 to 200).
    nearLine->setGeometry(300, 56, 3, 197);

    Select(label);
    // With a label as the model, each of these nine commands shows the same refusal box, so nine
    // identical texts with the same caption are recorded.
    for (const char *name : {"N25", "N26", "N7", "N22", "N16", "N5", "N6", "N28", "N29"})
        MenuItem(Form.get(), name)->trigger();
    EXPECT_EQ(Sink.BoxTexts(), QStringList(9, "组件不支持此操作!!!"));
    EXPECT_EQ(Sink.LastBox()->Caption, "提示");

    // The control is selected by caption rather than by a click, and SelectedControl must then be
    // the line itself.
    Form->PickControlFromList(CaptionOf(line));   // a three-pixel line is picked from the list
    ASSERT_EQ(Form->SelectedControl, line);
    MenuItem(Form.get(), "N25")->trigger();
    // The count stays at nine, so N25 accepted the line as its model and showed no box.
    EXPECT_EQ(Sink.BoxTexts().size(), 9);
    EXPECT_EQ(nearLine->geometry(), QRect(300, 50, 3, 200));
}

TEST_F(DesignBatch, ColumnOfEditsTakesReadOnlyButtonAndNumberFormat)
{
    Open();
    Panel()->resize(1000, 800);
    QList<TPCostomEdit *> column;
    // Three edits with Lefts of 100, 101 and 102 and the same width of 120 form the column, while
    // aside at Left 500 stays outside it.
    for (int i = 0; i < 3; ++i) {
        auto *edit = static_cast<TPCostomEdit *>(Place("EditBtn", QPoint(100, 50 + i * 100)));
        edit->setGeometry(100 + i, 50 + i * 100, 120, 24);
        edit->SetReadOnly(true);
        column << edit;
    }
    auto *aside = static_cast<TPCostomEdit *>(Place("EditBtn", QPoint(500, 50)));
    aside->SetReadOnly(true);
    Select(column.first());
    // N7 and N22 clear read-only and ShowRightQuickConfig on the column only; aside still has both
    // set afterwards.
    MenuItem(Form.get(), "N7")->trigger();
    MenuItem(Form.get(), "N22")->trigger();
    for (TPCostomEdit *edit : column) {
        EXPECT_FALSE(edit->ReadOnly());
        EXPECT_FALSE(edit->ShowRightQuickConfig);
    }
    EXPECT_TRUE(aside->ReadOnly());
    EXPECT_TRUE(aside->ShowRightQuickConfig);

    // Each row sets a radio index (integer, decimal, currency) or none, whether OK is clicked, the
    // format all column edits must have, and the one expected box text.
    const struct {
        int Radio;              // -1 none
        bool Confirm;
        TJvValidateEditDisplayFormat Expected;
        const char *Box;
    } rows[] = {
        {0, true, dfInteger, nullptr},
        {1, true, dfDecimal, nullptr},
        {2, true, dfCurrency, nullptr},
        {0, false, dfCurrency, nullptr},   // closed without "确定": the last format stays
        {-1, true, dfCurrency, "未选择类型!!!"},
    };
    // The rows share the same edits and run in order, so the fourth row's dfCurrency is the value
    // left by the third row.
    for (const auto &row : rows) {
        Sink.Requests.clear();
        // row is captured by reference; the handler is replaced on each pass before N10 fires, so
        // it always sees the current row.
        Sink.DialogHandler = [&](QDialog *dialog) {
            auto *form = static_cast<TFrmNum *>(dialog);
            EXPECT_EQ(form->windowTitle(), "设置数值类型");
            QRadioButton *radios[] = {form->IntegerRd, form->FloatRd, form->CurrencyRd};
            if (row.Radio >= 0)
                radios[row.Radio]->setChecked(true);
            if (row.Confirm)
                form->OkBtn->click();
            return row.Confirm ? 1 : 0;
        };
        MenuItem(Form.get(), "N10")->trigger();
        for (TPCostomEdit *edit : column)
            EXPECT_EQ(edit->DisplayFormat(), row.Expected) << row.Radio;
        // After the integer row aside must not be dfInteger, and after the others it must not be
        // dfCurrency.
        EXPECT_NE(aside->DisplayFormat(), row.Expected == dfInteger ? dfInteger : dfCurrency);
        // Requests is cleared on each pass, so only the row without a radio may leave exactly one
        // box.
        EXPECT_EQ(Sink.BoxTexts(), row.Box ? QStringList{row.Box} : QStringList()) << row.Radio;
    }
}

TEST_F(DesignBatch, ColumnFontTakesNameSizeAlignmentAndBold)
{
    Open();
    Panel()->resize(1000, 800);
    QWidget *model = Place("EditBtn", QPoint(100, 50));
    QWidget *inColumn = Place("EditBtn", QPoint(100, 150));
    QWidget *aside = Place("EditBtn", QPoint(500, 150));
    model->setGeometry(100, 50, 120, 24);
    // inColumn is 1 off in Left and Width from the model; aside at 500 is not.
    inColumn->setGeometry(101, 150, 121, 24);
    auto textOf = [](QWidget *control) { return Supports<IQELVTextDesign>(AsInterface(DesignInstanceOf(control))); };
    textOf(model)->SetFontName("ModelFace");
    textOf(model)->SetFontSize(11);
    textOf(model)->SetTextStyle(2);
    // aside's font name is read before any command, so the final check shows the command left it
    // alone.
    const QString asideFont = textOf(aside)->GetFontName();
    Select(model);

    // "直接关闭" changes nothing.
    TFontChoice shown;
    Sink.DialogHandler = [&](QDialog *dialog) {
        auto *form = static_cast<TFrmFont *>(dialog);
        shown = form->Choice();
        // The size is changed to 30 before closing, yet inColumn's size still equals aside's, so
        // closing discards edits made in the dialog.
        form->FontSizeEdit->setValue(30);
        form->CloseBtn->click();
        return 0;
    };
    MenuItem(Form.get(), "N9")->trigger();
    EXPECT_EQ(shown.Name, "ModelFace");
    EXPECT_EQ(shown.Size, 11);
    EXPECT_EQ(shown.TextStyle, 2);
    EXPECT_FALSE(shown.Bold);
    EXPECT_EQ(textOf(inColumn)->GetFontSize(), textOf(aside)->GetFontSize());

    Sink.DialogHandler = [](QDialog *dialog) {
        auto *form = static_cast<TFrmFont *>(dialog);
        // The preset fields are, in order, name, size, text style and bold; the set button then
        // applies them to the model and inColumn.
        form->Preset({"ColumnFace", 16, 3, true});
        form->SetFontBtn->click();
        return 1;
    };
    MenuItem(Form.get(), "N9")->trigger();
    for (QWidget *control : {model, inColumn}) {
        EXPECT_EQ(textOf(control)->GetFontName(), "ColumnFace");
        EXPECT_EQ(textOf(control)->GetFontSize(), 16);
        EXPECT_EQ(textOf(control)->GetTextStyle(), 3);
        EXPECT_TRUE(textOf(control)->GetFontBold());
    }
    EXPECT_EQ(textOf(aside)->GetFontName(), asideFont);
    EXPECT_FALSE(textOf(aside)->GetFontBold());
}

TEST_F(DesignBatch, BatchFontModeAppliesOneFontSavesOnceAndCloses)
{
    Open();
    Panel()->resize(1000, 800);
    QWidget *edit = Place("EditBtn", QPoint(40, 40));
    QWidget *label = Place("LabelBtn", QPoint(40, 140));
    QWidget *date = Place("DateTimeBtn", QPoint(40, 240));
    QWidget *line = Place("PlineBtn", QPoint(400, 40));
    QWidget *hidden = Place("LabelBtn", QPoint(400, 240));
    hidden->hide();
    auto textOf = [](QWidget *control) { return Supports<IQELVTextDesign>(AsInterface(DesignInstanceOf(control))); };
    const QString hiddenFont = textOf(hidden)->GetFontName();

    // Out of batch-font mode the call does nothing.
    Form->RunBatchFont();
    EXPECT_TRUE(Sink.Requests.empty());
    EXPECT_TRUE(Saved.empty());

    TFontChoice preset;
    Sink.DialogHandler = [&](QDialog *dialog) {
        auto *form = static_cast<TFrmFont *>(dialog);
        preset = form->Choice();
        form->Preset({"BatchFace", 14, 2, true});
        form->SetFontBtn->click();
        return 1;
    };
    // BatchFontMode is a static of TFrmDesign, so it is reset right after the call to keep later
    // tests outside the mode.
    TFrmDesign::BatchFontMode = true;
    Form->RunBatchFont();
    TFrmDesign::BatchFontMode = false;
    // The dialog starts from a fixed default (size 9, style 1), not from any control's font.
    EXPECT_EQ(preset.Name, "MS Sans Serif");
    EXPECT_EQ(preset.Size, 9);
    EXPECT_EQ(preset.TextStyle, 1);
    // The edit, label and date controls all take the font, the hidden label keeps its own, and the
    // line has no text interface, so textOf returns null.
    for (QWidget *control : {edit, label, date}) {
        EXPECT_EQ(textOf(control)->GetFontName(), "BatchFace") << control->metaObject()->className();
        EXPECT_EQ(textOf(control)->GetFontSize(), 14);
        EXPECT_TRUE(textOf(control)->GetFontBold());
    }
    EXPECT_EQ(textOf(hidden)->GetFontName(), hiddenFont);
    EXPECT_EQ(textOf(line), nullptr);
    // One dialog, no question, each callback once, the window closed.
    ASSERT_EQ(Sink.Requests.size(), 1u);
    EXPECT_EQ(Sink.Requests.front().Text, "批量设置字体");
    // Both save callbacks run once, template first and then settings; the template XML carries the
    // new face, and the form is hidden afterwards.
    ASSERT_EQ(Saved.size(), 2u);
    EXPECT_EQ(Saved.at(0).Which, "template");
    EXPECT_EQ(Saved.at(1).Which, "settings");
    EXPECT_TRUE(Saved.at(0).Xml.contains("BatchFace"));
    EXPECT_FALSE(Form->isVisible());
}

TEST(FrmFont, PresetAndChoiceRoundTripWithinLimits)
{
    // Preset followed by Choice must give Out: size 0 becomes 1 and 100 becomes 72, text style 7
    // falls back to 1 while 3 is kept, and an unknown face is still returned.
    const struct {
        TFontChoice In;
        TFontChoice Out;
    } rows[] = {
        {{"NotInstalledFace", 12, 2, true}, {"NotInstalledFace", 12, 2, true}},
        {{"NotInstalledFace", 0, 3, false}, {"NotInstalledFace", 1, 3, false}},
        {{"NotInstalledFace", 100, 7, false}, {"NotInstalledFace", 72, 1, false}},
    };
    for (const auto &row : rows) {
        TFrmFont dialog;
        EXPECT_EQ(dialog.windowTitle(), "批量设置字体");
        dialog.Preset(row.In);
        const TFontChoice out = dialog.Choice();
        EXPECT_EQ(out.Name, row.Out.Name);
        EXPECT_EQ(out.Size, row.Out.Size);
        EXPECT_EQ(out.TextStyle, row.Out.TextStyle);
        EXPECT_EQ(out.Bold, row.Out.Bold);
        // The face is added to FontList and selected, and as the last item it was appended to the
        // end of the list.
        EXPECT_EQ(dialog.FontList->findText(row.In.Name), dialog.FontList->currentIndex());
        EXPECT_EQ(dialog.FontList->findText(row.In.Name), dialog.FontList->count() - 1);   // added once
    }
    TFrmFont dialog;
    // The size spin box's own range stops stepUp at 72 and stepDown at 1.
    dialog.FontSizeEdit->setValue(72);
    dialog.FontSizeEdit->stepUp();
    EXPECT_EQ(dialog.FontSizeEdit->value(), 72);
    dialog.FontSizeEdit->setValue(1);
    dialog.FontSizeEdit->stepDown();
    EXPECT_EQ(dialog.FontSizeEdit->value(), 1);
}

TEST(FrmFont, ExecHandsTheChoiceBackOnlyWhenConfirmed)
{
    TRecordingMessageSink sink;
    // The guard installs sink while it lives, so ExecFrmFont's dialog is sent to the handler.
    TMessageSinkGuard guard(&sink);
    TFontChoice choice{"FieldFace", 10, 1, false};
    sink.DialogHandler = [](QDialog *dialog) {
        auto *form = static_cast<TFrmFont *>(dialog);
        form->AlignRightRd->setChecked(true);
        form->FontBoldCb->setChecked(true);
        form->CloseBtn->click();
        return 0;
    };
    // Closing returns false and leaves choice as it was, although the handler ticked right
    // alignment and bold.
    EXPECT_FALSE(ExecFrmFont(choice));
    EXPECT_EQ(choice.TextStyle, 1);
    sink.DialogHandler = [](QDialog *dialog) {
        auto *form = static_cast<TFrmFont *>(dialog);
        // The dialog opens on the face of the choice passed in.
        EXPECT_EQ(form->FontList->currentText(), "FieldFace");
        form->AlignRightRd->setChecked(true);
        form->FontBoldCb->setChecked(true);
        form->SetFontBtn->click();
        return 1;
    };
    EXPECT_TRUE(ExecFrmFont(choice));
    EXPECT_EQ(choice.Name, "FieldFace");
    // After confirmation the right-alignment radio comes back as TextStyle 3, and bold is set.
    EXPECT_EQ(choice.TextStyle, 3);
    EXPECT_TRUE(choice.Bold);
}
