// EAN and UPC symbologies of the barcode engine.
#include "Qelvbarcode.h"
#include "QelvbarcodeTables.h"

namespace {

char SpaceElement(char width) { return char('0' + width - '1'); }
char BarElement(char width) { return char('5' + width - '1'); }

// Left-hand odd parity: space, bar, space, bar.
QByteArray SetA(char digit)
{
    const char *w = kEanWidths[digit - '0'];
    const char elements[4] = {SpaceElement(w[0]), BarElement(w[1]), SpaceElement(w[2]), BarElement(w[3])};
    return QByteArray(elements, 4);
}

// Left-hand even parity: the right-hand pattern read backwards.
QByteArray SetB(char digit)
{
    const char *w = kEanWidths[digit - '0'];
    const char elements[4] = {SpaceElement(w[3]), BarElement(w[2]), SpaceElement(w[1]), BarElement(w[0])};
    return QByteArray(elements, 4);
}

// Right-hand set: bar, space, bar, space.
QByteArray SetC(char digit)
{
    const char *w = kEanWidths[digit - '0'];
    const char elements[4] = {BarElement(w[0]), SpaceElement(w[1]), BarElement(w[2]), SpaceElement(w[3])};
    return QByteArray(elements, 4);
}

const QByteArray kGuard = "505";
const QByteArray kCentre = "05050";

QByteArray PadLeft(const QByteArray &text, int width)
{
    return text.rightJustified(width, '0');
}

// The UPC-A number that a UPC-E symbol stands for (number system and six digits, no check).
QByteArray ExpandUpcE(char numberSystem, const QByteArray &six)
{
    const char last = six[5];
    QByteArray expanded(1, numberSystem);
    if (last <= '2')
        expanded += six.left(2) + last + "0000" + six.mid(2, 3);
    else if (last == '3')
        expanded += six.left(3) + "00000" + six.mid(3, 2);
    else if (last == '4')
        expanded += six.left(4) + "00000" + six[4];
    else
        expanded += six.left(5) + "0000" + last;
    return expanded;
}

} // namespace

QByteArray TQelvBarcode::PatternEAN8()
{
    QByteArray digits;
    if (Checksum && CheckSumMethod == csmModulo10) {
        digits = PadLeft(FText, 7).right(7);
        RequireDigits(digits);
        digits += char('0' + QelvBarcodeModulo10(digits));
    } else {
        digits = PadLeft(FText, 8).left(8);
        RequireDigits(digits);
    }
    QByteArray pattern = kGuard;
    for (int i = 0; i < 4; ++i)
        pattern += SetA(digits[i]);
    pattern += kCentre;
    for (int i = 4; i < 8; ++i)
        pattern += SetC(digits[i]);
    return pattern + kGuard;
}

QByteArray TQelvBarcode::PatternEAN13()
{
    if (FText.size() != 13) {
        FText = PadLeft(FText, 13);
        if (Checksum && CheckSumMethod == csmModulo10) {
            const QByteArray twelve = FText.mid(1, 12);
            FText = twelve + char('0' + QelvBarcodeModulo10(twelve));
        }
    }
    const QByteArray digits = FText.left(13);
    RequireDigits(digits);
    const char *parity = kEan13Parity[digits[0] - '0'];
    QByteArray pattern = kGuard;
    for (int i = 1; i <= 6; ++i)
        pattern += parity[i - 1] == 'A' ? SetA(digits[i]) : SetB(digits[i]);
    pattern += kCentre;
    for (int i = 7; i < 13; ++i)
        pattern += SetC(digits[i]);
    return pattern + kGuard;
}

QByteArray TQelvBarcode::PatternUPC_A()
{
    FText = PadLeft(FText, 12);
    if (Checksum && CheckSumMethod == csmModulo10) {
        const QByteArray eleven = FText.left(11);
        FText = eleven + char('0' + QelvBarcodeModulo10(eleven));
    }
    const QByteArray digits = FText.left(12);
    RequireDigits(digits);
    QByteArray pattern = kGuard;
    for (int i = 0; i < 6; ++i)
        pattern += SetA(digits[i]);
    pattern += kCentre;
    for (int i = 6; i < 12; ++i)
        pattern += SetC(digits[i]);
    return pattern + kGuard;
}

QByteArray TQelvBarcode::PatternUPC_E(bool numberSystem1)
{
    FText = PadLeft(FText, 7);
    const QByteArray six = FText.left(6);
    RequireDigits(six);
    // The check digit of the UPC-A number the symbol stands for, so that readers accept it.
    const int check = QelvBarcodeModulo10(ExpandUpcE(numberSystem1 ? '1' : '0', six));
    if (Checksum && CheckSumMethod == csmModulo10)
        FText = six + char('0' + check);
    const char *parity = kUpcEParity0[check];
    QByteArray pattern = kGuard;
    for (int i = 0; i < 6; ++i) {
        // Number system 1 takes the inverse of number system 0's parities.
        const bool even = (parity[i] == 'E') != numberSystem1;
        pattern += even ? SetB(six[i]) : SetA(six[i]);
    }
    return pattern + "050505";
}

QByteArray TQelvBarcode::PatternSupp2()
{
    FText = PadLeft(FText, 2);
    RequireDigits(FText);
    static const char *const kParity[4] = {"OO", "OE", "EO", "EE"};
    const char *parity = kParity[FText.toLongLong() % 4];
    QByteArray pattern = "506";
    pattern += parity[0] == 'O' ? SetA(FText[0]) : SetB(FText[0]);
    pattern += "05";
    pattern += parity[1] == 'O' ? SetA(FText[1]) : SetB(FText[1]);
    return pattern;
}

QByteArray TQelvBarcode::PatternSupp5()
{
    FText = PadLeft(FText, 5);
    const QByteArray five = FText.left(5);
    RequireDigits(five);
    auto d = [&five](int i) { return five[i] - '0'; };
    const int check = (3 * (d(0) + d(2) + d(4)) + 9 * (d(1) + d(3))) % 10;
    if (Checksum && CheckSumMethod == csmModulo10)
        FText = five + char('0' + check);
    const char *parity = kSupp5Parity[check];
    QByteArray pattern = "506";
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            pattern += "05";
        pattern += parity[i] == 'O' ? SetA(five[i]) : SetB(five[i]);
    }
    return pattern;
}
