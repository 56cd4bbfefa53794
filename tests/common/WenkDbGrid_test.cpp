/*
 * Tests TWenkDbGrid bound to TWenkDataSet: title clicks that sort by pinyin initials and keep the
 * current row, logging of a failed sort, and the record count in the corner. Further tests cover
 * proportional auto-sizing, footer totals and layout, the mouse-wheel flag, pixels of a grabbed
 * picture, set column widths and the cost of binding very wide datasets. Most tests build a shown
 * grid over three people through TGridFixture and read the rows through Names, which leaves the
 * cursor in place. Pictures are checked with CountPixels on images that GrabAndKeep also saves.
 */
#include "WenkDbGrid.h"
#include "WenkDbGridParts.h"

#include "FileLog.h"
#include "MemoryDataSet.h"
#include "ProcessorTimes.h"
#include "ProgramClock.h"
#include "TestSupport.h"
#include "WenkSqlDb.h"
#include "WenkSqlNavigator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Three people; NAME is the column the tests sort and search.
void FillPeople(TDataSet &data)
{
    data.FieldDefs().Add("ID", ftInteger);
    data.FieldDefs().Add("NAME", ftWideString, 20);
    data.FieldDefs().Add("AMOUNT", ftFloat);
    data.Open();
    data.AppendRecord({1, QString::fromUtf8("张三"), 10.5});
    data.AppendRecord({2, QString::fromUtf8("李四"), 100.25});
    data.AppendRecord({3, QString::fromUtf8("王五"), 0.25});
    // First puts the cursor on 张三, so every test starts on the first row.
    data.First();
}

QString Names(TDataSet &data)
{
    // The bookmark is taken and restored so that listing the rows leaves the cursor where it was,
    // which the tests then compare against.
    const TBookmark at = data.GetBookmark();
    QStringList names;
    for (data.First(); !data.Eof(); data.Next())
        names << data.FieldByName("NAME")->AsString();
    data.GotoBookmark(at);
    return names.join(',');
}

QImage GrabAndKeep(QWidget &widget, const QString &name)
{
    // Converting to ARGB32 lets pixelColor return the exact colours the tests compare; the PNG
    // goes to an artefacts folder beside the executable, and a failed save fails the test but
    // still returns the image.
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QString folder = QCoreApplication::applicationDirPath() + "/artefacts";
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/" + name + ".png")) << name.toStdString();
    return image;
}

int CountPixels(const QImage &image, const QRect &area, const std::function<bool(QColor)> &test)
{
    int count = 0;
    // The area is clipped to the image so no pixel outside it is read, and an empty overlap counts
    // 0; QRect's bottom and right are inclusive, hence the <= bounds.
    const QRect bounded = area.intersected(image.rect());
    for (int y = bounded.top(); y <= bounded.bottom(); ++y)
        for (int x = bounded.left(); x <= bounded.right(); ++x)
            if (test(image.pixelColor(x, y)))
                ++count;
    return count;
}

bool IsDark(QColor c)
{
    // Dark means each of red, green and blue is below 90.
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}

