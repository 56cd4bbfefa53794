#include "GdiCanvas.h"
#include "GlyphPictures.h"
#include "TestSupport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <functional>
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

enum TFamily { Latin, Chinese };

struct TTextCase {
    TFamily family;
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
    {Chinese, 75, false, false, "收件人 北京市海淀区中关村大街12号", {20, 100}, {0, 0}, qRgb(0, 0, 0), "9 pt at 600 dpi, Chinese"},
    {Chinese, 75, false, false, "收件人 北京市海淀区中关村大街12号", {20, 100}, {0, 0}, qRgb(0, 0, 0), "again: now from the cache"},
    {Latin, 66, false, false, "Tel: 0571-88886666, No. 42", {3, 80}, {0, 0}, qRgb(200, 0, 0), "Latin just above Qt's limit, red"},
    {Latin, 100, true, false, "Bold WAYBILL 运单", {10, 120}, {7, 5}, qRgb(0, 0, 255), "bold on a shifted canvas"},
    {Chinese, 90, false, true, "斜体 italic Ww", {10, 120}, {0, 0}, qRgb(0, 0, 0), "italic: glyphs overlap their neighbours"},
    {Chinese, 75, false, false, "边缘 edge", {-30, 40}, {0, 0}, qRgb(0, 0, 0), "cut by the sheet's left and top edges"},
    {Chinese, 75, false, false, "右边 right", {560, 700}, {0, 0}, qRgb(0, 0, 0), "cut by the right and bottom edges"},
    {Latin, 80, false, false, "1234567890 ¥ ₩ ½", {10, 200}, {-3, 11}, qRgb(0, 128, 0), "digits and symbols"},
    {Latin, 83, false, false, "Waybill 123", {100, 200}, {0, 0}, qRgb(0, 0, 0), "10 pt at 600 dpi"},
    {Latin, 83, false, false, "Waybill 456", {100, 200}, {0, 0}, qRgb(0, 0, 0), "the same place, partly kept"},
    {Chinese, 75, false, false, "收件人 北京市海淀区中关村大街12号", {20, 100}, {0, 0}, qRgb(0, 0, 0),
     "kept characters over another page"},
};

// The canvas as the page renderer sets it up for text.
void SetUpCanvas(QPainter &painter, const QStringList &families, int pixels, bool bold = false, bool italic = false)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixels);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    PrepareGdiPainter(&painter);
    painter.setFont(font);
}

void DrawCase(QPainter &painter, const TTextCase &row)
{
    // Chinese in a Latin row comes from the Chinese font, not from whatever fontconfig falls back to.
    SetUpCanvas(painter, row.family == Latin ? QStringList{TestLatinFamily, TestChineseFamily} : QStringList{TestChineseFamily},
                row.pixels, row.bold, row.italic);
    painter.translate(row.shift);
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

// Every kind of font file prints the painter's own pixels: from glyph pictures where they take the
// font, drawn by Qt where they decline it. Pictures need the font's tables to tell a real font from
// Qt's box engine: TrueType and OpenType with CFF outlines have them, Type 1 has none. One family
// comes in both URW kinds; its foundry picks the file.
TEST(GlyphPictures, EveryFontKindPrintsThePaintersPixels)
{
    static const struct {
        const char *family;
        const char *file;   // the file the family names, to see that it is installed
        bool pictured;
        const char *kind;
    } rows[] = {
        {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", true, "TrueType"},
        {"WenQuanYi Zen Hei", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", true, "TrueType collection"},
        {"Nimbus Sans [UKWN]", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", true,
         "OpenType with CFF outlines"},
        {"Nimbus Sans [urw]", "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1", false, "Type 1"},
    };
    const QString text = QStringLiteral("Waybill 0571-88886666");
    QStringList missing;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.kind);
        if (!QFile::exists(QString::fromUtf8(row.file))) {
            missing << QString::fromUtf8(row.file);
            continue;
        }
        ClearGlyphPictures();
        QImage painted = WhiteSheet(1200, 200), printed = painted.copy(), pictured = painted.copy();
        const auto draw = [&](QImage &sheet, const std::function<void(QPainter &)> &how) {
            QPainter painter(&sheet);
            SetUpCanvas(painter, {QString::fromUtf8(row.family)}, 83);
            painter.setPen(Qt::black);
            how(painter);
        };
        draw(painted, [&](QPainter &painter) { painter.drawText(QPoint(20, 40 + painter.fontMetrics().ascent()), text); });
        draw(printed, [&](QPainter &painter) { GdiTextOut(&painter, 20, 40, text); });
        bool tookIt = false;
        draw(pictured, [&](QPainter &painter) {
            tookIt = DrawTextFromGlyphPictures(&painter, QPointF(20, 40 + painter.fontMetrics().ascent()), text);
        });
        EXPECT_GT(InkedPixels(printed), 500) << "the text must not come out blank";
        EXPECT_TRUE(printed == painted) << "differing pixels";
        EXPECT_EQ(tookIt, row.pictured);
        if (tookIt) {
            EXPECT_TRUE(pictured == painted) << "differing pixels from the pictures";
        }
    }
    ClearGlyphPictures();
    if (!missing.isEmpty())
        GTEST_SKIP() << "not installed (scripts/install-deps.sh installs them): " << missing.join(", ").toStdString();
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
        QFont font(TestChineseFamily);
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
    QFont font(TestChineseFamily);
    font.setPixelSize(75);
    painter.setFont(font);
    painter.setPen(Qt::black);
    EXPECT_FALSE(DrawTextFromGlyphPictures(&painter, QPointF(10, 100), QStringLiteral("矢量")));
}
