/*
 * Builds TQelvBarcode symbols for every symbology and checks the bar pattern, the stored text
 * after normalisation, width classes, errors and drawn pixels. Symbologies the ZXing reader knows
 * are drawn to images by DrawSymbol and read back at four angles, and the rest are compared with
 * hand-worked pattern strings. Each check sets CodeType and Checksum before SetText, and only then
 * calls BuildPattern, DataWidth, CheckText or DrawToRect. Building the pattern can rewrite the
 * stored text, so most checks read Text() after one of those calls.
 */
#include "CodePage.h"
#include "Qelvbarcode.h"
#include "QelvbarcodeTables.h"
#include "ZXingReader.h"

#include <QPainter>
#include <QPicture>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using ZXing::BarcodeFormat;

// The symbol drawn at `pixels` per module, the bars `barModules` long, on a white margin.
QImage DrawSymbol(TQelvBarcode &barcode, int angle, int pixels = 3, bool showText = true, int barModules = 60)
{
    // The angle is set before DataWidth so the symbol is sized in the orientation it will be
    // drawn. At 90 and 270 degrees width and height swap, and the bars run across the rectangle's
    // width.
    barcode.Angle = angle;
    const int w = barcode.DataWidth();
    // A margin of 20 modules on each side gives the reader a quiet zone. Code 128B "AB" is 57
    // modules wide, so at 3 pixels the rectangle at angle 0 is 171 by 180 at (60, 60), inside a
    // 291 by 300 image.
    const int margin = 20 * pixels;
    const bool sideways = angle == 90 || angle == 270;
    const QRect rect(margin, margin, (sideways ? barModules : w) * pixels, (sideways ? w : barModules) * pixels);
    QImage image(rect.width() + 2 * margin, rect.height() + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The last argument turns the human-readable line on or off; TextLineIsDrawnBelowTheBars
    // compares the two results.
    barcode.DrawToRect(&painter, rect, nullptr, false, true, showText);
    return image;
}

// One input text for one symbology, the text the reader must return and the stored text after
// drawing.
struct TDecodeCase {
    TQelvBarcodeType type;
    const char *text;
    bool checksum;
    BarcodeFormat format;
    const char *decoded;
    const char *storedAfter;    // the stored text after the pattern is built; nullptr: unchanged
    // A short label that is printed with a failure to say which rule the row checks.
    const char *rule;
};

// Check digits here follow the symbologies' weightings. Interleaved 12345 weighs 5·3 + 4·1 + 3·3 +
// 2·1 + 1·3 = 33, so 7 makes six digits. EAN-8 keeps its seven stored digits while EAN-13 and UPC
// store the added check. UPC-E stores seven digits, and the reader puts the number system digit in
// front.
const TDecodeCase kDecodeCases[] = {
    {bcCode_2_5_interleaved, "123456", false, BarcodeFormat::ITF, "123456", nullptr, "pairs"},
    {bcCode_2_5_interleaved, "12345", true, BarcodeFormat::ITF, "123457", "123457", "check digit makes it even"},
    {bcCode39, "CODE-39 $/+%.", false, BarcodeFormat::Code39, "CODE-39 $/+%.", nullptr, "whole character set"},
    {bcCode39, "ABC", true, BarcodeFormat::Code39, "ABCX", nullptr, "mod 43 check comes back as data"},
    {bcCode39, "abC1", false, BarcodeFormat::Code39, "C1", nullptr, "lower case is skipped"},
    {bcCode39Extended, "Waybill #42, ok?", false, BarcodeFormat::Code39, "Waybill #42, ok?", nullptr, "full ASCII"},
    {bcCode128A, "CODE128A 2026", false, BarcodeFormat::Code128, "CODE128A 2026", nullptr, "code set A"},
    {bcCode128B, "Waybill-2026 #42~", false, BarcodeFormat::Code128, "Waybill-2026 #42~", nullptr, "code set B"},
    {bcCode128C, "1234567890", false, BarcodeFormat::Code128, "1234567890", nullptr, "digit pairs"},
    {bcCode128C, "123", false, BarcodeFormat::Code128, "0123", "0123", "odd length gets a leading 0"},
    {bcCode93, "CODE 93", false, BarcodeFormat::Code93, "CODE 93", nullptr, "C and K checks"},
    {bcCode93, "ABCDEFGHIJKLMNOPQRSTUVWXYZ-.$/+%", false, BarcodeFormat::Code93, "ABCDEFGHIJKLMNOPQRSTUVWXYZ-.$/+%",
     nullptr, "long text: C weights wrap after 20, K after 15"},
    {bcCode93Extended, "Waybill #42, ok?", false, BarcodeFormat::Code93, "Waybill #42, ok?", nullptr, "full ASCII"},
    {bcCodeCodabar, "1234-5678$:/.+", false, BarcodeFormat::Codabar, "1234-5678$:/.+", nullptr, "A ... B"},
    {bcCodeEAN8, "1234567", true, BarcodeFormat::EAN8, "12345670", nullptr, "check digit added, text kept"},
    {bcCodeEAN8, "55123457", false, BarcodeFormat::EAN8, "55123457", nullptr, "eight digits as given"},
    {bcCodeEAN13, "590123412345", true, BarcodeFormat::EAN13, "5901234123457", "5901234123457", "check digit"},
    {bcCodeEAN13, "4006381333931", false, BarcodeFormat::EAN13, "4006381333931", nullptr, "13 digits as they stand"},
    {bcCodeEAN13, "12345678", true, BarcodeFormat::EAN13, "0000123456784", "0000123456784", "padded, then checked"},
    {bcCodeUPC_A, "036000291450", true, BarcodeFormat::UPCA, "036000291452", "036000291452", "check replaces digit 12"},
    {bcCodeUPC_E0, "1234560", true, BarcodeFormat::UPCE, "01234565", "1234565", "UPC-A check digit, system 0"},
    {bcCodeUPC_E0, "1234570", true, BarcodeFormat::UPCE, "01234572", "1234572", "last digit 7: 12345 0000 7"},
    {bcCodeUPC_E0, "4210000", true, BarcodeFormat::UPCE, "04210007", "4210007", "last digit 0: 42 000 0 0100"},
    {bcCodeUPC_E1, "1234560", true, BarcodeFormat::UPCE, "11234562", "1234562", "number system 1"},
    {bcCodeEAN128C, "0112345678901231", false, BarcodeFormat::Code128, "0112345678901231", nullptr, "FNC1 first"},
    {bcCodeEAN128B, "10ABC-1", false, BarcodeFormat::Code128, "10ABC-1", nullptr, "FNC1 first, set B"},
    {bcCodeEAN128A, "10ABC-1", false, BarcodeFormat::Code128, "10ABC-1", nullptr, "FNC1 first, set A"},
    {bcCodeEAN128C, "12", true, BarcodeFormat::Code128, "0123", "012", "check digit makes it odd: 0 in front"},
    {bcCodeEAN128B, "10&FNC1;21", false, BarcodeFormat::Code128, "10\x1D" "21", nullptr, "inner FNC1 separates"},
};

// Each row is drawn at 2 + angle/90 % 3 pixels per module: 2, 3, 4 and 2 for 0, 90, 180 and 270
// degrees. This also covers several scales.
TEST(Qelvbarcode, SymbolsDecodeAtEveryAngle)
{
    for (const TDecodeCase &row : kDecodeCases) {
        for (int angle : {0, 90, 180, 270}) {
            // A fresh barcode for each angle, so the stored text always starts from row.text.
            TQelvBarcode barcode;
            barcode.CodeType = row.type;
            barcode.Checksum = row.checksum;
            barcode.SetText(row.text);
            ZXing::DecodeHints hints;
            hints.setFormats(row.format);
            // Only the Code 39 Extended rows ask for full-ASCII decoding; plain Code 39 rows are
            // read as the raw characters.
            hints.setTryCode39ExtendedMode(row.type == bcCode39Extended);
            const QImage image = DrawSymbol(barcode, angle, 2 + angle / 90 % 3);
            const TDecoded decoded = ReadSymbol(image, hints);
            EXPECT_TRUE(decoded.Valid) << BCdata[row.type].Name << " " << row.text << " at " << angle;
            EXPECT_EQ(decoded.Text, row.decoded) << BCdata[row.type].Name << " at " << angle << ": " << row.rule;
            // Drawing alone must leave the normalised text; storedAfter names it where it differs
            // from the input.
            EXPECT_EQ(barcode.Text(), QByteArray(row.storedAfter ? row.storedAfter : row.text)) << row.rule;
            // Relies on the enum order: every type from bcCodeEAN128A on is an EAN-128 variant,
            // and these must carry the FNC1-first identifier "]C1".
            if (row.type >= bcCodeEAN128A) {
                EXPECT_EQ(decoded.SymbologyIdentifier, "]C1") << row.rule;
            }
        }
    }
}

// Each character of pattern is an element code that ElementWidth turns into a width and a line
// type.
struct TPatternCase {
    TQelvBarcodeType type;
    const char *text;
    bool checksum;
    const char *pattern;
    const char *rule;
};

// Worked out by hand from the symbologies' tables for those the reader lacks.
const TPatternCase kPatternCases[] = {
    {bcCode_2_5_industrial, "1", false, "55055050" "6050505060" "55050550", "digit 1 = wide narrow narrow narrow wide"},
    {bcCode_2_5_industrial, "90", false, "55055050" "5060506050" "5050606050" "55050550", "9 = 01010, 0 = 00110"},
    {bcCode_2_5_matrix, "1", false, "705050" "605060" "70505", "bar space bar space bar, then a space"},
    {bcCode_2_5_matrix, "38", false, "705050" "615050" "605150" "70505", "3 = 11000, 8 = 10010"},
    {bcCodeMSI, "12", false, "60" "51515160" "51516051" "51605160" "515", "check 5 always added"},
    {bcCodeMSI, "80", false, "60" "60515151" "51515151" "51516051" "515", "check of 80 is 2"},
    {bcCodePostNet, "1", false, "51" "A1A1A15151" "5", "1 = 00011"},
    {bcCodePostNet, "09", false, "51" "5151A1A1A1" "51A151A1A1" "5", "0 = 11000, 9 = 10100"},
    {bcCodeUPC_Supp2, "12", false, "506" "1615" "05" "1516", "12 mod 4 = 0: odd odd"},
    {bcCodeUPC_Supp2, "7", false, "506" "0517" "05" "1525", "07 mod 4 = 3: even even"},
    {bcCodeUPC_Supp5, "12345", false, "506" "0616" "05" "1516" "05" "0535" "05" "0526" "05" "0625",
     "add-on check 1: even odd even odd odd"},
};

// The MSI checks match a Luhn mod 10 sum. For 12, the last digit 2 is doubled to 4, plus 1 gives
// 5, and (10 - 5) mod 10 = 5. For 80, 0 + 8 = 8 gives 2. The five-digit add-on 12345 weighs
// (1+3+5)·3 + (2+4)·9 = 81, so its check is 1.
TEST(Qelvbarcode, PatternsOfSymbologiesWithoutReader)
{
    for (const TPatternCase &row : kPatternCases) {
        TQelvBarcode barcode;
        barcode.CodeType = row.type;
        barcode.Checksum = row.checksum;
        barcode.SetText(row.text);
        // BuildPattern returns the whole element string, start and stop included.
        EXPECT_EQ(barcode.BuildPattern(), QByteArray(row.pattern)) << BCdata[row.type].Name << ": " << row.rule;
    }
}

// Padding, trimming, check digits and leading zeros are applied when the pattern is built, and the
// stored text changes with them.
TEST(Qelvbarcode, NormalisationsOfTheStoredText)
{
    struct TRow {
        TQelvBarcodeType type;
        const char *text;
        bool checksum;
        const char *stored;
        const char *rule;
    };
    static const TRow kRows[] = {
        {bcCodeEAN13, "", false, "0000000000000", "empty EAN-13 becomes thirteen zeros"},
        {bcCodeEAN13, "", true, "0000000000000", "with the check digit 0"},
        {bcCodeEAN13, "400638133393", true, "4006381333931", "twelve digits and their check digit"},
        {bcCodeEAN13, "4006381333932", true, "4006381333932", "thirteen characters stand, wrong check included"},
        {bcCodeEAN13, " 4006381333931 ", false, "4006381333931", "digits-only texts are trimmed"},
        {bcCode_2_5_interleaved, "12345", false, "12345", "no check: the odd digit is not encoded"},
        {bcCode_2_5_interleaved, "12345", true, "123457", "check makes six digits"},
        {bcCode_2_5_interleaved, "1234", true, "1234", "even count: no check digit"},
        {bcCode128C, "123", false, "0123", "odd length gets a leading 0"},
        {bcCodeUPC_A, "12345", false, "000000012345", "padded to twelve"},
        {bcCodeUPC_E0, "12", false, "0000012", "padded to seven"},
        {bcCodeUPC_Supp2, "7", false, "07", "padded to two"},
        {bcCodeUPC_Supp5, "123", false, "00123", "padded to five"},
        {bcCodeUPC_Supp5, "12345", true, "123451", "five digits and the add-on check"},
        {bcCodeEAN8, "123", true, "123", "EAN-8 encodes a padded copy"},
    };
    for (const TRow &row : kRows) {
        TQelvBarcode barcode;
        barcode.CodeType = row.type;
        barcode.Checksum = row.checksum;
        barcode.SetText(row.text);
        // SetText alone keeps the raw text; only building normalises it.
        barcode.BuildPattern();
        EXPECT_EQ(barcode.Text(), QByteArray(row.stored)) << BCdata[row.type].Name << ": " << row.rule;
    }

    // csmNone adds no optional check digit.
    TQelvBarcode none;
    none.Checksum = true;
    none.CheckSumMethod = csmNone;
    none.SetText("400638133393");
    none.BuildPattern();
    EXPECT_EQ(none.Text(), QByteArray("0400638133393"));
}

TEST(Qelvbarcode, DroppedAndReplacedCharacters)
{
    auto pattern = [](TQelvBarcodeType type, const QByteArray &text) {
        TQelvBarcode barcode;
        barcode.CodeType = type;
        barcode.SetText(text);
        return barcode.BuildPattern();
    };
    EXPECT_EQ(pattern(bcCode39, "abC"), pattern(bcCode39, "C")) << "lower case dropped";
    // Code 39 Extended sends lower case as the shift '+' followed by the capital letter.
    EXPECT_EQ(pattern(bcCode39Extended, "a"), pattern(bcCode39, "+A")) << "lower case shifted";
    // ToCodePage turns the string into code page bytes. The bytes of the non-ASCII characters are
    // all 128 or above and leave no bars, so only 'A' remains.
    EXPECT_EQ(pattern(bcCode39Extended, ToCodePage(QStringLiteral("中A"))), pattern(bcCode39, "A"))
        << "bytes from 128 up dropped";
    EXPECT_EQ(pattern(bcCode128A, "a"), pattern(bcCode128A, " ")) << "outside code set A: a space";
    // In set C a pair that is not two digits becomes 00.
    EXPECT_EQ(pattern(bcCode128C, "1a"), pattern(bcCode128C, "00")) << "a pair that is not two digits";
    // Plain Code 93 takes '}' as the (+) shift character, so both inputs give the same elements.
    EXPECT_EQ(pattern(bcCode93Extended, "a"), pattern(bcCode93, "}A")) << "(+) shift";

    // Interleaved 2 of 5 without check: 12345 encodes the pairs 12 and 34 only.
    EXPECT_EQ(pattern(bcCode_2_5_interleaved, "12345"), pattern(bcCode_2_5_interleaved, "1234"));
}

// Bad data must surface as an EQelvBarcodeError with its message, both from DataWidth and from
// DrawToRect. With Checksum on, a non-digit fails in the integer conversion for the check digit
// instead. The add-on message shows "0x" because the text is padded to two before it is checked.
TEST(Qelvbarcode, ErrorsReachTheCaller)
{
    struct TRow {
        TQelvBarcodeType type;
        const char *text;
        bool checksum;
        const char *message;
    };
    static const TRow kRows[] = {
        {bcCode93, "ab", false, "TQelvBarcode:Code93 bad Data <ab>"},
        {bcCodeEAN13, "A23456789012", true, "'A23456789012' is not a valid integer value"},
        {bcCodeEAN13, "12345678901X3", false, "TQelvBarcode:EAN13 bad Data <12345678901X3>"},
        {bcCodeEAN128B, "AB", true, "'AB' is not a valid integer value"},
        {bcCodeCodabar, "12E", false, "TQelvBarcode:Codebar bad Data <12E>"},
        {bcCodeMSI, "1-2", false, "TQelvBarcode:MSI bad Data <1-2>"},
        {bcCodeUPC_Supp2, "x", false, "TQelvBarcode:UPC Supp2 bad Data <0x>"},
    };
    for (const TRow &row : kRows) {
        TQelvBarcode barcode;
        barcode.CodeType = row.type;
        barcode.Checksum = row.checksum;
        barcode.SetText(row.text);
        try {
            // DataWidth alone must raise the error, before anything is drawn.
            barcode.DataWidth();
            ADD_FAILURE() << "no error for " << row.text;
        } catch (const EQelvBarcodeError &error) {
            EXPECT_EQ(error.Message().toStdString(), row.message);
        }
        QImage image(200, 100, QImage::Format_RGB32);
        QPainter painter(&image);
        // Drawing must pass the error on to the caller rather than draw a partial symbol.
        EXPECT_THROW(barcode.DrawToRect(&painter, QRect(0, 0, 200, 100), nullptr, false, true, true),
                     EQelvBarcodeError);
    }
}

// Ratio is pulled into a range for some symbologies when the pattern is built. Interleaved 2 of 5
// moves 3.5 down to 3.0 and 1.0 up to 2.0, and Matrix moves 2.0 up to 2.25. In every row class 0
// equals Modul and class 3 is twice class 1.
TEST(Qelvbarcode, WidthClassesAndRatioBounds)
{
    struct TRow {
        TQelvBarcodeType type;
        int modul;
        double ratio;
        double storedRatio;
        int classes[4];
    };
    static const TRow kRows[] = {
        {bcCodeEAN13, 1, 2.0, 2.0, {1, 2, 3, 4}},
        {bcCode_2_5_interleaved, 1, 2.5, 2.5, {1, 2, 3, 4}},     // 2.5 rounds half to even
        {bcCode_2_5_interleaved, 1, 3.5, 3.0, {1, 3, 4, 6}},
        {bcCode_2_5_interleaved, 2, 1.0, 2.0, {2, 4, 6, 8}},
        {bcCode_2_5_matrix, 1, 2.0, 2.25, {1, 2, 3, 4}},
        {bcCode_2_5_matrix, 2, 2.25, 2.25, {2, 4, 6, 8}},        // 4.5 rounds to 4
        {bcCode128B, 1, 5.0, 5.0, {1, 5, 7, 10}},                 // not bounded
        {bcCodeEAN128C, 1, 1.0, 1.0, {1, 1, 1, 2}},
    };
    for (const TRow &row : kRows) {
        TQelvBarcode barcode;
        barcode.CodeType = row.type;
        barcode.Modul = row.modul;
        barcode.Ratio = row.ratio;
        barcode.SetText("12");
        barcode.BuildPattern();
        // BuildPattern writes the bounded ratio back into Ratio.
        EXPECT_DOUBLE_EQ(barcode.Ratio, row.storedRatio) << BCdata[row.type].Name;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(barcode.ModuleWidth(c), row.classes[c]) << BCdata[row.type].Name << " class " << c;
    }

    // A default EAN-13 symbol. ElementWidth reports through its two reference arguments a width in
    // pixels and whether the element is a full bar, a half bar or a space.
    TQelvBarcode barcode;
    int width = 0;
    TBarLineType lineType;
    barcode.BuildPattern();
    barcode.ElementWidth('7', width, lineType);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(lineType, TBarLineType::Black);
    barcode.ElementWidth('B', width, lineType);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(lineType, TBarLineType::BlackHalf);
    barcode.ElementWidth('3', width, lineType);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(lineType, TBarLineType::White);

    // Symbol widths in modules that the standards fix.
    struct TWidth { TQelvBarcodeType type; const char *text; int modules; };
    // EAN-13 is 3 + 42 + 5 + 42 + 3 = 95 modules. Code 128B "AB" is start, A, B and check at 11
    // each plus a 13-module stop. EAN-128C "1234" adds FNC1 and uses the pairs 12 and 34, giving
    // five characters.
    static const TWidth kWidths[] = {
        {bcCodeEAN13, "4006381333931", 95}, {bcCodeEAN8, "55123457", 67}, {bcCodeUPC_A, "036000291452", 95},
        {bcCodeUPC_E0, "1234565", 51}, {bcCodeUPC_Supp2, "12", 20}, {bcCodeUPC_Supp5, "12345", 47},
        {bcCode128B, "AB", 11 * 4 + 13}, {bcCodeEAN128C, "1234", 11 * 5 + 13},
    };
    for (const TWidth &row : kWidths) {
        TQelvBarcode symbol;
        symbol.CodeType = row.type;
        symbol.SetText(row.text);
        EXPECT_EQ(symbol.DataWidth(), row.modules) << BCdata[row.type].Name;
    }

    // Every Code 128 character is eleven modules wide, three bars and three spaces.
    for (int value = 0; value < 106; ++value) {
        int modules = 0;
        for (const char *w = kCode128Table[value]; *w; ++w)
            modules += *w - '0';
        EXPECT_EQ(modules, 11) << value;
    }
}

// Text() is the prefix (StarStr), the body and the suffix (EndStr). Setting any of the three
// replaces only that part.
TEST(Qelvbarcode, PrefixSuffixTypeAndAssign)
{
    TQelvBarcode barcode;
    EXPECT_EQ(barcode.CodeType, bcCodeEAN13);
    EXPECT_EQ(barcode.Font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(barcode.Font.pointSize(), 9);
    barcode.SetText("12");
    barcode.SetStarStr("X");
    EXPECT_EQ(barcode.Text(), QByteArray("X12"));
    barcode.SetEndStr("Y");
    EXPECT_EQ(barcode.Text(), QByteArray("X12Y"));
    barcode.SetStarStr("Z");
    EXPECT_EQ(barcode.Text(), QByteArray("Z12Y"));
    barcode.SetText("34");
    EXPECT_EQ(barcode.Text(), QByteArray("Z34Y"));

    // Out-of-range numbers such as 23 and -1 leave the type unchanged.
    barcode.SetCodeTypeByNumber(22);
    EXPECT_EQ(barcode.CodeType, bcCodeEAN128C);
    barcode.SetCodeTypeByNumber(23);
    barcode.SetCodeTypeByNumber(-1);
    EXPECT_EQ(barcode.CodeType, bcCodeEAN128C);

    barcode.Checksum = true;
    barcode.Angle = 90;
    barcode.Ratio = 2.5;
    barcode.ColorBar = Qt::blue;
    barcode.Font.setPointSize(12);
    barcode.BoPrintEmpty = true;
    // Assign copies the whole text and the symbol settings but keeps the target's font, prefix and
    // BoPrintEmpty. Text() therefore comes from the source while StarStr() still returns "P".
    TQelvBarcode copy;
    copy.SetStarStr("P");
    copy.Assign(barcode);
    EXPECT_EQ(copy.Text(), QByteArray("Z34Y"));
    EXPECT_EQ(copy.CodeType, bcCodeEAN128C);
    EXPECT_TRUE(copy.Checksum);
    EXPECT_EQ(copy.Angle, 90);
    EXPECT_EQ(copy.Ratio, 2.5);
    EXPECT_EQ(copy.ColorBar, QColor(Qt::blue));
    EXPECT_EQ(copy.Font.pointSize(), 9) << "the font is not copied";
    EXPECT_EQ(copy.StarStr(), QByteArray("P")) << "nor the prefix";
    EXPECT_FALSE(copy.BoPrintEmpty);

    // Where the symbology's normalisation reached into the prefix (zeros put before it), the text
    // is the one last written, and a new prefix replaces the old one instead of going before it.
    TQelvBarcode padded;
    padded.SetText("12345");
    padded.SetStarStr("69");
    padded.BuildPattern();
    EXPECT_EQ(padded.Text(), QByteArray("0000006912345"));
    EXPECT_EQ(padded.BodyText(), QByteArray("12345"));
    padded.SetStarStr("7");
    EXPECT_EQ(padded.Text(), QByteArray("712345"));
}

// A text each symbology takes, for the drawing checks.
const char *SampleText(TQelvBarcodeType type)
{
    // EAN-128 samples hold the "&FNC1;" marker. The default sample has spaces, which digits-only
    // symbologies trim.
    switch (type) {
    case bcCode39:
    case bcCode39Extended:
    case bcCode93:
    case bcCode93Extended:
    case bcCode128A:
    case bcCode128B: return "AB12";
    case bcCodeEAN128A:
    case bcCodeEAN128B: return "10&FNC1;21";
    case bcCodeCodabar: return "12-34";
    default: return " 123 ";
    }
}

// Every type in both checksum modes. A second draw must not normalise again, for example by adding
// a check digit on top of the one the first draw stored.
TEST(Qelvbarcode, DrawingTwiceKeepsTheText)
{
    for (int type = 0; type < kQelvBarcodeTypeCount; ++type) {
        for (bool checksum : {false, true}) {
            TQelvBarcode barcode;
            // Types are set by number so the loop covers the whole enum; BCdata is indexed the
            // same way.
            barcode.SetCodeTypeByNumber(type);
            barcode.Checksum = checksum;
            barcode.SetText(SampleText(barcode.CodeType));
            QImage image(400, 200, QImage::Format_RGB32);
            QPainter painter(&image);
            barcode.DrawToRect(&painter, QRect(10, 10, 300, 100), nullptr, false, true, true);
            const QByteArray first = barcode.Text();
            barcode.DrawToRect(&painter, QRect(10, 10, 300, 100), nullptr, false, true, true);
            EXPECT_EQ(barcode.Text(), first) << BCdata[type].Name << " checksum " << checksum;
        }
    }
}

TEST(Qelvbarcode, DrawingGeometry)
{
    // Nothing is drawn into an empty rectangle or one above or left of the origin.
    for (const QRect &rect : {QRect(10, 10, 0, 50), QRect(10, 10, 50, 0), QRect(-60, 10, 50, 50), QRect(10, -60, 50, 50)}) {
        TQelvBarcode barcode;
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        barcode.DrawToRect(&painter, rect, nullptr, false, true, true);
        painter.end();
        QImage white(100, 100, QImage::Format_RGB32);
        white.fill(Qt::white);
        EXPECT_EQ(image, white);
        EXPECT_EQ(barcode.DataHeight, 0);
    }

    // Whole pixels per module: every edge of Code 128 falls on a pixel boundary, and the
    // symbol fills the rectangle. At 90 degrees the bars run across its width.
    for (int angle : {0, 90, 180, 270}) {
        // The rectangle is exactly two pixels per module across the symbol, so every element edge
        // must fall on an even pixel.
        TQelvBarcode barcode;
        barcode.CodeType = bcCode128B;
        barcode.SetText("QELV");
        barcode.Angle = angle;
        const int w = barcode.DataWidth();
        const bool sideways = angle % 180 != 0;
        const QRect rect(0, 0, sideways ? 100 : w * 2, sideways ? w * 2 : 100);
        QImage image(rect.size(), QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter painter(&image);
        barcode.DrawToRect(&painter, rect, nullptr, false, true, false);
        painter.end();
        EXPECT_EQ(barcode.DataHeight, 50) << angle;
        QList<int> edges;
        // Scans one line across the bars at pixel 50. Each pixel must be pure black or white, so
        // no edge is blended, and each colour change marks an element edge.
        for (int i = 1; i < w * 2; ++i) {
            const QRgb before = sideways ? image.pixel(50, i - 1) : image.pixel(i - 1, 50);
            const QRgb here = sideways ? image.pixel(50, i) : image.pixel(i, 50);
            EXPECT_TRUE(here == qRgb(0, 0, 0) || here == qRgb(255, 255, 255)) << angle << " at " << i;
            if (here != before)
                edges.append(i);
        }
        for (int edge : edges)
            EXPECT_EQ(edge % 2, 0) << angle;
        // The first element is a bar: at 0 degrees on the left, at 90 at the bottom.
        const QPoint first = angle == 0 ? QPoint(0, 50) : angle == 90 ? QPoint(50, w * 2 - 1)
                           : angle == 180 ? QPoint(w * 2 - 1, 50) : QPoint(50, 0);
        EXPECT_EQ(image.pixel(first), qRgb(0, 0, 0)) << angle;
        // A pixel at the far edge of the bar length must not be the red background, so the bars
        // fill the rectangle.
        EXPECT_NE(image.pixel(sideways ? QPoint(99, w) : QPoint(w, 99)), qRgb(255, 0, 0)) << angle;
    }

    // With the text shown, the bars leave room for it; 180 and 270 degrees set the offsets.
    struct TRow { TQelvBarcodeType type; int angle; int dataHeight; int left; int top; };
    // Showing the text shortens the bars. Code 128B loses 14 + 2 pixels and EAN-13 loses 7 in a
    // 60-pixel rectangle. At 180 and 270 degrees the bars move by that amount plus one toward the
    // bottom or right.
    static const TRow kRows[] = {
        {bcCode128B, 0, 60 - 14 - 2, 0, 0},
        {bcCode128B, 180, 60 - 14 - 2, 0, 16},
        {bcCode128B, 270, 60 - 14 - 2, 16, 0},
        {bcCodeEAN13, 0, 60 - 7, 0, 0},
        {bcCodeEAN13, 180, 60 - 7, 0, 8},
        {bcCodeEAN13, 270, 60 - 7, 8, 0},
    };
    for (const TRow &row : kRows) {
        TQelvBarcode barcode;
        barcode.CodeType = row.type;
        barcode.SetText("1234");
        barcode.Angle = row.angle;
        const int w = barcode.DataWidth();
        const QRect rect = row.angle % 180 ? QRect(0, 0, 60, w) : QRect(0, 0, w, 60);
        QImage image(rect.size(), QImage::Format_RGB32);
        QPainter painter(&image);
        QPicture picture;
        // Drawing also records into the QPicture, whose bounding rectangle must match the target
        // rectangle's size.
        barcode.DrawToRect(&painter, rect, &picture, true, true, true);
        EXPECT_EQ(barcode.DataHeight, row.dataHeight) << row.angle;
        EXPECT_EQ(barcode.LeftOffset(), row.left) << row.angle;
        EXPECT_EQ(barcode.TopOffset(), row.top) << row.angle;
        EXPECT_EQ(picture.boundingRect().size(), rect.size()) << "the picture is in picture units";
    }
}

// The human-readable text is drawn: the text band below the bars holds ink.
TEST(Qelvbarcode, TextLineIsDrawnBelowTheBars)
{
    TQelvBarcode barcode;
    barcode.CodeType = bcCode128B;
    barcode.SetText("&FNC1;QELV");
    // The marker "&FNC1;" is one character: start, FNC1, Q, E, L, V and check make 7 × 11 plus the
    // 13-module stop.
    EXPECT_EQ(barcode.DataWidth(), 11 * 7 + 13);
    // The readable line leaves out the FNC1 marker.
    EXPECT_EQ(barcode.HumanReadableText(), QByteArray("QELV"));
    const QImage withText = DrawSymbol(barcode, 0, 3, true);
    const QImage without = DrawSymbol(barcode, 0, 3, false);
    EXPECT_NE(withText, without);

    TQelvBarcode ean;
    ean.CodeType = bcCodeEAN128C;
    ean.Checksum = true;
    ean.SetText("12");
    ean.BuildPattern();
    // EAN-128C "12" with its check digit 3 is odd and gets a leading 0. The readable line shows
    // all four digits, while the stored text is "012".
    EXPECT_EQ(ean.HumanReadableText(), QByteArray("0123")) << "check digit shown with the text";
}

// CheckText returns an empty string when the text would print as it stands, and otherwise the
// reason. Where the text has bad data, that reason is the same message the exception carries.
// EAN-8 with eight digits and Checksum on is too long, because the check digit would make nine.
TEST(Qelvbarcode, CheckTextNamesWhatWouldNotPrintAsItStands)
{
    const QString cannot = QStringLiteral("条码内容中有该码制不能编码的字符");
    const QString tooLong = QStringLiteral("条码内容超出该码制的长度");
    const QString wrongCheck = QStringLiteral("条码校验位不正确");
    struct TRow {
        TQelvBarcodeType type;
        QByteArray text;
        bool checksum;
        QString reason;
    };
    const TRow rows[] = {
        {bcCode93, "a", false, QStringLiteral("TQelvBarcode:Code93 bad Data <a>")},
        {bcCode93, "CODE 93", false, QString()},
        {bcCode39, "abc", false, cannot},
        {bcCode39, "ABC-1", true, QString()},
        {bcCode39Extended, ToCodePage(QStringLiteral("运单")), false, cannot},
        {bcCode39Extended, "abc", false, QString()},
        {bcCode128A, "abc", false, cannot},
        {bcCode128B, "abc~", false, QString()},
        {bcCode128C, "12a4", false, cannot},
        {bcCode128C, "123", false, QString()},
        {bcCodeEAN128C, "10&FNC1;21", false, QString()},
        {bcCodeEAN128C, "1&FNC1;21", false, QString()},   // a leading 0 keeps the pairs
        {bcCodeEAN128C, "12&FNC1;3", false, cannot},
        {bcCode_2_5_interleaved, "12345", false, cannot},
        {bcCode_2_5_interleaved, "12345", true, QString()},
        {bcCodeEAN13, "4006381333932", false, wrongCheck},
        {bcCodeEAN13, "4006381333931", false, QString()},
        {bcCodeEAN13, "400638133393", true, QString()},
        {bcCodeEAN13, "40063813339311", false, tooLong},
        {bcCodeEAN13, "40063813339A", true, QStringLiteral("'40063813339A' is not a valid integer value")},
        {bcCodeEAN8, "55123457", false, QString()},
        {bcCodeEAN8, "55123458", false, wrongCheck},
        {bcCodeEAN8, "55123457", true, tooLong},
        {bcCodeUPC_A, "036000291453", false, wrongCheck},
        {bcCodeUPC_E0, "1234565", false, QString()},
        {bcCodeUPC_E0, "1234560", false, wrongCheck},
        {bcCodeUPC_E1, "1234562", false, QString()},
        {bcCodeUPC_Supp5, "123456", false, tooLong},
        {bcCodeUPC_Supp5, "12345", true, QString()},
        {bcCodeCodabar, "12e", false, QStringLiteral("TQelvBarcode:Codebar bad Data <12e>")},
    };
    for (const TRow &row : rows) {
        TQelvBarcode barcode;
        barcode.CodeType = row.type;
        barcode.Checksum = row.checksum;
        barcode.SetText(row.text);
        EXPECT_EQ(barcode.CheckText(), row.reason) << BCdata[row.type].Name << " " << row.text.constData();
        // CheckText only inspects; it must not pad, trim or add digits.
        EXPECT_EQ(barcode.Text(), row.text) << "the check leaves the text as it was";
    }
}

// Upright symbols on plain images are written row by row; the painter's own fill (forced here
// by a clip) must give the same pixels, at fractional scales too.
TEST(Qelvbarcode, ImageFastPathMatchesThePainter)
{
    // Code 128B at 0 and 180 degrees, at widths that give whole and fractional pixels per module.
    for (int angle : {0, 180}) {
        for (int width : {300, 333, 517}) {
            TQelvBarcode barcode;
            barcode.CodeType = bcCode128B;
            barcode.SetText("Waybill 2026");
            barcode.Angle = angle;
            auto draw = [&](bool clip) {
                QImage image(600, 200, QImage::Format_RGB32);
                image.fill(Qt::gray);
                QPainter painter(&image);
                if (clip)
                    painter.setClipRect(image.rect());
                // A half-pixel shift moves the bar edges onto pixel fractions, which both paths
                // must round alike.
                painter.translate(0.5, 0);
                barcode.DrawToRect(&painter, QRect(20, 30, width, 120), nullptr, false, true, true);
                return image;
            };
            EXPECT_EQ(draw(false), draw(true)) << angle << " width " << width;
        }
    }
}


// Raster canvases get the text line as a glyph run laid out once; it must put the same pixels as
// QPainter::drawText, which other canvases use. Overpainting the band with drawText changes nothing.
TEST(Qelvbarcode, TextLineOnImagesMatchesDrawText)
{
    // Code 128B's width follows the text: "YT4000000104729" is start, 15 characters and check, 17
    // × 11 + 13 = 200 modules.
    const QByteArray texts[] = {"YT4000000104729", "AVATAR LTYW 2026", "Waybill fi ffl To.", "11 7/1 (A)"};
    for (const QByteArray &text : texts) {
        for (int pixels : {9, 12, 16}) {
            for (const QRect &rect : {QRect(0, 0, 400, 120), QRect(7, 11, 333, 97)}) {
                // A painter already moved: the glyphs land at other fractions of a pixel.
                for (const QPointF &moved : {QPointF(0, 0), QPointF(2.3, 1.7)}) {
                    TQelvBarcode barcode;
                    barcode.CodeType = bcCode128B;
                    barcode.Font.setPixelSize(pixels);
                    barcode.SetText(text);
                    QImage image(420, 140, QImage::Format_RGB32);
                    image.fill(Qt::gray);
                    {
                        QPainter painter(&image);
                        painter.translate(moved);
                        barcode.DrawToRect(&painter, rect, nullptr, false, true, true);
                    }
                    // In the 400 by 120 rectangle that gives a scale of 2 and h = 60 units. At 9
                    // pixels t = 11, so the band is repainted from y = 47, 13 units tall.
                    const int w = barcode.DataWidth();
                    const double scale = rect.width() / double(w);
                    const int h = std::max(1, int(std::nearbyint(rect.height() / scale)));
                    const int t = 2 + pixels;
                    QFont font(QStringLiteral("Arial"));
                    font.setPixelSize(pixels);
                    // The expected text is drawn without antialiasing, so the glyph run must give
                    // the same hard-edged pixels.
                    font.setStyleStrategy(QFont::NoAntialias);
                    const QFontMetrics metrics(font);
                    const QString readable = QString::fromLatin1(barcode.HumanReadableText());
                    QImage expected = image;
                    {
                        QPainter painter(&expected);
                        painter.translate(moved);
                        painter.translate(rect.x(), rect.y());
                        painter.scale(rect.width() / double(w), rect.height() / double(h));
                        // The band is cleared in the barcode's Color before the text is drawn
                        // again, so any difference from the glyph run shows as changed pixels.
                        painter.fillRect(QRectF(0, h - t - 2, w + 1, t + 2), barcode.Color);
                        painter.setFont(font);
                        painter.setPen(Qt::black);
                        painter.drawText(QPointF((w - metrics.horizontalAdvance(readable)) / 2, h - t + metrics.ascent()),
                                         readable);
                    }
                    // Any pixel the overpainting changed means the glyph run and drawText
                    // disagree.
                    EXPECT_EQ(image, expected) << text.constData() << " at " << pixels << " px, moved " << moved.x();
                }
            }
        }
    }
}

} // namespace
