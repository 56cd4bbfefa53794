#include "QrMatrixUtil.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace QelvQR {

TByteMatrix::TByteMatrix(int width, int height)
    : FWidth(width), FHeight(height), FBytes(size_t(width) * size_t(height), kUnset)
{
}

void TByteMatrix::Clear(uint8_t value)
{
    std::fill(FBytes.begin(), FBytes.end(), value);
}

namespace {

// The penalties read the symbol line by line: rows as stored, columns from a transposed copy.
std::vector<uint8_t> Transposed(const TByteMatrix &matrix)
{
    const int width = matrix.Width();
    const int height = matrix.Height();
    std::vector<uint8_t> columns(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            columns[size_t(x) * size_t(height) + size_t(y)] = matrix.Get(x, y);
    return columns;
}

// Rules 1 and 3 of a set of lines in one pass per line, without branches on the module values
// (they are close to random, so branches on them would mostly be mispredicted).
void RunScores(const uint8_t *lines, int count, int length, int &rule1, int &rule3)
{
    constexpr uint32_t kAfter = 0x5D0;      // 1011101 then 0000
    constexpr uint32_t kBefore = 0x05D;     // 0000 then 1011101
    constexpr uint32_t kBoth = 0x05D0;      // 0000 1011101 0000, counted once
    for (int a = 0; a < count; ++a) {
        const uint8_t *line = lines + size_t(a) * size_t(length);
        int same = 0;           // modules before this one in its run
        uint32_t previous = 2;  // no module before the first
        uint32_t window = 0;    // the last fifteen modules, newest in bit 0
        for (int b = 0; b < length; ++b) {
            const uint32_t module = line[b];
            same = (same + 1) * int(module == previous);
            previous = module;
            rule1 += 3 * int(same == 4) + int(same > 4);
            window = ((window << 1) | module) & 0x7FFF;
            // Windows that reach before the line's start would read outside modules as light.
            if (b >= 10)
                rule3 += 40 * (int((window & 0x7FF) == kAfter) + int((window & 0x7FF) == kBefore));
            if (b >= 14)
                rule3 -= 40 * int(window == kBoth);
        }
    }
}

// Rule 4 of dark modules among all: one point when the share lies outside 25 % to 75 %; nearbyint
// rounds halves to even.
int DarkShareScore(int dark, size_t total)
{
    return int(std::nearbyint(std::abs(100.0 * dark / double(total) - 50.0) / 50.0));
}

// Rules 1 and 3 of one line of up to 64 modules packed as bits (module b in bit b), the same
// scores RunScores gives it.
[[gnu::always_inline]] inline void PackedLineScores(uint64_t line, int length, int &rule1, int &rule3)
{
    const uint64_t valid = length == 64 ? ~uint64_t(0) : (uint64_t(1) << length) - 1;
    const uint64_t light = ~line & valid;
    // Modules i and i + 1 alike, then modules i to i + 4 alike: a run of k >= 5 holds k - 4 such
    // windows in a row and scores 3 + (k - 5), its windows plus two.
    const uint64_t pairs = ~(line ^ (line >> 1)) & (valid >> 1);
    const uint64_t fives = pairs & (pairs >> 1) & (pairs >> 2) & (pairs >> 3);
    rule1 += std::popcount(fives) + 2 * std::popcount(fives & ~(fives << 1));
    // 1011101 at i, four light modules at i, and the windows wholly inside the line that hold
    // them with the light ones after, before, or on both sides (those counted once).
    const uint64_t core = line & (light >> 1) & (line >> 2) & (line >> 3) & (line >> 4) & (light >> 5) & (line >> 6);
    const uint64_t lightFour = light & (light >> 1) & (light >> 2) & (light >> 3);
    const uint64_t after = core & (lightFour >> 7);
    const uint64_t before = lightFour & (core >> 4);
    const uint64_t both = before & (lightFour >> 11);
    rule3 += 40 * (std::popcount(after) + std::popcount(before) - std::popcount(both));
}

} // namespace

bool TMaskUtil::PackLines(const TByteMatrix &matrix, uint64_t rows[kMaxPackedSize], uint64_t columns[kMaxPackedSize])
{
    const int width = matrix.Width();
    const int height = matrix.Height();
    if (width < 1 || height < 1 || width > kMaxPackedSize || height > kMaxPackedSize)
        return false;
    std::fill(rows, rows + kMaxPackedSize, uint64_t(0));
    std::fill(columns, columns + kMaxPackedSize, uint64_t(0));
    const uint8_t *module = matrix.Data();
    uint8_t values = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, ++module) {
            const uint64_t dark = *module & 1u;
            values |= *module;
            rows[y] |= dark << x;
            columns[x] |= dark << y;
        }
    return values <= 1;
}

