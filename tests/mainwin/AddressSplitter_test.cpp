/*
 * Tests the address splitter's free functions: splitting text into pieces that keep their
 * separator, trimming and character-set helpers, and finders for phones, zip code, company,
 * province, city, town, address text and recipient name. The fixture clears and fills the region
 * and surname vocabularies once per suite, since the finders look names up in them. CheckPieces
 * runs a finder on the pieces of each input and reports the case's rule and input on failure. One
 * test checks LongestListedPieceOf against a brute-force search over AllSubstrings.
 */
#include "AddressSplitter.h"
#include "AddressVocabulary.h"
#include "StringList.h"
#include "TextFunctions.h"
#include "WenkSqlCombobox.h"

#include <gtest/gtest.h>

namespace {

class AddressSplitter : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (TStringList *list : {&Province_List(), &City_List(), &County_List(), &Name_List()})
            list->Clear();
        FillRegionTable();
        FillSurnameTable();
    }
};

// One case: the input text, the expected result, and the rule printed when it fails.
struct TTextCase {
    const char *Input;
    const char *Expected;
    const char *Rule;
};

using TPiecesFunction = QString (*)(const QStringList &);

// Splits each input with SplitAddressPieces, then compares the finder's result with the expected
// text.
void CheckPieces(TPiecesFunction function, std::initializer_list<TTextCase> cases)
{
    for (const TTextCase &row : cases)
        EXPECT_EQ(function(SplitAddressPieces(QString::fromUtf8(row.Input))), QString::fromUtf8(row.Expected))
            << row.Rule << ": " << row.Input;
}

} // namespace

TEST_F(AddressSplitter, PiecesKeepTheirSeparator)
{
    static const struct {
        const char *Input;
        QStringList Expected;
        const char *Rule;
    } cases[] = {
        {"", {}, "empty text, no pieces"},
        {"   \r\n", {}, "blank pieces are dropped"},
        {"张三 ,13812345678", {"张三 ", ",", "13812345678"}, "a lone comma stays a piece"},
        {"浙江省，杭州市。", {"浙江省，", "杭州市。"}, "full-width separators end a piece"},
        {"a:b：c;d；e.f", {"a:", "b：", "c;", "d；", "e.", "f"}, "every separator of the set"},
        {"北京\u3000朝阳", {"北京\u3000朝阳"}, "the ideographic space is no separator"},
    };
    for (const auto &row : cases)
        EXPECT_EQ(SplitAddressPieces(QString::fromUtf8(row.Input)), row.Expected) << row.Rule;
}

TEST_F(AddressSplitter, TrimAndCharacterSets)
{
    // Spaces, tabs and line breaks are trimmed, but the ideographic space is kept.
    EXPECT_EQ(TrimText(" \t\r\n张三\u3000 "), "张三\u3000");
    // Brackets, ASCII and full-width dashes, semicolons, colons and spaces all go; only the digits
    // remain.
    EXPECT_EQ(StripPunctuation(" (021)－50-21 ；:："), "0215021");
    // A comma is not stripped, so a lone comma survives as ",".
    EXPECT_EQ(StripPunctuation(" , "), ",");
    EXPECT_EQ(KeepCharsIn("a1b2c3", "0123456789"), "123");
    // Only ASCII digits count: the full-width １ is skipped, leaving 2, 3 and 4.
    EXPECT_EQ(CountDigits("１23号4"), 3);
    EXPECT_TRUE(AllCharsIn("", "abc"));
    EXPECT_FALSE(AllCharsIn("abd", "abc"));
    // With two characters, L-2 is 0, so no start or length is allowed.
    EXPECT_TRUE(AllSubstrings("ab").isEmpty());
    // Start 1..L-2 and length 1..L-2, cut at the end: tails repeat.
    EXPECT_EQ(AllSubstrings("abcd"), QStringList({"a", "ab", "b", "bc"}));
    // For "abcde", L-2 is 3: starts 1 to 3 give a, ab, abc, b, bc, bcd, c, cd, cde, and mid(6)
    // keeps the last three.
    EXPECT_EQ(AllSubstrings("abcde").mid(6), QStringList({"c", "cd", "cde"}));
}

