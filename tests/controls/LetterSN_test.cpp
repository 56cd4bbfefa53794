/*
 * Tests the serial-number control: the static AdvanceNumber rule, the defaults of a new control,
 * how NextAutoValue, GiveBackAutoValue and KeepAutoValue move the number in the field and in the
 * LetterSN section of Config.ini, and the order of the published properties. The auto-value steps
 * reach the control through the IQelvAutoValue interface of its design. Each check of the stored
 * number opens a new TIniFile reader, so it sees only what is on disk at that moment.
 */
#include "ConfigIni.h"
#include "ControlsFixture.h"

namespace {

using LetterSN = ControlsFixture;

TEST(LetterSNRule, AdvanceNumber)
{
    // One row per case: the text before, the expected text after one advance, and the rule the row
    // checks, which is printed when the row fails.
    static const struct {
        const char *Before;
        const char *After;
        const char *Rule;
    } Rows[] = {
        {"0099", "0100", "zeros kept to the old length"},
        {"123456", "123457", "six digits"},
        {"999999", "1000000", "a carry makes it longer"},
        {"SF1234567", "SF1234568", "prefix before the last six"},
        {"AB0999999", "AB01000000", "carry after a prefix"},
        {"1234567", "1234568", "seven digits: prefix 1"},
        {"12345X7", "1000001", "number part 2345X7 counts as 0"},
        {"", "1", "empty starts at 1"},
        {"9", "10", "one digit grows"},
        {"ABC", "001", "a text that is no number restarts at 1, padded"},
    };
    // Each row goes through the static call alone, so no control or file is involved. For example,
    // "AB0999999" keeps "AB0" in front of the last six digits 999999, which carry to 1000000 and
    // give "AB01000000".
    for (const auto &row : Rows)
        EXPECT_EQ(TPCostomLetterSN::AdvanceNumber(QString::fromUtf8(row.Before)), QString::fromUtf8(row.After)) << row.Rule;
}

TEST_F(LetterSN, CreationDefaults)
{
    auto *control = Make<TQelvLetterSN>("TQelvLetterSN");
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->text().isEmpty());
    EXPECT_EQ(control->EditLabel()->text(), QStringLiteral("快递单号存档存档: 算法-->标准: 顺序+1"));
    EXPECT_EQ(control->toolTip(), QStringLiteral("每次打印，单号自动生成 算法-->标准: 顺序+1"));
    EXPECT_TRUE(control->DigitsOnly());
    EXPECT_EQ(control->size(), QSize(120, 30));
    auto *store = Supports<IQELVDBStore>(control->GetDesign());
    ASSERT_NE(store, nullptr);
    // The store flag and value type are pinned as plain numbers, so any change to the control's
    // store defaults shows up here.
    EXPECT_EQ(store->GetDbStoreFlag(), 31);
    EXPECT_EQ(store->GetStoreValueType(), 6);
    // Archived, never printed.
    EXPECT_EQ(control->GetPrintData()->GetPrintItemCount(), 0);
    // With BoAbc on, the field is no longer limited to digits.
    control->SetBoAbc(true);
    EXPECT_FALSE(control->DigitsOnly());
}

TEST_F(LetterSN, NextAutoValueWritesConfigIniUnderTheId)
{
    auto *control = Make<TQelvLetterSN>("TQelvLetterSN");
    // The ID has spaces around it and is in lower case, while the key read back below is "ABC1",
    // so the key is the trimmed, upper-cased ID.
    control->SetID(QStringLiteral(" abc1 "));
    control->setText(QStringLiteral("0099"));
    auto *autoValue = Supports<IQelvAutoValue>(control->GetDesign());
    ASSERT_NE(autoValue, nullptr);
    // 0099 advances to 0100 and keeps its four characters.
    autoValue->NextAutoValue();
    EXPECT_EQ(control->text(), QStringLiteral("0100"));
    // Written straight to the file: a fresh reader sees it.
    TIniFile ini(Folder.File("Config.ini"));
    EXPECT_EQ(ini.ReadString("LetterSN", "ABC1", "-"), QStringLiteral("0100"));

    // AutoEmpty clears and keeps the stored number.
    control->AutoEmpty = true;
    autoValue->NextAutoValue();
    EXPECT_TRUE(control->text().isEmpty());
    EXPECT_EQ(TIniFile(Folder.File("Config.ini")).ReadString("LetterSN", "ABC1", "-"), QStringLiteral("0100"));

    // BoAbc: nothing changes and nothing is written.
    control->AutoEmpty = false;
    control->SetBoAbc(true);
    control->setText(QStringLiteral("X-9"));
    autoValue->NextAutoValue();
    EXPECT_EQ(control->text(), QStringLiteral("X-9"));
    EXPECT_EQ(TIniFile(Folder.File("Config.ini")).ReadString("LetterSN", "ABC1", "-"), QStringLiteral("0100"));
}

