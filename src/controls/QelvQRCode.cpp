/*
 * Encodes text into a QR module matrix and keeps it in TQelvBaseQRCode, whose text and option
 * setters encode again only when the value really changes. The quiet zone never touches the stored
 * matrix; it only pads the reported Rows and Columns, and IsDark shifts padded coordinates back
 * onto the matrix. An empty matrix marks a failed encoding.
 */
#include "QelvQRCode.h"

#include "QrEncoder.h"

T2DBooleanArray GenerateQRMatrix(const std::u16string &text, int option)
{
    QelvQR::TQRCode qrCode;
    QelvQR::TEncoder encoder;
    // A failed encode returns an empty matrix, which Regenerate reads as failure.
    if (!encoder.Encode(text, QelvQR::TErrorCorrectionLevel::L, option, qrCode))
        return {};
    const QelvQR::TByteMatrix &matrix = qrCode.Matrix;
    T2DBooleanArray result(size_t(matrix.Height()), std::vector<bool>(size_t(matrix.Width()), false));
    // Get is called column first, while the result is indexed row first.
    for (int row = 0; row < matrix.Height(); ++row)
        for (int column = 0; column < matrix.Width(); ++column)
            result[size_t(row)][size_t(column)] = matrix.Get(column, row) == 1;
    return result;
}

void TQelvBaseQRCode::SetText(const std::u16string &text)
{
    if (text == FText)
        return;
    FText = text;
    Regenerate();
}

void TQelvBaseQRCode::SetEncoding(uint8_t option)
{
    if (option == FEncoding)
        return;
    FEncoding = option;
    Regenerate();
}

void TQelvBaseQRCode::SetQuietZone(int modules)
{
    if (modules == FQuietZone || modules < 0 || modules > 100)
        return;
    FQuietZone = modules;
    // The margin leaves the symbol as it is: only the size counts it.
    FRows = int(FElements.size()) + 2 * FQuietZone;
    FColumns = FRows;
}

bool TQelvBaseQRCode::IsDark(int row, int column) const
{
    row -= FQuietZone;
    column -= FQuietZone;
    // Example: a 21-module symbol with quiet zone 4 gives Rows 29; padded row 3 maps to -1 and row
    // 25 to 21, so both answer light.
    if (row < 0 || column < 0 || row >= FRows - 2 * FQuietZone || column >= FColumns - 2 * FQuietZone)
        return false;
    return FElements[size_t(row)][size_t(column)];
}

void TQelvBaseQRCode::Regenerate()
{
    FElements = GenerateQRMatrix(FText, FEncoding);
    FFailed = FElements.empty();
    // Recomputed here as well, so a new symbol size keeps the current quiet zone.
    FRows = int(FElements.size()) + 2 * FQuietZone;
    FColumns = FRows;
}
