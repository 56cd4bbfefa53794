/*
 * Tests filtering, sorting, lookup and copying on TWenkDataSet using five sample records.
 * Add*Filter only records a typed condition with its operator and alternative flag;
 * SetFiltered(true) or Refresh then evaluates each record, and the number accepted in the last
 * pass is kept. ApplySort orders records by the sort-info entries marked as sorted, keeping equal
 * records in their original order. CopyDataSetToMemData rebuilds a destination dataset's fields
 * from the source, optionally prepending extra fields, copies records, and restores the source
 * position and the destination's AfterScroll even when a post throws.
 */
#include "WenkSqlDb.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

QDateTime At(int y, int m, int d, int h = 0, int n = 0) { return QDateTime(QDate(y, m, d), QTime(h, n)); }

// Five people: names with shared pinyin initials (张三, 张珊, 赵四 are all "ZS"), numbers and dates.
void FillPeople(TWenkDataSet &data)
{
    data.FieldDefs().Add("ID", ftInteger);
    data.FieldDefs().Add("NAME", ftWideString, 20);
    data.FieldDefs().Add("AMOUNT", ftFloat);
    data.FieldDefs().Add("QTY", ftInteger);
    data.FieldDefs().Add("BIGID", ftLargeint);
    data.FieldDefs().Add("DT", ftDateTime);
    data.Open();
    data.AppendRecord({1, "张三", 10.5, 3, qint64(5000000000), At(2024, 1, 5, 8, 30)});
    data.AppendRecord({2, "李四", 100.0, 7, qint64(5000000001), At(2024, 1, 5, 23, 59)});
    data.AppendRecord({3, "王五", 55.25, 7, qint64(-1), At(2024, 2, 10)});
    data.AppendRecord({4, "张珊", 0.0, 0, qint64(0), QVariant()});
    data.AppendRecord({5, "赵四", 20.0, 1, qint64(4294967296), At(2023, 12, 31, 12)});
}

// Reads one field from every visible record and joins the values with commas; it moves back to the
// saved bookmark only if one existed and is still valid, so the caller's current record is
// unchanged.
QString Column(TDataSet &data, const QString &name)
{
    QStringList values;
    const TBookmark bookmark = data.GetBookmark();
    for (data.First(); !data.Eof(); data.Next())
        values << data.FieldByName(name)->AsString();
    if (!bookmark.isEmpty() && data.BookmarkValid(bookmark))
        data.GotoBookmark(bookmark);
    return values.join(',');
}

struct TFilterCase {
    const char *Rule;
    std::function<void(TWenkDataSet &)> Add;
    const char *Ids;
};

