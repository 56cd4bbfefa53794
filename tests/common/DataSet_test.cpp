#include "DataSetModel.h"
#include "MemoryDataSet.h"
#include "ProcessorTimes.h"

#include <QTableView>
#include <algorithm>
#include <map>
#include <gtest/gtest.h>

namespace {

// A memory dataset of (ID integer, NAME text) that records every event by name.
struct TEventDataSet {
    TMemoryDataSet Data;
    QStringList Events;

    TEventDataSet()
    {
        Data.FieldDefs().Add("ID", ftInteger);
        Data.FieldDefs().Add("NAME", ftWideString, 20);
        auto log = [this](const char *name) { return [this, name](TDataSet *) { Events << name; }; };
        Data.BeforeOpen = log("BeforeOpen");
        Data.AfterOpen = log("AfterOpen");
        Data.BeforeClose = log("BeforeClose");
        Data.AfterClose = log("AfterClose");
        Data.BeforeInsert = log("BeforeInsert");
        Data.AfterInsert = log("AfterInsert");
        Data.BeforeEdit = log("BeforeEdit");
        Data.AfterEdit = log("AfterEdit");
        Data.BeforePost = log("BeforePost");
        Data.AfterPost = log("AfterPost");
        Data.BeforeCancel = log("BeforeCancel");
        Data.AfterCancel = log("AfterCancel");
        Data.BeforeDelete = log("BeforeDelete");
        Data.AfterDelete = log("AfterDelete");
        Data.BeforeScroll = log("BeforeScroll");
        Data.AfterScroll = log("AfterScroll");
        Data.OnNewRecord = log("OnNewRecord");
    }
    void Add(int id, const QString &name) { Data.AppendRecord({id, name}); }
    QStringList Take()
    {
        QStringList result = Events;
        Events.clear();
        return result;
    }
};

QStringList Ids(TDataSet &data)
{
    QStringList ids;
    const TBookmark bookmark = data.GetBookmark();
    data.DisableControls();
    for (data.First(); !data.Eof(); data.Next())
        ids << data.FieldByName("id")->AsString();
    if (!bookmark.isEmpty())
        data.GotoBookmark(bookmark);
    data.EnableControls();
    return ids;
}

} // namespace

