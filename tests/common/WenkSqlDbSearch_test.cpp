/*
 * Tests drive the advanced-filter dialog TDbSearchFrm against an in-memory TWenkDataSet of five
 * records. The fixture fills the dataset and registers matching caption and field-name lists on
 * the form. It then binds the dataset and calls PrepareColumns, so each column combo offers the
 * six captions. A test fills up to three rows, each with a column, an operator, a value or date,
 * and an And/Or join. It then calls ApplyConditions, which turns the rows into dataset filter
 * conditions or returns false and leaves none. Ids re-runs the filter and reads back the surviving
 * IDs.
 */
#include "WenkSqlDbSearch.h"

#include "MessageSink.h"
#include "WenkSqlDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Row 4 has a null DT and zero in every number, and CODE is a narrow ftString, so these five
// records cover null, zero and code-page text cases.
void FillPeople(TWenkDataSet &data)
{
    data.FieldDefs().Add("ID", ftInteger);
    data.FieldDefs().Add("NAME", ftWideString, 20);
    data.FieldDefs().Add("AMOUNT", ftFloat);
    data.FieldDefs().Add("QTY", ftInteger);
    data.FieldDefs().Add("BIGID", ftLargeint);
    data.FieldDefs().Add("DT", ftDateTime);
    data.FieldDefs().Add("CODE", ftString, 10);
    data.Open();
    auto at = [](int y, int m, int d, int h) { return QDateTime(QDate(y, m, d), QTime(h, 0)); };
    // BIGID values beyond 32 bits (5000000000, 4294967296), together with -1 and 0, show whether
    // 64-bit values keep their full width and sign.
    data.AppendRecord({1, "张三", 10.5, 3, qint64(5000000000), at(2024, 1, 5, 8), "A1"});
    data.AppendRecord({2, "李四", 100.0, 7, qint64(5000000001), at(2024, 1, 5, 23), "B2"});
    data.AppendRecord({3, "王五", 55.25, 7, qint64(-1), at(2024, 2, 10, 0), "A3"});
    data.AppendRecord({4, "张珊", 0.0, 0, qint64(0), QVariant(), "C4"});
    data.AppendRecord({5, "赵四", 20.0, 1, qint64(4294967296), at(2023, 12, 31, 12), "A5"});
}

struct TSearchFixture {
    TWenkDataSet Data;
    TDbSearchFrm Form;
    TSearchFixture()
    {
        FillPeople(Data);
        // Captions and field names are added in step, so index i of one list matches index i of
        // the other; the date column is the fifth entry, index 4.
        const char *const columns[][2] = {{"姓名", "NAME"}, {"金额", "AMOUNT"}, {"数量", "QTY"},
                                          {"编号", "BIGID"}, {"日期", "DT"}, {"代码", "CODE"}};
        for (const auto &column : columns) {
            Form.CaptionList().Add(QString::fromUtf8(column[0]));
            Form.FieldNameList().Add(QString::fromUtf8(column[1]));
        }
        Form.SetDataSet(&Data);
        // DateColumnsShowThePicker expects six entries in FC1 once this has run after SetDataSet.
        Form.PrepareColumns();
    }
    // Sets one row: column caption, operator item (-1 none), value text, join item.
    void Row(int row, const QString &caption, int op, const QString &value, int join = 0, QDate date = {})
    {
        // row must be 0, 1 or 2, since it indexes these three-element arrays.
        QComboBox *columns[] = {Form.FC1, Form.FC2, Form.FC3};
        QComboBox *operators[] = {Form.VS1, Form.VS2, Form.VS3};
        QLineEdit *values[] = {Form.VC1, Form.VC2, Form.VC3};
        QDateEdit *dates[] = {Form.DC1, Form.DC2, Form.DC3};
        // findText gives -1 for an unknown caption, which leaves the row with no column.
        columns[row]->setCurrentIndex(columns[row]->findText(caption));
        operators[row]->setCurrentIndex(op);
        values[row]->setText(value);
        // Only a valid date is written, so text rows leave the date edit untouched.
        if (date.isValid())
            dates[row]->setDate(date);
        // VL1 joins row 1 to the rows before it and VL2 joins row 2; row 0 has no join. Item 0 is
        // And and item 1 is Or.
        if (row == 1)
            Form.VL1->setCurrentIndex(join);
        if (row == 2)
            Form.VL2->setCurrentIndex(join);
    }
    QString Ids()
    {
        // Switching the filter off and on again makes the dataset re-evaluate every record against
        // the conditions ApplyConditions just set.
        Data.SetFiltered(false);
        Data.SetFiltered(true);
        QStringList ids;
        for (Data.First(); !Data.Eof(); Data.Next())
            ids << Data.FieldByName("ID")->AsString();
        return ids.join(',');
    }
};