TEST(WenkSqlDbFilter, ConditionsPerTypeAndOperator)
{
    // Text conditions match by containment against the value or its pinyin initials, whatever the
    // operator. For example "S" matches the initials LS and ZS (IDs 1,2,4,5) but not WW.
    const TFilterCase cases[] = {
        {"pinyin initials", [](auto &d) { d.AddTextFilter("NAME", "ZS", false, "="); }, "1,4,5"},
        {"initials are upper-cased", [](auto &d) { d.AddTextFilter("NAME", "zs", false, ">"); }, "1,4,5"},
        {"substring", [](auto &d) { d.AddTextFilter("NAME", "张", false, "<>"); }, "1,4"},
        {"initial substring", [](auto &d) { d.AddTextFilter("NAME", "S", false, "="); }, "1,2,4,5"},
        {"text of a number field", [](auto &d) { d.AddTextFilter("AMOUNT", "5", false, "="); }, "1,3"},
        {"int =", [](auto &d) { d.AddIntFilter("QTY", 7, false, "="); }, "2,3"},
        {"int >", [](auto &d) { d.AddIntFilter("QTY", 3, false, ">"); }, "2,3"},
        {"int >=", [](auto &d) { d.AddIntFilter("QTY", 3, false, ">="); }, "1,2,3"},
        {"int <", [](auto &d) { d.AddIntFilter("QTY", 3, false, "<"); }, "4,5"},
        {"int <=", [](auto &d) { d.AddIntFilter("QTY", 1, false, "<="); }, "4,5"},
        {"int <>", [](auto &d) { d.AddIntFilter("QTY", 7, false, "<>"); }, "1,4,5"},
        {"64-bit value", [](auto &d) { d.AddIntFilter("BIGID", qint64(4294967296), false, ">"); }, "1,2"},
        {"64-bit equality", [](auto &d) { d.AddIntFilter("BIGID", qint64(5000000001), false, "="); }, "2"},
        {"float >=", [](auto &d) { d.AddFloatFilter("AMOUNT", 55.25, false, ">="); }, "2,3"},
        {"float <", [](auto &d) { d.AddFloatFilter("AMOUNT", 10.5, false, "<"); }, "4"},
        {"float =", [](auto &d) { d.AddFloatFilter("AMOUNT", 20, false, "="); }, "5"},
        {"date = is the same day", [](auto &d) { d.AddDateFilter("DT", At(2024, 1, 5, 12), false, "="); }, "1,2"},
        {"date > whole days", [](auto &d) { d.AddDateFilter("DT", At(2024, 1, 5, 1), false, ">"); }, "3"},
        {"date <= keeps the day", [](auto &d) { d.AddDateFilter("DT", At(2023, 12, 31), false, "<="); }, "4,5"},
        {"two conditions: all of", [](auto &d) {
             // QTY = 7 keeps 2,3 and AMOUNT < 60 keeps 1,3,4,5; with no alternatives both must
             // hold, leaving 3.
             d.AddIntFilter("QTY", 7, false, "=");
             d.AddFloatFilter("AMOUNT", 60, false, "<");
         }, "3"},
        {"any of the alternatives", [](auto &d) {
             // With only alternatives, a record passes when any one holds: AMOUNT > 50 gives 2,3
             // and QTY = 0 gives 4.
             d.AddFloatFilter("AMOUNT", 50, true, ">");
             d.AddIntFilter("QTY", 0, true, "=");
         }, "2,3,4"},
        {"alternatives all false reject", [](auto &d) {
             // Once an alternative exists and none holds, no record passes, even those where QTY =
             // 7.
             d.AddIntFilter("QTY", 7, false, "=");
             d.AddIntFilter("ID", 99, true, "=");
         }, ""},
        {"a true alternative decides", [](auto &d) {
             // ID 5 passes through its alternative although its QTY is 1, so a true alternative
             // overrides a failing plain condition.
             d.AddIntFilter("QTY", 7, false, "=");
             d.AddIntFilter("ID", 5, true, "=");
         }, "5"},
        {"missing field rejects all", [](auto &d) { d.AddIntFilter("NOSUCH", 1, false, "="); }, ""},
        {"unknown operator adds nothing", [](auto &d) { d.AddIntFilter("QTY", 7, false, "=="); }, "1,2,3,4,5"},
        {"same field replaces", [](auto &d) {
             // The second condition on QTY replaces the first, so only QTY = 0 (ID 4) applies.
             d.AddIntFilter("QTY", 7, false, "=");
             d.AddIntFilter("QTY", 0, false, "=");
         }, "4"},
        {"no conditions accept all", [](auto &) {}, "1,2,3,4,5"},
    };
    for (const TFilterCase &c : cases) {
        TWenkDataSet data;
        FillPeople(data);
        c.Add(data);
        data.SetFiltered(true);
        EXPECT_EQ(Column(data, "ID"), QString::fromLatin1(c.Ids)) << c.Rule;
        // After a pass, the accepted count equals the number of visible records.
        EXPECT_EQ(data.AcceptedCount(), data.RecordCount()) << c.Rule;
    }
}

