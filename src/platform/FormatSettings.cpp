/*
 * Formats and parses numbers, dates and times in a fixed, Delphi-like way that never looks at the
 * machine's locale. Every separator and date or time pattern comes from the one TFormatSettings
 * that FormatSettings builds on first use and never changes. Format walks a printf-like pattern
 * and takes arguments from the list strictly in order, including those that "*" widths use.
 * FormatDateTime walks pattern letters and counts each run of one letter, case-insensitively. The
 * integer parsers all rest on TryStrToInt64.
 */
#include "FormatSettings.h"

#include <cmath>
#include <cstdio>
#include <limits>

const TFormatSettings &FormatSettings()
{
    // A function-local static, built once on the first call, so every caller shares the same
    // defaults.
    static const TFormatSettings settings;
    return settings;
}

namespace {
QString Fixed(double value, int decimals)
{
    // QString::number never consults the locale.
    return QString::number(value, 'f', decimals);
}

// Puts a separator before each group of three digits, counted from the right of the integer part,
// and keeps the sign and the fraction as they are: "-1234567.50" has start 1 and intPart
// "1234567", so separators go in before i=1 and i=4, giving "-1,234,567.50".
QString WithThousands(const QString &fixed)
{
    int dot = fixed.indexOf('.');
    if (dot < 0)
        dot = int(fixed.size());
    int start = fixed.startsWith('-') ? 1 : 0;
    QString intPart = fixed.mid(start, dot - start);
    QString grouped;
    for (int i = 0; i < intPart.size(); ++i) {
        if (i > 0 && (intPart.size() - i) % 3 == 0)
            grouped += FormatSettings().ThousandSeparator;
        grouped += intPart.at(i);
    }
    return fixed.left(start) + grouped + fixed.mid(dot);
}

// A width of -1, or one not wider than the text, leaves the text unchanged; left-justified text
// gets its spaces on the right.
QString Pad(const QString &text, int width, bool left)
{
    if (width <= text.size())
        return text;
    const QString fill(width - text.size(), ' ');
    return left ? text + fill : fill + text;
}
} // namespace

QString Format(const QString &pattern, std::initializer_list<QVariant> args)
{
    return Format(pattern, QVariantList(args));
}

QString Format(const QString &pattern, const QVariantList &args)
{
    QString out;
    int argIndex = 0;
    // Past the end this gives an invalid QVariant, which converts to 0 or an empty string, so a
    // missing argument formats as zero or empty instead of failing.
    auto nextArg = [&]() -> QVariant { return argIndex < args.size() ? args.at(argIndex++) : QVariant(); };
    const int n = int(pattern.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < n && pattern.at(i + 1) == '%') {
            out += '%';
            ++i;
            continue;
        }
        int j = i + 1;
        bool left = false;
        int width = -1, precision = -1;
        if (j < n && pattern.at(j) == '-') {
            left = true;
            ++j;
        }
        // A "*" takes the next argument, ahead of the value's own argument: "%*d" with {5, 42}
        // gives width 5 and value 42. With no digits the target stays -1, meaning not given.
        auto readNumber = [&](int &target) {
            if (j < n && pattern.at(j) == '*') {
                target = nextArg().toInt();
                ++j;
                return;
            }
            int v = -1;
            while (j < n && pattern.at(j).isDigit()) {
                v = (v < 0 ? 0 : v * 10) + pattern.at(j).digitValue();
                ++j;
            }
            target = v;
        };
        readNumber(width);
        if (j < n && pattern.at(j) == '.') {
            ++j;
            readNumber(precision);
            // A bare "." as in "%.f" means precision 0.
            if (precision < 0)
                precision = 0;
        }
        // The pattern ended inside a specifier, so the rest is copied as it is: "50%" ends in "%".
        if (j >= n) {
            out += pattern.mid(i);
            break;
        }
        // Lowered, so %X and %x are the same, and both print upper-case hex.
        const QChar type = pattern.at(j).toLower();
        const QVariant arg = nextArg();
        QString piece;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            qint64 v = arg.toLongLong();
            // A negative value for %u is read as its low 32 bits: -1 gives 4294967295.
            if (type == 'u' && v < 0)
                v = qint64(quint32(v));
            // Zeros from the precision go between the sign and the digits: "%.4d" with -7 gives
            // "-0007".
            piece = QString::number(std::llabs(v));
            if (precision > 0 && piece.size() < precision)
                piece = QString(precision - piece.size(), '0') + piece;
            if (v < 0)
                piece.prepend('-');
            break;
        }
        case 'x': {
            qint64 v = arg.toLongLong();
            // Negatives in the 32-bit range print as 32-bit two's complement, so -1 gives
            // "FFFFFFFF"; smaller values print with all 64 bits.
            piece = QString::number(v < 0 && v >= std::numeric_limits<qint32>::min() ? quint64(quint32(v)) : quint64(v), 16).toUpper();
            if (precision > 0 && piece.size() < precision)
                piece = QString(precision - piece.size(), '0') + piece;
            break;
        }
        case 's':
            piece = arg.toString();
            // For strings the precision is a maximum length.
            if (precision >= 0)
                piece = piece.left(precision);
            break;
        case 'f':
            piece = Fixed(arg.toDouble(), precision < 0 ? 2 : precision);
            break;
        case 'n':
            piece = WithThousands(Fixed(arg.toDouble(), precision < 0 ? 2 : precision));
            break;
        // %m formats exactly as %n here, with no currency sign.
        case 'm':
            piece = WithThousands(Fixed(arg.toDouble(), precision < 0 ? 2 : precision));
            break;
        case 'e':
            // The precision counts significant digits, while Qt counts digits after the point,
            // hence precision - 1; the default of 14 gives 15 significant digits.
            piece = QString::number(arg.toDouble(), 'E', precision < 0 ? 14 : std::max(precision - 1, 0));
            break;
        case 'g':
            piece = QString::number(arg.toDouble(), 'g', precision < 0 ? 15 : precision);
            break;
        case 'p':
            // Unsigned hex, zero-padded to at least 8 digits.
            piece = QString::number(arg.toULongLong(), 16).toUpper().rightJustified(8, '0');
            break;
        default:
            // An unknown letter is copied with its whole specifier, and it has still used up an
            // argument.
            piece = pattern.mid(i, j - i + 1);
            break;
        }
        out += Pad(piece, width, left);
        // The loop's ++i then steps past the type letter.
        i = j;
    }
    return out;
}

