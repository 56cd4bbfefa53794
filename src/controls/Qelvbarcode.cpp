/*
 * Turns barcode text into a string of element codes for many symbologies and checks the data on
 * the way. BuildPattern clamps Ratio and fixes the width classes, trims numeric kinds, then hands
 * off to one Pattern function per code type; DataWidth sums the element widths through
 * ElementWidth. The text is kept both as FText, framed by FStarStr and FEndStr, and as FBody, and
 * each text setter rebuilds FText and calls DataChanged. Data a kind cannot encode raises
 * EQelvBarcodeError, except where a Pattern function skips or replaces it.
 */
#include "Qelvbarcode.h"

#include "CodePage.h"
#include "QelvbarcodeTables.h"

#include <QByteArrayView>
#include <algorithm>
#include <cmath>

// Indexed by CodeType, so the order must follow TQelvBarcodeType; the flag marks kinds whose text
// BuildPattern trims of blanks.
const TBCdata BCdata[kQelvBarcodeTypeCount] = {
    {"2_5_interleaved", true}, {"2_5_industrial", true}, {"2_5_matrix", true}, {"Code39", false},
    {"Code39 Extended", false}, {"Code128A", false},     {"Code128B", false},  {"Code128C", false},
    {"Code93", false},          {"Code93 Extended", false}, {"MSI", true},     {"PostNet", true},
    {"Codebar", false},         {"EAN8", true},          {"EAN13", true},      {"UPC_A", true},
    {"UPC_E0", true},           {"UPC_E1", true},        {"UPC Supp2", true},  {"UPC Supp5", true},
    {"EAN128A", false},         {"EAN128B", false},      {"EAN128C", true},
};

// The message is kept as a QString and, converted, for what().
EQelvBarcodeError::EQelvBarcodeError(const QString &message)
    : std::runtime_error(message.toStdString()), FMessage(message)
{
}

// Weights alternate 3 and 1 from the rightmost digit. Example: "123" gives 3·3 + 2·1 + 1·3 = 14,
// check (10 − 4) % 10 = 6; a sum of 20 gives 0, and empty text gives 0.
int QelvBarcodeModulo10(const QByteArray &digits)
{
    int sum = 0;
    int weight = 3;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const char ch = digits[i];
        if (ch < '0' || ch > '9')
            throw EQelvBarcodeError(QStringLiteral("'%1' is not a valid integer value").arg(FromCodePage(digits)));
        sum += (ch - '0') * weight;
        weight = weight == 3 ? 1 : 3;
    }
    return (10 - sum % 10) % 10;
}

TQelvBarcode::TQelvBarcode()
{
    Font.setFamily(QStringLiteral("Arial"));
    Font.setPointSize(9);
}

TQelvBarcode::~TQelvBarcode() = default;

// Font, FStarStr and FEndStr are not copied and DataChanged is not raised; FText is copied into
// both FText and FBody.
void TQelvBarcode::Assign(const TQelvBarcode &source)
{
    if (&source == this)
        return;
    DataHeight = source.DataHeight;
    FText = source.FText;
    FBody = source.FText;
    FLeft = source.FLeft;
    FTop = source.FTop;
    Modul = source.Modul;
    Ratio = source.Ratio;
    CodeType = source.CodeType;
    Checksum = source.Checksum;
    Angle = source.Angle;
    Color = source.Color;
    ColorBar = source.ColorBar;
    CheckSumMethod = source.CheckSumMethod;
}

// The body is kept apart so BodyText can still answer when FText has lost its frame.
void TQelvBarcode::SetText(const QByteArray &value)
{
    FBody = value;
    FText = FStarStr + value + FEndStr;
    DataChanged();
}

QByteArray TQelvBarcode::BodyText() const
{
    // Normalising is idempotent, so either answer, written back between the same prefix and
    // suffix, normalises to the data held now.
    const qsizetype framing = FStarStr.size() + FEndStr.size();
    // Example: prefix "A", suffix "Z", FText "A12Z" gives "12"; if a Pattern function trimmed or
    // padded FText so the frame no longer matches, FBody answers.
    if (FText.size() >= framing && FText.startsWith(FStarStr) && FText.endsWith(FEndStr))
        return FText.mid(FStarStr.size(), FText.size() - framing);
    return FBody;
}