// The Before/After events come in the original library's order for each operation.
TEST(DataSet, EventOrder)
{
    TEventDataSet t;
    t.Data.Open();
    EXPECT_EQ(t.Take(), QStringList({"BeforeOpen", "AfterOpen"}));   // empty: no scroll

    t.Data.Append();
    t.Data.FieldByName("ID")->SetAsInteger(1);
    t.Data.Post();
    EXPECT_EQ(t.Take(), QStringList({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                     "BeforePost", "AfterPost"}));
    t.Add(2, "b");
    t.Take();

    t.Data.First();
    t.Data.Next();
    EXPECT_EQ(t.Take(), QStringList({"BeforeScroll", "AfterScroll", "BeforeScroll", "AfterScroll"}));

    t.Data.Edit();
    t.Data.FieldByName("NAME")->SetAsString("x");
    t.Data.Next();      // leaving the row posts the edit first
    EXPECT_EQ(t.Take(), QStringList({"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}));

    t.Data.Append();
    t.Data.Cancel();
    EXPECT_EQ(t.Take(), QStringList({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                     "BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"}));

    t.Data.Delete();
    EXPECT_EQ(t.Take(), QStringList({"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));

    t.Data.Close();
    t.Data.Open();
    EXPECT_EQ(t.Take(), QStringList({"BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen"}));

    // DisableControls silences views, not events.
    t.Add(5, "e");
    t.Take();
    t.Data.DisableControls();
    t.Data.First();
    t.Data.EnableControls();
    EXPECT_EQ(t.Take(), QStringList({"BeforeScroll", "AfterScroll"}));
}

TEST(DataSet, CursorAndFieldConversions)
{
    TMemoryDataSet data;
    data.FieldDefs().Add("N", ftLargeint);
    data.FieldDefs().Add("T", ftWideString, 30);
    data.FieldDefs().Add("F", ftFloat);
    data.FieldDefs().Add("D", ftDateTime);
    data.Open();
    EXPECT_TRUE(data.Bof() && data.Eof() && data.IsEmpty());
    data.AppendRecord({Q_INT64_C(9007199254740993), "12", 2.5, QDateTime(QDate(2016, 5, 1), QTime(8, 30))});
    data.AppendRecord({QVariant(), QVariant(), QVariant(), QVariant()});
    data.First();
    EXPECT_EQ(data.FieldByName("n")->AsLargeInt(), Q_INT64_C(9007199254740993));
    EXPECT_EQ(data.FieldByName("T")->AsInteger(), 12);
    EXPECT_EQ(data.FieldByName("F")->AsString(), "2.5");
    EXPECT_EQ(data.FieldByName("D")->AsString(), "2016-05-01 08:30:00");
    data.Next();
    EXPECT_TRUE(data.FieldByName("N")->IsNull());
    EXPECT_EQ(data.FieldByName("N")->AsInteger(), 0);
    EXPECT_EQ(data.FieldByName("T")->AsString(), "");
    EXPECT_FALSE(data.Eof());
    data.Next();
    EXPECT_TRUE(data.Eof());
    EXPECT_EQ(data.RecNo(), 2);

    data.Edit();
    EXPECT_THROW(data.FieldByName("N")->SetAsString("abc"), EConvertError);
    EXPECT_THROW(data.FieldByName("missing"), EDatabaseError);
    data.Cancel();
    data.First();
    EXPECT_THROW(data.FieldByName("T")->SetAsString("no edit"), EDatabaseError);
    EXPECT_EQ(data.FieldByName("T")->AsFloat(), 12.0);
    data.Edit();
    data.FieldByName("T")->SetAsString("abc");
    EXPECT_THROW(data.FieldByName("T")->AsFloat(), EConvertError);
    data.Cancel();
    EXPECT_EQ(data.FieldByName("T")->AsString(), "12");
}

// Bookmarks name rows, not positions: they survive inserts and deletes of other rows.
TEST(DataSet, BookmarksAcrossInsertsAndDeletes)
{
    TEventDataSet t;
    t.Data.Open();
    for (int i = 1; i <= 5; ++i)
        t.Add(i, QString::number(i));
    t.Data.SetRecNo(3);
    const TBookmark three = t.Data.GetBookmark();
    t.Data.First();
    t.Data.Insert();        // before row 1
    t.Data.FieldByName("ID")->SetAsInteger(0);
    t.Data.Post();
    t.Data.SetRecNo(2);
    t.Data.Delete();        // id 1
    t.Data.Last();
    t.Data.Delete();        // id 5
    EXPECT_EQ(Ids(t.Data), QStringList({"0", "2", "3", "4"}));
    ASSERT_TRUE(t.Data.BookmarkValid(three));
    t.Data.GotoBookmark(three);
    EXPECT_EQ(t.Data.FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(t.Data.RecNo(), 3);
    t.Data.Delete();
    EXPECT_FALSE(t.Data.BookmarkValid(three));
    EXPECT_THROW(t.Data.GotoBookmark(three), EDatabaseError);
    EXPECT_EQ(t.Data.FieldByName("ID")->AsInteger(), 4) << "the row after the deleted one becomes current";
}

TEST(DataSet, FilteredWithOnFilterRecord)
{
    TEventDataSet t;
    t.Data.Open();
    for (int i = 1; i <= 6; ++i)
        t.Add(i, i % 2 ? "odd" : "even");
    int evaluated = 0;
    t.Data.OnFilterRecord = [&evaluated](TDataSet *data, bool &accept) {
        ++evaluated;
        accept = data->FieldByName("NAME")->AsString() == "even";
    };
    t.Data.SetRecNo(4);
    t.Data.SetFiltered(true);
    EXPECT_EQ(evaluated, 6);
    EXPECT_EQ(t.Data.RecordCount(), 3);
    EXPECT_EQ(Ids(t.Data), QStringList({"2", "4", "6"}));
    EXPECT_EQ(t.Data.FieldByName("ID")->AsInteger(), 2) << "switching the filter goes to the first row";
    EXPECT_FALSE(t.Data.Locate("ID", 3));
    EXPECT_TRUE(t.Data.Locate("ID", 6));
    t.Data.SetFiltered(false);
    EXPECT_EQ(t.Data.RecordCount(), 6);
}

TEST(DataSet, SortKeepsCurrentRow)
{
    TMemoryDataSet data;
    data.FieldDefs().Add("K", ftWideString, 10);
    data.Open();
    for (const char *k : {"b", "C", "a", "B"})
        data.AppendRecord({QString::fromLatin1(k)});
    data.Locate("K", "C");
    data.SortOnFields("K");
    EXPECT_EQ(data.FieldByName("K")->AsString(), "C");
    QStringList order;
    for (data.First(); !data.Eof(); data.Next())
        order << data.FieldByName("K")->AsString();
    EXPECT_EQ(order, QStringList({"a", "b", "B", "C"})) << "stable, case-insensitive";
}

// A table view over the model shows the rows, follows the dataset's current row and moves it.
TEST(DataSetModel, TableViewFollowsTheDataSet)
{
    TEventDataSet t;
    t.Data.Open();
    TDataSetModel model;
    model.SetDataSet(&t.Data);
    QTableView view;
    model.BindView(&view);
    for (int i = 1; i <= 3; ++i)
        t.Add(i, QStringLiteral("名%1").arg(i));
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.index(1, 1).data().toString(), "名2");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "NAME");
    EXPECT_EQ(view.currentIndex().row(), 2) << "the appended row is current";

    t.Data.First();
    EXPECT_EQ(view.currentIndex().row(), 0);
    view.setCurrentIndex(model.index(1, 0));
    EXPECT_EQ(t.Data.RecNo(), 2);
    EXPECT_EQ(t.Data.FieldByName("NAME")->AsString(), "名2");

    t.Data.Edit();
    t.Data.FieldByName("NAME")->SetAsString("改");
    EXPECT_EQ(model.index(1, 1).data().toString(), "改") << "the edited value shows before the post";
    t.Data.Post();
    t.Data.Delete();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, 1).data().toString(), "名3");

    // Silent between DisableControls and EnableControls, caught up after.
    int resets = 0, inserts = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&inserts] { ++inserts; });
    t.Data.DisableControls();
    t.Data.DisableControls();
    t.Add(7, "g");
    t.Add(8, "h");
    t.Data.EnableControls();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(resets + inserts, 0);
    t.Data.EnableControls();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(view.currentIndex().row(), 3);

    // Own columns: title, hidden column.
    model.SetColumns({{"NAME", "姓名", true, 80, Qt::AlignLeft}, {"ID", "编号", false, 40, Qt::AlignRight}});
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "姓名");
    EXPECT_TRUE(view.isColumnHidden(1));
    t.Data.Close();
    EXPECT_EQ(model.rowCount(), 0);
}

