#include "QrEncoder.h"

#include "QrReedSolomon.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>

namespace QelvQR {

// Bits are appended most significant first, so value 5 with numBits 4 appends 0, 1, 0, 1; bits of
// value above numBits are dropped.
void TBitArray::AppendBits(uint32_t value, int numBits)
{
    for (int bit = numBits - 1; bit >= 0; --bit)
        FBits.push_back((value >> bit) & 1);
}

void TBitArray::AppendBitArray(const TBitArray &other)
{
    FBits.insert(FBits.end(), other.FBits.begin(), other.FBits.end());
}

TByteArray TBitArray::ToBytes() const
{
    // Bit i goes to byte i/8 under mask 0x80 >> (i%8), so bit 9 sets 0x40 in byte 1; the unused
    // tail of a partial last byte stays zero.
    TByteArray bytes(size_t(SizeInBytes()), 0);
    for (size_t i = 0; i < FBits.size(); ++i)
        if (FBits[i])
            bytes[i / 8] |= uint8_t(0x80 >> (i % 8));
    return bytes;
}

int TEncoder::AlphanumericCode(char16_t ch)
{
    // Digits map to 0 to 9 and A to Z to 10 to 35. Space, $, %, *, +, -, ., / and : map to 36 to
    // 44, so '$' is 37. Lowercase letters and every other character give -1.
    if (ch >= u'0' && ch <= u'9')
        return ch - u'0';
    if (ch >= u'A' && ch <= u'Z')
        return ch - u'A' + 10;
    static const char16_t kSymbols[] = u" $%*+-./:";
    for (int i = 0; kSymbols[i]; ++i)
        if (kSymbols[i] == ch)
            return 36 + i;
    return -1;
}

int TEncoder::CharacterCountBits(TMode mode, int versionNumber)
{
    // Versions 1 to 9, 10 to 26 and 27 to 40 form three ranges. Rows are indexed by int(mode), as
    // kModeIndicators in Encode is, so both tables must keep the same mode order. For example,
    // byte mode at version 10 gives 16 bits.
    const int range = versionNumber <= 9 ? 0 : versionNumber <= 26 ? 1 : 2;
    static const int kWidths[3][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}};
    return kWidths[int(mode)][range];
}