// The town match looks the name's pieces up in the text; it must agree with the list of the text's
// pieces that it replaced, at both ends of the text and for names longer than it.
TEST_F(AddressSplitter, LongestListedPieceAgreesWithTheListOfPieces)
{
    static const struct {
        const char *Name;
        const char *Text;
    } cases[] = {
        {"良渚镇", "良渚镇良渚路18号"},   // the whole name, at the start
        {"良渚镇", "路18号良渚镇"},       // at the very end: its last characters are in no listed piece
        {"良渚镇", "良渚镇"},             // a text of the name alone lists only its first character
        {"仁和镇", "良渚镇良渚路18号"},   // one shared character
        {"瓶窑镇", "良渚镇良渚路18号"},   // none
        {"ab", "xab"},                    // too short: nothing is listed
        {"abcabc", "zzabcab"},            // the first occurrence decides
        {"bcd", "abcde"},
        {"", "abcde"},
        {"镇", ""},
    };
    for (const auto &row : cases) {
        const QString name = QString::fromUtf8(row.Name), text = QString::fromUtf8(row.Text);
        // The reference answer is the longest substring of the text, as AllSubstrings lists them,
        // that the name contains; it is 0 when none matches.
        qsizetype expected = 0;
        for (const QString &piece : AllSubstrings(text))
            if (name.contains(piece))
                expected = qMax(expected, piece.size());
        EXPECT_EQ(LongestListedPieceOf(name, text), expected) << row.Name << " in " << row.Text;
    }
}

TEST_F(AddressSplitter, PhonesAndZipCode)
{
    CheckPieces(FindMobile, {
        {"138-1234-5678", "13812345678", "dashes dropped"},
        {"13812345678,13900001111", "13900001111", "the last mobile wins"},
        {"010-12345678", "", "a mobile begins with 1"},
        {"1381234567", "", "ten digits are no mobile"},
        {"", "", "no pieces"},
    });
    CheckPieces(FindLandline, {
        {"021-50210210", "021-50210210", "area code, dash and 8 digits"},
        {"13812345678", "", "a mobile is never a landline"},
        {"(0571)8888888 ,021-5021021", "(0571)8888888", "the longest wins"},
        {"123456", "", "too short"},
        {"0571-888a888", "", "only phone characters"},
    });
    CheckPieces(AreaCodeOfLandline, {
        {"021-50210210", "021", "before the dash"},
        {"（0571）88888888", "0571", "inside brackets"},
        {"057188888888", "", "no dash, no area code"},
    });
    CheckPieces(JoinPhones, {
        {"021-50210210 ,13812345678", " 50210210/13812345678", "area code only at the start"},
        {"(021)50210210 ,13812345678", "50210210/13812345678", "bracketed area code"},
        {"13812345678", "13812345678", "mobile alone"},
        {"021-50210210", " 50210210/", "a landline alone ends with /"},
        {"0571-8888/8889 ,13812345678", " 8888/888913812345678", "a / in the landline drops the separator"},
    });
    CheckPieces(FindZipCode, {
        {"310000,杭州", "310000", "six digits"},
        {"31000", "", "five digits"},
        {"310000,311100", "311100", "the last wins"},
    });
}

TEST_F(AddressSplitter, CompanyAndPieceSearch)
{
    const QStringList pieces = {"甲店 ", "乙店 ", "丙公司"};
    // True searches from the first piece and false from the last, so the two calls find different
    // shops.
    EXPECT_EQ(FindPieceContaining(pieces, "店", true), "甲店 ");
    EXPECT_EQ(FindPieceContaining(pieces, "店", false), "乙店 ");
    // An empty marker finds nothing, though every string contains it.
    EXPECT_EQ(FindPieceContaining(pieces, "", true), "");
    CheckPieces(FindCompany, {
        {"张三 ,杭州某某科技有限公司", "杭州某某科技有限公司", "公司 is tried first"},
        {"张三 ,西湖花店 ,某某公司", "某某公司", "marker order, not piece order"},
        {"张三 ,西湖花店 ,湖滨商行", "西湖花店 ", "the first marker found"},
        {"浙江省杭州市西湖区文三路一二三号大院", "", "16 characters or more without 公司"},
        {"浙江省杭州市西湖区文三路某某公司 ,乙公司", "乙公司", "too long: the last piece with 公司"},
        {"张三", "", "no marker"},
    });
}

