#pragma once
#include "PrintPackage.h"
#include "PrintPageHeader.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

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
// The part of the page in the area (page pixels) drawn on a picture of the area's size, as it is
// on the whole page's picture; null for an empty area.
QImage DrawHistoryPageArea(const THistoryPage &page, const QColor &fill, const QRect &area);

// A page shown as it is painted: each paint draws the part of the page exposed, band by band on
// small pictures of the page's own resolution, so no picture of the whole page is kept beside
// the window's own.
class TPagePicture : public QWidget {
public:
    explicit TPagePicture(QWidget *owner = nullptr);
    // The page to show on the colour, at its picture size; nullptr shows nothing. The page is not
    // copied: it stays the caller's until the next call.
    void SetPage(const THistoryPage *page, const QColor &fill);
    const THistoryPage *Page() const { return FPage; }
    const QColor &Fill() const { return FFill; }
    // Paints that drew the page since it was set.
    int PagePaints() const { return FPagePaints; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const THistoryPage *FPage = nullptr;
    QColor FFill;
    int FPagePaints = 0;
};
