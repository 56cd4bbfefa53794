#pragma once
#include <QString>

// The number of characters times 2 (0 for the empty text).
qint64 ByteLengthOf(const QString &text);
// The number of UTF-16 code units.
int TextCharCount(const QString &text);
// The UTF-16LE text in a block, up to its first zero character; empty for no block or a count
// that is not positive. An odd last byte is read as a unit with a zero high byte.
QString WideBufferToText(const void *buffer, qint64 byteCount);
inline QString TextFromUtf16Bytes(const void *buffer, qint64 byteCount) { return WideBufferToText(buffer, byteCount); }
// True when every character lies in 32..126 (also for the empty text).
bool IsPrintableAscii(const QString &text);
// Appends the text to result, each printable ASCII character whose code lies in low..high written
// as the replacement instead. The result is not cleared first.
void ReplaceCharsInRange(const QString &text, int low, int high, QString &result, const QString &replacement);
// text.toUpper() == upper, without building the upper-cased copy for ASCII text (names, IDs),
// which upper-casing keeps as long as it is.
bool UpperCasedEquals(QStringView text, QStringView upper);
// True when every character of the text occurs in the set (also for the empty text).
bool AllCharsIn(const QString &text, const QString &set);
// Template texts pass through these before storing and after reading; they keep the text as it is.
QString CopyTextEx(const QString &text, int option1, int option2);
QString CopyText(const QString &text);
