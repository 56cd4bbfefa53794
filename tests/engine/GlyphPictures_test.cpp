#include "GdiCanvas.h"
#include "GlyphPictures.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QImage WhiteSheet(int width, int height)
{
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    return sheet;
}

// A page that already holds ink of several colours, the pens' among them, below the text.
QImage StripedSheet(int width, int height)
{
    QImage sheet = WhiteSheet(width, height);
    static const QRgb stripes[] = {qRgb(0, 0, 0), qRgb(200, 0, 0), qRgb(0, 0, 255), qRgb(240, 240, 0)};
    for (int x = 0; x < width; x += 23)
        for (int y = 0; y < height; ++y)
            for (int w = 0; w < 5 && x + w < width; ++w)
                sheet.setPixel(x + w, y, stripes[(x / 23) % 4]);
    return sheet;
}

int InkedPixels(const QImage &sheet)
{
    int count = 0;
    for (int y = 0; y < sheet.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(sheet.constScanLine(y));
        for (int x = 0; x < sheet.width(); ++x)
            count += (line[x] & 0xffffff) != 0xffffff;
    }
    return count;
}

struct TTextCase {
    const char *family;
    int pixels;
    bool bold, italic;
    const char *text;
    QPointF baseline;
    QPoint shift;   // a translation of the canvas
    QRgb color;
    const char *rule;
};

// The same text drawn by the painter and from glyph pictures must give the same pixels.
const TTextCase TextCases[] = {
    {"宋体", 75, false, false, "收件人 北京市海淀区中关村大街12号", {20, 100}, {0, 0}, qRgb(0, 0, 0), "9 pt at 600 dpi, Chinese"},
    {"宋体", 75, false, false, "收件人 北京市海淀区中关村大街12号", {20, 100}, {0, 0}, qRgb(0, 0, 0), "again: now from the cache"},
    {"Arial", 66, false, false, "Tel: 0571-88886666, No. 42", {3, 80}, {0, 0}, qRgb(200, 0, 0), "Latin just above Qt's limit, red"},
    {"Arial", 100, true, false, "Bold WAYBILL 运单", {10, 120}, {7, 5}, qRgb(0, 0, 255), "bold on a shifted canvas"},
    {"宋体", 90, false, true, "斜体 italic Ww", {10, 120}, {0, 0}, qRgb(0, 0, 0), "italic: glyphs overlap their neighbours"},
    {"宋体", 75, false, false, "边缘 edge", {-30, 40}, {0, 0}, qRgb(0, 0, 0), "cut by the sheet's left and top edges"},
    {"宋体", 75, false, false, "右边 right", {560, 700}, {0, 0}, qRgb(0, 0, 0), "cut by the right and bottom edges"},
    {"Arial", 80, false, false, "1234567890 ¥ ₩ ½", {10, 200}, {-3, 11}, qRgb(0, 128, 0), "digits and symbols"},
    {"Arial", 83, false, false, "Waybill 123", {100, 200}, {0, 0}, qRgb(0, 0, 0), "10 pt at 600 dpi"},
    {"Arial", 83, false, false, "Waybill 456", {100, 200}, {0, 0}, qRgb(0, 0, 0), "the same place, partly kept"},
    {"宋体", 75, false, false, "收件人 北京市海淀区中关村大街12号", {20, 100}, {0, 0}, qRgb(0, 0, 0),
     "kept characters over another page"},
};

void DrawCase(QPainter &painter, const TTextCase &row)
{
    QFont font(QString::fromUtf8(row.family));
    font.setPixelSize(row.pixels);
    font.setWeight(row.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(row.italic);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    PrepareGdiPainter(&painter);
    painter.translate(row.shift);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(row.color));
}

// Draws the row's text on `painted` with the painter's drawText and on `pictured` from glyph
// pictures; false when the pictures declined.
bool DrawBoth(QImage &painted, QImage &pictured, const TTextCase &row)
{
    {
        QPainter painter(&painted);
        DrawCase(painter, row);
        painter.drawText(row.baseline, QString::fromUtf8(row.text));
    }
    QPainter painter(&pictured);
    DrawCase(painter, row);
    return DrawTextFromGlyphPictures(&painter, row.baseline, QString::fromUtf8(row.text));
}

} // namespace

