#pragma once
#include "PrintPackage.h"
#include "PrintPageHeader.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// One stored page of the history as the browser shows it: the header, the package readied for
// the screen once, and the size of its picture at the design page's 96 pixels per inch.
struct THistoryPage {
    static constexpr int MaxPictureSide = 2048;

    TPrintPageHeader Header;
    PrintPackage Package;
    QSize PictureSize;

    // Older records (158-byte header) carry neither offsets nor paper size.
    bool HasPaperSize() const { return Header.HeaderSize() == TPrintPageHeader::Size; }
};

// Reads a decoded record (header and package). The package is prepared for the screen here, and
// only here, so wrapped lines move down once. The picture is the paper's size, or for older
// records as far as the items reach; each side at most 2048. False, with the reason, for a record
// whose header or package does not fit its bytes.
bool ReadHistoryPage(const QByteArray &record, THistoryPage &page, QString *error = nullptr);

// The page drawn at 0, 0 on a picture of its size filled with the colour; null for an empty size.
QImage DrawHistoryPage(const THistoryPage &page, const QColor &fill);
