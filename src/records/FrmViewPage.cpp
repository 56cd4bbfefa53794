/*
 * Reads a stored page record into a THistoryPage and draws it. ReadHistoryPage parses header and
 * package and sets the picture size from the paper or from how far the items reach.
 * DrawHistoryPageArea renders any rectangle of that page on its own image. TPagePicture calls it
 * band by band from its paint event and holds only a pointer to the caller's page.
 */
#include "FrmViewPage.h"

#include "FileLog.h"
#include "PrintRender.h"
#include "PrinterDevice.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace {

int PictureSide(double millimetres)
{
    // Millimetres to pixels at ScreenCanvasDpi: at 96, a 210 mm side gives 793.7 and rounds to
    // 794, and anything beyond MaxPictureSide is held at 2048.
    const double pixels = millimetres / 25.4 * ScreenCanvasDpi;
    if (!(pixels > 0))      // also NaN from a damaged header
        return 0;
    return int(std::lround(qMin(pixels, double(THistoryPage::MaxPictureSide))));
}

// How far the items of an older record reach, in design-page pixels.
QSize ItemsExtent(const PrintPackage &package)
{
    int right = 0;
    int bottom = 0;
    for (int i = 0; i < package.Count(); ++i) {
        const PrintItem item = package.ItemHeader(i);
        // Both the placed and the unrotated rectangle count, and the larger edge of each pair is
        // taken, so a rotated or reversed item still widens the extent. A package with no items
        // gives 0 by 0.
        for (const TRect &rect : {item.Rect(), item.UnrotatedRect()}) {
            right = qMax(right, qMin(qMax(rect.Left, rect.Right), THistoryPage::MaxPictureSide));
            bottom = qMax(bottom, qMin(qMax(rect.Top, rect.Bottom), THistoryPage::MaxPictureSide));
        }
    }
    return QSize(right, bottom);
}

} // namespace

bool ReadHistoryPage(const QByteArray &record, THistoryPage &page, QString *error)
{
    // Filled in a local first, so the caller's page is left unchanged whenever the header or the
    // package fails.
    THistoryPage read;
    int packageOffset = 0;
    if (!ReadPrintPageHeader(record, read.Header, &packageOffset, error))
        return false;
    read.Package = PrintPackage::FromBytes(record.mid(packageOffset), error);
    if (read.Package.IsNull())
        return false;
    PrepareSearchHighlight(read.Package, false, QString());
    read.PictureSize = read.HasPaperSize()
                           ? QSize(PictureSide(read.Header.PaperWidthMm), PictureSide(read.Header.PaperHeightMm))
                           : ItemsExtent(read.Package);
    page = std::move(read);
    return true;
}

QImage DrawHistoryPage(const THistoryPage &page, const QColor &fill)
{
    return DrawHistoryPageArea(page, fill, QRect(QPoint(0, 0), page.PictureSize));
}

QImage DrawHistoryPageArea(const THistoryPage &page, const QColor &fill, const QRect &area)
{
    if (page.PictureSize.isEmpty() || page.Package.IsNull() || area.isEmpty())
        return QImage();
    QImage picture(area.size(), QImage::Format_RGB32);
    // ScreenCanvasDpi as dots per metre: at 96 that is 3779.5, stored as 3780.
    const int dotsPerMetre = int(std::lround(ScreenCanvasDpi / 0.0254));
    picture.setDotsPerMeterX(dotsPerMetre);
    picture.setDotsPerMeterY(dotsPerMetre);
    picture.fill(fill);
    QPainter painter(&picture);
    // The package is drawn at the page origin, so shifting by the area's corner puts exactly that
    // area on the picture.
    painter.translate(-area.left(), -area.top());
    RenderPrintPackage(page.Package, &painter, 0, 0, rlAll);
    painter.end();
    return picture;
}

namespace {

// The most a band of a paint holds: a few rows of a wide page.
constexpr qsizetype BandBytes = 256 * 1024;

} // namespace

TPagePicture::TPagePicture(QWidget *owner) : QWidget(owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPagePicture::SetPage(const THistoryPage *page, const QColor &fill)
{
    FPage = page && !page->PictureSize.isEmpty() && !page->Package.IsNull() ? page : nullptr;
    FFill = fill;
    FPagePaints = 0;
    resize(FPage ? FPage->PictureSize : QSize(0, 0));
    update();
}

void TPagePicture::paintEvent(QPaintEvent *event)
{
    if (!FPage)
        return;
    const QRect exposed = event->rect() & QRect(QPoint(0, 0), FPage->PictureSize);
    if (exposed.isEmpty())
        return;
    QPainter painter(this);
    // Rows per band keep one RGB32 band near BandBytes: an exposure 800 pixels wide gives 262144 /
    // 3200 = 81 rows, and a very wide one still gets at least 1.
    const int bandRows = int(qMax<qsizetype>(1, BandBytes / (4 * qsizetype(exposed.width()))));
    try {
        for (int top = exposed.top(); top <= exposed.bottom(); top += bandRows) {
            // The last band is cut to the rows that are left.
            const QRect band(exposed.left(), top, exposed.width(), qMin(bandRows, exposed.bottom() + 1 - top));
            painter.drawImage(band.topLeft(), DrawHistoryPageArea(*FPage, FFill, band));
        }
        ++FPagePaints;
    } catch (const std::exception &error) {
        // A page that cannot be drawn is told once and then shows nothing.
        LogErrorWithException(&error, QStringLiteral("TFrmView: drawing the page"));
        painter.fillRect(exposed, FFill);
        FPage = nullptr;
    }
}