TEST(GlyphPictures, TextFromPicturesHasThePaintersOwnPixels)
{
    ClearGlyphPictures();
    for (const TTextCase &row : TextCases) {
        SCOPED_TRACE(row.rule);
        const bool striped = &row == &TextCases[std::size(TextCases) - 1];
        QImage painted = striped ? StripedSheet(640, 720) : WhiteSheet(640, 720);
        QImage pictured = painted.copy();
        ASSERT_TRUE(DrawBoth(painted, pictured, row));
        if (striped) {
            EXPECT_FALSE(pictured == StripedSheet(640, 720)) << "the text must not come out blank";
        } else {
            EXPECT_GT(InkedPixels(pictured), 500) << "the text must not come out blank";
        }
        EXPECT_TRUE(painted == pictured) << "differing pixels";
    }
    EXPECT_GT(GlyphPictureStats().Count, 0);
}

TEST(GlyphPictures, TheCacheKeepsToItsBound)
{
    ClearGlyphPictures();
    SetGlyphPictureLimit(4000);   // a handful of 75-pixel glyphs
    const TTextCase &row = TextCases[0];
    for (int pass = 0; pass < 2; ++pass) {
        QImage painted = WhiteSheet(640, 200);
        QImage pictured = WhiteSheet(640, 200);
        ASSERT_TRUE(DrawBoth(painted, pictured, row));
        EXPECT_TRUE(painted == pictured) << "pass " << pass;
        EXPECT_LE(GlyphPictureStats().Bytes, 4000);
        EXPECT_GT(GlyphPictureStats().Count, 0);
    }
    SetGlyphPictureLimit(32 << 20);
    ClearGlyphPictures();
}

// Kept characters are cut to their page: a character cut by the edge of one page comes out whole on
// a larger one, and one that lies beyond a smaller page leaves it untouched.
TEST(GlyphPictures, PagesOfAnotherSizeGetTheirOwnPixels)
{
    ClearGlyphPictures();
    const TTextCase &row = TextCases[6];   // cut by the right and bottom edges of 640 x 720
    for (const QSize size : {QSize(640, 720), QSize(900, 900), QSize(400, 400), QSize(640, 720)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        QImage painted = WhiteSheet(size.width(), size.height());
        QImage pictured = painted.copy();
        ASSERT_TRUE(DrawBoth(painted, pictured, row));
        EXPECT_TRUE(painted == pictured) << "differing pixels";
    }
    ClearGlyphPictures();
}

// Where the pictures cannot give the painter's pixels, nothing is drawn and the caller draws.
TEST(GlyphPictures, DeclinesWhatItCannotDrawAlike)
{
    struct TDecline {
        std::function<void(QPainter &, QFont &)> setUp;
        const char *text;
        const char *rule;
    } rows[] = {
        {[](QPainter &, QFont &font) { font.setPixelSize(40); }, "小字", "Qt caches glyphs this small itself"},
        {[](QPainter &painter, QFont &) { painter.rotate(90); }, "转动", "a turned canvas"},
        {[](QPainter &painter, QFont &) { painter.scale(2, 2); }, "放大", "a scaled canvas"},
        {[](QPainter &painter, QFont &) { painter.translate(0.5, 0); }, "半像素", "a half-pixel shift"},
        {[](QPainter &, QFont &font) { font.setUnderline(true); }, "下划线", "underlined"},
        {[](QPainter &, QFont &font) { font.setStrikeOut(true); }, "删除线", "struck out"},
        {[](QPainter &painter, QFont &) { painter.setPen(Qt::NoPen); }, "无笔", "no pen"},
        {[](QPainter &painter, QFont &) { painter.setOpacity(0.5); }, "半透明", "half opaque"},
        {[](QPainter &painter, QFont &) { painter.setPen(QColor(0, 0, 255, 128)); }, "半透明", "a translucent pen"},
        {[](QPainter &painter, QFont &) { painter.setClipRect(0, 0, 200, 200); }, "剪切", "clipped"},
        {[](QPainter &, QFont &) {}, "שלום", "right to left"},
        {[](QPainter &, QFont &) {}, "两行\n文字", "a line break"},
        {[](QPainter &, QFont &) {}, "", "empty"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.rule);
        QImage sheet = WhiteSheet(400, 300);
        QPainter painter(&sheet);
        QFont font(QStringLiteral("宋体"));
        font.setPixelSize(75);
        painter.setPen(Qt::black);
        row.setUp(painter, font);
        painter.setFont(font);
        EXPECT_FALSE(DrawTextFromGlyphPictures(&painter, QPointF(10, 100), QString::fromUtf8(row.text)));
        painter.end();
        EXPECT_EQ(InkedPixels(sheet), 0);
    }

    // A vector device records the text itself.
    QTemporaryDir dir;
    QPdfWriter writer(dir.filePath(QStringLiteral("text.pdf")));
    QPainter painter(&writer);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(75);
    painter.setFont(font);
    painter.setPen(Qt::black);
    EXPECT_FALSE(DrawTextFromGlyphPictures(&painter, QPointF(10, 100), QStringLiteral("矢量")));
}