namespace {

bool IsDigit(char16_t ch)
{
    return ch >= u'0' && ch <= u'9';
}

TByteArray ToUtf8(const std::u16string &text)
{
    TByteArray bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        // A high surrogate followed by a low one forms a single code point. U+D83D U+DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written as four bytes.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        // The byte count follows the code point's range: one byte below 0x80, up to four above
        // 0xFFFF. U+20AC becomes E2 82 AC.
        if (code < 0x80) {
            bytes.push_back(uint8_t(code));
        } else if (code < 0x800) {
            bytes.push_back(uint8_t(0xC0 | (code >> 6)));
            bytes.push_back(uint8_t(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            bytes.push_back(uint8_t(0xE0 | (code >> 12)));
            bytes.push_back(uint8_t(0x80 | ((code >> 6) & 0x3F)));
            bytes.push_back(uint8_t(0x80 | (code & 0x3F)));
        } else {
            bytes.push_back(uint8_t(0xF0 | (code >> 18)));
            bytes.push_back(uint8_t(0x80 | ((code >> 12) & 0x3F)));
            bytes.push_back(uint8_t(0x80 | ((code >> 6) & 0x3F)));
            bytes.push_back(uint8_t(0x80 | (code & 0x3F)));
        }
    }
    return bytes;
}

TMode ChooseMode(const std::u16string &text, int &option)
{
    // option is both input and output. 1 and 2 force numeric or alphanumeric mode, and any other
    // nonzero value forces byte mode with that option kept. 0 picks the narrowest mode that holds
    // every character, and in byte mode it also sets the option.
    if (option == 1)
        return TMode::Numeric;
    if (option == 2)
        return TMode::Alphanumeric;
    if (option != 0)
        return TMode::Byte;
    if (!text.empty() && std::all_of(text.begin(), text.end(), IsDigit))
        return TMode::Numeric;
    if (!text.empty()
        && std::all_of(text.begin(), text.end(), [](char16_t ch) { return TEncoder::AlphanumericCode(ch) >= 0; }))
        return TMode::Alphanumeric;
    const bool latin1 = std::all_of(text.begin(), text.end(), [](char16_t ch) { return ch < 0x100; });
    // Latin-1 text is sent as single bytes (option 3). Anything else, including empty text,
    // becomes UTF-8 with a byte-order mark (option 4).
    option = !text.empty() && latin1 ? 3 : 4;
    return TMode::Byte;
}

// The text's bytes under a byte-mode option.
TByteArray ByteModeData(const std::u16string &text, int option)
{
    TByteArray bytes;
    // Option 3 drops characters above 0xFF, and option 5 gives UTF-8 without a mark. An option
    // outside 3 to 5 yields no bytes at all.
    switch (option) {
    case 3:
        for (char16_t ch : text)
            if (ch < 0x100)
                bytes.push_back(uint8_t(ch));
        break;
    case 4:
        bytes = {0xEF, 0xBB, 0xBF};
        [[fallthrough]];
    case 5: {
        const TByteArray utf8 = ToUtf8(text);
        bytes.insert(bytes.end(), utf8.begin(), utf8.end());
        break;
    }
    default:
        break;
    }
    return bytes;
}

// Data bits of the text in its mode; count receives the character count the header carries.
TBitArray DataBits(const std::u16string &text, TMode mode, int option, int &count)
{
    TBitArray bits;
    if (mode == TMode::Byte) {
        const TByteArray bytes = ByteModeData(text, option);
        for (uint8_t byte : bytes)
            bits.AppendBits(byte, 8);
        count = int(bytes.size());
        return bits;
    }

    std::u16string kept;
    // When a mode was forced, characters it cannot hold are left out, and the header carries the
    // kept count.
    for (char16_t ch : text)
        if (mode == TMode::Numeric ? IsDigit(ch) : TEncoder::AlphanumericCode(ch) >= 0)
            kept.push_back(ch);
    count = int(kept.size());
    if (mode == TMode::Numeric) {
        size_t i = 0;
        // Digits are packed three to ten bits; a remainder of two takes seven bits and a remainder
        // of one takes four. "12345" gives 123 in 10 bits and 45 in 7, 17 bits in all.
        for (; i + 3 <= kept.size(); i += 3)
            bits.AppendBits(uint32_t((kept[i] - u'0') * 100 + (kept[i + 1] - u'0') * 10 + (kept[i + 2] - u'0')), 10);
        if (kept.size() - i == 2)
            bits.AppendBits(uint32_t((kept[i] - u'0') * 10 + (kept[i + 1] - u'0')), 7);
        else if (kept.size() - i == 1)
            bits.AppendBits(uint32_t(kept[i] - u'0'), 4);
    } else {
        size_t i = 0;
        // Each pair takes 45*first+second in eleven bits, and a lone last character takes six
        // bits. "AC-" gives 45*10+12 = 462, then 41.
        for (; i + 2 <= kept.size(); i += 2)
            bits.AppendBits(uint32_t(45 * TEncoder::AlphanumericCode(kept[i]) + TEncoder::AlphanumericCode(kept[i + 1])),
                            11);
        if (i < kept.size())
            bits.AppendBits(uint32_t(TEncoder::AlphanumericCode(kept[i])), 6);
    }
    return bits;
}

int DataCodewords(const TVersion &version, TErrorCorrectionLevel level)
{
    return version.ECBlocksForLevel(level).TotalDataCodewords();
}

// The smallest version whose data codewords hold bitCount bits, or 0.
int SmallestVersion(int bitCount, TErrorCorrectionLevel level)
{
    // Bits round up to whole codewords, so 20 bits need 3. The first version at this level with
    // that many data codewords wins.
    for (int number = 1; number <= 40; ++number)
        if (DataCodewords(*TVersion::VersionForNumber(number), level) >= (bitCount + 7) / 8)
            return number;
    return 0;
}

} // namespace

TByteArray TEncoder::InterleaveWithECBytes(const TBitArray &dataBits, const TVersion &version,
                                           TErrorCorrectionLevel level)
{
    const TECBlocks &blocks = version.ECBlocksForLevel(level);
    // dataBits must hold exactly the version's data codewords, as Encode's padding ensures,
    // because the blocks below slice that many bytes from it.
    const TByteArray data = dataBits.ToBytes();
    // The field's tables and the generator polynomials are the same for every symbol.
    static const TGenericGF field;
    // thread_local gives each thread its own encoder over the shared const field.
    thread_local TReedSolomonEncoder encoder(field);

    std::vector<TBlockPair> pairs;
    size_t offset = 0;
    size_t longestData = 0;
    for (const TECB &group : blocks.Groups)
        for (int b = 0; b < group.Count; ++b) {
            TBlockPair pair;
            pair.DataBytes.assign(data.begin() + long(offset), data.begin() + long(offset) + group.DataCodewords);
            offset += size_t(group.DataCodewords);
            pair.ErrorCorrectionBytes = encoder.Encode(pair.DataBytes, blocks.ECCodewordsPerBlock);
            longestData = std::max(longestData, pair.DataBytes.size());
            pairs.push_back(std::move(pair));
        }

    TByteArray result;
    result.reserve(size_t(version.TotalCodewords()));
    // Data is read column-wise across blocks, and blocks from a shorter group are skipped in the
    // last column. With two 15-byte and two 16-byte blocks, byte 15 comes only from the last two.
    for (size_t i = 0; i < longestData; ++i)
        for (const TBlockPair &pair : pairs)
            if (i < pair.DataBytes.size())
                result.push_back(pair.DataBytes[i]);
    // Every block has ECCodewordsPerBlock check bytes, so every error-correction column is full.
    for (int i = 0; i < blocks.ECCodewordsPerBlock; ++i)
        for (const TBlockPair &pair : pairs)
            result.push_back(pair.ErrorCorrectionBytes[size_t(i)]);
    return result;
}

namespace {

// Which modules each mask flips in a symbol of one version and level, packed a word per line as
// TMaskUtil::PackLines packs them: the data modules under the mask, and the format modules where
// the mask's format information differs from mask 0's.
struct TMaskFlips {
    // Bit x of Rows[mask][y] and bit y of Columns[mask][x] mark the same module, so both views
    // must be set together.
    uint64_t Rows[TMaskUtil::kNumMaskPatterns][TMaskUtil::kMaxPackedSize] = {};
    uint64_t Columns[TMaskUtil::kNumMaskPatterns][TMaskUtil::kMaxPackedSize] = {};
};

// The flips for a symbol whose function patterns and mask-0 format information are placed in
// base and its data modules not yet; the same for every symbol of the version and level, so each
// thread keeps them.
const TMaskFlips &MaskFlipsFor(const TVersion &version, TErrorCorrectionLevel level, const TByteMatrix &base)
{
    thread_local std::map<int, std::unique_ptr<TMaskFlips>> kept;
    // Entries are keyed by version number times four plus level. std::map never moves its nodes,
    // so the returned reference stays valid as other entries are added.
    std::unique_ptr<TMaskFlips> &flips = kept[version.VersionNumber() * 4 + int(level)];
    if (flips)
        return *flips;
    flips = std::make_unique<TMaskFlips>();
    const int size = base.Width();
    for (int mask = 0; mask < TMaskUtil::kNumMaskPatterns; ++mask) {
        TByteMatrix format = base;
        TMatrixUtil::EmbedTypeInfo(level, mask, format);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // base must not yet hold data, since unset modules are taken as data modules and
                // flip by the mask's bit. Every other module flips where this mask's format
                // information differs from mask 0's, so mask 0 has no format flips.
                const bool data = base.Get(x, y) == TByteMatrix::kUnset;
                const bool flip = data ? TMaskUtil::GetDataMaskBit(mask, x, y) : format.Get(x, y) != base.Get(x, y);
                flips->Rows[mask][y] |= uint64_t(flip) << x;
                flips->Columns[mask][x] |= uint64_t(flip) << y;
            }
    }
    return *flips;
}
} // namespace

