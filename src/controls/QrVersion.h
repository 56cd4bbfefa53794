#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Symbol versions of the QR encoder: block structure per error-correction level and the
// alignment pattern centres. Plain C++ so that the encoder carries no toolkit dependency.
namespace QelvQR {

// One group of blocks of equal size.
struct TECB {
    int Count = 0;            // number of blocks
    int DataCodewords = 0;    // data codewords per block
};

// One block set of a version at one level.
struct TECBlocks {
    int ECCodewordsPerBlock = 0;
    std::vector<TECB> Groups; // one or two groups, shorter blocks first

    int NumBlocks() const;
    int TotalECCodewords() const;
    int TotalDataCodewords() const;
};

// The level indicator of the format information (L = 1, M = 0, Q = 3, H = 2); the
// block sets of a version are kept in the order L, M, Q, H.
enum class TErrorCorrectionLevel : uint8_t { L = 1, M = 0, Q = 3, H = 2 };
int LevelOrdinal(TErrorCorrectionLevel level);     // 0 for L, 1 for M, 2 for Q, 3 for H

class TVersion {
public:
    TVersion(int number, std::vector<int> alignmentCenters, std::array<TECBlocks, 4> blocks);

    int VersionNumber() const { return FNumber; }
    int DimensionForVersion() const { return 4 * FNumber + 17; }
    const std::vector<int> &AlignmentPatternCenters() const { return FAlignmentCenters; }
    const TECBlocks &ECBlocksForLevel(TErrorCorrectionLevel level) const;
    // Sum over the L set's groups of block count × (data + EC codewords per block).
    int TotalCodewords() const { return FTotalCodewords; }

    // Versions 1 to 40; nullptr for any other number.
    static const TVersion *VersionForNumber(int number);

private:
    int FNumber;
    std::vector<int> FAlignmentCenters;
    std::array<TECBlocks, 4> FBlocks;
    int FTotalCodewords;
};

} // namespace QelvQR
