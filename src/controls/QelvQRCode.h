#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Module matrix of a symbol without its margin, indexed [row][column]; true is a dark module.
using T2DBooleanArray = std::vector<std::vector<bool>>;

// The QR code of a text at level L: one segment in numeric, alphanumeric or byte mode, the
// smallest version that holds it. Encoding options:
//   0 the mode is chosen from the text (byte mode becomes option 3 or 4)
//   1 numeric, 2 alphanumeric, 3 ISO-8859-1 bytes (characters above U+00FF dropped),
//   4 UTF-8 behind a byte-order mark, 5 UTF-8; any other value encodes no data bytes.
// An empty matrix means the text needs more than version 40 holds.
T2DBooleanArray GenerateQRMatrix(const std::u16string &text, int option);

// The encoder object of the QR code control: keeps the symbol of its text until the text, the
// encoding option or the quiet zone changes, and answers module queries on the padded symbol.
class TQelvBaseQRCode {
public:
    TQelvBaseQRCode() = default;

    const std::u16string &Text() const { return FText; }
    void SetText(const std::u16string &text);         // encodes again when the text differs
    uint8_t Encoding() const { return FEncoding; }
    void SetEncoding(uint8_t option);                  // encodes again when the option differs
    int QuietZone() const { return FQuietZone; }
    void SetQuietZone(int modules);                    // 0 to 100; other values are ignored

    int Rows() const { return FRows; }                 // symbol size + 2 × QuietZone
    int Columns() const { return FColumns; }
    // Row and column count from the top-left corner of the padded symbol.
    bool IsDark(int row, int column) const;
    const T2DBooleanArray &Matrix() const { return FElements; }
    // True when the last encoding found no version for the text: nothing can be shown.
    bool Failed() const { return FFailed; }

    void Regenerate();

private:
    std::u16string FText;
    int FRows = 0;
    int FColumns = 0;
    uint8_t FEncoding = 0;
    int FQuietZone = 4;
    T2DBooleanArray FElements;
    bool FFailed = false;
};