int TEncoder::ChoosePackedMask(const TVersion &version, TErrorCorrectionLevel level, const TByteArray &codewords,
                               TByteMatrix &base, TByteMatrix &matrix)
{
    // The flips must be fetched before EmbedDataBits runs, because MaskFlipsFor finds data modules
    // by their unset value.
    const TMaskFlips &flips = MaskFlipsFor(version, level, base);
    TMatrixUtil::EmbedDataBits(codewords, -1, base);
    const int size = base.Width();
    uint64_t rows[TMaskUtil::kMaxPackedSize];
    uint64_t columns[TMaskUtil::kMaxPackedSize];
    if (!TMaskUtil::PackLines(base, rows, columns))
        return ChooseMask(level, codewords, base, matrix);
    // Each candidate is the unmasked symbol with its mask's flips, scored in its packed form alone.
    int bestMask = 0;
    int bestPenalty = std::numeric_limits<int>::max();
    for (int mask = 0; mask < TMaskUtil::kNumMaskPatterns; ++mask) {
        uint64_t candidateRows[TMaskUtil::kMaxPackedSize];
        uint64_t candidateColumns[TMaskUtil::kMaxPackedSize];
        for (int line = 0; line < size; ++line) {
            // XOR with a mask's flips turns the unmasked symbol, which carries mask 0's format,
            // into the symbol that mask gives: data masked and format replaced.
            candidateRows[line] = rows[line] ^ flips.Rows[mask][line];
            candidateColumns[line] = columns[line] ^ flips.Columns[mask][line];
        }
        const int penalty = TMaskUtil::PackedLinesPenalty(candidateRows, candidateColumns, size, size);
        // The strict comparison keeps the lowest-numbered mask when penalties are equal.
        if (penalty < bestPenalty) {
            bestPenalty = penalty;
            bestMask = mask;
        }
    }
    // Applying the chosen row flips in place, in row-major order, masks the data and rewrites the
    // format information in one pass. base is then moved out into matrix.
    uint8_t *module = base.Data();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x, ++module)
            *module ^= uint8_t((flips.Rows[bestMask][y] >> x) & 1);
    matrix = std::move(base);
    return bestMask;
}