// Matches the order of the operator items checked in FormLayout, so opGreater is item 0 and opLike
// is item 6.
enum { opGreater, opGreaterEqual, opEqual, opNotEqual, opLess, opLessEqual, opLike };

} // namespace

TEST(DbSearchFrm, FormLayout)
{
    TDbSearchFrm form;
    EXPECT_EQ(form.windowTitle(), QString("高级过滤"));
    EXPECT_EQ(form.size(), QSize(619, 194));
    QStringList items;
    for (int i = 0; i < form.VS1->count(); ++i)
        items << form.VS1->itemText(i);
    EXPECT_EQ(items, QStringList({"大于(>)", "大于并等于(>=)", "等于(=)", "不相等(<>)", "小于(<)", "小于并等于(<=)",
                                  "部分包含(Like)"}));
    // No operator is preselected, so a row the user leaves alone adds no condition.
    EXPECT_EQ(form.VS1->currentIndex(), -1);
    EXPECT_EQ(form.VL2->currentText(), QString("并且(And)"));
    EXPECT_EQ(form.VL1->itemText(1), QString("或者(Or)"));
    EXPECT_EQ(form.FC1->geometry().topLeft(), QPoint(120, 24));
    EXPECT_EQ(form.VS1->geometry().topLeft(), QPoint(288, 23));
    EXPECT_EQ(form.VC3->geometry(), QRect(470, 104, 129, form.VC3->height()));
    EXPECT_EQ(form.FC2->width(), 150);
    EXPECT_EQ(form.VL2->geometry().topLeft(), QPoint(16, 104));
    EXPECT_EQ(form.VL1->width(), 90);
    EXPECT_EQ(form.XBitBtn1->geometry(), QRect(16, 155, 75, 25));
    EXPECT_EQ(form.BtnSave->geometry(), QRect(432, 155, 75, 25));
    EXPECT_EQ(form.BtnClose->geometry(), QRect(528, 155, 75, 25));
    EXPECT_EQ(form.BtnSave->text(), QString("查询"));
    EXPECT_EQ(form.BtnClose->text(), QString("退出"));
    EXPECT_EQ(form.XBitBtn1->text(), QString("重置查询"));
    EXPECT_EQ(form.XBevel1->geometry().topLeft(), QPoint(8, 144));
    EXPECT_EQ(form.XBevel1->width(), 598);
    EXPECT_TRUE(form.DC2->isHidden());
    // The date picker sits exactly over the value edit and starts hidden, so choosing a date
    // column swaps one for the other in place.
    EXPECT_EQ(form.DC2->geometry(), form.VC2->geometry());
    EXPECT_EQ(form.DC1->displayFormat(), QString("yyyy-MM-dd"));
}

TEST(DbSearchFrm, DateColumnsShowThePicker)
{
    TSearchFixture f;
    EXPECT_EQ(f.Form.FC1->count(), 6);
    // Choosing the date caption swaps the value edit for the picker, and choosing a number caption
    // swaps it back.
    f.Row(0, "日期", opEqual, "");
    EXPECT_FALSE(f.Form.DC1->isHidden());
    EXPECT_TRUE(f.Form.VC1->isHidden());
    f.Row(0, "金额", opEqual, "");
    EXPECT_TRUE(f.Form.DC1->isHidden());
    EXPECT_FALSE(f.Form.VC1->isHidden());
    // Index 4 is the date caption in the fixture's order; FC3Change is also called directly on the
    // handler.
    f.Form.FC3->setCurrentIndex(4);
    f.Form.FC3Change();
    EXPECT_FALSE(f.Form.DC3->isHidden());
}