void TQelvBarcode::SetStarStr(const QByteArray &value)
{
    // The body is read before the prefix changes, since BodyText matches against the current
    // prefix.
    FBody = BodyText();
    FStarStr = value;
    FText = FStarStr + FBody + FEndStr;
    DataChanged();
}

void TQelvBarcode::SetEndStr(const QByteArray &value)
{
    FBody = BodyText();
    FEndStr = value;
    FText = FStarStr + FBody + FEndStr;
    DataChanged();
}

void TQelvBarcode::SetCodeTypeByNumber(int number)
{
    // Out-of-range numbers leave CodeType as it is.
    if (number >= 0 && number < kQelvBarcodeTypeCount)
        CodeType = TQelvBarcodeType(number);
}

void TQelvBarcode::ComputeWidthClasses()
{
    // Matrix 2 of 5 is held to 2.25–3; Code128A through PostNet and the EAN128 kinds keep Ratio
    // unclamped, all others are held to 2–3.
    if (CodeType == bcCode_2_5_matrix)
        Ratio = std::clamp(Ratio, 2.25, 3.0);
    else if (!((CodeType >= bcCode128A && CodeType <= bcCodePostNet) || CodeType >= bcCodeEAN128A))
        Ratio = std::clamp(Ratio, 2.0, 3.0);
    // Halves round to even, as the width tables expect (2.5 gives 2).
    const int wide = int(std::nearbyint(Modul * Ratio));
    FModules[0] = Modul;
    FModules[1] = wide;
    // Example: Modul 2, Ratio 2.5 gives wide 5 and classes 2, 5, 7, 10; the integer division drops
    // the half.
    FModules[2] = wide * 3 / 2;
    FModules[3] = wide * 2;
}

int TQelvBarcode::DataWidth()
{
    // Each call builds the pattern anew, with the same trimming, padding and check digits written
    // into FText.
    const QByteArray pattern = BuildPattern();
    int total = 0;
    for (char element : pattern) {
        int width = 0;
        TBarLineType lineType;
        ElementWidth(element, width, lineType);
        total += width;
    }
    return total;
}

QByteArray TQelvBarcode::HumanReadableText() const
{
    // For Code128 and EAN128 kinds the FNC1 markers are dropped and the EAN128 check digit from
    // the last build is appended; for Code128 it is empty.
    if ((CodeType >= bcCode128A && CodeType <= bcCode128C) || CodeType >= bcCodeEAN128A) {
        QByteArray text = FText;
        text.replace("&FNC1;", "");
        return text + FEan128Check;
    }
    return FText;
}

void TQelvBarcode::RaiseBadData(const char *symbology, const QByteArray &text) const
{
    // Always throws, naming the class, the kind and the offending text.
    throw EQelvBarcodeError(QStringLiteral("%1:%2 bad Data <%3>")
                                .arg(ClassName(), QString::fromLatin1(symbology), FromCodePage(text)));
}

void TQelvBarcode::RequireDigits(const QByteArray &text) const
{
    // Empty text passes; the first non-digit throws.
    for (char ch : text)
        if (ch < '0' || ch > '9')
            RaiseBadData(BCdata[CodeType].Name, text);
}

namespace {

// Control characters and blanks around a digits-only text are not data.
QByteArray TrimBlanks(const QByteArray &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Every byte at or below the space code counts as blank, so "\t 12 \r" gives "12"; bytes above
    // 127 stay.
    while (first < last && uchar(text[first]) <= ' ')
        ++first;
    while (last > first && uchar(text[last - 1]) <= ' ')
        --last;
    return text.mid(first, last - first);
}

// Width digits ("1" to "4", bar first) as elements: odd positions bars, even positions spaces.
QByteArray WidthsToElements(const QByteArray &widths)
{
    QByteArray elements = widths;
    for (qsizetype i = 0; i < elements.size(); ++i)
        elements[i] = char(elements[i] - '1' + (i % 2 == 0 ? '5' : '0'));
    return elements;
}

// Bar-first wide/narrow flags as elements.
QByteArray WideToElements(const char *wide)
{
    QByteArray elements;
    for (int i = 0; wide[i]; ++i) {
        // Narrow bar '5', wide bar '6', narrow space '0', wide space '1'; any flag but '1' is
        // narrow.
        const bool isWide = wide[i] == '1';
        elements += i % 2 == 0 ? (isWide ? '6' : '5') : (isWide ? '1' : '0');
    }
    return elements;
}

} // namespace

