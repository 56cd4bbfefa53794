#include "SerialDbFixture.h"
#include "PSerialStore.h"
#include "PrintItem.h"
#include "PublishedProps.h"
#include "TemplateXml.h"

namespace {
using GoodsSN = SerialDbFixture;

TEST_F(GoodsSN, TextFromPrefixDateAndCounter)
{
    SetToday(QDateTime(QDate(2016, 3, 5), QTime(10, 0)));
    auto *control = Make<TQelvGoodsSN>("TQelvGoodsSN");
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->text().isEmpty());
    EXPECT_TRUE(control->isReadOnly());
    control->StarStr = "SP";
    static const struct {
        int SNLength;
        bool PrintDate;
        int Value;
        const char *Text;
    } Rows[] = {
        {6, true, 17, "SP20160305000017"},
        {2, true, 12345, "SP2016030512345"},   // a longer value is kept whole
        {3, false, 5, "SP005"},
    };
    for (const auto &row : Rows) {
        control->SNLength = row.SNLength;
        control->BoPrintDate = row.PrintDate;
        EXPECT_EQ(control->SerialText(row.Value), QString::fromLatin1(row.Text));
    }
    control->SetSNIdIndex(12);
    EXPECT_EQ(control->SNIdIndex(), 9);
    control->SetSNIdIndex(-3);
    EXPECT_EQ(control->SNIdIndex(), 0);
    EXPECT_EQ(Supports<IQELVDBStore>(control->GetDesign())->GetDbStoreFlag(), 1001);
}

// The template's length is capped at 100 digits before it is narrowed: a length past the integer
// range is no length of billions of digits.
TEST_F(GoodsSN, StoredLengthIsCappedBeforeItIsNarrowed)
{
    auto *control = Make<TQelvGoodsSN>("TQelvGoodsSN");
    ASSERT_NE(control, nullptr);
    control->BoPrintDate = false;
    QObject *design = DesignInstanceOf(control);
    const TPublishedProperty *length = FindPublishedProperty(design, "SNLength");
    ASSERT_NE(length, nullptr);
    static const struct {
        const char *Stored;
        int Digits;   // of the serial of 17
    } Rows[] = {
        {"-2147483649", 2},   // one below the integer range
        {"4294967297", 100},  // 2^32 + 1, which a cut would make 1
        {"2147483647", 100},
        {"-1", 2},
        {"8", 8},
    };
    for (const auto &row : Rows) {
        SCOPED_TRACE(row.Stored);
        ASSERT_TRUE(SetPublishedValueText(design, *length, QString::fromLatin1(row.Stored)));
        ASSERT_LE(control->SNLength, 100);
        EXPECT_EQ(control->SerialText(17), QStringLiteral("17").rightJustified(row.Digits, QLatin1Char('0')));
    }
}

TEST_F(GoodsSN, AdvancesAfterPrintingAndTwoControlsShareACounter)
{
    SetToday(QDateTime(QDate(2016, 3, 5), QTime(10, 0)));
    SerialStore::RestartCounter(2, 16);
    auto *first = Make<TQelvGoodsSN>("TQelvGoodsSN");
    auto *second = Make<TQelvGoodsSN>("TQelvGoodsSN");
    first->SetSNIdIndex(2);
    second->SetSNIdIndex(2);
    first->BoPrintDate = second->BoPrintDate = false;
    // The first job after a start draws a value before it prints, not an empty text.
    const PrintItem item = first->GetPrintData()->GetPrintItem(0);
    EXPECT_EQ(PrintItemText(item), QStringLiteral("000017"));
    Supports<IQelvAutoValue>(first->GetDesign())->NextAutoValue();
    EXPECT_EQ(first->PrevText, QStringLiteral("000017"));
    EXPECT_EQ(first->text(), QStringLiteral("000018"));
    Supports<IQelvAutoValue>(second->GetDesign())->NextAutoValue();
    EXPECT_EQ(second->text(), QStringLiteral("000019"));
    // The counter survives the connection: isql sees the sequence where the controls left it.
    const QString out = Isql("select gen_id(GEN_PP_APP_ID_3, 0) from rdb$database;\n");
    EXPECT_TRUE(out.contains(QRegularExpression("\\b19\\b"))) << out.toStdString();
}
// A page that did not print gives back the value drawn for the next one, unless another control
// drew from the counter since: then the counter keeps its value and only the text goes back.
TEST_F(GoodsSN, GiveBackTakesTheCounterBackOnlyWhenNothingDrewSince)
{
    SetToday(QDateTime(QDate(2016, 3, 5), QTime(10, 0)));
    auto *control = Make<TQelvGoodsSN>("TQelvGoodsSN");
    control->SetSNIdIndex(5);
    control->BoPrintDate = false;
    auto *autoValue = Supports<IQelvAutoValue>(control->GetDesign());
    for (const bool drawnSince : {false, true}) {
        SCOPED_TRACE(drawnSince ? "drawn since" : "nothing drawn since");
        SerialStore::RestartCounter(5, 30);
        control->setText(QStringLiteral("000030"));
        autoValue->NextAutoValue();
        EXPECT_EQ(control->text(), QStringLiteral("000031"));
        if (drawnSince)
            SerialStore::AdvanceCounter(5);
        autoValue->GiveBackAutoValue();
        EXPECT_EQ(control->text(), QStringLiteral("000030"));
        EXPECT_EQ(SerialStore::ReadCounter(5), drawnSince ? 32 : 30);
    }
    // The tiles of a sheet that did not print give back every value, the last tile's first; a kept
    // page's value is out of reach.
    SerialStore::RestartCounter(5, 40);
    control->setText(QStringLiteral("000040"));
    autoValue->NextAutoValue();
    autoValue->KeepAutoValue();
    for (int tile = 0; tile < 3; ++tile)
        autoValue->NextAutoValue();
    EXPECT_EQ(control->text(), QStringLiteral("000044"));
    for (const auto &[text, counter] : {std::pair{"000043", 43}, {"000042", 42}, {"000041", 41}, {"000041", 41}}) {
        autoValue->GiveBackAutoValue();
        EXPECT_EQ(control->text(), QLatin1String(text));
        EXPECT_EQ(SerialStore::ReadCounter(5), counter);
    }
}
} // namespace