// Eight candidates of every symbol are scored, each a few hundred bit counts: where the processor
// counts bits in one instruction, that instruction is used.
__attribute__((target_clones("popcnt", "default"))) int TMaskUtil::PackedLinesPenalty(const uint64_t rows[kMaxPackedSize], const uint64_t columns[kMaxPackedSize],
                                  int width, int height)
{
    int rule1 = 0, rule2 = 0, rule3 = 0, dark = 0;
    const uint64_t pairs = width == 64 ? ~uint64_t(0) >> 1 : ((uint64_t(1) << width) - 1) >> 1;
    for (int y = 0; y < height; ++y) {
        PackedLineScores(rows[y], width, rule1, rule3);
        dark += std::popcount(rows[y]);
        if (y + 1 < height) {
            const uint64_t upper = rows[y], lower = rows[y + 1];
            rule2 += 3 * std::popcount(~(upper ^ lower) & ~(upper ^ (upper >> 1)) & ~(lower ^ (lower >> 1)) & pairs);
        }
    }
    for (int x = 0; x < width; ++x)
        PackedLineScores(columns[x], height, rule1, rule3);
    return rule1 + rule2 + rule3 + DarkShareScore(dark, size_t(width) * size_t(height));
}

int TMaskUtil::ApplyMaskPenaltyRule1(const TByteMatrix &matrix)
{
    const std::vector<uint8_t> columns = Transposed(matrix);
    int rule1 = 0;
    int rule3 = 0;
    RunScores(matrix.Data(), matrix.Height(), matrix.Width(), rule1, rule3);
    RunScores(columns.data(), matrix.Width(), matrix.Height(), rule1, rule3);
    return rule1;
}

int TMaskUtil::ApplyMaskPenaltyRule2(const TByteMatrix &matrix)
{
    int penalty = 0;
    const int width = matrix.Width();
    for (int y = 0; y + 1 < matrix.Height(); ++y) {
        const uint8_t *upper = matrix.Data() + size_t(y) * size_t(width);
        const uint8_t *lower = upper + width;
        for (int x = 0; x + 1 < width; ++x) {
            const uint8_t value = upper[x];
            penalty += 3 * int((value == upper[x + 1]) & (value == lower[x]) & (value == lower[x + 1]));
        }
    }
    return penalty;
}

int TMaskUtil::ApplyMaskPenaltyRule3(const TByteMatrix &matrix)
{
    const std::vector<uint8_t> columns = Transposed(matrix);
    int rule1 = 0;
    int rule3 = 0;
    RunScores(matrix.Data(), matrix.Height(), matrix.Width(), rule1, rule3);
    RunScores(columns.data(), matrix.Width(), matrix.Height(), rule1, rule3);
    return rule3;
}

int TMaskUtil::ApplyMaskPenaltyRule4(const TByteMatrix &matrix)
{
    const size_t total = size_t(matrix.Width()) * size_t(matrix.Height());
    const int dark = int(std::count(matrix.Data(), matrix.Data() + total, uint8_t(1)));
    return DarkShareScore(dark, total);
}

int TMaskUtil::CalculateMaskPenalty(const TByteMatrix &matrix)
{
    // Every candidate mask of every symbol is scored: symbols up to version 11 take the packed
    // path, which gives the same sum as the rules one by one.
    uint64_t packedRows[kMaxPackedSize];
    uint64_t packedColumns[kMaxPackedSize];
    if (PackLines(matrix, packedRows, packedColumns))
        return PackedLinesPenalty(packedRows, packedColumns, matrix.Width(), matrix.Height());
    const std::vector<uint8_t> columns = Transposed(matrix);
    int rule1 = 0;
    int rule3 = 0;
    RunScores(matrix.Data(), matrix.Height(), matrix.Width(), rule1, rule3);
    RunScores(columns.data(), matrix.Width(), matrix.Height(), rule1, rule3);
    return rule1 + ApplyMaskPenaltyRule2(matrix) + rule3 + ApplyMaskPenaltyRule4(matrix);
}

namespace {

void EmbedFinderPattern(int left, int top, TByteMatrix &matrix)
{
    // 7 × 7 pattern plus its light separator, clipped to the symbol.
    for (int dy = -1; dy <= 7; ++dy)
        for (int dx = -1; dx <= 7; ++dx) {
            const int x = left + dx;
            const int y = top + dy;
            if (x < 0 || y < 0 || x >= matrix.Width() || y >= matrix.Height())
                continue;
            const bool inside = dx >= 0 && dx <= 6 && dy >= 0 && dy <= 6;
            const bool ring = inside && (dx == 0 || dx == 6 || dy == 0 || dy == 6);
            const bool core = dx >= 2 && dx <= 4 && dy >= 2 && dy <= 4;
            matrix.Set(x, y, (ring || core) ? 1 : 0);
        }
}

void EmbedAlignmentPattern(int centerX, int centerY, TByteMatrix &matrix)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const bool dark = std::max(std::abs(dx), std::abs(dy)) != 1;
            matrix.Set(centerX + dx, centerY + dy, dark ? 1 : 0);
        }
}

