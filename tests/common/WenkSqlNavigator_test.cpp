/*
 * Tests the TWenkSqlDbSearch bar bound to a TWenkDbGrid over a TWenkDataSet. Pressing Enter in the
 * bar's edit, or clicking its search button, replaces the filter with a text filter on the search
 * column, or on every text column when none is set, and switches the filter on; an empty search
 * switches it off and keeps the current record. BuildMenu lists one choice per text column, an
 * every-text-column choice, a filter toggle, the advanced filter and, if BoExcel allows, an export
 * item. With a plain TMemoryDataSet, searching and building the menu do nothing.
 */
#include "WenkSqlNavigator.h"
#include "ShownCaption.h"

#include "MemoryDataSet.h"
#include "MessageSink.h"
#include "MupoButtons.h"
#include "WenkDbMunuItem.h"
#include "WenkSqlDb.h"
#include "WenkSqlDbSearch.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct TBarFixture {
    TWenkDataSet Data;
    TWenkDbGrid Grid;
    TWenkSqlDbSearch Bar;
    TBarFixture()
    {
        Data.FieldDefs().Add("NAME", ftWideString, 20);
        Data.FieldDefs().Add("CODE", ftString, 10);
        Data.FieldDefs().Add("QTY", ftInteger);
        Data.Open();
        Data.AppendRecord({QString::fromUtf8("张三"), "A1", 1});
        // CODE "ZS9" contains "ZS", so a search over every text column also finds this record.
        Data.AppendRecord({QString::fromUtf8("李四"), "ZS9", 2});
        Data.AppendRecord({QString::fromUtf8("王五"), "B3", 3});
        Data.AppendRecord({QString::fromUtf8("张珊"), "C4", 4});
        Data.First();
        Grid.SetDataSet(&Data);
        // Only NAME gets a grid title, so the menu and the advanced form show CODE and QTY by
        // their field names.
        Grid.Columns(0).Title = QString::fromUtf8("姓名");
        Grid.ColumnsChanged();
        Bar.SetDbGrid(&Grid);
    }
    // Types into the edit and presses Enter, as the user does.
    void Type(const QString &text)
    {
        Bar.Edit()->clear();
        // The test library types ASCII only; other text is put in as an input method would.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(Bar.Edit(), text);
        else
            Bar.Edit()->insert(text);
        // Return is what triggers the search.
        QTest::keyClick(Bar.Edit(), Qt::Key_Return);
    }
    QString Names()
    {
        QStringList names;
        const TBookmark at = Data.GetBookmark();
        for (Data.First(); !Data.Eof(); Data.Next())
            names << Data.FieldByName("NAME")->AsString();
        // Moving back to the saved record lets tests check that a search keeps the current record.
        if (!at.isEmpty())
            Data.GotoBookmark(at);
        return names.join(',');
    }
    QStringList MenuTexts()
    {
        QStringList texts;
        for (QAction *action : Bar.Menu()->actions()) {
            // Separators read as "-" and checked items get " [x]", so one string list captures
            // both the layout and the check marks.
            QString text = action->isSeparator() ? QString("-") : action->text();
            if (action->isCheckable() && action->isChecked())
                text += " [x]";
            texts << text;
        }
        return texts;
    }
};

} // namespace

TEST(WenkSqlDbSearch, EnterFiltersByTheSearchColumnOrEveryTextColumn)
{
    static const struct {
        const char *SearchField;
        const char *Typed;
        const char *Names;
        const char *Rule;
    } cases[] = {
        {"NAME", "ZS", "张三,张珊", "pinyin initials of the search column"},
        {"NAME", "王", "王五", "plain text of the search column"},
        {"", "ZS", "张三,李四,张珊", "every text column: CODE 'ZS9' matches too"},
        {"NOPE", "B3", "王五", "a search field that does not exist means every text column"},
    };
    // With an unknown search field, "B3" is matched against every text column and finds the CODE
    // of the third record.
    for (const auto &c : cases) {
        TBarFixture f;
        f.Bar.SetSearchFieldName(c.SearchField);
        f.Type(QString::fromUtf8(c.Typed));
        EXPECT_TRUE(f.Data.Filtered()) << c.Rule;
        EXPECT_EQ(f.Names(), QString::fromUtf8(c.Names)) << c.Rule;
    }
}

