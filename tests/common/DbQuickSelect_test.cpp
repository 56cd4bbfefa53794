#include "FrmDbQuickSelect.h"
#include "XStandard.h"

#include <gtest/gtest.h>

namespace {
void *Id(qint64 id)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(id));
}
} // namespace

TEST(DbQuickSelect, TheSelectedEntryAloneCarriesTheTick)
{
    TDbQuickSelectFrm form;
    EXPECT_EQ(form.size(), QSize(518, 142));
    EXPECT_EQ(form.XButton1->text(), "确定");
    form.List->AddObject("顺丰", Id(7));
    form.List->AddObject("圆通", Id(8000000000LL));
    form.List->AddObject("申通", Id(3));
    form.FillDbUiList();
    ASSERT_EQ(form.DbUiList->count(), 3);
    EXPECT_EQ(form.DbUiList->itemText(1), "圆通");
    EXPECT_EQ(form.DbUiList->currentIndex(), -1);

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
    EXPECT_EQ(form.IdAt(2), 3);
    EXPECT_FALSE(form.SelectId(99));
}