int BchRemainder(int value, int valueBits, int generator, int generatorDegree)
{
    int remainder = value << generatorDegree;
    for (int bit = valueBits + generatorDegree - 1; bit >= generatorDegree; --bit)
        if (remainder & (1 << bit))
            remainder ^= generator << (bit - generatorDegree);
    return remainder;
}

} // namespace

int TMatrixUtil::MakeTypeInfoBits(TErrorCorrectionLevel level, int maskPattern)
{
    const int data = (int(level) << 3) | maskPattern;
    return ((data << 10) | BchRemainder(data, 5, 0x537, 10)) ^ 0x5412;
}

int TMatrixUtil::MakeVersionInfoBits(int versionNumber)
{
    return (versionNumber << 12) | BchRemainder(versionNumber, 6, 0x1F25, 12);
}

void TMatrixUtil::EmbedBasicPatterns(const TVersion &version, TByteMatrix &matrix)
{
    const int size = matrix.Width();
    EmbedFinderPattern(0, 0, matrix);
    EmbedFinderPattern(size - 7, 0, matrix);
    EmbedFinderPattern(0, size - 7, matrix);
    matrix.Set(8, size - 8, 1);

    // Centres that fall on a finder pattern are already set and are skipped.
    if (version.VersionNumber() >= 2)
        for (int y : version.AlignmentPatternCenters())
            for (int x : version.AlignmentPatternCenters())
                if (matrix.Get(x, y) == TByteMatrix::kUnset)
                    EmbedAlignmentPattern(x, y, matrix);

    for (int i = 8; i <= size - 9; ++i) {
        const uint8_t bit = i % 2 == 0 ? 1 : 0;
        if (matrix.Get(i, 6) == TByteMatrix::kUnset)
            matrix.Set(i, 6, bit);
        if (matrix.Get(6, i) == TByteMatrix::kUnset)
            matrix.Set(6, i, bit);
    }
}

void TMatrixUtil::EmbedTypeInfo(TErrorCorrectionLevel level, int maskPattern, TByteMatrix &matrix)
{
    const int bits = MakeTypeInfoBits(level, maskPattern);
    const int size = matrix.Width();
    auto bit = [bits](int i) -> uint8_t { return (bits >> i) & 1; };
    // First copy around the top-left finder pattern, bit 0 first.
    for (int i = 0; i <= 5; ++i)
        matrix.Set(8, i, bit(i));
    matrix.Set(8, 7, bit(6));
    matrix.Set(8, 8, bit(7));
    matrix.Set(7, 8, bit(8));
    for (int i = 9; i < 15; ++i)
        matrix.Set(14 - i, 8, bit(i));
    // Second copy split between the top-right and bottom-left finder patterns.
    for (int i = 0; i < 8; ++i)
        matrix.Set(size - 1 - i, 8, bit(i));
    for (int i = 8; i < 15; ++i)
        matrix.Set(8, size - 15 + i, bit(i));
}

void TMatrixUtil::MaybeEmbedVersionInfo(const TVersion &version, TByteMatrix &matrix)
{
    if (version.VersionNumber() < 7)
        return;
    const int bits = MakeVersionInfoBits(version.VersionNumber());
    const int size = matrix.Width();
    for (int i = 0; i < 18; ++i) {
        const uint8_t bit = (bits >> i) & 1;
        const int a = size - 11 + i % 3;
        const int b = i / 3;
        matrix.Set(a, b, bit);     // top-right block
        matrix.Set(b, a, bit);     // bottom-left block
    }
}

void TMatrixUtil::EmbedDataBits(const std::vector<uint8_t> &codewords, int maskPattern, TByteMatrix &matrix)
{
    const int size = matrix.Width();
    const size_t totalBits = codewords.size() * 8;
    size_t bitIndex = 0;
    bool upward = true;
    for (int right = size - 1; right >= 1; right -= 2) {
        if (right == 6)
            right = 5;  // the vertical timing pattern takes column 6
        for (int count = 0; count < size; ++count) {
            const int y = upward ? size - 1 - count : count;
            for (int dx = 0; dx < 2; ++dx) {
                const int x = right - dx;
                if (matrix.Get(x, y) != TByteMatrix::kUnset)
                    continue;
                bool bit = false;
                if (bitIndex < totalBits) {
                    bit = (codewords[bitIndex / 8] >> (7 - bitIndex % 8)) & 1;
                    ++bitIndex;
                }
                if (TMaskUtil::GetDataMaskBit(maskPattern, x, y))
                    bit = !bit;
                matrix.Set(x, y, bit ? 1 : 0);
            }
        }
        upward = !upward;
    }
}

void TMatrixUtil::BuildMatrix(const std::vector<uint8_t> &codewords, TErrorCorrectionLevel level,
                              const TVersion &version, int maskPattern, TByteMatrix &matrix)
{
    matrix.Clear(TByteMatrix::kUnset);
    EmbedBasicPatterns(version, matrix);
    EmbedTypeInfo(level, maskPattern, matrix);
    MaybeEmbedVersionInfo(version, matrix);
    EmbedDataBits(codewords, maskPattern, matrix);
}

} // namespace QelvQR
