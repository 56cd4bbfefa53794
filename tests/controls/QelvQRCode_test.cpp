/*
 * Checks the QR encoder by round trip: text is encoded under an option, the module matrix is drawn
 * with a four-module light margin and read back with ZXing as a pure QR symbol, and the decoded
 * text or bytes are compared. Table tests cover mode choice, exact byte content, capacity at every
 * version and mode, every mask, penalty scoring, the version tables, version 40's limits, the
 * caching object TQelvBaseQRCode and its picture, and one fixed 21 x 21 symbol. Option 0 lets the
 * encoder pick a mode; options 1 to 4 force numeric, alphanumeric, Latin-1 or UTF-8 with
 * byte-order mark, option 5 gives UTF-8 without the mark, and an unknown option encodes no data.
 */
#include "QelvQRCode.h"
#include "QelvQRCodeImage.h"
#include "QrEncoder.h"
#include "ZXingReader.h"

#include <QString>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <gtest/gtest.h>

using namespace QelvQR;

namespace {

// The UTF-8 byte-order mark that byte-mode UTF-8 data is written behind.
const std::string kByteOrderMark = "\xEF\xBB\xBF";

// Converts a UTF-8 literal into the UTF-16 text the encoder takes.
std::u16string U16(const char *utf8)
{
    return QString::fromUtf8(utf8).toStdU16String();
}

QImage MatrixImage(const TByteMatrix &matrix, int scale = 3)
{
    // Four light modules on each side, scale pixels per module: a 21-module symbol at scale 3
    // gives an image of (21 + 8) * 3 = 87 pixels.
    QImage image((matrix.Width() + 8) * scale, (matrix.Height() + 8) * scale, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < matrix.Height(); ++y)
        for (int x = 0; x < matrix.Width(); ++x)
            if (matrix.Get(x, y) == 1)
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        image.setPixel((x + 4) * scale + dx, (y + 4) * scale + dy, qRgb(0, 0, 0));
    return image;
}

TDecoded ReadQR(const QImage &image)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // The pure hint fits these images, which hold one unrotated symbol on a plain light margin.
    hints.setIsPure(true);
    TDecoded decoded = ReadSymbol(image, hints);
    // Data behind a byte-order mark comes back with the mark in front.
    if (decoded.Text.rfind(kByteOrderMark, 0) == 0)
        decoded.Text.erase(0, kByteOrderMark.size());
    // Only Text loses the mark; Bytes keeps the data as read, which ByteContentIsExact relies on.
    return decoded;
}

struct TModeCase {
    const char *text;       // UTF-8
    int option;
    TMode mode;
    // The option the encoder records: an automatic choice stays 0 for numeric and alphanumeric and
    // becomes 3 or 4 when byte mode is chosen.
    int settledOption;
    const char *decoded;    // what the reader must return (UTF-8, mark stripped)
    const char *rule;
};

// With option 0 the encoder picks numeric for digits only, alphanumeric for its 45-character set,
// Latin-1 when every character is at most U+00FF, and UTF-8 with the mark otherwise; a forced
// option drops what its set cannot hold.
const TModeCase kModeCases[] = {
    {"0123456789", 0, TMode::Numeric, 0, "0123456789", "digits only: numeric"},
    {"WAYBILL-2026 $40", 0, TMode::Alphanumeric, 0, "WAYBILL-2026 $40", "upper case, digits, dash, dollar, space"},
    {"A0B", 0, TMode::Alphanumeric, 0, "A0B", "the digit 0 is kept between letters"},
    {"hello world", 0, TMode::Byte, 3, "hello world", "lower case: Latin-1 bytes"},
    {"\xC3\xA9", 0, TMode::Byte, 3, "\xC3\xA9", "U+00E9 is one Latin-1 byte"},
    {"运单号 SF123", 0, TMode::Byte, 4, "运单号 SF123", "Chinese: UTF-8 behind a byte-order mark"},
    {"", 0, TMode::Byte, 4, "", "empty text: only the byte-order mark"},
    {"12ab34", 1, TMode::Numeric, 1, "1234", "numeric option drops what is not a digit"},
    {"ab CD-9", 2, TMode::Alphanumeric, 2, " CD-9", "alphanumeric option drops lower case"},
    {"a\xE4\xB8\xAD" "b", 3, TMode::Byte, 3, "ab", "Latin-1 option drops characters above U+00FF"},
    {"Zoë", 4, TMode::Byte, 4, "Zoë", "UTF-8 with mark on request"},
    {"anything", 7, TMode::Byte, 7, "", "an unknown option encodes no data"},
};