TEST_F(AddressSplitter, ProvinceCityTown)
{
    static const TTextCase provinces[] = {
        {"浙江省杭州市", "浙江", "the short name is met first backwards"},
        {"张三 ,上海市浦东新区", "上海", "first piece with a hit"},
        {"杭州市西湖区", "", "no province"},
        {"广西壮族自治区南宁市", "广西", "short form"},
    };
    for (const TTextCase &row : provinces)
        EXPECT_EQ(FindProvince(QString::fromUtf8(row.Input)), QString::fromUtf8(row.Expected)) << row.Rule;

    static const TTextCase towns[] = {
        {"浙江省杭州市余杭区良渚镇", "良渚", "after the district"},
        {"湖州市吴兴区八里店镇", "八里店", "after the district"},
        {"四川省巴中市平昌县岳家乡", "岳家", "乡 when no 镇"},
        {"良渚镇", "", "nothing before the mark"},
        {"余杭良渚镇", "", "no parent mark"},
    };
    for (const TTextCase &row : towns)
        EXPECT_EQ(FindTown(QString::fromUtf8(row.Input)), QString::fromUtf8(row.Expected)) << row.Rule;

    // The lambda calls FindCity through the plain piece-function signature used by CheckPieces;
    // the call below also passes a candidate list.
    CheckPieces([](const QStringList &pieces) { return FindCity(pieces); }, {
        {"杭州市 ,", "杭州", "marks dropped, held by City_List"},
        {"余杭区", "余杭", "held by County_List"},
        {"张三 ,浙江省杭州市西湖区", "杭州", "person skipped, candidate by position"},
        {"北京朝阳区建国路", "朝阳", "first candidate position"},
        {"上海浦东新区", "浦东新", "municipality: County_List entry"},
        {"", "", "no pieces"},
    });
    const QStringList candidates = {"湖州", "杭州"};
    // 杭州 comes before 湖州 in the text, and that position decides, not the order of the candidate
    // list.
    EXPECT_EQ(FindCity(SplitAddressPieces("浙江杭州湖州"), &candidates), "杭州");

    EXPECT_TRUE(ContainsProvince("浙江省杭州市"));
    EXPECT_FALSE(ContainsProvince("杭州市"));
    EXPECT_TRUE(IsCityName("杭州市"));
    EXPECT_FALSE(IsCityName("余杭"));
    EXPECT_TRUE(HasPlaceMark("八里店村"));
    EXPECT_FALSE(HasPlaceMark("张三"));
    EXPECT_TRUE(IsMunicipality("重庆市"));
    EXPECT_FALSE(IsMunicipality("杭州"));
}

TEST_F(AddressSplitter, AddressAndName)
{
    // The lambda fixes the recipient name 张三, which the address text must leave out.
    CheckPieces([](const QStringList &pieces) { return FindAddressText(pieces, "张三"); }, {
        {"张三，13812345678，浙江省杭州市余杭区良渚镇，良渚路，88号", "浙江省杭州市余杭区良渚镇良渚路88号",
         "from the province piece; full-width commas dropped"},
        {"浙江省杭州市 ,良渚路", "浙江省杭州市,良渚路", "a lone comma piece is kept"},
        {"浙江省杭州市西湖区文三路 310000 王五", "浙江省杭州市西湖区文三路", "stops at a zip code"},
        {"浙江省杭州市 张三 文三路", "浙江省杭州市文三路", "the given name is dropped"},
        {"浙江省杭州市 李四 文三路", "浙江省杭州市李四文三路", "another name stays"},
        {"浙江省杭州市 13812345678 文三路", "浙江省杭州市", "stops at the mobile"},
        {"张三 文三路", "", "no province, no start"},
    });
    // A name is a piece that starts with a surname and comes before the province; place names from
    // the vocabularies are not taken as names.
    CheckPieces(FindRecipientName, {
        {"张三 ,13812345678 ,浙江省杭州市余杭区良渚镇", "张三", "a surname start"},
        {"欧阳锋，13812345678，浙江省杭州市", "欧阳锋", "two-character surname, comma removed"},
        {"浙江省杭州市，欧阳锋", "", "a name after the province belongs to the address"},
        {"杭州 ,余杭 ,浙江", "", "place names are no names"},
        {"13812345678", "", "no name"},
    });
}