int TEncoder::ChooseMask(TErrorCorrectionLevel level, const TByteArray &codewords, TByteMatrix &base,
                         TByteMatrix &matrix)
{
    const int size = base.Width();
    std::vector<int> dataModules;   // row-major indexes of the modules left for data
    std::vector<uint8_t> maskBits;  // per data module, bit m set where mask m flips it
    dataModules.reserve(size_t(size) * size_t(size));
    maskBits.reserve(size_t(size) * size_t(size));
    // Data modules and their mask bits are recorded before EmbedDataBits fills them, because
    // afterwards they are no longer unset. The bits are kept one per mask in a uint8_t.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (base.Get(x, y) == TByteMatrix::kUnset) {
                dataModules.push_back(y * size + x);
                uint8_t bits = 0;
                for (int mask = 0; mask < TMaskUtil::kNumMaskPatterns; ++mask)
                    bits |= uint8_t(TMaskUtil::GetDataMaskBit(mask, x, y) ? 1 << mask : 0);
                maskBits.push_back(bits);
            }
    TMatrixUtil::EmbedDataBits(codewords, -1, base);

    int bestMask = 0;
    int bestPenalty = std::numeric_limits<int>::max();
    for (int mask = 0; mask < TMaskUtil::kNumMaskPatterns; ++mask) {
        // Each candidate is a full copy with its data flipped and its own format information
        // embedded, scored by the full penalty.
        TByteMatrix candidate = base;
        uint8_t *modules = candidate.Data();
        for (size_t k = 0; k < dataModules.size(); ++k)
            modules[dataModules[k]] ^= uint8_t((maskBits[k] >> mask) & 1);
        TMatrixUtil::EmbedTypeInfo(level, mask, candidate);
        const int penalty = TMaskUtil::CalculateMaskPenalty(candidate);
        if (penalty < bestPenalty) {
            bestPenalty = penalty;
            bestMask = mask;
            // matrix only receives a candidate that beats every earlier one, so ties keep the
            // lower mask.
            matrix = std::move(candidate);
        }
    }
    return bestMask;
}