TEST(WenkSqlDbFilter, SwitchingAndCounting)
{
    TWenkDataSet data;
    FillPeople(data);
    int evaluated = 0;
    // OnFilter runs once per record evaluated, so one pass over five records counts 5.
    data.OnFilter = [&](TDataSet *) { ++evaluated; };
    data.AddTextFilter("NAME", "zs", false, "=");
    ASSERT_EQ(data.FilterConditions().size(), 1u);
    EXPECT_EQ(data.FilterConditions()[0].ValueType, fvText);
    EXPECT_FALSE(data.Filtered());  // adding does not switch the filter on
    data.SetFiltered(true);
    EXPECT_EQ(Column(data, "NAME"), QString("张三,张珊,赵四"));
    EXPECT_EQ(evaluated, 5);
    // The count is per pass: evaluating again does not add up.
    data.Refresh();
    data.Refresh();
    EXPECT_EQ(data.AcceptedCount(), 3);
    data.SetFiltered(false);
    EXPECT_EQ(data.RecordCount(), 5);
    data.SetFiltered(true);
    EXPECT_EQ(data.RecordCount(), 3);
    EXPECT_EQ(data.AcceptedCount(), 3);
    // This condition joins the NAME one, so only the ZS record with QTY 1 (ID 5) stays once the
    // dataset is refreshed.
    data.AddIntFilter("QTY", 1, false, "=");
    EXPECT_EQ(data.AcceptedCount(), 0);     // a condition change resets the count
    data.Refresh();
    EXPECT_EQ(Column(data, "NAME"), QString("赵四"));
    data.ClearFilterConditions();
    EXPECT_TRUE(data.FilterConditions().empty());
    // The filter stays switched on, but with no conditions left every record is accepted.
    data.Refresh();
    EXPECT_EQ(data.RecordCount(), 5);
}

TEST(WenkSqlDbFilter, ConditionRecordsItsValue)
{
    TWenkDataSet data;
    // Conditions can be added to a dataset with no fields; names are not checked here.
    data.AddIntFilter("A", qint64(1) << 40, true, "<>");
    data.AddFloatFilter("B", 2.5, false, ">=");
    data.AddDateFilter("C", At(1900, 1, 1, 12), false, "<");
    data.AddTextFilter("D", "ab", false, "<=");
    const auto &list = data.FilterConditions();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].Operator, foNotEqual);
    EXPECT_TRUE(list[0].Alternative);
    EXPECT_EQ(list[0].IntValue(), qint64(1) << 40);
    EXPECT_EQ(list[0].Size, 8);
    EXPECT_EQ(list[1].Operator, foGreaterEqual);
    EXPECT_DOUBLE_EQ(list[1].FloatValue(), 2.5);
    // The date is stored as a serial number, which FloatValue reads back.
    EXPECT_EQ(list[2].ValueType, fvDateTime);
    EXPECT_DOUBLE_EQ(list[2].FloatValue(), 2.5);   // 1900-01-01 noon is serial 2.5
    EXPECT_EQ(list[3].Size, 4);
    EXPECT_EQ(list[3].TextValue, QString("ab"));
}

TEST(WenkSqlDbSort, PinyinNumbersAndDatesKeepEqualRowsInOrder)
{
    struct TSortCase {
        const char *Field;
        bool Descending;
        const char *Ids;
    };
    // The sort is stable in both directions. For QTY ascending, 0(4), 1(5), 3(1), 7(2), 7(3) gives
    // 4,5,1,2,3; descending keeps 2 before 3 among the sevens, giving 2,3,1,5,4.
    const TSortCase cases[] = {
        {"NAME", false, "2,3,1,4,5"},   // LS, WW, then ZS in their original order
        {"NAME", true, "1,4,5,3,2"},    // ZS rows keep their order descending too
        {"AMOUNT", false, "4,1,5,3,2"},
        {"AMOUNT", true, "2,3,5,1,4"},
        {"QTY", false, "4,5,1,2,3"},
        {"QTY", true, "2,3,1,5,4"},
        {"DT", false, "4,5,1,2,3"},     // NULL first
        {"DT", true, "3,2,1,5,4"},
    };
    for (const TSortCase &c : cases) {
        TWenkDataSet data;
        FillPeople(data);
        TFieldInfoExt info;
        info.Descending = c.Descending;
        data.SetSortInfo(c.Field, info);
        data.ApplySort();
        EXPECT_EQ(Column(data, "ID"), QString::fromLatin1(c.Ids)) << c.Field << (c.Descending ? " desc" : " asc");
    }
}

