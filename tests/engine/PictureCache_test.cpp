/*
 * Checks the decoded-picture cache and how the print renderer draws pictures. The tests ask the
 * cache for pictures by format and text and read its Count, ByteCount and limits to see what it
 * keeps: one object per picture, the least recently used dropped first, damaged input never kept,
 * and stretched copies kept only under set conditions. The rendering tests build a one-item print
 * package with BuildPrintPackage, draw it onto a white page with RenderPrintPackage, and compare
 * the pixels with a page painted directly by QPainter. The shared PrintPictureCache is cleared
 * before each row of the test that counts its entries, and again at the end.
 */
#include "PictureCache.h"
#include "PrintRender.h"
#include "RenderFixtures.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Builds a fixed test picture whose colour channels change with x and y, so neighbouring pixels
// differ and any shift, cut or misplaced stretch shows up in a pixel comparison.
QImage Checker(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 53 + y * 17) % 256, (x * 29) % 256, (y * 71) % 256));
    return image;
}

// Renders a package holding only this item onto a white page of the given size. The offsets are
// passed to RenderPrintPackage to move the item, as the row near the coordinate limit does.
QImage RenderedItem(const PrintItem &item, int width, int height, int xOffset = 0, int yOffset = 0)
{
    QImage page = WhitePage(width, height);
    QPainter painter(&page);
    RenderPrintPackage(BuildPrintPackage({item}), &painter, xOffset, yOffset, rlAll);
    return page;
}