// Rows fetched later join after the last row through the filter, without moving the current row
// or scrolling, and reach a view as inserted rows; the view asks for them at its last row.
TEST(DataSetModel, FetchesMoreRowsWhenAsked)
{
    TEventDataSet t;
    t.Data.Open();
    for (int i = 1; i <= 3; ++i)
        t.Add(i, i % 2 ? "odd" : "even");
    t.Data.OnFilterRecord = [](TDataSet *data, bool &accept) { accept = data->FieldByName("NAME")->AsString() == "odd"; };
    t.Data.SetFiltered(true);
    t.Data.Last();
    int next = 4;
    t.Data.OnCanFetchMore = [&next](const TDataSet *) { return next <= 8; };
    t.Data.OnFetchMore = [&next](TDataSet *data) {
        std::vector<std::vector<QVariant>> rows;
        for (int end = next + 2; next <= end; ++next)
            rows.push_back({next, QString::fromLatin1(next % 2 ? "odd" : "even")});
        data->AppendFetchedRows(std::move(rows));
    };
    TDataSetModel model;
    model.SetDataSet(&t.Data);
    int inserted = 0, resets = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&inserted](const QModelIndex &, int first, int last) {
        inserted += last - first + 1;
    });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    t.Take();

    ASSERT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());   // 4, 5, 6: only 5 passes
    EXPECT_TRUE(t.Take().isEmpty()) << "no scroll or edit events";
    EXPECT_EQ(t.Data.FieldByName("ID")->AsInteger(), 3) << "the current row stays";
    EXPECT_FALSE(t.Data.Eof()) << "rows follow the current one now";
    model.fetchMore(QModelIndex());   // 7, 8, 9
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(inserted, 3);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(Ids(t.Data), QStringList({"1", "3", "5", "7", "9"}));
}