TEST(WenkSqlDbSort, SortInfoList)
{
    TWenkDataSet data;
    FillPeople(data);
    // A field with no entry yields a blank record carrying the requested name.
    const TFieldInfoExt blank = data.GetSortInfo("NAME");
    EXPECT_EQ(blank.FieldName, QString("NAME"));
    EXPECT_FALSE(blank.Listed || blank.Sorted || blank.Descending);
    data.ApplySort();   // nothing sorted: nothing happens
    EXPECT_EQ(Column(data, "ID"), QString("1,2,3,4,5"));

    // Only entries flagged Sorted take part in ApplySort. Here NAME is only Listed and the default
    // entry for QTY is Sorted, so only QTY orders the records: 4,5,1,2,3.
    data.SetSortInfo("NAME", TFieldInfoExt{"", false, true, false});
    data.SetSortInfo("QTY", TFieldInfoExt{});
    EXPECT_TRUE(data.GetSortInfo("NAME").Listed);
    EXPECT_FALSE(data.GetSortInfo("NAME").Sorted);
    EXPECT_FALSE(data.GetSortInfo("NAME").Descending);
    EXPECT_TRUE(data.GetSortInfo("QTY").Sorted);
    EXPECT_FALSE(data.GetSortInfo("qty").Listed);   // names compare exactly
    data.ApplySort();
    EXPECT_EQ(Column(data, "ID"), QString("4,5,1,2,3"));

    // A filtered dataset stays filtered after a sort.
    data.AddTextFilter("NAME", "ZS", false, "=");
    data.SetFiltered(true);
    data.SetSortInfo("AMOUNT", TFieldInfoExt{"", false, true, false});
    data.ApplySort();
    // Only the three records passing the ZS filter appear in the sorted result.
    EXPECT_EQ(Column(data, "ID"), QString("5,1,4"));
}

TEST(WenkSqlDb, SearchFieldNameAndHasField)
{
    TWenkDataSet data;
    // The stored name is returned only while a field of exactly that name exists, so it reads
    // empty before the dataset is filled and resolves afterwards.
    data.SetSearchFieldName("NAME");
    EXPECT_EQ(data.SearchFieldName(), QString());   // closed: no such field
    EXPECT_FALSE(data.HasField("NAME"));
    FillPeople(data);
    EXPECT_EQ(data.SearchFieldName(), QString("NAME"));
    data.SetSearchFieldName("name");
    EXPECT_EQ(data.SearchFieldName(), QString());   // exact name only
    // HasField trims spaces and ignores case, unlike SearchFieldName.
    EXPECT_TRUE(data.HasField(" name "));
    EXPECT_FALSE(data.HasField("NAM"));
    TWenkDataSet other;
    // Each dataset gets its own non-null id.
    EXPECT_NE(data.DataSetId(), other.DataSetId());
    EXPECT_FALSE(data.DataSetId().isNull());
}

// ---- CopyDataSetToMemData from another dataset