TEST(QelvQRCode, ModesDecodeToTheirText)
{
    for (const TModeCase &row : kModeCases) {
        TQRCode qrCode;
        ASSERT_TRUE(TEncoder().Encode(U16(row.text), TErrorCorrectionLevel::L, row.option, qrCode)) << row.rule;
        EXPECT_EQ(qrCode.Mode, row.mode) << row.rule;
        EXPECT_EQ(qrCode.Option, row.settledOption) << row.rule;
        // Each row must decode to its expected text, after the forced options have dropped
        // characters.
        const TDecoded decoded = ReadQR(MatrixImage(qrCode.Matrix));
        EXPECT_TRUE(decoded.Valid) << row.rule;
        EXPECT_EQ(decoded.Text, row.decoded) << row.rule;
    }
}

TEST(QelvQRCode, ByteContentIsExact)
{
    struct TRow { const char *text; int option; std::string bytes; };
    // é becomes the single Latin-1 byte E9; empty automatic text carries only the mark; option 5
    // gives the same UTF-8 bytes without it.
    const TRow rows[] = {
        {"\xC3\xA9", 0, "\xE9"},
        {"", 0, kByteOrderMark},
        {"\xE4\xB8\xAD", 0, kByteOrderMark + "\xE4\xB8\xAD"},
        {"\xE4\xB8\xAD", 5, "\xE4\xB8\xAD"},
    };
    for (const TRow &row : rows) {
        TQRCode qrCode;
        ASSERT_TRUE(TEncoder().Encode(U16(row.text), TErrorCorrectionLevel::L, row.option, qrCode));
        // Every row is short enough for version 1.
        EXPECT_EQ(qrCode.Version, 1);
        const TDecoded decoded = ReadQR(MatrixImage(qrCode.Matrix));
        ASSERT_TRUE(decoded.Valid) << row.text;
        EXPECT_EQ(decoded.Bytes, row.bytes) << row.text;
    }
}