TEST(DbSearchFrm, RowsBecomeConditions)
{
    struct TCase {
        const char *Rule;
        std::function<void(TSearchFixture &)> Set;
        bool Result;
        const char *Ids;
    };
    const QDate jan5(2024, 1, 5);
    const TCase cases[] = {
        {"pinyin text", [](auto &f) { f.Row(0, "姓名", opEqual, "zs"); }, true, "1,4,5"},
        {"a range on one column", [](auto &f) {
             // 10 < AMOUNT < 100 keeps 10.5, 55.25 and 20 (IDs 1,3,5); 100 fails the strict
             // less-than and 0 fails the greater-than.
             f.Row(0, "金额", opGreater, "10");
             f.Row(1, "金额", opLess, "100");
         }, true, "1,3,5"},
        {"only row 2, or", [](auto &f) { f.Row(1, "数量", opEqual, "7", 1); }, true, "2,3"},
        {"no operator adds nothing", [](auto &f) { f.Row(0, "数量", -1, "7"); }, true, "1,2,3,4,5"},
        {"letters in an integer column", [](auto &f) {
             // "7x" does not parse as an integer, so the whole apply fails and the valid row 0 is
             // dropped too, leaving every record visible.
             f.Row(0, "姓名", opEqual, "zs");
             f.Row(1, "数量", opEqual, "7x");
         }, false, "1,2,3,4,5"},
        {"empty float", [](auto &f) { f.Row(0, "金额", opEqual, ""); }, false, "1,2,3,4,5"},
        {"date in row 2 by whole days", [jan5](auto &f) { f.Row(1, "日期", opEqual, "", 0, jan5); }, true, "1,2"},
        {"date in row 3 after", [jan5](auto &f) { f.Row(2, "日期", opGreater, "", 0, jan5); }, true, "3"},
        {"like on a number is text", [](auto &f) { f.Row(0, "金额", opLike, "5"); }, true, "1,3"},
        {"like on a date is the day", [jan5](auto &f) { f.Row(0, "日期", opLike, "", 0, jan5); }, true, "1,2"},
        {"64-bit column", [](auto &f) { f.Row(1, "编号", opGreater, "4294967296"); }, true, "1,2"},
        {"wide text in row 3", [](auto &f) { f.Row(2, "姓名", opNotEqual, "张"); }, true, "1,4"},
        {"code page text", [](auto &f) { f.Row(0, "代码", opEqual, "a"); }, true, "1,3,5"},
        {"and of three rows", [](auto &f) {
             f.Row(0, "代码", opEqual, "A");
             f.Row(1, "数量", opGreaterEqual, "3");
             f.Row(2, "金额", opLessEqual, "20");
         }, true, "1"},
    };
    // A fresh fixture per case keeps the form rows and filter conditions of one case out of the
    // next.
    for (const TCase &c : cases) {
        TSearchFixture f;
        c.Set(f);
        EXPECT_EQ(f.Form.ApplyConditions(), c.Result) << c.Rule;
        // A failed apply must leave no partial condition list behind.
        if (!c.Result) {
            EXPECT_TRUE(f.Data.FilterConditions().empty()) << c.Rule;
        }
        EXPECT_EQ(f.Ids(), QString::fromLatin1(c.Ids)) << c.Rule;
    }
}

TEST(DbSearchFrm, RangeKeepsBothRows)
{
    TSearchFixture f;
    f.Row(0, "金额", opGreater, "10");
    f.Row(1, "金额", opLess, "100");
    ASSERT_TRUE(f.Form.ApplyConditions());
    const auto &list = f.Data.FilterConditions();
    // Two conditions on the same column both stay here, while AddIntFilter called twice for one
    // field keeps only the later condition.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Operator, foGreater);
    EXPECT_EQ(list[1].Operator, foLess);
    EXPECT_FALSE(list[1].Alternative);
    EXPECT_DOUBLE_EQ(list[1].FloatValue(), 100.0);
}

TEST(DbSearchFrm, ButtonsAndReset)
{
    TSearchFixture f;
    f.Row(0, "金额", opGreater, "10");
    f.Row(1, "数量", opLess, "5", 1);
    // The reset clears the column choices to -1, sets the operators back to the first item (">")
    // and sets the joins back to And.
    f.Form.XOk2Click();
    EXPECT_EQ(f.Form.FC1->currentIndex(), -1);
    EXPECT_EQ(f.Form.FC2->currentIndex(), -1);
    EXPECT_EQ(f.Form.VS2->currentText(), QString("大于(>)"));
    EXPECT_EQ(f.Form.VL1->currentText(), QString("并且(And)"));
    EXPECT_FALSE(f.Form.Confirmed());
    f.Form.BtnClose->click();      // "退出" confirms
    EXPECT_TRUE(f.Form.Confirmed());
    // With every column cleared, applying succeeds and adds no condition, so all five records
    // pass.
    EXPECT_TRUE(f.Form.ApplyConditions());
    EXPECT_TRUE(f.Data.FilterConditions().empty());
    EXPECT_EQ(f.Ids(), QString("1,2,3,4,5"));

    TDbSearchFrm cancelled;
    cancelled.CancelBtnExt1Click();
    EXPECT_FALSE(cancelled.Confirmed());
    EXPECT_FALSE(cancelled.ApplyConditions());   // no memory dataset

    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    TDbSearchFrm shown;
    // The sink receives the modal dialog in place of an event loop; clicking BtnSave inside sets
    // the dialog result, which becomes ShowModal's return value.
    sink.DialogHandler = [&](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QString("高级过滤"));
        shown.BtnSave->click();
        return int(dialog->result());
    };
    EXPECT_EQ(shown.ShowModal(), int(QDialog::Accepted));
    EXPECT_TRUE(shown.Confirmed());
}