TEST(WenkSqlDbCopy, StructureRowsAndExtraFields)
{
    TWenkDataSet source;
    FillPeople(source);
    source.SetRecNo(3);
    TWenkDataSet dest;
    int scrolls = 0;
    dest.AfterScroll = [&](TDataSet *) { ++scrolls; };
    // SEL and NOTE are prepended with the given types, so dest has 2 + 6 = 8 fields and NAME moves
    // to index 3 with its size of 20. The wide NOTE gets 128 and the integer SEL gets 0.
    CopyDataSetToMemData(&source, &dest, {"SEL", "NOTE"}, false, {ftInteger, ftWideString});
    EXPECT_EQ(scrolls, 0);              // AfterScroll is off while copying, and back afterwards
    ASSERT_TRUE(dest.AfterScroll);
    EXPECT_EQ(dest.RecNo(), 1);
    ASSERT_TRUE(dest.Active());
    ASSERT_EQ(dest.FieldCount(), 8);
    EXPECT_EQ(dest.Fields(0)->FieldName(), QString("SEL"));
    EXPECT_EQ(dest.Fields(0)->Size(), 0);
    EXPECT_EQ(dest.Fields(1)->DataType(), ftWideString);
    EXPECT_EQ(dest.Fields(1)->Size(), 128);
    EXPECT_EQ(dest.Fields(3)->FieldName(), QString("NAME"));
    EXPECT_EQ(dest.Fields(3)->Size(), 20);
    EXPECT_EQ(dest.Fields(6)->DataType(), ftLargeint);
    EXPECT_EQ(Column(dest, "NAME"), QString("张三,李四,王五,张珊,赵四"));
    EXPECT_EQ(Column(dest, "BIGID"), QString("5000000000,5000000001,-1,0,4294967296"));
    dest.SetRecNo(4);
    EXPECT_TRUE(dest.FieldByName("DT")->IsNull());
    // Extra fields are left null in every copied record.
    EXPECT_TRUE(dest.FieldByName("SEL")->IsNull());
    EXPECT_EQ(source.RecNo(), 3);       // the source is back on its row

    // Row count and structure only.
    TWenkDataSet two, none;
    // The trailing 2 limits the copy to the first two records.
    CopyDataSetToMemData(&source, &two, {}, false, {}, 2);
    EXPECT_EQ(Column(two, "ID"), QString("1,2"));
    // true copies the structure only: the dataset is opened with six fields and no records.
    CopyDataSetToMemData(&source, &none, {}, true);
    EXPECT_TRUE(none.Active());
    EXPECT_EQ(none.FieldCount(), 6);
    EXPECT_EQ(none.RecordCount(), 0);

    // Copying again into an open dataset refills it with the same fields.
    CopyDataSetToMemData(&source, &two);
    EXPECT_EQ(two.FieldCount(), 6);
    EXPECT_EQ(two.RecordCount(), 5);

    // A closed source leaves Dest empty.
    source.Close();
    CopyDataSetToMemData(&source, &two);
    EXPECT_EQ(two.RecordCount(), 0);
}

TEST(WenkSqlDbCopy, WideColumnsOfVeryWideRowsAreCut)
{
    // A is a wide field of 1000 and B takes the remainder, so the declared sizes add up to total.
    // Only above 25600 is the wide field cut to 512, while the ftString keeps its size.
    for (const int total : {25600, 25601}) {
        TWenkDataSet source;
        source.FieldDefs().Add("A", ftWideString, 1000);
        source.FieldDefs().Add("B", ftString, total - 1000);
        source.Open();
        TWenkDataSet dest;
        CopyDataSetToMemData(&source, &dest);
        EXPECT_EQ(dest.FieldByName("A")->Size(), total > 25600 ? 512 : 1000) << total;
        EXPECT_EQ(dest.FieldByName("B")->Size(), total - 1000) << total;
    }
}

TEST(WenkSqlDbCopy, FailingRowRestoresSourceAndAfterScroll)
{
    TWenkDataSet source;
    FillPeople(source);
    source.SetRecNo(2);
    TWenkDataSet dest;
    bool scrolled = false;
    dest.AfterScroll = [&](TDataSet *) { scrolled = true; };
    // The refused third record makes the copy throw partway, which checks the restore path.
    dest.BeforePost = [](TDataSet *d) {
        if (d->FieldByName("ID")->AsInteger() == 3)
            throw EDatabaseError("row 3 refused");
    };
    EXPECT_THROW(CopyDataSetToMemData(&source, &dest), EDatabaseError);
    EXPECT_EQ(source.RecNo(), 2);
    EXPECT_FALSE(source.ControlsDisabled());
    EXPECT_FALSE(dest.ControlsDisabled());
    ASSERT_TRUE(dest.AfterScroll);
    // The refused record's pending post is cancelled before navigating; First then fires the
    // restored AfterScroll.
    dest.Cancel();
    dest.First();
    EXPECT_TRUE(scrolled);
}

} // namespace
