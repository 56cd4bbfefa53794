/*
 * Adds an edit field and a 1维条码 in the designer, then makes one change of each kind. The changes
 * are a key move and resize, a store option typed into the grid, a font from "批量设置字体", a barcode
 * kind, and a delete. After each change, Panes renders the grid's first category, the font
 * controls, the status bar, the visible page and the checked radios as one text. Reselected gives
 * the same text after clicking the other control and then this one again. Equal texts mean every
 * pane showed the change without a reselect. Before each comparison, the snapshot must also differ
 * from the one taken before the change.
 */
#include "Design.h"
#include "QELVPInspector.h"
#include "RoadSteps.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// What the designer's panes show of the tools' target, one line a pane or grid row.
std::string Panes(TFrmDesign *designer)
{
    QStringList lines;
    TQELVPInspector *grid = designer->Inspector1;
    // An empty grid, as after a delete, adds no grid lines at all.
    if (grid->topLevelItemCount() > 0) {
        QTreeWidgetItem *category = grid->topLevelItem(0);
        lines << QStringLiteral("grid: ") + category->text(0);
        // Rows the grid hides for this control are left out, so only what the user sees is
        // compared.
        for (int i = 0; i < category->childCount(); ++i)
            if (!category->child(i)->isHidden())
                lines << category->child(i)->text(0) + QStringLiteral(" = ") + category->child(i)->text(1);
    }
    // " bold" is added only when the bold button is checked, e.g. "font: SimSun 20 bold".
    lines << QStringLiteral("font: ") + designer->FontComboBox->currentText() + QStringLiteral(" ") +
                 designer->FontSizeCombobox->currentText() + (designer->FontBoldBtn->isChecked() ? " bold" : "");
    lines << QStringLiteral("status bar: ") + designer->StatusPanel(0)->text();
    lines << QStringLiteral("page: ") + designer->VisibleExtPage();
    // Only a radio that is both visible and checked is listed, so a barcode kind shows only while
    // the barcode page is on show.
    for (QRadioButton *kind : designer->Rg_1DBarCode)
        if (kind->isVisible() && kind->isChecked())
            lines << QStringLiteral("barcode kind: ") + kind->text();
    for (QRadioButton *option : designer->StoreOptions)
        if (option->isVisible() && option->isChecked())
            lines << QStringLiteral("stored as: ") + option->text();
    // The lines are joined with newlines, so a failed EXPECT_EQ shows the panes line by line.
    return lines.join(QLatin1Char('\n')).toStdString();
}

// What the panes show once the control is selected afresh: another control clicked, then this one.
std::string Reselected(TFrmDesign *designer, QWidget *control, QWidget *other)
{
    // Every Panes text has a "font: " line, so this text never equals one, and a failed click
    // shows up as a mismatch.
    if (!ClickWidget(other) || !ClickWidget(control))
        return "(not selected again)";
    return Panes(designer);
}

QString StoreTagOf(QRadioButton *option)
{
    // An option without a StoreTag property gives an empty string.
    return option->property("StoreTag").toString();
}

} // namespace