QString FormatDateTime(const QString &pattern, const QDateTime &value)
{
    static const char *const shortDays[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    static const char *const longDays[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    // Set by "h" and cleared by every other letter; literals, separators, quoted text and am/pm
    // leave it as it is, so in "hh:mm" the "mm" is minutes.
    bool lastWasHour = false;
    const int n = int(pattern.size());
    auto runOf = [&](int i, QChar c) {
        int k = i;
        while (k < n && pattern.at(k).toLower() == c)
            ++k;
        return k - i;
    };
    for (int i = 0; i < n;) {
        const QChar c = pattern.at(i);
        const QChar lc = c.toLower();
        // Quoted text is copied without its quotes; a quote that is never closed takes the rest of
        // the pattern.
        if (c == '"' || c == '\'') {
            int end = pattern.indexOf(c, i + 1);
            if (end < 0)
                end = n;
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // Checked before the letter runs, so the "m" in "am/pm" is never read as a month. Hours 0
        // to 11 give AM.
        if (pattern.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
            continue;
        }
        const int run = runOf(i, lc);
        switch (lc.unicode()) {
        case 'y':
            // One or two letters give the year modulo 100 in two digits; three or more give four
            // digits. The whole run is used up.
            out += run <= 2 ? QString::number(date.year() % 100).rightJustified(2, '0')
                            : QString::number(date.year()).rightJustified(4, '0');
            lastWasHour = false;
            break;
        case 'm': {
            // At most two letters are used per step, so "mmm" gives "03" and then, for the third
            // m, "3": "033" in March.
            const int take = std::min(run, 2);
            if (lastWasHour) {
                out += take == 1 ? QString::number(time.minute()) : QString::number(time.minute()).rightJustified(2, '0');
            } else {
                out += take == 1 ? QString::number(date.month()) : QString::number(date.month()).rightJustified(2, '0');
            }
            i += take;
            lastWasHour = false;
            continue;
        }
        case 'd':
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += QString::number(date.day()).rightJustified(2, '0');
            else if (run == 3)
                out += QString::fromUtf8(shortDays[std::max(date.dayOfWeek(), 1) - 1]);
            else if (run == 4)
                out += QString::fromUtf8(longDays[std::max(date.dayOfWeek(), 1) - 1]);
            else if (run == 5)
                out += DateToStr(date);
            else
                out += DateToStr(date);
            lastWasHour = false;
            break;
        case 'h':
            out += run == 1 ? QString::number(time.hour()) : QString::number(time.hour()).rightJustified(2, '0');
            // At most two letters are used; further h letters are read as the next run.
            i += std::min(run, 2);
            lastWasHour = true;
            continue;
        case 'n':
            out += run == 1 ? QString::number(time.minute()) : QString::number(time.minute()).rightJustified(2, '0');
            lastWasHour = false;
            break;
        case 's':
            out += run == 1 ? QString::number(time.second()) : QString::number(time.second()).rightJustified(2, '0');
            lastWasHour = false;
            break;
        case 'z':
            // Fewer than three letters give the milliseconds without padding.
            out += run < 3 ? QString::number(time.msec()) : QString::number(time.msec()).rightJustified(3, '0');
            lastWasHour = false;
            break;
        // The pattern's "/" and ":" become the pinned separators, so "/" prints as "-".
        case '/':
            out += FormatSettings().DateSeparator;
            i += 1;
            continue;
        case ':':
            out += FormatSettings().TimeSeparator;
            i += 1;
            continue;
        default:
            out += c;
            i += 1;
            continue;
        }
        // The cases that end with break have used the whole run.
        i += run;
    }
    return out;
}

QString DateToStr(const QDate &date)
{
    return date.toString(FormatSettings().ShortDateFormat);
}

QString TimeToStr(const QTime &time)
{
    return time.toString(FormatSettings().LongTimeFormat);
}

QString DateTimeToStr(const QDateTime &value)
{
    // Only an exact midnight, milliseconds included, drops the time part.
    if (value.time() == QTime(0, 0))
        return DateToStr(value.date());
    return DateToStr(value.date()) + ' ' + TimeToStr(value.time());
}

QString FloatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    QString text = QString::number(value, 'g', 15);
    // Qt's "1e+20" becomes "1E20" and "1.5e-07" becomes "1.5E-7"; the loop stops before the last
    // character, so an exponent of zero keeps one digit.
    if (text.contains('e')) {
        // Delphi writes 1E20, 1.5E-7.
        text = text.toUpper();
        text.replace(QLatin1String("E+"), QLatin1String("E"));
        const int e = text.indexOf('E');
        int k = e + 1;
        if (k < text.size() && text.at(k) == '-')
            ++k;
        while (k < text.size() - 1 && text.at(k) == '0')
            text.remove(k, 1);
    }
    return text;
}

QString IntToStr(qint64 value)
{
    return QString::number(value);
}

QString FixedDecimalsText(double value, int decimals)
{
    return Fixed(value, decimals);
}

bool TryStrToInt64(const QString &text, qint64 &value)
{
    int i = 0;
    const int n = int(text.size());
    // Only leading spaces are skipped; any trailing blank makes the parse fail.
    while (i < n && text.at(i) == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == '-' || text.at(i) == '+')) {
        negative = text.at(i) == '-';
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == '0' && (text.at(i + 1) == 'x' || text.at(i + 1) == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-" or "$", fails.
    if (i >= n)
        return false;
    quint64 acc = 0;
    for (; i < n; ++i) {
        const int d = text.at(i).isDigit() ? text.at(i).digitValue()
                      : (base == 16 && QStringLiteral("abcdefABCDEF").contains(text.at(i))) ? text.at(i).toLower().unicode() - 'a' + 10
                                                                                             : -1;
        if (d < 0 || d >= base)
            return false;
        // Fails when acc * base + d would pass the largest quint64.
        if (acc > (std::numeric_limits<quint64>::max() - quint64(d)) / quint64(base))
            return false;
        acc = acc * quint64(base) + quint64(d);
    }
    if (base == 10) {
        if (!negative && acc > quint64(std::numeric_limits<qint64>::max()))
            return false;
        if (negative && acc > quint64(std::numeric_limits<qint64>::max()) + 1)
            return false;
        // The subtraction is done unsigned, so "-9223372036854775808" converts without signed
        // overflow.
        value = negative ? qint64(0 - acc) : qint64(acc);
    } else {
        // Hex values may use all 64 bits: "$FFFFFFFFFFFFFFFF" gives -1.
        value = negative ? -qint64(acc) : qint64(acc);
    }
    return true;
}

bool TryStrToInt(const QString &text, int &value)
{
    qint64 v = 0;
    if (!TryStrToInt64(text, v))
        return false;
    const bool hex = text.contains('$') || text.contains(QLatin1String("0x"), Qt::CaseInsensitive);
    // A hex value up to FFFFFFFF is taken as a 32-bit pattern, so "$FFFFFFFF" gives -1, while
    // decimal 4294967295 fails the range check.
    if (hex && v >= 0 && v <= 0xFFFFFFFFLL) {
        value = int(quint32(v));
        return true;
    }
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = int(v);
    return true;
}

int StrToIntDef(const QString &text, int defaultValue)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : defaultValue;
}

qint64 StrToInt64Def(const QString &text, qint64 defaultValue)
{
    qint64 v = 0;
    return TryStrToInt64(text, v) ? v : defaultValue;
}

bool TryStrToFloat(const QString &text, double &value)
{
    // Whitespace on either side is dropped, and an empty or all-blank text fails.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);   // QString::toDouble is locale-independent ("C")
    if (!ok)
        return false;
    value = v;
    return true;
}

double StrToFloatDef(const QString &text, double defaultValue)
{
    double v = 0;
    return TryStrToFloat(text, v) ? v : defaultValue;
}