QByteArray TQelvBarcode::BuildPattern()
{
    // Ratio is clamped and FModules refreshed on every build, so a changed Modul, Ratio or kind
    // takes effect.
    ComputeWidthClasses();
    if (BCdata[CodeType].Num)
        FText = TrimBlanks(FText);
    // Cleared on every build, so only an EAN128 build leaves a check digit for HumanReadableText.
    FEan128Check.clear();

    switch (CodeType) {
    case bcCode_2_5_interleaved: return PatternInterleaved25();
    case bcCode_2_5_industrial: return PatternIndustrial25();
    case bcCode_2_5_matrix: return PatternMatrix25();
    case bcCode39: return PatternCode39(FText);
    case bcCode39Extended: {
        QByteArray replaced;
        // Each ASCII byte is replaced by its entry in the full-ASCII table before plain Code 39
        // encoding; bytes from 128 up are dropped.
        for (char ch : FText)
            if (uchar(ch) < 128)
                replaced += kCode39FullAscii[uchar(ch)];
        return PatternCode39(replaced);
    }
    case bcCode128A:
    case bcCode128B:
    case bcCode128C: return PatternCode128(false);
    case bcCodeEAN128A:
    case bcCodeEAN128B:
    case bcCodeEAN128C: return PatternCode128(true);
    case bcCode93: return PatternCode93(FText);
    case bcCode93Extended: {
        QByteArray replaced;
        for (char ch : FText)
            if (uchar(ch) < 128)
                replaced += kCode93FullAscii[uchar(ch)];
        return PatternCode93(replaced);
    }
    case bcCodeMSI: return PatternMSI();
    case bcCodePostNet: return PatternPostNet();
    case bcCodeCodabar: return PatternCodabar();
    case bcCodeEAN8: return PatternEAN8();
    case bcCodeEAN13: return PatternEAN13();
    case bcCodeUPC_A: return PatternUPC_A();
    case bcCodeUPC_E0: return PatternUPC_E(false);
    case bcCodeUPC_E1: return PatternUPC_E(true);
    case bcCodeUPC_Supp2: return PatternSupp2();
    case bcCodeUPC_Supp5: return PatternSupp5();
    }
    // A CodeType outside the enumerators gives an empty pattern.
    return QByteArray();
}

QByteArray TQelvBarcode::PatternInterleaved25()
{
    RequireDigits(FText);
    // Pairs need an even count: an odd text gets its Modulo10 digit when that check is on, so
    // "123" becomes "1236"; otherwise the loop drops the last unpaired digit.
    if (Checksum && CheckSumMethod == csmModulo10 && FText.size() % 2 == 1)
        FText += char('0' + QelvBarcodeModulo10(FText));
    QByteArray pattern = "5050";
    for (qsizetype i = 0; i + 1 < FText.size(); i += 2) {
        const char *first = kTwoOfFive[FText[i] - '0'];
        const char *second = kTwoOfFive[FText[i + 1] - '0'];
        // The first digit of a pair is drawn in the five bars, the second in the five spaces
        // between them.
        for (int k = 0; k < 5; ++k) {
            pattern += first[k] == '1' ? '6' : '5';
            pattern += second[k] == '1' ? '1' : '0';
        }
    }
    // Start is two narrow bar-space pairs; stop is wide bar, narrow space, narrow bar.
    return pattern + "605";
}

QByteArray TQelvBarcode::PatternIndustrial25()
{
    RequireDigits(FText);
    QByteArray pattern = "55055050";
    for (char ch : FText)
        for (const char *wide = kTwoOfFive[ch - '0']; *wide; ++wide)
            pattern += *wide == '1' ? "60" : "50";
    return pattern + "55050550";
}

