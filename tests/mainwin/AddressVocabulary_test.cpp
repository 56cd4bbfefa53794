/*
 * Checks the four word lists that FillRegionTable and FillSurnameTable fill, by size, position and
 * how often entries repeat. It also checks that ListHolds matches whole strings regardless of
 * Latin letter case. The suite fixture fills the lists once, so both tests read the same contents.
 */
#include "AddressVocabulary.h"
#include "StringList.h"
#include "WenkSqlCombobox.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

class AddressVocabulary : public ::testing::Test {
protected:
    // Clearing first makes the expected counts independent of anything the lists held before the
    // suite started.
    static void SetUpTestSuite()
    {
        for (TStringList *list : {&Province_List(), &City_List(), &County_List(), &Name_List()})
            list->Clear();
        FillRegionTable();
        FillSurnameTable();
    }
};

// Counts each entry equal to an earlier one, so an entry seen three times adds 2; the list a, b,
// a, a gives 2.
int Repeats(const TStringList &list)
{
    QSet<QString> seen;
    int repeats = 0;
    for (const QString &entry : list.Items())
        if (seen.contains(entry))
            ++repeats;
        else
            seen.insert(entry);
    return repeats;
}

int CountOf(const TStringList &list, const QString &text)
{
    return int(list.Items().count(text));
}

} // namespace

TEST_F(AddressVocabulary, ListsHoldTheirEntriesInOrderWithEveryRepeat)
{
    EXPECT_EQ(Province_List().Count(), 68);
    EXPECT_EQ(City_List().Count(), 345);
    EXPECT_EQ(County_List().Count(), 3133);
    EXPECT_EQ(Name_List().Count(), 1070);

    // Full names first, short names from entry 35 on.
    EXPECT_EQ(Province_List()[0], "北京市");
    EXPECT_EQ(Province_List()[10], "浙江省");
    EXPECT_EQ(Province_List()[44], "浙江");
    EXPECT_EQ(Province_List()[67], "澳门");

    EXPECT_EQ(City_List().Items().mid(0, 4), QStringList({"辖区", "县", "辖区", "县"}));
    EXPECT_EQ(Repeats(City_List()), 8);
    EXPECT_TRUE(City_List().Items().contains("封"));
    EXPECT_TRUE(City_List().Items().contains("化"));
    EXPECT_TRUE(City_List().Items().contains("枝花"));

    EXPECT_EQ(CountOf(County_List(), "市辖区"), 281);
    EXPECT_EQ(Repeats(County_List()), 374);
    // Together with the count two lines below, entry 2231 is the list's only empty entry, while
    // the entry before it holds text.
    EXPECT_TRUE(County_List()[2231].isEmpty());
    EXPECT_EQ(County_List()[2230], "忠");
    EXPECT_EQ(CountOf(County_List(), QString()), 1);

    // Sizes are counted in UTF-16 units; with 1070 names, the other 979 are shorter than two.
    int two = 0, longer = 0;
    for (const QString &name : Name_List().Items()) {
        two += name.size() == 2;
        longer += name.size() > 2;
    }
    EXPECT_EQ(two, 76);
    EXPECT_EQ(longer, 15);
    EXPECT_EQ(Repeats(Name_List()), 12);
    EXPECT_EQ(Name_List()[0], "赵");
    EXPECT_EQ(Name_List()[1069], "茶");
}

TEST_F(AddressVocabulary, LookupIsWholeStringAndFollowsAppends)
{
    EXPECT_TRUE(ListHolds(Province_List(), "浙江"));
    EXPECT_FALSE(ListHolds(Province_List(), "浙"));
    EXPECT_FALSE(ListHolds(City_List(), "杭州市"));
    // A later append is seen at once.
    TStringList list;
    list.Add("Ab");
    // Case is ignored for Latin letters, and a later Add is found at once.
    EXPECT_TRUE(ListHolds(list, "aB"));
    EXPECT_FALSE(ListHolds(list, "Cd"));
    list.Add("CD");
    EXPECT_TRUE(ListHolds(list, "cd"));
}
