#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <initializer_list>

// The one pinned set of format settings: output never depends on the machine's locale.
struct TFormatSettings {
    QChar DecimalSeparator = '.';
    QChar ThousandSeparator = ',';
    QChar DateSeparator = '-';
    QChar TimeSeparator = ':';
    QString ShortDateFormat = QStringLiteral("yyyy-MM-dd");  // Qt pattern
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");     // Qt pattern
};
const TFormatSettings &FormatSettings();

// Delphi-style Format: %d %u %x %X %s %f %e %g %n %m %p, with "-", width, ".precision" and "*".
// %f, %n and %m default to two decimals. Wrong argument kinds format as best they can.
QString Format(const QString &pattern, std::initializer_list<QVariant> args);
QString Format(const QString &pattern, const QVariantList &args);

// Delphi FormatDateTime pattern letters: y, m, d (ddd/dddd day names), h, n, s, z, am/pm,
// "/" and ":" as the pinned separators, quoted literals; "m" right after "h" means minutes.
QString FormatDateTime(const QString &pattern, const QDateTime &value);
QString DateToStr(const QDate &date);            // yyyy-MM-dd
QString TimeToStr(const QTime &time);            // HH:mm:ss
QString DateTimeToStr(const QDateTime &value);   // yyyy-MM-dd HH:mm:ss (time left out at midnight)
QString FloatToStr(double value);                // shortest form, 15 significant digits, "."
QString IntToStr(qint64 value);
QString FixedDecimalsText(double value, int decimals);     // fixed decimals, "."

// Delphi's StrToIntDef: leading blanks, sign, "$" or "0x" hex; anything else gives the default.
int StrToIntDef(const QString &text, int defaultValue);
qint64 StrToInt64Def(const QString &text, qint64 defaultValue);
bool TryStrToInt(const QString &text, int &value);
bool TryStrToInt64(const QString &text, qint64 &value);
bool TryStrToFloat(const QString &text, double &value);   // "." only, blanks around allowed
double StrToFloatDef(const QString &text, double defaultValue);