// The largest text of a mode that still fits a version at level L.
std::u16string FullText(TMode mode, int versionNumber)
{
    const TVersion &version = *TVersion::VersionForNumber(versionNumber);
    // Bits for data after the 4-bit mode indicator and the character count: version 1 at L has 19
    // data codewords, 152 bits, less 4 and 10 count bits for numeric leaves 138.
    const int bits = version.ECBlocksForLevel(TErrorCorrectionLevel::L).TotalDataCodewords() * 8 - 4
                   - TEncoder::CharacterCountBits(mode, versionNumber);
    std::u16string text;
    switch (mode) {
    case TMode::Numeric: {
        // Ten bits per three digits, seven for two left over, four for one: 138 bits give 13
        // groups plus two digits, 41 in all.
        const int count = bits / 10 * 3 + (bits % 10 >= 7 ? 2 : bits % 10 >= 4 ? 1 : 0);
        for (int i = 0; i < count; ++i)
            text.push_back(char16_t(u'0' + (i * 7 + versionNumber) % 10));
        break;
    }
    case TMode::Alphanumeric: {
        // Eleven bits per pair and six for a single character.
        const int count = bits / 11 * 2 + (bits % 11 >= 6 ? 1 : 0);
        static const char16_t kSet[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
        for (int i = 0; i < count; ++i)
            text.push_back(kSet[(i * 11 + versionNumber) % 45]);
        break;
    }
    case TMode::Byte:
        for (int i = 0; i < bits / 8; ++i)
            text.push_back(char16_t(u'a' + (i * 5 + versionNumber) % 26));
        break;
    }
    return text;
}

TEST(QelvQRCode, EveryVersionAndModeDecodesAtItsCapacity)
{
    for (TMode mode : {TMode::Numeric, TMode::Alphanumeric, TMode::Byte})
        for (int number = 1; number <= 40; ++number) {
            const std::u16string text = FullText(mode, number);
            TQRCode qrCode;
            ASSERT_TRUE(TEncoder().Encode(text, TErrorCorrectionLevel::L, 0, qrCode)) << number;
            EXPECT_EQ(qrCode.Version, number) << "mode " << int(mode);
            EXPECT_EQ(qrCode.Mode, mode) << number;
            // Two pixels a module above version 20 keeps the large symbols' images smaller.
            const TDecoded decoded = ReadQR(MatrixImage(qrCode.Matrix, number > 20 ? 2 : 3));
            EXPECT_TRUE(decoded.Valid) << "mode " << int(mode) << " version " << number;
            EXPECT_EQ(decoded.Text, QString::fromStdU16String(text).toStdString())
                << "mode " << int(mode) << " version " << number;

            // One character more moves to the next version (or finds none after 40).
            TQRCode larger;
            // One character past capacity must move to the next version, and at version 40 fail
            // outright.
            const bool fits = TEncoder().Encode(text + u"1", TErrorCorrectionLevel::L, 0, larger);
            EXPECT_EQ(fits, number < 40) << number;
            if (fits) {
                EXPECT_EQ(larger.Version, number + 1) << "mode " << int(mode);
            }
        }
}

TEST(QelvQRCode, EveryMaskDecodes)
{
    // Masks are chosen by penalty; each must still give a readable symbol when forced.
    for (int number : {1, 7}) {
        const std::u16string text = FullText(TMode::Alphanumeric, number);
        TQRCode qrCode;
        ASSERT_TRUE(TEncoder().Encode(text, TErrorCorrectionLevel::L, 0, qrCode));
        const TVersion &version = *TVersion::VersionForNumber(number);
        for (int mask = 0; mask < 8; ++mask) {
            // Each of the eight masks is applied to the same codewords, bypassing the encoder's
            // own choice.
            TByteMatrix matrix(version.DimensionForVersion(), version.DimensionForVersion());
            TMatrixUtil::BuildMatrix(qrCode.Codewords, TErrorCorrectionLevel::L, version, mask, matrix);
            const TDecoded decoded = ReadQR(MatrixImage(matrix));
            EXPECT_TRUE(decoded.Valid) << "mask " << mask << " version " << number;
            EXPECT_EQ(decoded.Text, QString::fromStdU16String(text).toStdString()) << "mask " << mask;
        }
    }
}

// The symbol chosen is the one of least penalty among the eight built whole, the first on a tie:
// texts of every length up to version 14 (past the 64-module symbols) in turn, so a version met
// before is met again with other data.
TEST(QelvQRCode, ChosenMaskIsTheLeastPenaltyOfTheEightSymbols)
{
    // A fixed seed keeps the texts the same on every run.
    std::mt19937 random(11);
    for (int round = 0; round < 2; ++round)
        for (int length = 1; length <= 300; length += 7) {
            std::u16string text;
            for (int i = 0; i < length; ++i)
                text += char16_t(u'0' + random() % 43);   // digits, capitals and signs: all modes meet
            TQRCode qrCode;
            ASSERT_TRUE(TEncoder().Encode(text, TErrorCorrectionLevel::L, 0, qrCode)) << length;
            const TVersion &version = *TVersion::VersionForNumber(qrCode.Version);
            const int size = version.DimensionForVersion();
            int bestMask = -1;
            int bestPenalty = 0;
            TByteMatrix best;
            for (int mask = 0; mask < 8; ++mask) {
                TByteMatrix matrix(size, size);
                TMatrixUtil::BuildMatrix(qrCode.Codewords, TErrorCorrectionLevel::L, version, mask, matrix);
                const int penalty = TMaskUtil::CalculateMaskPenalty(matrix);
                // Strict "less than" keeps the first mask when penalties tie, the rule the encoder
                // must match.
                if (bestMask < 0 || penalty < bestPenalty) {
                    bestMask = mask;
                    bestPenalty = penalty;
                    best = matrix;
                }
            }
            EXPECT_EQ(qrCode.MaskPattern, bestMask) << "length " << length << ", version " << qrCode.Version;
            ASSERT_EQ(qrCode.Matrix.Width(), size);
            // Besides the mask number, the encoder's matrix must equal the best-scoring build
            // module for module.
            EXPECT_TRUE(std::equal(best.Data(), best.Data() + size * size, qrCode.Matrix.Data()))
                << "length " << length << ", version " << qrCode.Version;
        }
}

TEST(QelvQRCode, VersionTableMatchesTheSymbolGeometry)
{
    const TErrorCorrectionLevel levels[] = {TErrorCorrectionLevel::L, TErrorCorrectionLevel::M,
                                            TErrorCorrectionLevel::Q, TErrorCorrectionLevel::H};
    for (int number = 1; number <= 40; ++number) {
        const TVersion &version = *TVersion::VersionForNumber(number);
        // Data modules left once the function patterns and the format/version areas are taken.
        int rawModules = (16 * number + 128) * number + 64;
        if (number >= 2) {
            const int alignments = number / 7 + 2;
            // Alignment patterns and, from version 7, the 36 version-information modules are taken
            // away: version 7 gives 1744 - 140 - 36 = 1568 modules, 196 codewords.
            rawModules -= (25 * alignments - 10) * alignments - 55;
            if (number >= 7)
                rawModules -= 36;
        }
        EXPECT_EQ(version.TotalCodewords(), rawModules / 8) << number;
        for (TErrorCorrectionLevel level : levels) {
            const TECBlocks &blocks = version.ECBlocksForLevel(level);
            // Data and error-correction codewords together must fill all the raw codewords at
            // every level.
            EXPECT_EQ(blocks.TotalDataCodewords() + blocks.TotalECCodewords(), rawModules / 8)
                << number << " level " << int(level);
            if (blocks.Groups.size() == 2) {
                // When blocks come in two groups, the second group's blocks hold one more data
                // codeword than the first's.
                EXPECT_EQ(blocks.Groups[1].DataCodewords, blocks.Groups[0].DataCodewords + 1) << number;
            }
        }
        const std::vector<int> &centres = version.AlignmentPatternCenters();
        if (number >= 2) {
            EXPECT_EQ(int(centres.size()), number / 7 + 2) << number;
            EXPECT_EQ(centres.front(), 6);
            // Alignment centres run from 6 to the symbol size minus 7, number / 7 + 2 of them from
            // version 2 on.
            EXPECT_EQ(centres.back(), version.DimensionForVersion() - 7) << number;
        }
    }
    // Numbers outside 1 to 40 have no version.
    EXPECT_EQ(TVersion::VersionForNumber(0), nullptr);
    EXPECT_EQ(TVersion::VersionForNumber(41), nullptr);
    EXPECT_EQ(TVersion::VersionForNumber(40)->ECBlocksForLevel(TErrorCorrectionLevel::L).TotalDataCodewords(), 2956);
}

TEST(QelvQRCode, Version40CapacityEdges)
{
    struct TRow { char16_t fill; int fits; int option; const char *rule; };
    const TRow rows[] = {
        {u'7', 7089, 0, "numeric"},
        {u'Q', 4296, 0, "alphanumeric"},
        {u'q', 2953, 0, "Latin-1 bytes"},
        {u'q', 2950, 4, "UTF-8 behind the three mark bytes"},
    };
    for (const TRow &row : rows) {
        // An empty matrix means the text did not fit; each row's count is the largest that fits
        // version 40 at the level GenerateQRMatrix uses.
        EXPECT_FALSE(GenerateQRMatrix(std::u16string(size_t(row.fits), row.fill), row.option).empty()) << row.rule;
        EXPECT_TRUE(GenerateQRMatrix(std::u16string(size_t(row.fits) + 1, row.fill), row.option).empty()) << row.rule;
    }
    const T2DBooleanArray full = GenerateQRMatrix(std::u16string(2953, u'q'), 0);
    // Version 40 is 17 + 4 * 40 = 177 modules a side.
    ASSERT_EQ(full.size(), 177u);
    EXPECT_EQ(full[0].size(), 177u);
}

TEST(QelvQRCode, EncoderObjectKeepsItsSymbolUntilAChange)
{
    TQelvBaseQRCode code;
    EXPECT_EQ(code.Rows(), 0);
    // Setting the text it already holds does nothing, so Rows stays 0.
    code.SetText(u"");             // equal to the text it holds: nothing is encoded
    code.SetQuietZone(4);
    code.SetQuietZone(101);
    // 101 and -1 are refused, leaving the quiet zone at 4.
    code.SetQuietZone(-1);
    code.SetEncoding(0);
    EXPECT_EQ(code.Rows(), 0);
    EXPECT_EQ(code.QuietZone(), 4);

    code.SetText(u"Test");
    EXPECT_FALSE(code.Failed());
    // Rows and columns include the quiet zone: version 1's 21 modules plus 4 on each side make 29.
    EXPECT_EQ(code.Rows(), 29);
    EXPECT_EQ(code.Columns(), 29);
    EXPECT_FALSE(code.IsDark(0, 0));
    EXPECT_FALSE(code.IsDark(3, 3));
    // With a quiet zone of 4 the symbol's first module sits at (4, 4); coordinates outside the
    // grid answer light.
    EXPECT_TRUE(code.IsDark(4, 4));     // corner of the top-left finder pattern
    EXPECT_FALSE(code.IsDark(28, 28));
    EXPECT_FALSE(code.IsDark(-1, 5));
    EXPECT_FALSE(code.IsDark(29, 5));

    code.SetQuietZone(1);
    // A quiet zone of 1 gives 21 + 2 = 23.
    EXPECT_EQ(code.Rows(), 23);
    EXPECT_TRUE(code.IsDark(1, 1));
    code.SetQuietZone(101);
    EXPECT_EQ(code.QuietZone(), 1);

    // The drawing step: one pixel per module, margin included, reads back as the text.
    const QImage image = QRCodeToImage(code, 4);
    // 23 modules at four pixels each make 92 pixels a side; the default scale is one pixel per
    // module.
    ASSERT_EQ(image.width(), 23 * 4);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    EXPECT_EQ(ReadSymbol(WithMargin(image, 16), hints).Text, "Test");
    EXPECT_EQ(QRCodeToImage(code).size(), QSize(23, 23));

    // 3000 such characters are more than version 40 holds, so encoding fails and the matrix
    // empties.
    code.SetText(std::u16string(3000, u'中'));
    EXPECT_TRUE(code.Failed());
    EXPECT_TRUE(code.Matrix().empty());
    EXPECT_FALSE(code.IsDark(5, 5));
    EXPECT_TRUE(QRCodeToImage(code).isNull());
    code.SetText(u"Test");
    // A text that fits clears the failure.
    EXPECT_FALSE(code.Failed());
}

// The picture holds each module's colour in every pixel of its square, the margin light: a symbol
// whose width is no multiple of eight, so a module straddles the bytes of a line.
TEST(QelvQRCode, PictureFollowsModules)
{
    static const struct {
        int QuietZone;
        int PixelsPerModule;
    } Rows[] = {{0, 1}, {1, 1}, {4, 3}, {2, 5}};
    TQelvBaseQRCode code;
    code.SetText(u"运单 SF1000000007");
    for (const auto &row : Rows) {
        code.SetQuietZone(row.QuietZone);
        const QImage image = QRCodeToImage(code, row.PixelsPerModule);
        ASSERT_EQ(image.width(), code.Columns() * row.PixelsPerModule) << row.QuietZone;
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                wrong += (image.pixelIndex(x, y) == 1) != code.IsDark(y / row.PixelsPerModule, x / row.PixelsPerModule);
        EXPECT_EQ(wrong, 0) << "quiet zone " << row.QuietZone << ", " << row.PixelsPerModule << " pixels a module";
    }
}

TEST(QelvQRCode, PenaltyRules)
{
    // Each matrix is written as rows of 0 and 1.
    auto make = [](std::initializer_list<const char *> rows) {
        // Width comes from the first row string and height from the row count; every row must be
        // equally long.
        TByteMatrix matrix(int(strlen(*rows.begin())), int(rows.size()));
        int y = 0;
        for (const char *row : rows) {
            for (int x = 0; row[x]; ++x)
                matrix.Set(x, y, uint8_t(row[x] - '0'));
            ++y;
        }
        return matrix;
    };
    struct TRow { TByteMatrix matrix; int rule1, rule2, rule3, rule4; const char *what; };
    const TRow rows[] = {
        {make({"1011101"}), 0, 0, 0, 0, "finder-like run without room for four light modules"},
        {make({"10111010000"}), 0, 0, 40, 0, "four light modules after"},
        {make({"00001011101"}), 0, 0, 40, 0, "four light modules before"},
        {make({"0001011101000"}), 0, 0, 0, 0, "three light modules on each side only"},
        {make({"1111100"}), 3, 0, 0, 0, "run of five"},
        {make({"1111111"}), 5, 0, 0, 1, "run of seven, all dark"},
        {make({"11", "11"}), 0, 3, 0, 1, "one 2 x 2 block"},
        {make({"111", "111"}), 0, 6, 0, 1, "overlapping blocks count one by one"},
        {make({"1000", "0000", "0000", "0000"}), 0, 24, 0, 1, "one sixteenth dark"},
        {make({"1100", "0000"}), 0, 3, 0, 0, "a quarter dark rounds half to even: 0"},
        {make({"10", "01"}), 0, 0, 0, 0, "half dark"},
    };
    for (const TRow &row : rows) {
        EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule1(row.matrix), row.rule1) << row.what;
        EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule2(row.matrix), row.rule2) << row.what;
        EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule3(row.matrix), row.rule3) << row.what;
        EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule4(row.matrix), row.rule4) << row.what;
    }
}

