#pragma once
#include <QByteArray>
#include <QString>

// One upgrade file (*.ZQUlmo) held whole in memory; every field is read in place at its offset.
// Header (little-endian, 59 bytes): 0x04 version (u16), 0x0C main block offset from 0x3B (i32),
// 0x11 sequence number (u32), 0x1D group flag (u8), 0x1F/0x23/0x27 byte lengths (i32) of the
// database name, a second text and the description; the three UTF-16LE texts follow at 0x3B.
// A script block: 8 unread bytes, an encoding byte (nonzero UTF-16LE, zero GBK), the text's byte
// length (i32), the text. The group block follows the main block directly.
struct UlmoFileRec {
    enum : qint64 { HeaderSize = 0x3B, BlockHeaderSize = 13 };

    QString Path;       // where it was read from (for the log)
    QByteArray Bytes;

    // Whether the bytes hold a whole file: the header, the three texts and both blocks lie inside
    // them (checked in 64 bits). The accessors below assume it.
    static bool IsWellFormed(const QByteArray &bytes);

    quint16 Version() const;
    qint32 MainBlockOffset() const;
    quint32 SequenceNumber() const;
    quint8 GroupFlag() const;
    qint32 NameLength() const;
    qint32 SecondTextLength() const;
    qint32 DescriptionLength() const;

    QString DatabaseName() const;
    QString SecondText() const;
    QString Description() const;
    // Where the blocks start in the file.
    qint64 MainBlockPosition() const;
    qint64 GroupBlockPosition() const;
    // The script texts, decoded by their encoding byte (not trimmed).
    QString MainScript() const;
    QString GroupScript() const;
};

// Orders two files by their sequence numbers, unsigned (-1, 0, 1); a missing file compares equal.
int CompareBySequence(const UlmoFileRec *first, const UlmoFileRec *second);

// What a writer puts into an upgrade file.
struct TUlmoScriptBlock {
    bool Utf16 = true;      // false: GBK bytes
    QString Text;
};
struct TUlmoFileContent {
    quint16 Version = 0;
    quint32 SequenceNumber = 0;
    quint8 GroupFlag = 0;
    QString DatabaseName;
    QString SecondText;
    QString Description;
    TUlmoScriptBlock Main;
    TUlmoScriptBlock Group;
};

// The bytes of an upgrade file: the header with zeros in the unread bytes, the texts, the main
// block right after the texts and the group block after it.
QByteArray WriteUlmoFile(const TUlmoFileContent &content);
