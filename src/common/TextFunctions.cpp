/*
 * Plain helpers over QString: byte and character counts, reading a zero-ended UTF-16LE block,
 * character-set tests and range replacement, a case-blind comparison, and pass-through copies for
 * template texts.
 */
#include "TextFunctions.h"

#include <cstring>
#include <vector>

qint64 ByteLengthOf(const QString &text)
{
    return qint64(text.size()) * 2;
}

int TextCharCount(const QString &text)
{
    return int(text.size());
}

QString WideBufferToText(const void *buffer, qint64 byteCount)
{
    if (!buffer || byteCount <= 0)
        return QString();
    // A zeroed copy two bytes longer, so the text always ends with a zero character.
    std::vector<char> copy(size_t(byteCount) + 2, 0);
    std::memcpy(copy.data(), buffer, size_t(byteCount));
    // Units come from the count plus the two zero bytes. For 4 bytes, 3 units are read and the
    // third is the zero stop. For 5 bytes, the third unit pairs byte 4 with a zero pad byte.
    const qsizetype units = qsizetype((byteCount + 2) / 2);
    QString text;
    text.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t unit = char16_t(quint8(copy[size_t(2 * i)]) | (quint8(copy[size_t(2 * i + 1)]) << 8));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

bool IsPrintableAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    return true;
}

bool AllCharsIn(const QString &text, const QString &set)
{
    for (QChar c : text)
        if (!set.contains(c))
            return false;
    return true;
}

void ReplaceCharsInRange(const QString &text, int low, int high, QString &result, const QString &replacement)
{
    for (QChar c : text) {
        const int code = c.unicode();
        // Only codes in both 32..126 and low..high are replaced, so a range such as 0..200 acts as
        // 32..126.
        if (code >= 32 && code <= 126 && code >= low && code <= high)
            result += replacement;
        else
            result += c;
    }
}

QString CopyTextEx(const QString &text, int option1, int option2)
{
    // Both options are ignored, so stored and read template texts equal their input.
    Q_UNUSED(option1);
    Q_UNUSED(option2);
    return text;
}

QString CopyText(const QString &text)
{
    return text;
}

bool UpperCasedEquals(QStringView text, QStringView upper)
{
    // Any non-ASCII character takes the slow path at once. Otherwise the lengths must match and
    // only a..z are shifted before each unit is compared.
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return text.toString().toUpper() == upper;   // "ß" grows when upper-cased
    if (text.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        if (c != upper[i].unicode())
            return false;
    }
    return true;
}