// The mask choice scores every candidate at once; that sum must be the rules' own, for symbols up
// to 64 modules a side (scored word by word) and above (scored module by module).
TEST(QelvQRCode, PenaltySumIsTheRulesSum)
{
    // Lines built of runs, finder-like pieces and light gaps, so that every rule scores.
    static const char *const Pieces[] = {"1011101", "0000", "11111", "1", "0", "000001011101", "10111010000", "111111"};
    // A fixed seed makes each random matrix repeatable.
    std::mt19937 random(7);
    static const struct { int Width, Height; } Sizes[] = {{21, 21}, {25, 25}, {57, 57}, {61, 61}, {64, 64},
                                                          {64, 11}, {7, 3}, {1, 1}, {65, 65}, {177, 177}};
    for (const auto &size : Sizes)
        for (int round = 0; round < 20; ++round) {
            TByteMatrix matrix(size.Width, size.Height);
            for (int y = 0; y < size.Height; ++y) {
                std::string line;
                while (int(line.size()) < size.Width)
                    line += Pieces[random() % std::size(Pieces)];
                for (int x = 0; x < size.Width; ++x)
                    matrix.Set(x, y, uint8_t(line[size_t(x)] - '0'));
            }
            const int rules = TMaskUtil::ApplyMaskPenaltyRule1(matrix) + TMaskUtil::ApplyMaskPenaltyRule2(matrix)
                              + TMaskUtil::ApplyMaskPenaltyRule3(matrix) + TMaskUtil::ApplyMaskPenaltyRule4(matrix);
            ASSERT_EQ(TMaskUtil::CalculateMaskPenalty(matrix), rules) << size.Width << " x " << size.Height;
        }
}