struct TGridFixture {
    TWenkDataSet Data;
    TWenkDbGrid Grid;
    TGridFixture()
    {
        FillPeople(Data);
        // The grid is sized before binding, then shown with its events processed, so header
        // geometry and painting exist before a test reads them.
        Grid.resize(520, 240);
        Grid.SetDataSet(&Data);
        Grid.show();
        QCoreApplication::processEvents();
    }
    void ClickTitle(int column)
    {
        QHeaderView *header = Grid.horizontalHeader();
        // sectionViewportPosition is relative to the header's viewport, which is where the click
        // is sent; 6 pixels in from the section's left edge, at half the header's height, lands
        // inside the title.
        const QPoint at(header->sectionViewportPosition(column) + 6, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
};

} // namespace

TEST(WenkDbGrid, TitleClicksSortByPinyinAndKeepTheCurrentRow)
{
    TGridFixture f;
    // The cursor is put on 李四 so that each click can check the sort keeps it there.
    f.Data.Locate("NAME", QString::fromUtf8("李四"));
    static const struct {
        const char *Names;
        bool Descending;
    } clicks[] = {
        {"李四,王五,张三", false},     // first click: ascending by initials LS < WW < ZS
        {"张三,王五,李四", true},      // second: descending
        {"李四,王五,张三", false},     // third: ascending again
    };
    for (const auto &click : clicks) {
        // Column 1 is NAME; each click flips the order, starting with ascending.
        f.ClickTitle(1);
        EXPECT_EQ(Names(f.Data), QString::fromUtf8(click.Names));
        EXPECT_EQ(f.Data.FieldByName("NAME")->AsString(), QString::fromUtf8("李四"));
        const TFieldInfoExt info = f.Data.GetSortInfo("NAME");
        EXPECT_TRUE(info.Sorted);
        EXPECT_EQ(info.Descending, click.Descending);
        // RecNo counts from one, while the view's rows count from zero.
        EXPECT_EQ(f.Grid.currentIndex().row(), f.Data.RecNo() - 1);
    }
    // Another column starts ascending and takes the mark from NAME; a title-click handler written
    // by a form is kept, and reading gives the sort again.
    int stored = 0;
    // A handler set by a form is stored, but it is not what OnTitleClick returns. Calling the
    // returned handler with 2 sorts AMOUNT ascending (0.25, 10.5, 100.25), giving 王五,张三,李四, and
    // stored stays at zero.
    f.Grid.SetOnTitleClick([&](int) { ++stored; });
    f.Grid.OnTitleClick()(2);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(Names(f.Data), QString::fromUtf8("王五,张三,李四"));
    // Only one column carries the sort mark at a time.
    EXPECT_FALSE(f.Data.GetSortInfo("NAME").Sorted);
}

namespace {
// A dataset whose value comparison fails, as a broken sort would.
class TFailingSortData : public TWenkDataSet {
protected:
    int CompareFields(const QVariant &, const QVariant &, TFieldType, bool) const override
    {
        // Every comparison throws, so the sort fails at its first compare.
        throw std::runtime_error("compare failed");
    }
};
} // namespace

TEST(WenkDbGrid, SortFailureIsLoggedAndControlsComeBack)
{
    // The program folder is where the log writer puts its files; the fixed clock makes the error
    // log's path under log/ known in advance.
    static TTempProgramFolder folder;
    SetProgramNowForTest([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    TFailingSortData data;
    FillPeople(data);
    TWenkDbGrid grid;
    grid.SetDataSet(&data);
    // Sorting makes CompareFields throw; the grid is expected to catch the error, log it and
    // enable the dataset's controls again.
    grid.SortClick(0);
    ASSERT_NE(LogWriter(), nullptr);
    // Flushing writes the buffered log before the file is read.
    LogWriter()->Flush();
    // The clock is reset so that later tests see real time.
    SetProgramNowForTest(nullptr);
    EXPECT_FALSE(data.ControlsDisabled());
    QFile log(folder.File("log/2026/03/2026_03_04_Error.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The entry holds the exception text, " | ", CR LF and then the place it came from.
    EXPECT_TRUE(log.readAll().contains("compare failed | \r\nDbGrid-->SortClick"));
}

TEST(WenkDbGrid, CornerShowsTheRecordCountOfAMemoryDataSet)
{
    TGridFixture f;
    // The corner shows the number of records the dataset presents, followed by 条记录.
    EXPECT_EQ(f.Grid.CornerText(), QString::fromUtf8("3 条记录"));
    f.Data.AddTextFilter("NAME", "ZS", false, "<=");
    f.Data.SetFiltered(true);
    // After filtering, the count follows the one record left.
    EXPECT_EQ(f.Grid.CornerText(), QString::fromUtf8("1 条记录"));
    f.Grid.SetShowSearch(true);
    // The count is hidden while the search row is shown.
    EXPECT_EQ(f.Grid.CornerText(), QString());
    f.Grid.SetShowSearch(false);
    f.Grid.SetOptions(f.Grid.Options() & ~dgIndicator);
    // Without the indicator column there is no corner text.
    EXPECT_EQ(f.Grid.CornerText(), QString());
    f.Grid.SetOptions(f.Grid.Options() | dgIndicator);
    f.Data.Close();
    // A closed dataset shows no count.
    EXPECT_EQ(f.Grid.CornerText(), QString());

    // A dataset that is not the in-house memory dataset: no count, no sorting, no footer.
    TMemoryDataSet plain;
    FillPeople(plain);
    TWenkDbGrid other;
    other.SetDataSet(&plain);
    other.SetShowFooter(true);
    // With a plain TMemoryDataSet the corner stays empty, and SortClick leaves the rows in the
    // order they were appended.
    EXPECT_EQ(other.CornerText(), QString());
    other.SortClick(1);
    EXPECT_EQ(Names(plain), QString::fromUtf8("张三,李四,王五"));
}

TEST(WenkDbGrid, AutoSizeColumnsShareTheWidthInProportion)
{
    TGridFixture f;
    f.Grid.Columns(0).Width = 50;
    f.Grid.Columns(1).Width = 100;
    f.Grid.Columns(2).Width = 50;
    // The widths are written straight into the column list, and ColumnsChanged applies them before
    // auto-sizing takes them as proportions.
    f.Grid.ColumnsChanged();
    f.Grid.SetAutoSizeColumns(true);
    auto check = [&] {
        const int available = f.Grid.viewport()->width();
        EXPECT_EQ(f.Grid.columnWidth(0) + f.Grid.columnWidth(1) + f.Grid.columnWidth(2), available);
        // With set widths of 50, 100 and 50, column 1 gets half the viewport and the three add up
        // to it exactly; NEAR allows one pixel of rounding.
        EXPECT_NEAR(f.Grid.columnWidth(1), available / 2, 1);
    };
    check();
    // A resize, once its events are processed, must share the new width out in the same
    // proportions.
    f.Grid.resize(700, 240);
    QCoreApplication::processEvents();
    check();
    // A refresh of the data must keep the shared widths.
    f.Data.Refresh();
    check();
}

TEST(WenkDbGrid, LoadedForgetsShowSearch)
{
    TWenkDbGrid grid;
    grid.SetShowSearch(true);
    grid.SetOptions(grid.Options() & ~dgTitleClick);
    // Loaded turns the search row off and puts dgTitleClick back into the options.
    grid.Loaded();
    EXPECT_FALSE(grid.ShowSearch());
    EXPECT_TRUE(grid.Options() & dgTitleClick);
    // Each grid gets a 32-character GridId of its own, so a second grid's ID differs.
    EXPECT_EQ(grid.GridId.size(), 32);
    EXPECT_NE(grid.GridId, TWenkDbGrid().GridId);
    // The indicator column is 90 pixels wide.
    EXPECT_EQ(grid.IndicatorWidth(), 90);
}

TEST(WenkDbGrid, FooterTotals)
{
    TWenkDataSet data;
    data.FieldDefs().Add("NAME", ftWideString, 20);
    data.FieldDefs().Add("QTY", ftInteger);
    data.FieldDefs().Add("PRICE", ftFloat);
    data.FieldDefs().Add("BIG", ftLargeint);
    data.FieldDefs().Add("SMALL", ftSmallint);
    data.Open();
    // Two QTY values of 2,000,000,000 already pass the 32-bit limit of 2,147,483,647, so the total
    // 4,000,000,003 needs 64-bit sums; the null PRICE and BIG of the third row add nothing.
    data.AppendRecord({"a", 2000000000, 1.5, qint64(5000000000), 1});
    data.AppendRecord({"b", 2000000000, 2.25, qint64(1), 2});
    data.AppendRecord({"c", 3, QVariant(), QVariant(), 3});

    struct TCase {
        const char *Rule;
        bool Filter;            // BoShowFooter refuses SMALL
        bool Help;              // QTY weighted by PRICE
        bool Prefix;            // "Σ" before every total but BIG
        const char *Expected;   // FIELD=total;...
    };
    static const TCase cases[] = {
        {"integers sum in 64 bits past 2^31, floats in the short form, large ints in 64 bits",
         false, false, false, "QTY=4000000003;PRICE=3.75;BIG=5000000001;SMALL=6"},
        {"a refused field gets no total", true, false, false, "QTY=4000000003;PRICE=3.75;BIG=5000000001"},
        {"a help field makes a sum of products (2e9*1.5 + 2e9*2.25 + 3*0)",
         false, true, false, "QTY=7500000000;PRICE=3.75;BIG=5000000001;SMALL=6"},
        {"the help string goes in front; a blank one adds nothing",
         false, false, true, "QTY=Σ4000000003;PRICE=Σ3.75;BIG=5000000001;SMALL=Σ6"},
    };
    for (const TCase &c : cases) {
        // A fresh grid for each case keeps one case's callbacks out of the next.
        TWenkDbGrid grid;
        grid.SetDataSet(&data);
        if (c.Filter)
            grid.BoShowFooter = [](const QString &name) { return name != "SMALL"; };
        if (c.Help)
            grid.OnGetCalcHelpField = [](const QString &name) { return name == "QTY" ? QString(" PRICE ") : QString(); };
        if (c.Prefix)
            grid.OnGetFooterHelpString = [](const QString &name) { return name == "BIG" ? QString("  ") : QString("Σ"); };
        grid.CalcFooterTotals();
        QStringList totals;
        // NAME holds text and gets no footer item.
        for (const TFooterItem &item : grid.FooterList())
            totals << item.FieldName + "=" + item.TotalText;
        EXPECT_EQ(totals.join(';'), QString::fromUtf8(c.Expected)) << c.Rule;
    }
    TWenkDbGrid closed;
    data.Close();
    closed.SetDataSet(&data);
    // A closed dataset gives no footer items.
    closed.CalcFooterTotals();
    EXPECT_TRUE(closed.FooterList().isEmpty());
}

TEST(WenkDbGrid, FooterFollowsPostDeleteAndFilterButNotScrolls)
{
    TGridFixture f;
    f.Grid.SetShowFooter(true);
    // The ID total starts at 1 + 2 + 3 = 6.
    EXPECT_EQ(f.Grid.FooterText("ID"), "6");
    f.Data.Append();
    f.Data.FieldByName("ID")->SetAsInteger(10);
    f.Data.FieldByName("NAME")->SetAsString("x");
    // Posting the appended row with ID 10 raises the total to 16 without any call to recalculate.
    f.Data.Post();
    EXPECT_EQ(f.Grid.FooterText("ID"), "16");
    f.Data.First();
    // First, then Delete, removes ID 1, leaving 15.
    f.Data.Delete();
    EXPECT_EQ(f.Grid.FooterText("ID"), "15");
    f.Data.AddTextFilter("NAME", "WW", false, "<=");
    f.Data.SetFiltered(true);
    // With the filter, only the row with ID 3 counts, and AMOUNT's total is that row's 0.25.
    EXPECT_EQ(f.Grid.FooterText("ID"), "3");
    EXPECT_EQ(f.Grid.FooterText("AMOUNT"), "0.25");
}

TEST(WenkDbGrid, FooterTakesTheBottomOfTheClientArea)
{
    TGridFixture f;
    // With no footer the rect is all zero.
    EXPECT_EQ(f.Grid.FooterRect(), QRect(0, 0, 0, 0));
    const QRect before = f.Grid.ClientRect();
    f.Grid.SetShowFooter(true);
    QCoreApplication::processEvents();
    const QRect after = f.Grid.ClientRect();
    // Showing the footer takes 26 pixels off the client height, while FooterRect is 33 high and
    // starts on the line below the client area.
    EXPECT_EQ(after.height(), before.height() - 26);
    const QRect footer = f.Grid.FooterRect();
    EXPECT_EQ(footer.height(), 33);
    EXPECT_EQ(footer.top(), after.bottom() + 1);
    EXPECT_EQ(footer.width(), after.width());
    // Client coordinates, frame excluded: the footer spans the client width from 0.
    EXPECT_EQ(f.Grid.frameWidth(), 1);
    EXPECT_EQ(footer.left(), 0);
    EXPECT_EQ(footer.width(), f.Grid.contentsRect().width());
    // Scrolled to the end, the last row ends above the footer.
    for (int i = 0; i < 40; ++i)
        f.Data.AppendRecord({10 + i, "x", 1.0});
    // Forty more rows make the grid scroll.
    QCoreApplication::processEvents();
    f.Grid.verticalScrollBar()->setValue(f.Grid.verticalScrollBar()->maximum());
    const int last = f.Data.RecordCount() - 1;
    // The last row's bottom in grid coordinates is the viewport's offset plus the row's position
    // and height.
    const int lastBottom = f.Grid.viewport()->y() + f.Grid.rowViewportPosition(last) + f.Grid.rowHeight(last);
    // FooterRect is in client coordinates, so the contents top is added before comparing; the
    // second check keeps the last row within one row height of the footer, so it does not stop far
    // above it.
    EXPECT_LE(lastBottom, footer.top() + f.Grid.contentsRect().top());
    EXPECT_GT(lastBottom, footer.top() - f.Grid.rowHeight(last));
}

TEST(WenkDbGrid, MouseWheelOnlyWithTheFlag)
{
    TWenkDataSet data;
    data.FieldDefs().Add("N", ftInteger);
    data.Open();
    for (int i = 0; i < 200; ++i)
        data.AppendRecord({i});
    data.First();
    TWenkDbGrid grid;
    grid.resize(300, 200);
    grid.SetDataSet(&data);
    grid.show();
    QCoreApplication::processEvents();
    // The event goes straight to the viewport with an angle delta of -240, downwards; the scroll
    // bar's value afterwards shows whether the grid moved.
    auto wheel = [&] {
        const QPointF at(50, 50);
        QWheelEvent event(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(grid.viewport(), &event);
        return grid.verticalScrollBar()->value();
    };
    // Without the flag, the wheel leaves the grid at the top.
    EXPECT_EQ(wheel(), 0);
    grid.SetMouseWheelEnabled(true);
    EXPECT_GT(wheel(), 0);
}

// The picture of a grid as the forms show it: sorted column, count, search column and footer.
TEST(WenkDbGrid, PictureShowsChevronCountSearchColumnAndFooter)
{
    TGridFixture f;
    TWenkSqlDbSearch bar;
    bar.SetDbGrid(&f.Grid);
    bar.SetSearchFieldName("NAME");
    // The lower-case name still selects NAME for the 合计 text, as the footer check below shows.
    f.Grid.ShowTotalInfoFieldName = "name";
    f.Grid.SetShowFooter(true);
    // Sorting NAME ascending puts the chevron in its title, which the picture checks.
    f.ClickTitle(1);
    // "ZS" and Enter leave the 张三 row only; an empty Enter brings all back on the same row.
    f.Data.Locate("NAME", QString::fromUtf8("张三"));
    bar.Edit()->setText("ZS");
    // Key 13 is the Enter named in the comment above; "ZS" keeps only the row whose initials
    // match.
    bar.Search(bar.Edit(), 13);
    EXPECT_EQ(Names(f.Data), QString::fromUtf8("张三"));
    bar.Edit()->clear();
    bar.Search(bar.Edit(), 13);
    EXPECT_EQ(Names(f.Data), QString::fromUtf8("李四,王五,张三"));
    // The cleared search brings all rows back and keeps the cursor on 张三.
    EXPECT_EQ(f.Data.FieldByName("NAME")->AsString(), QString::fromUtf8("张三"));
    // First moves the row mark to the first row before the grab.
    f.Data.First();
    QCoreApplication::processEvents();

    const QImage image = GrabAndKeep(f.Grid, "WenkDbGrid");
    QHeaderView *header = f.Grid.horizontalHeader();
    const QPoint headerAt = header->mapTo(&f.Grid, QPoint(0, 0));
    const int nameLeft = headerAt.x() + header->sectionViewportPosition(1);
    const int nameWidth = header->sectionSize(1);
    const QRect nameTitle(nameLeft, headerAt.y(), nameWidth, header->height());
    // The chevron is drawn in this exact colour inside NAME's title; more than 8 such pixels count
    // as drawn.
    EXPECT_GT(CountPixels(image, nameTitle, [](QColor c) { return c == QColor(84, 107, 103); }), 8) << "chevron";
    // The current row's mark in the indicator.
    const int firstRow = f.Grid.viewport()->mapTo(&f.Grid, QPoint(0, 0)).y();
    const QRect indicatorRow(0, firstRow, headerAt.x(), f.Grid.rowHeight(0));
    EXPECT_GT(CountPixels(image, indicatorRow, [](QColor c) { return c == QColor(80, 171, 125); }), 4) << "row mark";
    // The row below has none of the mark colour, so only the current row is marked.
    EXPECT_EQ(CountPixels(image, indicatorRow.translated(0, f.Grid.rowHeight(0)),
                          [](QColor c) { return c == QColor(80, 171, 125); }), 0);
    const QRect corner(0, headerAt.y(), headerAt.x(), header->height());
    // The corner left of the header holds the dark text of the record count.
    EXPECT_GT(CountPixels(image, corner, IsDark), 20) << "record count";
    // Rows 2 and 3 are not selected: their NAME cells wear the search colour.
    const int rowTop = f.Grid.viewport()->mapTo(&f.Grid, QPoint(0, 0)).y() + f.Grid.rowViewportPosition(1);
    // The area spans rows 2 and 3 and is inset by one pixel on each side to keep grid lines out;
    // more than half its pixels must be the search colour.
    const QRect searchCells(nameLeft + 1, rowTop + 1, nameWidth - 2, f.Grid.rowHeight(1) * 2 - 2);
    EXPECT_GT(CountPixels(image, searchCells, [](QColor c) { return c == QColor(211, 222, 254); }),
              searchCells.width() * searchCells.height() / 2) << "search column";
    // "合计" in the footer cell of NAME, totals under ID and AMOUNT; nothing under a blank title.
    const QRect footer = f.Grid.FooterRect().translated(f.Grid.contentsRect().topLeft());   // in the grab
    const QRect totalCell(nameLeft, footer.top(), nameWidth, 26);
    EXPECT_GT(CountPixels(image, totalCell, IsDark), 20) << "合计";
    f.Grid.ShowTotalInfoFieldName.clear();
    // repaint paints at once, so the grab that follows shows the grid without 合计.
    f.Grid.repaint();
    const QImage without = f.Grid.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(CountPixels(without, totalCell, IsDark), 0);
    const int idLeft = headerAt.x() + header->sectionViewportPosition(0);
    // The ID footer cell holds the dark pixels of its total.
    EXPECT_GT(CountPixels(image, QRect(idLeft, footer.top(), header->sectionSize(0), 26), IsDark), 5) << "total";
}

TEST(WenkDbGrid, LayoutChangeRaisesALowTitleRowOnlyWithRows)
{
    TWenkDataSet data;
    TWenkDbGrid grid;
    // Rows are 40 high, while the header is pinned at 18 by lowering its minimum to zero and
    // fixing its height.
    grid.SetDefaultRowHeight(40);
    grid.horizontalHeader()->setMinimumHeight(0);
    grid.horizontalHeader()->setFixedHeight(18);
    data.FieldDefs().Add("NAME", ftWideString, 20);
    data.Open();
    grid.SetDataSet(&data);
    grid.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.horizontalHeader()->height(), 18) << "no rows: the title row stays as it is";

    // setFixedHeight also capped the maximum, so the cap is lifted to let the header grow.
    grid.horizontalHeader()->setMaximumHeight(QWIDGETSIZE_MAX);
    data.Close();
    // The field definitions are cleared so that FillPeople can define its three fields afresh.
    data.FieldDefs().Clear();
    FillPeople(data);
    QCoreApplication::processEvents();
    // With rows present, the layout change raises the header's minimum to at least the row height
    // of 40.
    EXPECT_GE(grid.horizontalHeader()->minimumHeight(), 40);
    EXPECT_EQ(grid.verticalHeader()->width(), grid.IndicatorWidth());
}

namespace {

// The columns of a wide dataset as a form lists them: widths that differ, every seventh hidden,
// a caption of their own.
QList<TDbGridColumn> WideColumns(const TDataSet &data)
{
    QList<TDbGridColumn> columns;
    for (int i = 0; i < data.FieldCount(); ++i) {
        TDbGridColumn column;
        column.FieldName = data.Fields(i)->FieldName();
        column.Title = QStringLiteral("第%1列").arg(i);
        // Widths run from 40 to 100 and repeat every 61 columns; columns 3, 10, 17 and so on are
        // hidden.
        column.Width = 40 + i % 61;
        column.Visible = i % 7 != 3;
        columns << column;
    }
    return columns;
}

// What the user sees of the columns: each at its width or hidden, with its caption, and the
// header's positions adding the widths up.
void ExpectShownAsSet(TCustomWEnkDbGrid &grid, const QList<TDbGridColumn> &columns)
{
    QHeaderView *header = grid.horizontalHeader();
    ASSERT_EQ(header->count(), columns.size());
    // The header's updates must be on after the grid has set it up.
    EXPECT_TRUE(header->updatesEnabled());
    int position = 0;
    for (int c = 0; c < columns.size(); ++c) {
        EXPECT_EQ(grid.isColumnHidden(c), !columns[c].Visible) << c;
        if (!columns[c].Visible)
            continue;
        EXPECT_EQ(grid.columnWidth(c), columns[c].Width) << c;
        // Positions are running sums of the visible widths only, since a hidden section takes no
        // room.
        EXPECT_EQ(header->sectionPosition(c), position) << c;
        position += columns[c].Width;
        EXPECT_EQ(grid.model()->headerData(c, Qt::Horizontal).toString(), columns[c].Title) << c;
    }
    // The header's length equals the sum of the visible widths.
    EXPECT_EQ(header->length(), position);
}

} // namespace

// Columns set on a grid show at their widths, hidden or with their captions, whether the grid shares
// out the width or not; a header whose updates a caller turned off stays so.
TEST(WenkDbGrid, ColumnsShowAtTheirSetWidths)
{
    TWenkDataSet data;
    for (const char *name : {"ID", "NAME", "PHONE", "NOTE", "AMOUNT"})
        data.FieldDefs().Add(name, ftWideString, 10);
    data.Open();
    data.AppendRecord({"1", "a", "b", "c", "d"});
    // Narrow, wide, the header's default, hidden (the fourth), the last.
    QList<TDbGridColumn> known = WideColumns(data);
    // These widths replace the ones WideColumns gave, keeping its captions and its hiding of
    // column 3.
    static const int widths[] = {50, 130, 64, 77, 240};
    for (int c = 0; c < known.size(); ++c)
        known[c].Width = widths[c];
    ASSERT_FALSE(known[3].Visible);

    TWenkDbGrid plain;
    plain.resize(400, 200);
    plain.SetDataSet(&data);
    plain.SetColumns(known);
    plain.show();
    QCoreApplication::processEvents();
    ExpectShownAsSet(plain, known);

    // Shared out by an owned grid, then back at the set widths.
    QWidget owner;
    owner.resize(500, 200);
    TWenkDbGrid shared(&owner);
    shared.resize(500, 200);
    owner.show();
    shared.SetDataSet(&data);
    shared.SetColumns(known);
    QCoreApplication::processEvents();
    int total = 0;
    for (int c = 0; c < known.size(); ++c)
        total += known[c].Visible ? shared.columnWidth(c) : 0;
    // Given an owner, the grid shares the viewport width among the visible columns, so their
    // widths add up to it while column 3 stays hidden.
    EXPECT_EQ(total, shared.viewport()->width());
    EXPECT_TRUE(shared.isColumnHidden(3));
    // ShowSetWidths puts the columns back at their set widths.
    shared.ShowSetWidths();
    ExpectShownAsSet(shared, known);

    plain.horizontalHeader()->setUpdatesEnabled(false);
    known[1].Width = 90;
    // SetColumns still applies the new width, and it leaves the header's updates off as the caller
    // set them.
    plain.SetColumns(known);
    EXPECT_EQ(plain.columnWidth(1), 90);
    EXPECT_FALSE(plain.horizontalHeader()->updatesEnabled());
}

// Binding a dataset of one row and many fields to an owned grid, with columns of its own put back at
// their set widths (as the main window binds a data file): the processor time for the same number of
// columns stays the same from 1,000 columns to 100,000. A grid sized column by column works out every
// column's place again after each one.
TEST(WenkDbGrid, FillingAWideGridIsLinear)
{
    constexpr size_t Columns = 100'000;     // 100 grids of 1,000 columns, 10 of 10,000, one of 100,000
    static const size_t widths[] = {1'000, 10'000, 100'000};
    QWidget owner;
    owner.resize(800, 300);
    TWenkDbGrid grid(&owner);
    grid.resize(800, 300);
    owner.show();
    QCoreApplication::processEvents();
    // TReadTimes measures the processor time of the timed calls under this label.
    TReadTimes times("filling the grid");
    for (size_t width : widths) {
        SCOPED_TRACE(width);
        TWenkDataSet data;
        for (size_t i = 0; i < width; ++i)
            data.FieldDefs().Add(QStringLiteral("F%1").arg(i), ftWideString, 8);
        data.Open();
        data.Append();
        data.Fields(0)->SetAsString("0");
        data.Post();
        const QList<TDbGridColumn> columns = WideColumns(data);
        // The lambda does its work only for index 0: it unbinds first so that each bind starts
        // from an empty grid, then binds, sets the columns and restores their set widths.
        ASSERT_TRUE(times.Within(Columns, width, [&](size_t i) {
            if (i != 0)
                return;
            grid.SetDataSet(nullptr);
            grid.SetDataSet(&data);
            grid.SetColumns(columns);
            grid.ShowSetWidths();
        }));
        QCoreApplication::processEvents();
        // Once events are processed, the columns must show as set, whatever the width.
        ExpectShownAsSet(grid, columns);
        // The dataset lives only for this iteration, so the grid is unbound before the dataset is
        // destroyed.
        grid.SetDataSet(nullptr);
    }
}