QByteArray TQelvBarcode::PatternMatrix25()
{
    RequireDigits(FText);
    QByteArray pattern = "705050";
    for (char ch : FText) {
        const char *wide = kTwoOfFive[ch - '0'];
        // Flags alternate bar, space, bar, space, bar, and a narrow space closes each digit,
        // giving three bars and three spaces per digit.
        for (int k = 0; k < 5; ++k)
            pattern += k % 2 == 0 ? (wide[k] == '1' ? '6' : '5') : (wide[k] == '1' ? '1' : '0');
        pattern += '0';
    }
    return pattern + "70505";
}

QByteArray TQelvBarcode::PatternCode39(const QByteArray &text)
{
    auto find = [](char ch) -> int {
        for (int i = 0; i < 44; ++i)
            if (kCode39Table[i].Char == ch)
                return i;
        return -1;
    };
    // Entry 43 is the start/stop character; every character is followed by a narrow gap '0'.
    const QByteArray star = WideToElements(kCode39Table[43].Wide);
    QByteArray pattern = star + '0';
    int sum = 0;
    for (char ch : text) {
        const int index = find(ch);
        if (index < 0)
            continue;  // outside the character set: skipped
        pattern += WideToElements(kCode39Table[index].Wide) + '0';
        // The start/stop character adds nothing to the sum if it appears in the text.
        sum += index == 43 ? 0 : index;
    }
    if (Checksum)
        pattern += WideToElements(kCode39Table[sum % 43].Wide) + '0';
    return pattern + star;
}

QByteArray TQelvBarcode::PatternCode93(const QByteArray &text)
{
    QList<int> values;
    for (char ch : text) {
        int index = -1;
        for (int i = 0; i < 47 && index < 0; ++i)
            if (kCode93Table[i].Char == ch)
                index = i;
        if (index < 0)
            throw EQelvBarcodeError(QStringLiteral("%1:Code93 bad Data <%2>").arg(ClassName(), FromCodePage(FText)));
        values.append(index);
    }
    // C: weights 1 to 20 from the right; K: weights 1 to 15 from the right, C included.
    int sumC = 0;
    // weight % 20 + 1 runs 1 to 20 and then wraps to 1; values are taken from the right.
    for (qsizetype i = values.size() - 1, weight = 1; i >= 0; --i, weight = weight % 20 + 1)
        sumC += int(weight) * values[i];
    values.append(sumC % 47);
    int sumK = 0;
    for (qsizetype i = values.size() - 1, weight = 1; i >= 0; --i, weight = weight % 15 + 1)
        sumK += int(weight) * values[i];
    // K is taken over the data and C together, with weights wrapping after 15.
    values.append(sumK % 47);

    // Start widths, then each value's widths, then the stop with its closing bar.
    QByteArray widths = "111141";
    for (int value : values)
        widths += kCode93Table[value].Widths;
    widths += "1111411";
    return WidthsToElements(widths);
}

