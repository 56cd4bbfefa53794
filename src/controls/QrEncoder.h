#pragma once
#include "QrMatrixUtil.h"
#include "QrVersion.h"

#include <cstdint>
#include <string>
#include <vector>

// One encoding of a text into a QR Code symbol: mode, version, blocks and mask.
namespace QelvQR {

using TByteArray = std::vector<uint8_t>;

enum class TMode { Numeric, Alphanumeric, Byte };

// A growable bit sequence; values are appended most significant bit first.
class TBitArray {
public:
    int Size() const { return int(FBits.size()); }
    int SizeInBytes() const { return (Size() + 7) / 8; }
    bool Get(int index) const { return FBits[size_t(index)]; }
    void AppendBit(bool bit) { FBits.push_back(bit); }
    void AppendBits(uint32_t value, int numBits);
    void AppendBitArray(const TBitArray &other);
    // Eight bits to a byte, the first bit as the byte's most significant bit.
    TByteArray ToBytes() const;

private:
    std::vector<bool> FBits;
};

// The result of one encoding.
struct TQRCode {
    TMode Mode = TMode::Byte;
    TErrorCorrectionLevel ECLevel = TErrorCorrectionLevel::L;
    int Version = 0;            // 1 to 40; 0 while nothing was encoded
    int MaskPattern = -1;
    int Option = 0;             // the encoding option after the mode choice (0 becomes 3 or 4 for bytes)
    TByteArray Codewords;       // the final data and EC codeword sequence placed in the matrix
    TByteMatrix Matrix;
};

// The data codewords and the EC codewords of one block.
struct TBlockPair {
    TByteArray DataBytes;
    TByteArray ErrorCorrectionBytes;
};

class TEncoder {
public:
    // Encodes text under an encoding option (0 to 5, see TQelvBaseQRCode); false when the
    // text needs more than version 40 holds at the level.
    bool Encode(const std::u16string &text, TErrorCorrectionLevel level, int option, TQRCode &qrCode);

    // The value of a character in the alphanumeric set, or -1.
    static int AlphanumericCode(char16_t ch);
    // Character-count width of a mode in a version.
    static int CharacterCountBits(TMode mode, int versionNumber);
    // The final codeword sequence: data then EC codewords, interleaved block by block.
    static TByteArray InterleaveWithECBytes(const TBitArray &dataBits, const TVersion &version,
                                            TErrorCorrectionLevel level);

private:
    // Place the codewords in base (function patterns and mask-0 format information placed, data
    // modules unset), choose the mask of least penalty and leave that symbol in matrix; the mask.
    // The packed one serves symbols of up to 64 modules a side, the other any size.
    static int ChoosePackedMask(const TVersion &version, TErrorCorrectionLevel level, const TByteArray &codewords,
                                TByteMatrix &base, TByteMatrix &matrix);
    static int ChooseMask(TErrorCorrectionLevel level, const TByteArray &codewords, TByteMatrix &base,
                          TByteMatrix &matrix);
};

} // namespace QelvQR