TEST(PictureCache, ServesOneDecodedObjectPerPictureAndNeverAStaleOne)
{
    TDecodedPictureCache cache;
    const QString red = PictureText(SolidImage(20, 10, Qt::red), "BMP");
    const QString blue = PictureText(SolidImage(20, 10, Qt::blue), "BMP");
    const QImage first = cache.Picture(TPictureFormat::Bitmap, red);
    ASSERT_FALSE(first.isNull());
    // The same bytes in the same format give the same QImage object, shown by an equal cacheKey.
    EXPECT_EQ(cache.Picture(TPictureFormat::Bitmap, red).cacheKey(), first.cacheKey()) << "the same object again";
    const QImage changed = cache.Picture(TPictureFormat::Bitmap, blue);
    EXPECT_EQ(changed.pixelColor(5, 5), QColor(Qt::blue)) << "other bytes, other picture";
    EXPECT_EQ(first.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_TRUE(cache.Picture(TPictureFormat::Jpeg, red).isNull()) << "a BMP is no JPEG: the format is part of the key";
    // There are two entries, red and blue; the failed JPEG request added none.
    EXPECT_EQ(cache.Count(), 2);

    // Damaged pictures give nothing and are not kept as good.
    for (const QString &damaged : {QStringLiteral("!!!!"), red.left(40), QString()}) {
        // Garbage text, a truncated picture and an empty string each decode to a null image.
        // Asking a second time checks that the failure was not stored as a picture.
        EXPECT_TRUE(cache.Picture(TPictureFormat::Bitmap, damaged).isNull());
        EXPECT_TRUE(cache.Picture(TPictureFormat::Bitmap, damaged).isNull()) << "asked again";
    }
    // Still only red and blue.
    EXPECT_EQ(cache.Count(), 2);
}

TEST(PictureCache, BoundHoldsAndTheLeastRecentlyUsedGoFirst)
{
    const qint64 one = SolidImage(100, 100, Qt::red).sizeInBytes();
    // Room for two and a half pictures of this size. Adding a third would pass the limit, so one
    // of the held pictures must go.
    TDecodedPictureCache cache(one * 5 / 2);
    QList<QString> texts;
    for (QColor color : {Qt::red, Qt::green, Qt::blue, Qt::black})
        texts << PictureText(SolidImage(100, 100, color), "BMP");
    const QImage a = cache.Picture(TPictureFormat::Bitmap, texts[0]);
    const QImage b = cache.Picture(TPictureFormat::Bitmap, texts[1]);
    cache.Picture(TPictureFormat::Bitmap, texts[0]); // a is now the more recent
    cache.Picture(TPictureFormat::Bitmap, texts[2]); // b goes
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_LE(cache.ByteCount(), cache.ByteLimit());
    EXPECT_EQ(cache.Picture(TPictureFormat::Bitmap, texts[0]).cacheKey(), a.cacheKey()) << "kept";
    // b was dropped, so asking again decodes a new object with a new cacheKey.
    EXPECT_NE(cache.Picture(TPictureFormat::Bitmap, texts[1]).cacheKey(), b.cacheKey()) << "decoded anew";
    EXPECT_LE(cache.ByteCount(), cache.ByteLimit());

    // The limit is half a picture, so the decoded image is returned for drawing but never stored,
    // and the count stays at zero.
    TDecodedPictureCache small(one / 2);
    EXPECT_FALSE(small.Picture(TPictureFormat::Bitmap, texts[3]).isNull()) << "too big to keep, still drawn";
    EXPECT_EQ(small.Count(), 0);
}

// A batch whose symbol differs on every page: the cache stops growing with the pages, and the photo
// drawn on every page stays one decoded object throughout.
TEST(PictureCache, PerPageSymbolsDoNotGrowTheCacheNorPushOutTheRecurringPicture)
{
    TDecodedPictureCache cache;
    const QString photo = PictureText(Checker(40, 30), "JPG");
    const qint64 photoKey = cache.Picture(TPictureFormat::Jpeg, photo).cacheKey();
    // Three times as many symbols as the cache may hold, so a cache without a count bound would
    // keep growing.
    const int pages = cache.CountLimit() * 3;
    for (int page = 0; page < pages; ++page) {
        QImage symbol(33, 33, QImage::Format_Mono);
        symbol.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        symbol.fill(0);
        // The pixel positions come from the page number, so each page's symbol has different bytes
        // and becomes a new entry.
        symbol.setPixel(page % 33, page / 33 % 33, 1);
        symbol.setPixel(32 - page / 33 % 33, 0, 1);
        ASSERT_FALSE(cache.Picture(TPictureFormat::Bitmap, PictureText(symbol, "BMP")).isNull());
        // The photo is asked for after every symbol, so it stays the most recently used entry and
        // is never the one evicted.
        ASSERT_EQ(cache.Picture(TPictureFormat::Jpeg, photo).cacheKey(), photoKey) << "page " << page;
    }
    // The cache is full but not over: the count bound holds.
    EXPECT_EQ(cache.Count(), cache.CountLimit());
}

// Large pictures (photos) are recognised by their bytes: two of one size that differ in a single
// pixel, asked for in turn and in both formats, each give their own picture every time.
TEST(PictureCache, LargePicturesOfOneSizeThatDifferInOnePixelStayApart)
{
    TDecodedPictureCache cache;
    QImage first = Checker(120, 90);
    QImage second = first;
    second.setPixel(60, 45, qRgb(1, 2, 3));
    const QString texts[] = {PictureText(first, "BMP"), PictureText(second, "BMP")};
    ASSERT_EQ(texts[0].size(), texts[1].size());
    // QString size counts UTF-16 code units of two bytes each, so doubling it checks that the text
    // is at least 4096 bytes.
    ASSERT_GE(texts[0].size() * 2, 4096) << "large enough to be remembered by its bytes";
    for (int round = 0; round < 3; ++round) {
        for (int which = 0; which < 2; ++which) {
            SCOPED_TRACE(round * 2 + which);
            const QImage image = cache.Picture(TPictureFormat::Bitmap, texts[which]);
            ASSERT_FALSE(image.isNull());
            // The pixel at (60, 45) is the only one that differs, so it shows which of the two
            // pictures came back.
            EXPECT_EQ(image.pixel(60, 45), (which ? second : first).pixel(60, 45));
        }
    }
    EXPECT_TRUE(cache.Picture(TPictureFormat::Jpeg, texts[1]).isNull()) << "a BMP is no JPEG";
    EXPECT_FALSE(cache.Picture(TPictureFormat::Bitmap, texts[1]).isNull());
    // The third argument asks for the opaque form, which comes back as RGB32. Without it, the
    // cache gives the same format as a plain decode.
    EXPECT_EQ(cache.Picture(TPictureFormat::Bitmap, texts[1], true).format(), QImage::Format_RGB32);
    EXPECT_EQ(cache.Picture(TPictureFormat::Bitmap, texts[1]).format(), DecodePictureText(TPictureFormat::Bitmap, texts[1]).format());
}

// A damaged item may stretch a picture over billions of pixels: only what the page shows is drawn,
// at once and without a temporary of the rectangle's size.
TEST(PictureCache, HugeStretchedBitmapDrawsItsVisiblePartOnly)
{
    QImage quarters(2, 2, QImage::Format_RGB32);
    quarters.setPixel(0, 0, qRgb(255, 0, 0));
    quarters.setPixel(1, 0, qRgb(0, 255, 0));
    quarters.setPixel(0, 1, qRgb(0, 0, 255));
    quarters.setPixel(1, 1, qRgb(0, 0, 0));
    const QString bmp = PictureText(quarters, "BMP");
    const QString jpeg = PictureText(SolidImage(16, 16, Qt::blue), "JPG");
    // Each row places the 2×2 quarters picture, or a solid blue JPEG, so that one colour covers
    // the whole 120×80 page. With the rectangle from -2e9 to 2e9, the page near the origin lies
    // just past the middle, in the black bottom-right quarter. With 0 to 2e9, it lies in the red
    // top-left quarter. In the third row the offset would bring the rectangle onto the page, but
    // its coordinates are held at the limit, so the page stays white.
    static const struct {
        qint32 Kind;
        TRect Rect;
        int XOffset;
        QRgb Expected; // the colour that covers the whole page
        const char *Why;
    } rows[] = {
        {pikBitmapOrLine, {-2000000000, -2000000000, 2000000000, 2000000000}, 0, qRgb(0, 0, 0), "page in the last quarter"},
        {pikBitmapOrLine, {0, 0, 2000000000, 2000000000}, 0, qRgb(255, 0, 0), "page in the first quarter"},
        // A rectangle past the renderer's coordinate limit is held at the limit: nothing reaches the page.
        {pikBitmapOrLine, {2147483000, 0, 2147483647, 2000}, -2147483000, qRgb(255, 255, 255), "offset near the limit"},
        {pikJpeg, {-2147483647, -2147483647, 2147483647, 2147483647}, 0, qRgb(0, 0, 255), "JPEG over the whole range"},
    };
    for (const auto &row : rows) {
        const PrintItem item = MakePictureItem(row.Kind, row.Rect, row.Kind == pikJpeg ? jpeg : bmp, true);
        const QImage page = RenderedItem(item, 120, 80, row.XOffset);
        const QRgb corner = page.pixel(0, 0);
        // Only red and blue are compared, within 12 in sum, which leaves room for the JPEG's
        // inexact colours. The centre and the far corner must then equal the top-left corner
        // exactly, so a single colour fills the page.
        EXPECT_LE(qAbs(qRed(corner) - qRed(row.Expected)) + qAbs(qBlue(corner) - qBlue(row.Expected)), 12) << row.Why;
        EXPECT_EQ(page.pixel(60, 40), corner) << row.Why;
        EXPECT_EQ(page.pixel(119, 79), corner) << row.Why;
    }
}

// The visible part of a picture that reaches past the page is the same as on a larger page.
TEST(PictureCache, PartlyVisiblePictureDrawsAsOnALargerPage)
{
    const QImage picture = Checker(7, 5);
    for (const char *format : {"BMP"}) {
        const QString text = PictureText(picture, format);
        // The same rectangle shifted by 200 in both directions on a 400×400 page:
        // {-50,-30,163,170} becomes {150,170,363,370}. The 200×200 window at (200, 200) of the
        // larger page therefore shows the same part as the cut page.
        const QImage cut = RenderedItem(MakePictureItem(pikBitmapOrLine, {-50, -30, 163, 170}, text, true), 200, 200);
        const QImage whole = RenderedItem(MakePictureItem(pikBitmapOrLine, {150, 170, 363, 370}, text, true), 400, 400);
        EXPECT_EQ(cut, whole.copy(200, 200, 200, 200)) << format;
    }
}

} // namespace