TEST(WenkSqlDbSearch, SecondSearchAndEmptyEnterKeepTheRow)
{
    TBarFixture f;
    f.Type("ZS");
    // The second search replaces the first instead of narrowing it; ZS together with this text
    // would match nothing.
    f.Type(QString::fromUtf8("王"));
    EXPECT_EQ(f.Names(), QString::fromUtf8("王五"));
    f.Type(QString::fromUtf8("张"));
    f.Data.Last();
    EXPECT_EQ(f.Data.FieldByName("NAME")->AsString(), QString::fromUtf8("张珊"));
    int filterCalls = 0;
    f.Data.OnFilter = [&](TDataSet *) { ++filterCalls; };
    // An empty search switches the filter off and clears the conditions, yet the record chosen by
    // Last stays current.
    f.Type("");
    EXPECT_FALSE(f.Data.Filtered());
    EXPECT_TRUE(f.Data.FilterConditions().empty());
    EXPECT_EQ(f.Names(), QString::fromUtf8("张三,李四,王五,张珊"));
    EXPECT_EQ(f.Data.FieldByName("NAME")->AsString(), QString::fromUtf8("张珊"));
    EXPECT_EQ(filterCalls, 1);
}

TEST(WenkSqlDbSearch, SearchButtonSearchesAsEnterDoes)
{
    TBarFixture f;
    f.Bar.Edit()->setText("WW");
    f.Bar.show();
    QTest::mouseClick(f.Bar.SearchButton(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(f.Names(), QString::fromUtf8("王五"));
    // Only the bar's edit may ask for a search.
    f.Bar.Edit()->setText("ZS");
    // The sender is not the edit, so the search is ignored; 13 is the carriage-return key code.
    f.Bar.Search(&f.Bar, 13);
    EXPECT_EQ(f.Names(), QString::fromUtf8("王五"));
}

TEST(WenkSqlDbSearch, MenuListsTextColumnsAndChecksTheCurrentChoice)
{
    TBarFixture f;
    f.Bar.BuildMenu();
    // QTY is an integer column and so has no search item. With no search field set, the
    // every-text-column item starts checked.
    EXPECT_EQ(f.MenuTexts(), QStringList({QString::fromUtf8("默认对[姓名]字段查找"), QString::fromUtf8("默认对[CODE]字段查找"),
                                          QString::fromUtf8("全部字符类型字段 [x]"), "-", QString::fromUtf8("启用过滤"),
                                          QString::fromUtf8("高级过滤"), QString::fromUtf8("导出到Excel")}));
    auto *name = dynamic_cast<TWenkDbMunuItem *>(f.Bar.Menu()->actions().at(0));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->FieldName, "NAME");
    EXPECT_EQ(name->Tag, 0);
    // Item 5 is the advanced-filter entry, which carries an icon.
    EXPECT_FALSE(f.Bar.Menu()->actions().at(5)->icon().isNull());
    // Choosing a column sets the dataset's search field; the radio group keeps one checked.
    name->trigger();
    EXPECT_EQ(f.Data.SearchFieldName(), "NAME");
    EXPECT_TRUE(name->isChecked());
    EXPECT_FALSE(f.Bar.Menu()->actions().at(2)->isChecked());
    // The filter item switches the filter and its caption.
    QAction *filter = f.Bar.Menu()->actions().at(4);
    filter->trigger();
    EXPECT_TRUE(f.Data.Filtered());
    EXPECT_EQ(filter->text(), QString::fromUtf8("关闭过滤"));
    // Rebuilding the menu reflects the current state: the filter is on and the NAME choice is
    // checked.
    f.Bar.BuildMenu();
    EXPECT_EQ(f.MenuTexts().at(4), QString::fromUtf8("关闭过滤 [x]"));
    EXPECT_EQ(f.MenuTexts().at(0), QString::fromUtf8("默认对[姓名]字段查找 [x]"));

    // With BoExcel off, the export item is left out and six entries remain.
    f.Bar.BoExcel = false;
    f.Bar.BuildMenu();
    EXPECT_FALSE(f.MenuTexts().contains(QString::fromUtf8("导出到Excel")));
    EXPECT_EQ(f.MenuTexts().size(), 6);
}

TEST(WenkSqlDbSearch, AdvancedFilterAppliesTheFormsConditions)
{
    TBarFixture f;
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    // The sink runs in place of the modal loop: it fills row one with QTY > 2 and confirms, so the
    // third and fourth records remain.
    sink.DialogHandler = [](QDialog *dialog) {
        auto *form = static_cast<TDbSearchFrm *>(dialog);
        form->FC1->setCurrentIndex(form->FC1->findText("QTY"));
        form->VS1->setCurrentIndex(0);     // ">"
        form->VC1->setText("2");
        form->OkBtnExt1Click();
        return 1;
    };
    f.Bar.AdvancedFilter();
    EXPECT_TRUE(f.Data.Filtered());
    EXPECT_EQ(f.Names(), QString::fromUtf8("王五,张珊"));
}

TEST(WenkSqlDbSearch, WithoutAMemoryDataSetNothingHappens)
{
    TMemoryDataSet plain;
    plain.FieldDefs().Add("NAME", ftWideString, 20);
    plain.Open();
    plain.AppendRecord({QString::fromUtf8("张三")});
    TWenkDbGrid grid;
    grid.SetDataSet(&plain);
    TWenkSqlDbSearch bar;
    bar.SetDbGrid(&grid);
    bar.Edit()->setText("ZS");
    // A TMemoryDataSet is not a TWenkDataSet, so neither the search nor the menu does anything.
    bar.Search(bar.Edit(), 13);
    bar.BuildMenu();
    EXPECT_FALSE(plain.Filtered());
    EXPECT_TRUE(bar.Menu()->actions().isEmpty());
}

TEST(WenkSqlDbSearch, DropButtonPopsTheMenuUnderTheEdit)
{
    TBarFixture f;
    f.Bar.show();
    QCoreApplication::processEvents();
    TCustomDropEdit *edit = f.Bar.Edit();
    // The right text margin leaves room for the drop button.
    EXPECT_GT(edit->textMargins().right(), 0);
    QStringList shown;
    // The popup holds control until it is closed, so a zero-delay timer records its items and
    // closes it, letting the mouse release return.
    QTimer::singleShot(0, [&] {
        shown = f.MenuTexts();
        f.Bar.Menu()->close();
    });
    const QPoint button = edit->DropButton().ButtonRect().center();
    QTest::mousePress(edit, Qt::LeftButton, Qt::NoModifier, button);
    QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, button);
    EXPECT_EQ(shown.size(), 7);
    // The menu is placed at the edit's bottom-left corner in screen coordinates.
    EXPECT_EQ(f.Bar.Menu()->PopupPoint, edit->mapToGlobal(edit->rect().bottomLeft()));
}