// A known-good symbol (read by zxing-cpp when it was made): any slip in the block order, the
// placement, the format bits or the mask choice changes it.
TEST(QelvQRCode, GoldenSymbol)
{
    static const char *const kGolden[] = {
        "111111100101101111111",
        "100000100111001000001",
        "101110101101101011101",
        "101110100101001011101",
        "101110100010101011101",
        "100000100000101000001",
        "111111101010101111111",
        "000000001101100000000",
        "111011111111011000100",
        "010000011100001100010",
        "101110101100100011001",
        "001111010000001101111",
        "010001100110101010000",
        "000000001101010101010",
        "111111101011011101110",
        "100000101001110101110",
        "101110101011011011111",
        "101110100000001000010",
        "101110101000100011101",
        "100000101100001101111",
        "111111101000101010101",
    };
    // "QELV 2026" fits version 1 in alphanumeric mode, so the result must be 21 rows like the
    // table.
    const T2DBooleanArray matrix = GenerateQRMatrix(u"QELV 2026", 0);
    ASSERT_EQ(matrix.size(), std::size(kGolden));
    TByteMatrix golden(21, 21);
    for (size_t row = 0; row < matrix.size(); ++row) {
        std::string text;
        for (size_t column = 0; column < matrix[row].size(); ++column) {
            text += matrix[row][column] ? '1' : '0';
            golden.Set(int(column), int(row), kGolden[row][column] == '1' ? 1 : 0);
        }
        // Comparing whole rows as strings shows in a failure which row differs and how.
        EXPECT_EQ(text, kGolden[row]) << "row " << row;
    }
    // Decoding the table itself confirms that the stored rows form a readable symbol.
    EXPECT_EQ(ReadQR(MatrixImage(golden)).Text, "QELV 2026");
}

} // namespace