namespace {
TEST(PictureCache, OpaqueFormForRasterIsKeptApartAndDrawsTheSame)
{
    TDecodedPictureCache cache;
    // A 9×9 one-bit bitmap with one black pixel per column, at row (i × 4) mod 9; for example,
    // column 3 is black at row 3 and column 5 at row 2.
    QImage mono(9, 9, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    for (int i = 0; i < 9; ++i)
        mono.setPixel(i, (i * 4) % 9, 1);
    const QString text = PictureText(mono, "BMP");
    const QImage decoded = cache.Picture(TPictureFormat::Bitmap, text);
    const QImage opaque = cache.Picture(TPictureFormat::Bitmap, text, true);
    EXPECT_NE(decoded.format(), QImage::Format_RGB32) << "a PDF keeps the bitmap as it is";
    EXPECT_EQ(opaque.format(), QImage::Format_RGB32);
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), opaque);
    // The plain form and the opaque form are two separate entries.
    EXPECT_EQ(cache.Count(), 2);

    // On a raster page the stretched bitmap gives exactly the pixels of the picture as decoded.
    QImage expected = WhitePage(120, 90);
    {
        QPainter painter(&expected);
        // The item's TRect {7,5,108,82} gives a 101×77 QRect at (7, 5), because the width is Right
        // minus Left and the height is Bottom minus Top.
        painter.drawImage(QRect(7, 5, 101, 77), decoded);
    }
    EXPECT_EQ(RenderedItem(MakePictureItem(pikBitmapOrLine, {7, 5, 108, 82}, text, true), 120, 90), expected);
}
} // namespace