bool TEncoder::Encode(const std::u16string &text, TErrorCorrectionLevel level, int option, TQRCode &qrCode)
{
    const TMode mode = ChooseMode(text, option);
    int count = 0;
    const TBitArray data = DataBits(text, mode, option, count);

    // Two passes: the character-count width depends on the version it helps to choose.
    int number = SmallestVersion(4 + CharacterCountBits(mode, 1) + data.Size(), level);
    if (number == 0)
        return false;
    number = SmallestVersion(4 + CharacterCountBits(mode, number) + data.Size(), level);
    // The width can still grow across a version range boundary; step up until the stream fits.
    while (number != 0 && number <= 40
           && DataCodewords(*TVersion::VersionForNumber(number), level) * 8
                  < 4 + CharacterCountBits(mode, number) + data.Size())
        ++number;
    if (number == 0 || number > 40)
        return false;
    const TVersion &version = *TVersion::VersionForNumber(number);

    // Mode indicators 0001, 0010 and 0100 follow int(mode) order.
    static const uint32_t kModeIndicators[3] = {0x1, 0x2, 0x4};
    TBitArray bits;
    bits.AppendBits(kModeIndicators[int(mode)], 4);
    bits.AppendBits(uint32_t(count), CharacterCountBits(mode, number));
    bits.AppendBitArray(data);

    const int capacity = DataCodewords(version, level) * 8;
    // Up to four zero terminator bits are added while room remains, then zeros up to a byte
    // boundary, then alternating 0xEC and 0x11 until capacity. With 152 bits of capacity and 100
    // bits of data, the terminator reaches 104 and EC 11 EC 11 EC 11 follow.
    for (int i = 0; i < 4 && bits.Size() < capacity; ++i)
        bits.AppendBit(false);
    while (bits.Size() % 8 != 0)
        bits.AppendBit(false);
    for (bool first = true; bits.Size() < capacity; first = !first)
        bits.AppendBits(first ? 0xEC : 0x11, 8);

    const TByteArray codewords = InterleaveWithECBytes(bits, version, level);

    // The function patterns and the unmasked data are placed once; each mask candidate is that
    // symbol with the mask applied to the data modules and its own format information, which is
    // the symbol that placing the data under the mask gives.
    const int size = version.DimensionForVersion();
    // base holds the function patterns, mask-0 format and version information, with data modules
    // still unset; both mask choosers depend on this.
    TByteMatrix base(size, size);
    TMatrixUtil::EmbedBasicPatterns(version, base);
    TMatrixUtil::EmbedTypeInfo(level, 0, base);
    TMatrixUtil::MaybeEmbedVersionInfo(version, base);
    TByteMatrix matrix;
    int bestMask = 0;
    // The packed path stores one line per 64-bit word, so it only takes symbols no wider than
    // kMaxPackedSize.
    if (size <= TMaskUtil::kMaxPackedSize)
        bestMask = ChoosePackedMask(version, level, codewords, base, matrix);
    else
        bestMask = ChooseMask(level, codewords, base, matrix);

    qrCode.Mode = mode;
    qrCode.ECLevel = level;
    qrCode.Version = number;
    qrCode.MaskPattern = bestMask;
    // This is the byte option that ChooseMode may have set.
    qrCode.Option = option;
    qrCode.Codewords = codewords;
    qrCode.Matrix = std::move(matrix);
    return true;
}

} // namespace QelvQR