TEST(SearchEdit, HintShowsWhileEmptyAndUnfocused)
{
    TSearchEdit edit;
    edit.resize(300, 34);
    edit.SetHintString(QString::fromUtf8("输入拼音查找(例:张三-->ZS)"));
    // Counts greenish pixels in a grab of the edit; more than 30 shows the hint is drawn.
    auto greenPixels = [&] {
        const QImage image = edit.grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.green() > 60 && c.red() < 60 && c.blue() < 60;
            }
        return count;
    };
    EXPECT_GT(greenPixels(), 30);
    // Any text hides the hint.
    edit.setText("x");
    EXPECT_EQ(greenPixels(), 0);
}

// A column's title shows in the search menu as written, and in its tip: an "&" is no shortcut mark.
TEST(WenkSqlDbSearch, AColumnTitleShowsAnAmpersandAsWritten)
{
    TBarFixture f;
    f.Grid.Columns(0).Title = QStringLiteral("R&D");
    f.Grid.ColumnsChanged();
    f.Bar.BuildMenu();
    const QAction *item = f.Bar.Menu()->actions().at(0);
    // The raw action text may be escaped, so the test compares the caption as shown and also
    // checks that no shortcut mark remains.
    EXPECT_EQ(ShownCaption(item->text()), QStringLiteral("默认对[R&D]字段查找")) << item->text().toStdString();
    EXPECT_FALSE(HasShortcutMark(item->text())) << item->text().toStdString();
    EXPECT_EQ(item->toolTip(), QStringLiteral("默认对[R&D]字段查找"));
}
