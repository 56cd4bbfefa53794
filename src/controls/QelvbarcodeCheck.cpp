// The pre-print check of the barcode engine: texts that BuildPattern would encode other than
// they stand (it drops or replaces characters silently, as stored templates expect).
#include "Qelvbarcode.h"
#include "QelvbarcodeTables.h"

#include <cstring>

namespace {

// The three reasons LossReason, and so CheckText, hands back; an empty QString means the text
// prints as it stands.
const QString kCannotEncode = QStringLiteral("条码内容中有该码制不能编码的字符");
const QString kTooLong = QStringLiteral("条码内容超出该码制的长度");
const QString kWrongCheckDigit = QStringLiteral("条码校验位不正确");

// True on an empty text, so an empty text passes every character-set check.
bool AllIn(const QByteArray &text, bool (*accepts)(uchar))
{
    for (char ch : text)
        if (!accepts(uchar(ch)))
            return false;
    return true;
}

bool InCode39(uchar ch)
{
    for (const TCode39Char &entry : kCode39Table)
        if (uchar(entry.Char) == ch)
            return true;
    return false;
}

bool IsAscii(uchar ch) { return ch < 128; }
bool InCodeSetA(uchar ch) { return ch >= 32 && ch <= 95; }
bool InCodeSetB(uchar ch) { return ch >= 32 && ch <= 126; }
bool IsDigit(uchar ch) { return ch >= '0' && ch <= '9'; }

// A wrong last digit of a complete EAN/UPC number.
bool WrongCheck(const QByteArray &digits)
{
    // The last digit is compared with the modulo-10 digit of those before it; a non-digit makes
    // QelvBarcodeModulo10 raise.
    return QelvBarcodeModulo10(digits.left(digits.size() - 1)) != digits.back() - '0';
}

} // namespace

QString TQelvBarcode::CheckText()
{
    // BuildPattern writes its normalisations back to FText and holds Ratio within bounds, so both
    // are saved here and written back directly, without SetText or DataChanged.
    const QByteArray savedText = FText;
    const double savedRatio = Ratio;
    QString reason;
    try {
        BuildPattern();
        // LossReason reads FText after the build, so it sees the normalised text together with the
        // FEan128Check that this build set.
        reason = LossReason();
    } catch (const EQelvBarcodeError &error) {
        reason = error.Message();
    }
    FText = savedText;
    Ratio = savedRatio;
    return reason;
}

QString TQelvBarcode::LossReason() const
{
    // When the symbology appends the check digit itself, the text may hold one digit fewer.
    const bool addsCheck = Checksum && CheckSumMethod == csmModulo10;
    QByteArray plain = FText;
    // FNC1 markers are not characters of the A or B set, so they are left out before those sets
    // are checked.
    plain.replace("&FNC1;", "");
    switch (CodeType) {
    case bcCode_2_5_interleaved:
        return FText.size() % 2 == 1 ? kCannotEncode : QString();
    case bcCode39:
        return AllIn(FText, InCode39) ? QString() : kCannotEncode;
    case bcCode39Extended:
    case bcCode93Extended:
        return AllIn(FText, IsAscii) ? QString() : kCannotEncode;
    case bcCode128A:
    case bcCodeEAN128A:
        return AllIn(plain, InCodeSetA) ? QString() : kCannotEncode;
    case bcCode128B:
    case bcCodeEAN128B:
        return AllIn(plain, InCodeSetB) ? QString() : kCannotEncode;
    case bcCode128C:
    case bcCodeEAN128C: {
        // Markers must fall between digit pairs, or their neighbours are replaced.
        const QList<QByteArray> parts = FText.split('&');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QByteArray part = parts[i];
            if (i > 0) {
                if (!part.startsWith("FNC1;"))
                    return kCannotEncode;
                part.remove(0, 5);
            }
            const bool last = i == parts.size() - 1;
            // An EAN-128 check digit follows the last part, so "345" plus a one-digit check makes
            // four digits and passes.
            if (!AllIn(part, IsDigit) || (part.size() + (last ? FEan128Check.size() : 0)) % 2 == 1)
                return kCannotEncode;
        }
        return QString();
    }
    case bcCodeEAN8:
        if (FText.size() > (addsCheck ? 7 : 8))
            return kTooLong;
        // Without an added check digit, the text is padded on the left with zeros to eight digits,
        // and its last digit must be the check digit.
        return !addsCheck && WrongCheck(FText.rightJustified(8, '0')) ? kWrongCheckDigit : QString();
    case bcCodeEAN13:
        if (FText.size() > 13)
            return kTooLong;
        return WrongCheck(FText) ? kWrongCheckDigit : QString();
    case bcCodeUPC_A:
        if (FText.size() > 12)
            return kTooLong;
        return WrongCheck(FText) ? kWrongCheckDigit : QString();
    case bcCodeUPC_E0:
    case bcCodeUPC_E1: {
        if (FText.size() > 7)
            return kTooLong;
        // The symbol carries the right check digit in its parities; the printed seventh digit must match.
        TQelvBarcode probe;
        probe.CodeType = CodeType;
        probe.Checksum = true;
        probe.CheckSumMethod = csmModulo10;
        probe.SetText(FText);
        probe.BuildPattern();
        return probe.Text() != FText ? kWrongCheckDigit : QString();
    }
    case bcCodeUPC_Supp2:
        return FText.size() > 2 ? kTooLong : QString();
    case bcCodeUPC_Supp5:
        return FText.size() > (addsCheck ? 6 : 5) ? kTooLong : QString();
    default:
        // Any other symbology reports only the errors BuildPattern raises.
        return QString();
    }
}
