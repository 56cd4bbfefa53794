#pragma once
#include <QByteArray>
#include <QString>

// Pinyin of GBK text: search by initials (张三 -> ZS). The tables are constant.

// Syllables numbered from 1 ("a" ...), lower case, toneless, u-umlaut as v; number 0 is "no syllable".
extern const int PinyinSyllableCount;
extern const char *const PinyinSyllables[];
// The syllable number of every GBK double-byte code, lead 0x81-0xFE, trail 0x40-0xFE, row by row.
extern const quint16 PinyinIndexTable[126 * 191];
int PinyinIndexOf(quint8 lead, quint8 trail);   // 0 outside the table
// Row 0xA2 (numbered symbols), indexed by trail - 0xA1: "1".."20" or empty.
extern const char *const PinyinRowA2[94];
// Row 0xA6: the Greek capitals (trails 0xA1-0xB8) and small letters (0xC1-0xD8), in alphabet order,
// lower case (upper-cased when used).
extern const char *const PinyinRowA6Capital[24];
extern const char *const PinyinRowA6Small[24];

enum TPinyinFlag {
    pfWholeSyllable = 1,   // the whole syllable (up to 6 letters) instead of its first letter
    pfUnknownMark = 2,     // "?" for a Chinese-range character without a syllable
    pfKeepOthers = 4,      // keep characters that are neither letters nor digits
};

// The pinyin of GBK bytes, cut to maxLength bytes; empty for negative flags.
QByteArray GbkToPinyin(const QByteArray &gbk, int flags, int maxLength);
// The first letter of each character's pinyin (letters and digits of ASCII kept, upper-cased).
QString PinyinInitials(const QString &text);