// Rows wider than a word of null marks keep every cell where it was put: loaded, edited and
// posted, sorted and searched, with an empty text and a zero apart from a null.
TEST(DataSet, WideRowsKeepEveryCell)
{
    constexpr int Width = 150;
    TMemoryDataSet data;
    for (int i = 0; i < Width; ++i)
        data.FieldDefs().Add(QStringLiteral("F%1").arg(i), i % 2 ? ftWideString : ftInteger, 20);
    data.Open();
    // Cells by column, per row; the others are null.
    std::vector<std::map<int, QVariant>> expected = {
        {{0, 2}, {63, QStringLiteral("a")}, {64, 0}, {127, QString(QLatin1String(""))}, {128, 9}, {149, QStringLiteral("z")}},
        {{0, 1}, {65, QStringLiteral("b")}, {148, -4}},
        {},
    };
    std::vector<std::vector<QVariant>> rows;
    for (const auto &cells : expected) {
        std::vector<QVariant> row(Width);
        for (const auto &[column, value] : cells)
            row[size_t(column)] = value;
        rows.push_back(std::move(row));
    }
    data.AppendFetchedRows(std::move(rows));
    const auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(data.RecordCount(), int(expected.size()));
        for (int row = 0; row < data.RecordCount(); ++row)
            for (int column = 0; column < Width; ++column) {
                const auto found = expected[size_t(row)].find(column);
                const QVariant value = data.ValueAt(row, column);
                if (found == expected[size_t(row)].end()) {
                    EXPECT_FALSE(value.isValid()) << row << " " << column;
                } else {
                    EXPECT_EQ(value, found->second) << row << " " << column;
                    EXPECT_EQ(value.typeId(), found->second.typeId()) << row << " " << column;
                }
            }
    };
    check("loaded");

    data.First();
    data.Edit();
    data.FieldByName("F63")->Clear();
    data.FieldByName("F1")->SetAsString("x");
    data.FieldByName("F140")->SetAsInteger(5);
    data.Post();
    expected[0].erase(63);
    expected[0][1] = QStringLiteral("x");
    expected[0][140] = 5;
    check("posted");
    EXPECT_TRUE(data.FieldByName("F63")->IsNull());
    EXPECT_FALSE(data.FieldByName("F127")->IsNull()) << "an empty text is not a null";

    data.Edit();
    data.FieldByName("F63")->SetAsString("again");
    data.Post();
    expected[0][63] = QStringLiteral("again");
    check("cleared, then set again");

    data.SortOnFields("F0");
    std::reverse(expected.begin(), expected.end());   // 2, 1 and the null first
    check("sorted");
    ASSERT_TRUE(data.Locate("F148", -4));
    EXPECT_EQ(data.RecNo(), 2);
}

// Each cell reads back where it was put around the edges of the words of null marks, and a row
// rebuilt from its expanded cells is the same row.
TEST(RowValues, CellsAroundWordEdges)
{
    static const struct {
        size_t Width;
        std::vector<size_t> Filled;     // empty with AllFilled: every column
        bool AllFilled;
        const char *Rule;
    } cases[] = {
        {0, {}, false, "an empty row"},
        {63, {}, true, "one word, not full"},
        {64, {}, true, "exactly one word"},
        {65, {}, true, "one cell into the second word"},
        {129, {}, false, "nothing but nulls over three words"},
        {200, {63}, false, "last bit of the first word"},
        {200, {64}, false, "first bit of the second word"},
        {200, {65, 199}, false, "past the edge and the last column"},
        {200, {0, 63, 64, 127, 128, 191, 192}, false, "both sides of every edge"},
        {1000, {0, 999}, false, "counts carried across empty words"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Rule);
        std::vector<QVariant> cells(c.Width);
        for (size_t i = 0; i < c.Width; ++i)
            if (c.AllFilled)
                cells[i] = int(i);
        for (size_t i : c.Filled)
            cells[i] = QStringLiteral("v%1").arg(i);
        const std::vector<QVariant> expected = cells;
        const TRowValues row = TRowValues::TakeFrom(cells);
        ASSERT_EQ(row.size(), c.Width);
        for (size_t i = 0; i < c.Width; ++i)
            EXPECT_EQ(row[i], expected[i]) << i;
        EXPECT_FALSE(row[c.Width].isValid()) << "past the last column";
        EXPECT_EQ(row.Expanded(), expected);
        const TRowValues copy = row;
        EXPECT_EQ(TRowValues(copy.Expanded()).Expanded(), expected);
    }

    // Every other word full, the ones between empty: each full word's values follow on.
    std::vector<QVariant> cells(64 * 9);
    for (size_t i = 0; i < cells.size(); ++i)
        if ((i / 64) % 2 == 0)
            cells[i] = qint64(i);
    const TRowValues row = TRowValues::TakeFrom(cells);
    for (size_t i = 0; i < row.size(); ++i)
        EXPECT_EQ(row[i], (i / 64) % 2 == 0 ? QVariant(qint64(i)) : QVariant()) << i;
}

