#pragma once
#include "PrintItem.h"

#include <QByteArray>
#include <QString>

class TFont;

// The header the print routine writes in front of each stored page's package: 314 bytes, or
// 158 in older records (both format words 0), the package right behind it.
struct TPrintPageHeader {
    static constexpr int Size = 314;
    static constexpr int OldSize = 158;
    static constexpr int TitleBytes = 64;

    quint16 FormatWord1 = 1;
    quint16 FormatWord2 = 1;
    QString Title;              // at most 64 bytes in the system code page
    float ScaleX = 1;           // screen to printer
    float ScaleY = 1;
    qint16 OffsetX = 0;         // printer pixels
    qint16 OffsetY = 0;
    double OffsetXMm = 0;       // 314-byte form only from here on
    double OffsetYMm = 0;
    double PaperWidthMm = 0;
    double PaperHeightMm = 0;
    qint32 BackgroundWidth = 0; // only in the copies kept for batch lists
    qint32 BackgroundHeight = 0;

    // 314 when either format word is non-zero, else 158.
    int HeaderSize() const { return (FormatWord1 != 0 || FormatWord2 != 0) ? Size : OldSize; }
};

QByteArray WritePrintPageHeader(const TPrintPageHeader &header);
// Reads the header at the start of a stored page; packageOffset receives where the package starts.
// False, with the reason, when the block is too short for the header it announces.
bool ReadPrintPageHeader(const QByteArray &block, TPrintPageHeader &header, int *packageOffset = nullptr,
                         QString *error = nullptr);

// The page-background item that goes first in every page: kind 2, not rotatable, rotation 0,
// rectangle (0, 0, width, height) in design-page pixels, font from the main window's font, and
// 51 data bytes holding the Md5LowerOfText key of the page's base64 picture text.
PrintItem BuildPageBackgroundItem(const TFont &font, int pageWidth, int pageHeight, const QString &pictureText);
// The key of a page-background item; empty when the data is too short for its length byte.
QString PageBackgroundKey(const PrintItem &item);
