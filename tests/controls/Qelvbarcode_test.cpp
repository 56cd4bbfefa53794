#include "CodePage.h"
#include "Qelvbarcode.h"
#include "QelvbarcodeTables.h"
#include "ZXingReader.h"

#include <QPainter>
#include <QPicture>
#include <gtest/gtest.h>

namespace {

using ZXing::BarcodeFormat;

// The symbol drawn at `pixels` per module, the bars `barModules` long, on a white margin.
QImage DrawSymbol(TQelvBarcode &barcode, int angle, int pixels = 3, bool showText = true, int barModules = 60)
{
    barcode.Angle = angle;
    const int w = barcode.DataWidth();
    const int margin = 20 * pixels;
    const bool sideways = angle == 90 || angle == 270;
    const QRect rect(margin, margin, (sideways ? barModules : w) * pixels, (sideways ? w : barModules) * pixels);
    QImage image(rect.width() + 2 * margin, rect.height() + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    barcode.DrawToRect(&painter, rect, nullptr, false, true, showText);
    return image;
}

struct TDecodeCase {
    TQelvBarcodeType type;
    const char *text;
    bool checksum;
    BarcodeFormat format;
    const char *decoded;
    const char *storedAfter;    // the stored text after the pattern is built; nullptr: unchanged
    const char *rule;
};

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

TEST(Qelvbarcode, SymbolsDecodeAtEveryAngle)
{
    for (const TDecodeCase &row : kDecodeCases) {
        for (int angle : {0, 90, 180, 270}) {
            TQelvBarcode barcode;
            barcode.CodeType = row.type;
            barcode.Checksum = row.checksum;
            barcode.SetText(row.text);
            ZXing::DecodeHints hints;
            hints.setFormats(row.format);
            hints.setTryCode39ExtendedMode(row.type == bcCode39Extended);
            const QImage image = DrawSymbol(barcode, angle, 2 + angle / 90 % 3);
            const TDecoded decoded = ReadSymbol(image, hints);
            EXPECT_TRUE(decoded.Valid) << BCdata[row.type].Name << " " << row.text << " at " << angle;
            EXPECT_EQ(decoded.Text, row.decoded) << BCdata[row.type].Name << " at " << angle << ": " << row.rule;
            EXPECT_EQ(barcode.Text(), QByteArray(row.storedAfter ? row.storedAfter : row.text)) << row.rule;
            if (row.type >= bcCodeEAN128A) {
                EXPECT_EQ(decoded.SymbologyIdentifier, "]C1") << row.rule;
            }
        }
    }
}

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

TEST(Qelvbarcode, PatternsOfSymbologiesWithoutReader)
{
    for (const TPatternCase &row : kPatternCases) {
        TQelvBarcode barcode;
        barcode.CodeType = row.type;
        barcode.Checksum = row.checksum;
        barcode.SetText(row.text);
        EXPECT_EQ(barcode.BuildPattern(), QByteArray(row.pattern)) << BCdata[row.type].Name << ": " << row.rule;
    }
}

} // namespace