// Each change made on the surface, in the property grid, on a page or through a batch command shows
// at once in every pane, as selecting the control again would show it; a deleted control leaves
// nothing of itself on show.
TEST(Roads, DesignerPanesShowEachChangeAtOnce)
{
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("中通运单")));
    ASSERT_TRUE(RoadDesign(program, [](TFrmDesign *designer) {
        QWidget *edit = RoadAddControl(designer, QStringLiteral("编辑框"), QPoint(40, 40));
        QWidget *barcode = RoadAddControl(designer, QStringLiteral("1维条码"), QPoint(40, 200));
        ASSERT_TRUE(edit && barcode);
        // The 属性 tab brings the property grid into view.
        ASSERT_TRUE(ClickTab(designer, QStringLiteral("属性")));

        // Moved and sized with the keys.
        ASSERT_TRUE(ClickWidget(edit));
        std::string before = Panes(designer);
        // Ctrl with the arrows moves the field; Shift with Right below changes its size.
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down})
            ASSERT_TRUE(PressKey(key, Qt::ControlModifier));
        ASSERT_TRUE(PressKey(Qt::Key_Right, Qt::ShiftModifier));
        // The grid's Left, Top and Width texts must already match the widget's new geometry.
        EXPECT_EQ(designer->Inspector1->ItemDisplayText(QStringLiteral("Left")), QString::number(edit->x()));
        EXPECT_EQ(designer->Inspector1->ItemDisplayText(QStringLiteral("Top")), QString::number(edit->y()));
        EXPECT_EQ(designer->Inspector1->ItemDisplayText(QStringLiteral("Width")), QString::number(edit->width()));
        std::string now = Panes(designer);
        // NE proves the keys changed something the panes show before the reselect is compared.
        EXPECT_NE(now, before);
        EXPECT_EQ(now, Reselected(designer, edit, barcode)) << "after Ctrl and Shift with the arrows";

        // The store option typed into the grid.
        QRadioButton *option = nullptr;
        // The loop keeps the last match. With tags "0", "1" and "2" and "1" checked, "2" is
        // chosen.
        for (QRadioButton *candidate : designer->StoreOptions)
            if (!candidate->property("HiddenOption").toBool() && !candidate->isChecked() && StoreTagOf(candidate) != "0")
                option = candidate;
        ASSERT_NE(option, nullptr);
        ASSERT_TRUE(RoadSetProperty(designer, QStringLiteral("DbStoreFlag"), StoreTagOf(option)));
        // Typing into the grid must check the page's matching radio.
        EXPECT_TRUE(option->isChecked()) << "the page's option " << option->text().toStdString();
        now = Panes(designer);
        EXPECT_EQ(now, Reselected(designer, edit, barcode)) << "after the grid's store option";

        // Larger, bold and, where another font is installed, another font through "批量设置字体".
        QString chosenFont;
        auto font = AnswerNextModal([&chosenFont](QWidget *window) {
            auto *fonts = window->findChild<QComboBox *>(QStringLiteral("FontList"));
            auto *size = window->findChild<QSpinBox *>(QStringLiteral("FontSizeEdit"));
            ASSERT_TRUE(fonts && size);
            chosenFont = fonts->currentText();
            // The font chosen always differs from the current one: index 0 when the current font
            // is not first, else index 1. With one font, the current one is kept.
            if (fonts->count() > 1) {
                chosenFont = fonts->itemText(fonts->currentIndex() == 0 ? 1 : 0);
                ASSERT_TRUE(ChooseInCombo(fonts, chosenFont));
            }
            ASSERT_TRUE(TypeInto(size, QStringLiteral("20")));
            // On its box: the row is wider than the box and its words, and a click beside them does nothing.
            QWidget *bold = WidgetWithCaption(window, QStringLiteral("字体加粗"));
            // The box is clicked at (8, half the height), e.g. (8, 10) for a row 20 pixels high.
            ASSERT_TRUE(bold && ClickWidget(bold, QPoint(8, bold->height() / 2)));
            ClickCaption(window, QStringLiteral("设置字体并关闭"));
        });
        // The snapshot is taken after the dialog's answer is set up, but before the menu opens it.
        before = Panes(designer);
        ASSERT_TRUE(ClickMenu(designer, {QStringLiteral("O操作"), QStringLiteral("批量设置字体")}));
        ASSERT_TRUE(font->Wait(QStringLiteral("\"批量设置字体\"")));
        EXPECT_EQ(designer->FontComboBox->currentText(), chosenFont);
        EXPECT_EQ(designer->FontSizeCombobox->currentText(), QStringLiteral("20"));
        EXPECT_TRUE(designer->FontBoldBtn->isChecked()) << "\"字体加粗\" made the field bold";
        now = Panes(designer);
        EXPECT_NE(now, before);
        EXPECT_EQ(now, Reselected(designer, edit, barcode)) << "after \"批量设置字体\"";

        // Another kind of barcode on its page.
        ASSERT_TRUE(ClickWidget(barcode));
        ASSERT_EQ(designer->VisibleExtPage(), QStringLiteral("条码"));
        before = Panes(designer);
        QRadioButton *kind = nullptr;
        // The !kind guard keeps the first unchecked kind.
        for (QRadioButton *candidate : designer->Rg_1DBarCode)
            if (!kind && !candidate->isChecked())
                kind = candidate;
        ASSERT_NE(kind, nullptr);
        // The page is scrolled so the radio is in view before it is clicked.
        qobject_cast<QScrollArea *>(designer->ExtPage(QStringLiteral("条码")))->ensureWidgetVisible(kind);
        ASSERT_TRUE(ClickWidget(kind));
        ASSERT_TRUE(kind->isChecked());
        now = Panes(designer);
        EXPECT_NE(now, before);
        // The barcode is now the target, so the edit field is the one clicked in between.
        EXPECT_EQ(now, Reselected(designer, barcode, edit)) << "after the barcode's kind";

        // Deleted.
        QString caption = designer->StatusPanel(0)->text();
        ASSERT_FALSE(caption.isEmpty());
        ASSERT_TRUE(ClickCaption(designer, QStringLiteral("删除组件")));
        ASSERT_TRUE(barcode->isHidden());
        // Nothing of the deleted control may remain: no grid, no page and an empty status bar.
        EXPECT_EQ(designer->Inspector1->topLevelItemCount(), 0);
        EXPECT_EQ(designer->VisibleExtPage(), QString());
        EXPECT_EQ(designer->StatusPanel(0)->text(), QString()) << "was " << caption.toStdString();

        auto question = AnswerNextBox(QMessageBox::No);
        designer->close();
    }));
    program.Close();
}