namespace {
// A picture drawn at one size page after page: the first page stretches it, the second keeps the
// stretch, later pages copy it; every page has the pixels of the plain stretch.
TEST(PictureCache, RecurringStretchIsKeptAndCopiedWithTheSamePixels)
{
    const QImage checker = Checker(37, 23);
    const struct {
        qint32 Kind;
        const char *Format;
        TRect Rect;
        QPoint Shift;   // the page painter's own translation
        const char *Why;
    } rows[] = {
        {pikJpeg, "JPG", {11, 7, 11 + 173, 7 + 101}, {0, 0}, "JPEG stretched by an uneven ratio"},
        {pikBitmapOrLine, "BMP", {3, 2, 3 + 19, 2 + 13}, {0, 0}, "bitmap shrunk"},
        {pikBitmapOrLine, "BMP", {5, 9, 5 + 150, 9 + 92}, {6, 4}, "on a painter moved by whole pixels"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Why);
        // The shared cache is emptied so that the counts taken below come from this row alone.
        PrintPictureCache().Clear();
        const QString text = PictureText(checker, row.Format);
        const QImage decoded = DecodePictureText(row.Kind == pikJpeg ? TPictureFormat::Jpeg : TPictureFormat::Bitmap, text);
        QImage expected = WhitePage(220, 140);
        {
            QPainter painter(&expected);
            painter.translate(row.Shift);
            // The expected page is the decoded picture, converted to RGB32, stretched into the
            // item's rectangle by QPainter under the same translation.
            painter.drawImage(QRect(row.Rect.Left, row.Rect.Top, row.Rect.Right - row.Rect.Left, row.Rect.Bottom - row.Rect.Top),
                              decoded.convertToFormat(QImage::Format_RGB32));
        }
        const PrintPackage package = BuildPrintPackage({MakePictureItem(row.Kind, row.Rect, text, true)});
        int counts[3] = {};
        for (int page = 0; page < 3; ++page) {
            QImage sheet = WhitePage(220, 140);
            {
                QPainter painter(&sheet);
                painter.translate(row.Shift);
                RenderPrintPackage(package, &painter, 0, 0, rlAll);
            }
            EXPECT_EQ(sheet, expected) << "page " << page;
            // Records the shared cache's entry count after each page. The checks below compare one
            // page with the next, not absolute numbers.
            counts[page] = PrintPictureCache().Count();
        }
        EXPECT_EQ(counts[1], counts[0] + 1) << "the second page keeps the stretch";
        EXPECT_EQ(counts[2], counts[1]) << "later pages copy it";
    }
    // Left empty for the tests that follow.
    PrintPictureCache().Clear();
}

TEST(PictureCache, StretchesNotKept)
{
    // A 4 MiB cache, a quarter of which is 1,048,576 bytes. A 97×61 stretch at four bytes a pixel
    // is 23,668 bytes and fits; a 1100×1100 one is 4,840,000 bytes and is past the quarter.
    TDecodedPictureCache cache(4 * 1024 * 1024);
    const QImage opaque = Checker(40, 30);
    QImage translucent(40, 30, QImage::Format_ARGB32);
    translucent.fill(QColor(255, 0, 0, 128));
    const struct {
        QImage Image;
        QSize Size;
        bool KeptOnSecondRequest;
        const char *Why;
    } rows[] = {
        {opaque, {97, 61}, true, "an opaque picture at another size"},
        {translucent, {97, 61}, false, "transparency: blending needs the page below"},
        {opaque, {40, 30}, false, "its own size: nothing to stretch"},
        {opaque, {1100, 1100}, false, "larger than a quarter of the cache"},
        {QImage(), {10, 10}, false, "no picture"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Why);
        // In every row the first request returns null. Only a second request for the same picture
        // and size may return a kept stretch.
        EXPECT_TRUE(cache.ScaledPicture(row.Image, row.Size).isNull()) << "never on the first request";
        const QImage second = cache.ScaledPicture(row.Image, row.Size);
        EXPECT_EQ(!second.isNull(), row.KeptOnSecondRequest);
        if (!second.isNull()) {
            EXPECT_EQ(second.size(), row.Size);
            // A kept stretch is the same object on later requests.
            EXPECT_EQ(cache.ScaledPicture(row.Image, row.Size).cacheKey(), second.cacheKey()) << "then served as kept";
        }
        EXPECT_LE(cache.ByteCount(), cache.ByteLimit());
    }
}
} // namespace
