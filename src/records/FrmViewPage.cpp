#include "FrmViewPage.h"

#include "PrintRender.h"
#include "PrinterDevice.h"

#include <QPainter>
#include <cmath>

namespace {

int PictureSide(double millimetres)
{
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
    if (page.PictureSize.isEmpty() || page.Package.IsNull())
        return QImage();
    QImage picture(page.PictureSize, QImage::Format_RGB32);
    const int dotsPerMetre = int(std::lround(ScreenCanvasDpi / 0.0254));
    picture.setDotsPerMeterX(dotsPerMetre);
    picture.setDotsPerMeterY(dotsPerMetre);
    picture.fill(fill);
    QPainter painter(&picture);
    RenderPrintPackage(page.Package, &painter, 0, 0, rlAll);
    painter.end();
    return picture;
}