// Reading every cell of a wide row (a CSV of one long line) does not cost more per cell as the row
// widens: the processor time of the same number of reads grows far less than the width, from 10,000
// columns to 1,000,000.
TEST(RowValues, ReadingAWideRowIsLinear)
{
    constexpr size_t Reads = 4'000'000;
    static const size_t widths[] = {10'000, 100'000, 1'000'000};
    TReadTimes times("reading every cell");
    for (size_t width : widths) {
        SCOPED_TRACE(width);
        std::vector<QVariant> cells(width);
        for (size_t i = 0; i < width; i += 3)
            cells[i] = int(i);      // a third null, as in a sparse sheet
        const TRowValues row = TRowValues::TakeFrom(cells);
        qint64 sum = 0;
        ASSERT_TRUE(times.Within(Reads, width, [&](size_t i) { sum += row[i].toInt(); }));
        const qint64 thirds = qint64((width + 2) / 3);
        EXPECT_EQ(sum, qint64(Reads / width) * 3 * thirds * (thirds - 1) / 2);
    }
}

// A field is found by its name without case, the first of two names that differ only in case,
// also outside ASCII and outside the 16-bit plane; a name no field has is not found.
TEST(DataSet, FindFieldByNameWithoutCase)
{
    TMemoryDataSet data;
    for (const char *name : {"ID", "Name", "NAME", "Straße", "ΣΟΦΟΣ", "\u212a", "\U00010400x"})
        data.FieldDefs().Add(QString::fromUtf8(name), ftString, 8);
    data.Open();
    static const struct {
        const char *Name;
        int Index;      // -1: not found
    } cases[] = {
        {"ID", 0},
        {"id", 0},
        {"iD", 0},
        {"NAME", 1},            // the first of the two spellings
        {"name", 1},
        {"STRASSE", -1},        // a compare folds character by character: ß stays ß
        {"STRAßE", 3},
        {"σοφοσ", 4},
        {"σοφος", 4},           // the final sigma folds to sigma
        {"k", 5},               // the Kelvin sign folds to k
        {"K", 5},
        {"\U00010428X", 6},     // Deseret capital and small letter
        {"I", -1},
        {"", -1},
        {"IDX", -1},
    };
    for (const auto &c : cases) {
        const TField *field = data.FindField(QString::fromUtf8(c.Name));
        EXPECT_EQ(field ? field->Index() : -1, c.Index) << c.Name;
    }
    data.Close();
    data.FieldDefs().Clear();
    data.FieldDefs().Add("OTHER", ftInteger);
    data.Open();
    EXPECT_EQ(data.FindField("ID"), nullptr) << "a reopened dataset has only its new fields";
    EXPECT_EQ(data.FindField("other"), data.Fields(0));
}

// Finding every field of a wide table by name (as copying a CSV of one long line does) does not cost
// more per field as the table widens.
TEST(DataSet, FindingEveryFieldOfAWideTableIsLinear)
{
    constexpr size_t Lookups = 400'000;
    static const size_t widths[] = {2'000, 20'000, 200'000};
    TReadTimes times("finding every field");
    for (size_t width : widths) {
        SCOPED_TRACE(width);
        TMemoryDataSet data;
        QStringList names;
        for (size_t i = 0; i < width; ++i) {
            names << QStringLiteral("Column%1").arg(i);
            data.FieldDefs().Add(names.back(), ftString, 8);
        }
        data.Open();
        size_t found = 0;
        ASSERT_TRUE(times.Within(Lookups, width, [&](size_t i) {
            found += data.FindField(names[qsizetype(i)].toUpper()) == data.Fields(int(i));
        }));
        EXPECT_EQ(found, Lookups);
    }
}
