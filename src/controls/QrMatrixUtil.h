#pragma once
#include "QrVersion.h"

#include <cstdint>
#include <vector>

// The module matrix of the QR encoder and the rules that fill it.
namespace QelvQR {

// width × height modules addressed by column and row: 255 not yet set, 0 light, 1 dark.
class TByteMatrix {
public:
    static constexpr uint8_t kUnset = 255;

    TByteMatrix() = default;
    TByteMatrix(int width, int height);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    uint8_t Get(int x, int y) const { return FBytes[size_t(y) * size_t(FWidth) + size_t(x)]; }
    void Set(int x, int y, uint8_t value) { FBytes[size_t(y) * size_t(FWidth) + size_t(x)] = value; }
    void Clear(uint8_t value);
    const uint8_t *Data() const { return FBytes.data(); }   // row by row
    uint8_t *Data() { return FBytes.data(); }
    bool IsEmpty() const { return FWidth == 0; }

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<uint8_t> FBytes;
};

class TMaskUtil {
public:
    static constexpr int kNumMaskPatterns = 8;
    // The data-mask condition of pattern at row i (y) and column j (x).
    static bool GetDataMaskBit(int maskPattern, int x, int y)
    {
        const int i = y;
        const int j = x;
        switch (maskPattern) {
        case 0: return (i + j) % 2 == 0;
        case 1: return i % 2 == 0;
        case 2: return j % 3 == 0;
        case 3: return (i + j) % 3 == 0;
        case 4: return (i / 2 + j / 3) % 2 == 0;
        case 5: return (i * j) % 2 + (i * j) % 3 == 0;
        case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
        case 7: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
        }
        return false;   // no mask
    }

    // The four penalty scores of a finished candidate symbol.
    static int ApplyMaskPenaltyRule1(const TByteMatrix &matrix);   // runs of five and more
    static int ApplyMaskPenaltyRule2(const TByteMatrix &matrix);   // 2 × 2 blocks
    static int ApplyMaskPenaltyRule3(const TByteMatrix &matrix);   // finder-like 1:1:3:1:1
    static int ApplyMaskPenaltyRule4(const TByteMatrix &matrix);   // dark proportion
    static int CalculateMaskPenalty(const TByteMatrix &matrix);

    // Symbols up to version 11 fit a word per line: module x of row y is bit x of rows[y] and bit
    // y of columns[x]. False for a larger symbol or one with modules not yet set.
    static constexpr int kMaxPackedSize = 64;
    static bool PackLines(const TByteMatrix &matrix, uint64_t rows[kMaxPackedSize], uint64_t columns[kMaxPackedSize]);
    // The four rules' sum for a packed symbol, the same as CalculateMaskPenalty's.
    static int PackedLinesPenalty(const uint64_t rows[kMaxPackedSize], const uint64_t columns[kMaxPackedSize],
                                  int width, int height);
};

class TMatrixUtil {
public:
    // Builds the whole symbol: function patterns, format and version information, data bits.
    static void BuildMatrix(const std::vector<uint8_t> &codewords, TErrorCorrectionLevel level,
                            const TVersion &version, int maskPattern, TByteMatrix &matrix);

    static void EmbedBasicPatterns(const TVersion &version, TByteMatrix &matrix);
    static void EmbedTypeInfo(TErrorCorrectionLevel level, int maskPattern, TByteMatrix &matrix);
    static void MaybeEmbedVersionInfo(const TVersion &version, TByteMatrix &matrix);
    static void EmbedDataBits(const std::vector<uint8_t> &codewords, int maskPattern, TByteMatrix &matrix);

    // The 15 format bits (BCH(15,5), XOR-ed with 0x5412) and the 18 version bits (BCH(18,6)).
    static int MakeTypeInfoBits(TErrorCorrectionLevel level, int maskPattern);
    static int MakeVersionInfoBits(int versionNumber);
};

} // namespace QelvQR
