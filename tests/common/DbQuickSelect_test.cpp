/*
 * Tests the quick-select form and the ShowDbQuickSelect call built on it. The first test fills the
 * form's list by hand and checks that only the current entry carries a tick icon. The fixture
 * tests insert three rows into PP_CONFIG, let ShowDbQuickSelect load the form from an SQL query
 * with an id preselected, and read back the id and checkbox state that end up in the result. The
 * message sink's DialogHandler receives the modal form, acts on it in place of a user, and returns
 * its result as the dialog's outcome.
 */
#include "FireBirdDb.h"
#include "FrmDbQuickSelect.h"
#include "MessageSink.h"
#include "TestSupport.h"
#include "XStandard.h"

#include <gtest/gtest.h>
#include <tuple>

namespace {
// Packs the id into the bits of a pointer through intptr_t, so the list's object slot can carry
// it; the 8000000000 entry comes back whole only where intptr_t is wider than 32 bits.
void *Id(qint64 id)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(id));
}
} // namespace

TEST(DbQuickSelectFrm, TheSelectedEntryAloneCarriesTheTick)
{
    TDbQuickSelectFrm form;
    EXPECT_EQ(form.size(), QSize(518, 142));
    EXPECT_EQ(form.XButton1->text(), "确定");
    form.List->AddObject("顺丰", Id(7));
    form.List->AddObject("圆通", Id(8000000000LL));
    form.List->AddObject("申通", Id(3));
    // FillDbUiList copies List's entries into DbUiList, and no entry is current until SelectId
    // picks one.
    form.FillDbUiList();
    ASSERT_EQ(form.DbUiList->count(), 3);
    EXPECT_EQ(form.DbUiList->itemText(1), "圆通");
    EXPECT_EQ(form.DbUiList->currentIndex(), -1);

    // SelectId returns true and makes the matching entry current; an id no entry has, such as 99,
    // gives false.
    EXPECT_TRUE(form.SelectId(8000000000LL));
    EXPECT_EQ(form.DbUiList->currentIndex(), 1);
    auto ticked = [&form] {
        QList<int> out;
        for (int i = 0; i < form.DbUiList->count(); ++i)
            if (!form.DbUiList->itemIcon(i).isNull())
                out << i;
        return out;
    };
    EXPECT_EQ(ticked(), QList<int>({1}));
    form.DbUiList->setCurrentIndex(2);
    EXPECT_EQ(ticked(), QList<int>({2}));
    // IdAt reads back the id stored with the entry, here 3 for 申通.
    EXPECT_EQ(form.IdAt(2), 3);
    EXPECT_FALSE(form.SelectId(99));
}

namespace {
// Rows written into a fresh copy of the main database.
class DbQuickSelect : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenMainDatabase("db\\QELV_DATA3.FDB");
        // CONFIGID becomes 911, 922 and 933, all inside the range that Sql selects; CONFIG_IVALUE
        // orders the rows 圆通, 申通, 顺丰.
        for (const auto &[id, name, order] : {std::tuple{11, "顺丰", 3}, {22, "圆通", 1}, {33, "申通", 2}})
            ASSERT_TRUE(ExecSqlCommit("insert into PP_CONFIG (ID, CONFIGID, CONFIG_CVALUE, CONFIG_IVALUE) "
                                      "values (?, ?, ?, ?)",
                                      {id, 900 + id, QString::fromUtf8(name), order}))
                << LastSqlError.toStdString();
    }
    void TearDown() override { CloseMainDatabase(); }

    const QString Sql = "select ID, CONFIG_CVALUE from PP_CONFIG where CONFIGID between 911 and 933 order by CONFIG_IVALUE";
    TTempProgramFolder Folder{true};
};
} // namespace

TEST_F(DbQuickSelect, ListsTheRowsInOrderAndReturnsThePickedId)
{
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    sink.DialogHandler = [](QDialog *dialog) {
        auto *form = qobject_cast<TDbQuickSelectFrm *>(dialog);
        EXPECT_NE(form, nullptr);
        QStringList names;
        for (int i = 0; i < form->DbUiList->count(); ++i)
            names << form->DbUiList->itemText(i);
        EXPECT_EQ(names, QStringList({"圆通", "申通", "顺丰"}));
        // Id 33 is 申通, which is second once the rows are ordered by CONFIG_IVALUE.
        EXPECT_EQ(form->DbUiList->currentIndex(), 1) << "the preselected id";
        EXPECT_FALSE(form->DbUiList->itemIcon(1).isNull());
        EXPECT_EQ(form->XCheckBox1->text(), "打印后关闭");
        EXPECT_TRUE(form->XCheckBox1->isChecked());
        // Index 2 is 顺丰 (id 11); unticking the box must come back as Checked false.
        form->DbUiList->setCurrentIndex(2);
        form->XCheckBox1->setChecked(false);
        form->XButton1->click();
        return dialog->result();
    };
    TDbQuickSelectResult result;
    EXPECT_TRUE(ShowDbQuickSelect("打印后关闭", true, "CONFIG_CVALUE", result, Sql, "ID", 33));
    EXPECT_EQ(result.Id, 11);
    EXPECT_FALSE(result.Checked);
}

TEST_F(DbQuickSelect, NothingSelectedGivesFalseAndLeavesTheResult)
{
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    sink.DialogHandler = [](QDialog *dialog) {
        auto *form = qobject_cast<TDbQuickSelectFrm *>(dialog);
        EXPECT_EQ(form->DbUiList->currentIndex(), -1) << "no row has the preselected id";
        return dialog->result();
    };
    // Starts as Checked true and Id 77; the handler closes without pressing OK, so the call
    // returns false and both values must stay as they were.
    TDbQuickSelectResult result{true, 77};
    bool answer = true;
    EXPECT_NO_THROW(answer = ShowDbQuickSelect("x", false, "CONFIG_CVALUE", result, Sql, "ID", 999));
    EXPECT_FALSE(answer);
    EXPECT_TRUE(result.Checked);
    EXPECT_EQ(result.Id, 77);
}