QByteArray TQelvBarcode::PatternCode128(bool ean128)
{
    static const QByteArray kFnc1Marker = "&FNC1;";
    const bool setC = CodeType == bcCode128C || CodeType == bcCodeEAN128C;
    const bool setA = CodeType == bcCode128A || CodeType == bcCodeEAN128A;

    QByteArray checkDigit;
    // The check digit is Modulo10 of the text without FNC1 markers; it is appended to the data and
    // kept for the readable text.
    if (ean128 && Checksum && CheckSumMethod == csmModulo10) {
        QByteArray plain = FText;
        plain.replace(kFnc1Marker, "");
        checkDigit = QByteArray(1, char('0' + QelvBarcodeModulo10(plain)));
        FEan128Check = checkDigit;
    }
    if (setC) {
        QByteArray plain = FText;
        plain.replace(kFnc1Marker, "");
        // Set C needs an even digit count: "123" with no check digit becomes "0123", and the '0'
        // stays in FText.
        if ((plain.size() + checkDigit.size()) % 2 == 1)
            FText.prepend('0');
    }
    const QByteArray text = FText + checkDigit;

    QList<int> values;
    values.reserve(text.size() + 4);
    // Start codes are 103 for set A, 104 for set B and 105 for set C; EAN128 puts FNC1 (102) right
    // after.
    values.append(setA ? 103 : setC ? 105 : 104);
    if (ean128)
        values.append(102);
    for (qsizetype i = 0; i < text.size();) {
        // Views, not copies: a symbol is built per printed record.
        if (QByteArrayView(text).sliced(i).startsWith(kFnc1Marker)) {
            values.append(102);
            i += kFnc1Marker.size();
            continue;
        }
        if (setC) {
            // A trailing single byte or a pair with a non-digit encodes as 0 and still uses two
            // bytes.
            const QByteArrayView pair = QByteArrayView(text).sliced(i).first(std::min<qsizetype>(2, text.size() - i));
            const bool digits = pair.size() == 2 && pair[0] >= '0' && pair[0] <= '9' && pair[1] >= '0' && pair[1] <= '9';
            values.append(digits ? (pair[0] - '0') * 10 + (pair[1] - '0') : 0);
            i += 2;
            continue;
        }
        const int code = uchar(text[i]);
        int value = 0;  // a character outside the code set is a space
        // Set A takes codes 32 to 95 and set B 32 to 126, both as value code − 32.
        if (setA && code >= 32 && code <= 95)
            value = code - 32;
        else if (!setA && code >= 32 && code <= 126)
            value = code - 32;
        values.append(value);
        ++i;
    }
    // Start value plus each later value times its position, mod 103: start 104, 'A' (33), 'B' (34)
    // gives 104 + 33 + 68 = 205, check 102.
    int sum = values[0];
    for (qsizetype i = 1; i < values.size(); ++i)
        sum += int(i) * values[i];
    values.append(sum % 103);

    QByteArray widths;
    widths.reserve((values.size() + 1) * 7);
    for (int value : values)
        widths += kCode128Table[value];
    // Entry 106 closes the symbol after the check value.
    widths += kCode128Table[106];
    return WidthsToElements(widths);
}

QByteArray TQelvBarcode::PatternMSI()
{
    RequireDigits(FText);
    // Digits in odd places from the right are doubled, their digit sums added to the others.
    int sum = 0;
    for (qsizetype i = FText.size() - 1, place = 1; i >= 0; --i, ++place) {
        const int digit = FText[i] - '0';
        if (place % 2 == 1)
            sum += digit * 2 / 10 + digit * 2 % 10;
        else
            sum += digit;
    }
    // Example: "12": place 1 is 2, doubled 4; place 2 adds 1; sum 5, check 5, so "125".
    const QByteArray digits = FText + char('0' + (10 - sum % 10) % 10);
    QByteArray pattern = "60";
    for (char ch : digits) {
        const int digit = ch - '0';
        for (int bit = 3; bit >= 0; --bit)
            pattern += (digit >> bit) & 1 ? "60" : "51";
    }
    return pattern + "515";
}

QByteArray TQelvBarcode::PatternPostNet()
{
    RequireDigits(FText);
    QByteArray pattern = "51";
    for (char ch : FText)
        for (const char *bar = kPostNet[ch - '0']; *bar; ++bar) {
            // Flag '1' becomes element '5', any other flag 'A', each followed by space '1'; a '5'
            // bar opens and closes the pattern.
            pattern += *bar == '1' ? '5' : 'A';
            pattern += '1';
        }
    return pattern + '5';
}

QByteArray TQelvBarcode::PatternCodabar()
{
    auto find = [](char ch) -> int {
        for (int i = 0; i < 20; ++i)
            if (kCodabarTable[i].Char == ch)
                return i;
        return -1;
    };
    // Entries 16 and 17 frame the data as start and stop characters.
    QByteArray pattern = WideToElements(kCodabarTable[16].Wide) + '0';
    for (char ch : FText) {
        const int index = find(ch);
        // An unknown character throws here, where Code 39 skips it.
        if (index < 0)
            RaiseBadData(BCdata[CodeType].Name, FText);
        pattern += WideToElements(kCodabarTable[index].Wide) + '0';
    }
    return pattern + WideToElements(kCodabarTable[17].Wide);
}