// A page that did not print gives its number back, in the field and in Config.ini; a number whose
// store could not be read neither moves on nor is written, and says why.
TEST_F(LetterSN, GiveBackAndAnUnreadStore)
{
    auto *control = Make<TQelvLetterSN>("TQelvLetterSN");
    control->SetID(QStringLiteral("abc2"));
    control->setText(QStringLiteral("0099"));
    auto *autoValue = Supports<IQelvAutoValue>(control->GetDesign());
    // "-" is the default when the key is absent, so a missing entry cannot pass for a number.
    const auto stored = [this] { return TIniFile(Folder.File("Config.ini")).ReadString("LetterSN", "ABC2", "-"); };
    autoValue->NextAutoValue();
    EXPECT_EQ(stored(), QStringLiteral("0100"));
    // Giving back undoes the last advance, both in the field and in the file.
    autoValue->GiveBackAutoValue();
    EXPECT_EQ(control->text(), QStringLiteral("0099"));
    EXPECT_EQ(stored(), QStringLiteral("0099"));

    // The tiles of a sheet that did not print give back every number, the last tile's first; a kept
    // page's number is out of reach.
    autoValue->NextAutoValue();
    // KeepAutoValue marks 0100 as used, so the give-backs below stop there.
    autoValue->KeepAutoValue();
    // The three advances take 0101, 0102 and 0103.
    for (int tile = 0; tile < 3; ++tile)
        autoValue->NextAutoValue();
    EXPECT_EQ(stored(), QStringLiteral("0103"));
    // There are four give-backs for three advances: the last finds only the kept 0100 and changes
    // nothing.
    for (const char *back : {"0102", "0101", "0100", "0100"}) {
        autoValue->GiveBackAutoValue();
        EXPECT_EQ(control->text(), QLatin1String(back));
        EXPECT_EQ(stored(), QLatin1String(back));
    }

    // With StoreReadFailure set, the next advance throws with this text.
    control->StoreReadFailure = QStringLiteral("无法读取 Config.ini: Input/output error");
    control->setText(QString());
    // The throw leaves the cleared field empty and the stored 0100 as it was.
    EXPECT_THROW(autoValue->NextAutoValue(), std::runtime_error);
    EXPECT_TRUE(control->text().isEmpty());
    EXPECT_EQ(stored(), QStringLiteral("0100"));
}

TEST_F(LetterSN, TemplateRoundTripKeepsProperties)
{
    auto *control = Make<TQelvLetterSN>("TQelvLetterSN");
    auto *design = dynamic_cast<QObject *>(control->GetDesign());
    // The property is found by its published name and set through the generic setter.
    const TPublishedProperty *flag = FindPublishedProperty(design, "DbStoreFlag");
    ASSERT_NE(flag, nullptr);
    flag->Set(design, qint64(7));
    EXPECT_EQ(Supports<IQELVDBStore>(control->GetDesign())->GetDbStoreFlag(), 7);
    QStringList names;
    for (const TPublishedProperty *p : PublishedProperties(design))
        names << p->Name;
    // The names are compared joined in their listed order, so reordering the properties fails this
    // check as well as adding or dropping one.
    EXPECT_EQ(names.join(","), QStringLiteral("TextStyle,FontName,FontSize,FontBold,FontItalic,FontUnderLine,"
                                              "FontStrikeOut,Top,Left,Height,Width,FontExtStyle,ControlName,"
                                              "ControlId,FontColor,AutoEmpty,BoAbc,LetterSNType,DbStoreFlag"));
}

} // namespace
