/*
 * Tests RenderPrintPackage, which draws a print package's items onto a QPainter at an x, y offset,
 * either one layer or all of them. Each test builds items, renders them onto a white QImage or a
 * PDF, and compares the result with what QPainter draws in the same font, or with expected ink
 * bounds and pixel counts that follow the Windows canvas's rules for lines, pens and shapes. It
 * also covers the global drawing hooks and the page background resolver, which tests install and
 * RenderTest clears, as well as search highlighting, text search, and damaged items with huge
 * coordinates that must draw only their visible part, and quickly.
 */
#include "FileLog.h"
#include "GdiCanvas.h"
#include "PrintRender.h"
#include "PrintPageHeader.h"
#include "QelvFont.h"
#include "RenderFixtures.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPainter>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QPageSize>
#include <QPdfWriter>
#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

namespace {

class TLogFolderEnvironment : public ::testing::Environment {
public:
    // One temporary program folder serves every test in the binary; the log writer is stopped
    // before the folder is removed.
    void SetUp() override { FFolder = std::make_unique<TTempProgramFolder>(); }
    void TearDown() override
    {
        StopLogWriter();
        FFolder.reset();
    }
private:
    std::unique_ptr<TTempProgramFolder> FFolder;
};
// Registering at static initialisation makes gtest run SetUp before the first test.
[[maybe_unused]] ::testing::Environment *const LogFolder =
    ::testing::AddGlobalTestEnvironment(new TLogFolderEnvironment);

// Unsets every hook when a test ends, whatever it installed.
class RenderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        PageBackgroundResolver = nullptr;
        Barcode1dDrawHook = nullptr;
        Code2dDrawHook = nullptr;
        Kind7DrawHook = nullptr;
    }
};

// One painter draws the layers in the order given onto the same page, so later layers paint over
// earlier ones.
void Render(QImage &page, const PrintPackage &package, int x, int y, std::initializer_list<int> layers)
{
    QPainter painter(&page);
    for (int layer : layers)
        RenderPrintPackage(package, &painter, x, y, layer);
}

// Defaults to a 400 by 300 white page at 96 dpi.
QImage Rendered(const QList<PrintItem> &items, int x, int y, std::initializer_list<int> layers, int width = 400,
                int height = 300, int dpi = 96)
{
    QImage page = WhitePage(width, height, dpi);
    Render(page, BuildPrintPackage(items), x, y, layers);
    return page;
}

// The font the item asks for, built here from the installed font rather than by the code under test.
QFont InstalledFont(const QString &name, int size, int dpi)
{
    QFont font(name);
    // Points to pixels at the given dpi, rounded half away from zero: 10 pt at 96 dpi is 13.33, so
    // 13 pixels.
    font.setPixelSize(int(std::lround(size * dpi / 72.0)));
    // Kerning off, full hinting and no antialiasing make this reference font render exactly as the
    // renderer does, which the image comparisons require.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    return font;
}

TEST_F(RenderTest, FontHeightIsPointsTimesResolutionOver72RoundedHalfAway)
{
    static const struct { int Size, Dpi, Pixels; } Rows[] = {
        {10, 96, 13},   // 13.33
        {9, 96, 12},    // exactly 12
        {10, 600, 83},  // 83.33
        {3, 60, 3},     // 2.5 rounds away from zero
        {-3, 60, -3},
    };
    // The pixel height is Size * Dpi / 72 rounded half away from zero; negative sizes round the
    // same way in the mirror.
    for (const auto &row : Rows)
        EXPECT_EQ(GdiFontPixelHeight(row.Size, row.Dpi), row.Pixels) << row.Size << "pt at " << row.Dpi;
}

TEST_F(RenderTest, LineTypesRunBetweenTheirCornersWithoutTheEndPixel)
{
    // Type 2 at (10, 10, 110, 60) with offsets (5, 5) runs from (115, 15) to (15, 65).
    for (int dpi : {96, 600}) {
        // The same coordinates give the same pixels at 600 dpi, so the line rule does not depend
        // on resolution.
        const QImage page = Rendered({MakeLineItem({10, 10, 110, 60}, 2)}, 5, 5, {0}, 200, 100, dpi);
        EXPECT_TRUE(IsInk(page.pixel(115, 15))) << dpi;
        EXPECT_FALSE(IsInk(page.pixel(15, 65))) << dpi;
        // Ink runs from x 16 to 115: the start at (115, 15) is drawn and the end at (15, 65) is
        // not, giving 100 pixels, one per column.
        EXPECT_EQ(InkBounds(page), QRect(QPoint(16, 15), QPoint(115, 65))) << dpi;
        EXPECT_EQ(InkCount(page), 100) << "one pixel per column, the end left out, at " << dpi;
    }
    static const struct { int Type; QRect Ink; } Rows[] = {
        {0, QRect(QPoint(10, 35), QPoint(109, 35))},   // across the middle
        {1, QRect(QPoint(60, 10), QPoint(60, 59))},    // down the middle
        {3, QRect(QPoint(10, 10), QPoint(109, 60))},   // top-left to bottom-right: the tie at 109 rounds down
    };
    for (const auto &row : Rows) {
        const QImage page = Rendered({MakeLineItem({10, 10, 110, 60}, row.Type)}, 0, 0, {0}, 200, 100);
        EXPECT_EQ(InkBounds(page), row.Ink) << "type " << row.Type;
        // A vertical line over 50 rows has 50 pixels and the others 100 over 100 columns; the end
        // pixel is never drawn.
        EXPECT_EQ(InkCount(page), 100 - (row.Type == 1 ? 50 : 0)) << "type " << row.Type;
    }
    // Line types outside 0 to 3 draw nothing.
    EXPECT_EQ(InkCount(Rendered({MakeLineItem({10, 10, 110, 60}, 4)}, 0, 0, {0}, 200, 100)), 0) << "unknown type";
}

TEST_F(RenderTest, PenStylesAndWidthsOfALine)
{
    // A 100-pixel line across; dashed styles use the cosmetic pens' lengths, only at one pixel.
    static const struct { qint32 Style; int Width; int Ink; const char *Rule; } Rows[] = {
        {0, 0, 100, "solid, width 0 is one pixel"},
        {0, 1, 100, "solid, width 1"},
        {1, 1, 76, "dash 18 on, 6 off"},
        {2, 0, 51, "dot 3 on, 3 off"},
        {3, 1, 52, "dash dot 9, 6, 3, 6"},
        {4, 1, 64, "dash dot dot 9, 3, 3, 3, 3, 3"},
        {5, 1, 0, "clear draws nothing"},
        {6, 1, 100, "inside frame is solid on a line"},
        {7, 1, 100, "user style without dashes is a solid pixel line"},
        {8, 1, 50, "alternate sets every other pixel"},
        {8, 5, 50, "alternate stays one pixel"},
    };
    // For a dash of 18 on and 6 off over 100 pixels, four 24-pixel cycles give 72 on, and 4 more
    // from the next dash make 76; dots of 3 on and 3 off give 16 cycles of 48 plus 3 more, 51.
    for (const auto &row : Rows) {
        // A 100-pixel horizontal line at y 15, halfway between 10 and 20.
        const QImage page = Rendered({MakeLineItem({10, 10, 110, 20}, 0, row.Style, row.Width)}, 0, 0, {0}, 200, 40);
        EXPECT_EQ(InkCount(page), row.Ink) << row.Rule;
    }
    // A wide dashed pen draws solid, as the Windows canvas's dashes exist only at one pixel.
    EXPECT_EQ(Rendered({MakeLineItem({10, 10, 110, 20}, 0, 1, 3)}, 0, 0, {0}, 200, 40),
              Rendered({MakeLineItem({10, 10, 110, 20}, 0, 0, 3)}, 0, 0, {0}, 200, 40));
    // A 3-pixel pen over 100 columns leaves at least 300 pixels of ink.
    EXPECT_GE(InkCount(Rendered({MakeLineItem({10, 10, 110, 20}, 0, 0, 3)}, 0, 0, {0}, 200, 40)), 300);
}

TEST_F(RenderTest, ShapesCoverTheirRectangleAsTheWindowsCanvas)
{
    static const struct {
        qint32 Code;      // 1 ellipse, 2 rectangle, 3 rounded rectangle, 4 rounded square, 5 square, 6 circle
        int Width;
        bool Filled;
        qint32 Style;
        QRect Ink;
        const char *Rule;
    } Rows[] = {
        {5, 0, false, 0, QRect(QPoint(25, 0), QPoint(75, 50)), "square outline of four lines, 25 to 75"},
        {2, 0, false, 0, QRect(QPoint(0, 0), QPoint(100, 50)), "lines reach the far corner"},
        {2, 0, true, 0, QRect(QPoint(0, 0), QPoint(99, 49)), "filled: right and bottom edge excluded"},
        {2, 0, true, 5, QRect(QPoint(0, 0), QPoint(98, 48)), "filled without a pen: one pixel less"},
        {1, 0, true, 0, QRect(QPoint(0, 0), QPoint(99, 49)), "ellipse"},
        {1, 0, false, 0, QRect(QPoint(0, 0), QPoint(99, 49)), "ellipse outline"},
        {6, 0, true, 0, QRect(QPoint(25, 0), QPoint(74, 49)), "circle centred in the rectangle"},
        {3, 0, true, 0, QRect(QPoint(0, 0), QPoint(99, 49)), "rounded rectangle"},
        {4, 0, false, 0, QRect(QPoint(25, 0), QPoint(74, 49)), "rounded square"},
        {2, 4, true, 6, QRect(QPoint(2, 2), QPoint(98, 48)), "inside frame keeps a wide pen in the inset figure"},
    };
    // Each row draws into 100 by 50; the square, circle and rounded square take the centred 50 by
    // 50 part starting at x 25.
    for (const auto &row : Rows) {
        const QImage page =
            Rendered({MakeShapeItem({0, 0, 100, 50}, row.Code, row.Width, row.Filled, row.Style)}, 0, 0, {0}, 120, 70);
        // Outlines reach the far corner, while fills stop one pixel short, and one more without a
        // pen.
        EXPECT_EQ(InkBounds(page), row.Ink) << row.Rule;
    }
    // An outline leaves the inside white; a filled shape does not.
    const QImage outline = Rendered({MakeShapeItem({0, 0, 100, 50}, 1, 0, false)}, 0, 0, {0}, 120, 70);
    EXPECT_FALSE(IsInk(outline.pixel(50, 25)));
    const QImage filled = Rendered({MakeShapeItem({0, 0, 100, 50}, 1, 0, true, 0, 0x0000FF)}, 0, 0, {0}, 120, 70);
    EXPECT_EQ(filled.pixel(50, 25), qRgb(255, 0, 0)) << "fill and pen in the item's colour (BGR)";
    // A filled figure's dashed outline shows solid: its gaps take the fill colour.
    EXPECT_EQ(Rendered({MakeShapeItem({0, 0, 100, 50}, 2, 1, true, 1)}, 0, 0, {0}, 120, 70),
              Rendered({MakeShapeItem({0, 0, 100, 50}, 2, 1, true, 0)}, 0, 0, {0}, 120, 70));
    EXPECT_LT(InkCount(Rendered({MakeShapeItem({0, 0, 100, 50}, 1, 1, false, 2)}, 0, 0, {0}, 120, 70)),
              InkCount(Rendered({MakeShapeItem({0, 0, 100, 50}, 1, 1, false, 0)}, 0, 0, {0}, 120, 70)))
        << "an unfilled dotted outline has gaps";
    // Offsets move the shape.
    EXPECT_EQ(InkBounds(Rendered({MakeShapeItem({0, 0, 100, 50}, 5, 0, false)}, 7, 3, {0}, 120, 70)),
              QRect(QPoint(32, 3), QPoint(82, 53)));
}

TEST_F(RenderTest, RightAlignedTextEndsAtTheRightEdge)
{
    const QString text = QStringLiteral("Waybill 123");
    for (int dpi : {96, 600}) {
        const int scale = dpi / 96;
        // At 600 dpi every coordinate is multiplied by 6, so the item keeps the same share of the
        // page.
        PrintItem item = MakeTextItem(text, {100 * scale, 20 * scale, 300 * scale, 80 * scale});
        // Horizontal alignment 3 puts the text's right end at the rectangle's right edge.
        item.SetHAlign(3);
        const QImage page = Rendered({item}, 4, 6, {0}, 320 * scale, 100 * scale, dpi);

        QImage expected = WhitePage(page.width(), page.height(), dpi);
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(InstalledFont(QStringLiteral("Arial"), 10, dpi));
        const QFontMetrics metrics(painter.font(), &expected);
        const int width = metrics.horizontalAdvance(text);
        // The right edge minus the advance, plus the x offset of 4; the baseline is the
        // rectangle's top plus the y offset of 6 plus the ascent.
        painter.drawText(QPoint(300 * scale - width + 4, 20 * scale + 6 + metrics.ascent()), text);
        painter.end();
        EXPECT_EQ(page, expected) << "text starts at right - width, top-left at the rectangle's top, " << dpi << " dpi";
        EXPECT_EQ(metrics.height() > 0, true);
    }
}

// Texts one after another in faces, sizes, styles and resolutions that differ in one thing each:
// every one comes out in its own font, as the painter draws that font, whichever came before it.
TEST_F(RenderTest, EachTextTakesItsOwnFontWhateverCameBefore)
{
    // Latin and Chinese characters together, so a wrong font or a fallback shows up in either
    // part.
    const QString text = QStringLiteral("Waybill 运单");
    static const struct {
        const QString &Family;
        int Size;
        bool Bold, Italic, Underline, StrikeOut;
        int Dpi;
    } Rows[] = {
        {TestLatinFamily, 10, false, false, false, false, 96},
        {TestChineseFamily, 10, false, false, false, false, 96},    // another face
        {TestLatinFamily, 12, false, false, false, false, 96},      // another size
        {TestLatinFamily, 10, true, false, false, false, 96},       // bold
        {TestLatinFamily, 10, false, true, false, false, 96},       // italic
        {TestLatinFamily, 10, false, false, true, false, 96},       // underlined
        {TestLatinFamily, 10, false, false, false, true, 96},       // struck out
        {TestLatinFamily, 10, false, false, false, false, 192},     // another resolution
    };
    // The second pass makes the first row follow the 192-dpi row, not only a fresh start.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto &row : Rows) {
            const int scale = row.Dpi / 96;
            PrintItem item = MakeTextItem(text, {10 * scale, 10 * scale, 290 * scale, 50 * scale}, row.Family, row.Size);
            item.SetBold(row.Bold);
            item.SetItalic(row.Italic);
            item.SetUnderline(row.Underline);
            item.SetStrikeOut(row.StrikeOut);
            const QImage page = Rendered({item}, 0, 0, {0}, 300 * scale, 60 * scale, row.Dpi);

            QImage expected = WhitePage(page.width(), page.height(), row.Dpi);
            QPainter painter(&expected);
            QFont font = InstalledFont(row.Family, row.Size, row.Dpi);
            font.setBold(row.Bold);
            font.setItalic(row.Italic);
            font.setUnderline(row.Underline);
            font.setStrikeOut(row.StrikeOut);
            painter.setFont(font);
            // The reference draws at the rectangle's top-left, with the baseline at the top plus
            // the ascent.
            painter.drawText(QPoint(10 * scale, 10 * scale + painter.fontMetrics().ascent()), text);
            painter.end();
            EXPECT_EQ(page, expected) << qPrintable(row.Family) << " " << row.Size << " bold " << row.Bold << " italic "
                                      << row.Italic << " underline " << row.Underline << " strike-out "
                                      << row.StrikeOut << " at " << row.Dpi << " dpi, pass " << pass;
        }
}

// The same on a PDF, read back by poppler: pages whose one text changes face, size or weight from
// the page before come out with the words where, and in the fonts, the painter's own text puts them.
TEST_F(RenderTest, PdfPagesTakeEachTextsOwnFont)
{
    static const struct {
        const QString &Family;
        int Size;
        bool Bold;
    } Pages[] = {{TestLatinFamily, 10, false}, {TestLatinFamily, 16, false}, {TestChineseFamily, 16, false},
                 {TestChineseFamily, 16, true}, {TestLatinFamily, 10, false}};
    const QString text = QStringLiteral("Waybill");
    QTemporaryDir dir;
    // Writes the five pages either through RenderPrintPackage or straight through QPainter in the
    // same font; the two files must read back alike.
    const auto write = [&](const QString &file, bool ours) {
        QPdfWriter writer(file);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QSizeF(100, 30), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        for (const auto &page : Pages) {
            // Only pages after the first need newPage; the address comparison finds the first
            // array element.
            if (&page != Pages)
                writer.newPage();
            if (ours) {
                PrintItem item = MakeTextItem(text, {100, 100, 2000, 600}, page.Family, page.Size);
                item.SetBold(page.Bold);
                // rlAll draws every layer in one call.
                RenderPrintPackage(BuildPrintPackage({item}), &painter, 0, 0, rlAll);
                continue;
            }
            QFont font = InstalledFont(page.Family, page.Size, 600);
            font.setBold(page.Bold);
            painter.setFont(font);
            painter.drawText(QPoint(100, 100 + painter.fontMetrics().ascent()), text);
        }
    };
    const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
    const QString painters = dir.filePath(QStringLiteral("painter.pdf"));
    write(ours, true);
    write(painters, false);
    // The pages as read; pdftotext's head names each file's creation time, which the two files,
    // written a moment apart, need not share.
    const auto read = [](const char *program, const QStringList &arguments) {
        QByteArray out;
        RunProgram(QString::fromLatin1(program), arguments, QByteArray(), &out);
        const QString text = QString::fromUtf8(out);
        // Everything before <doc> is dropped, including the head with the creation time.
        const qsizetype body = text.indexOf(QStringLiteral("<doc>"));
        return body < 0 ? text : text.mid(body);
    };
    // Each page is read alone with -f and -l, so a mismatch names its page.
    for (int page = 1; page <= int(std::size(Pages)); ++page) {
        const QString number = QString::number(page);
        const QStringList range{QStringLiteral("-f"), number, QStringLiteral("-l"), number};
        const QString words = read("pdftotext", range + QStringList{QStringLiteral("-bbox"), ours, QStringLiteral("-")});
        EXPECT_TRUE(words.contains(text)) << page;
        EXPECT_EQ(words, read("pdftotext", range + QStringList{QStringLiteral("-bbox"), painters, QStringLiteral("-")}))
            << "page " << page;
        // pdffonts names the page's fonts after their subset tags; the faces and weights must agree.
        static const QRegularExpression Subset(QStringLiteral("[A-Z]{6}\\+"));
        EXPECT_EQ(read("pdffonts", range + QStringList{ours}).remove(Subset),
                  read("pdffonts", range + QStringList{painters}).remove(Subset))
            << "page " << page;
    }
}

TEST_F(RenderTest, VerticalAndCentredAlignment)
{
    const QString text = QStringLiteral("Mid");
    const QFont font = InstalledFont(QStringLiteral("Arial"), 10, 96);
    QImage probe = WhitePage(10, 10);
    const QFontMetrics metrics(font, &probe);
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    static const struct { bool HasH; int H; bool HasV; int V; } Rows[] = {
        {true, 2, true, 2}, {true, 1, true, 3}, {false, 3, true, 1}, {true, 7, true, 9},
    };
    for (const auto &row : Rows) {
        // The rectangle is 181 wide and 80 tall.
        PrintItem item = MakeTextItem(text, {10, 10, 191, 90});
        if (row.HasH)
            item.SetHAlign(row.H);
        if (row.HasV)
            item.SetVAlign(row.V);
        // Only horizontal value 2 centres, at x = 10 + (181 - w) / 2; any other value, the unknown
        // 7 included, and no value at all keep the left edge.
        const int x = !row.HasH || row.H != 2 ? 10 : 10 + (181 - w) / 2;
        // Vertical 1 is the top and 2 centres in the 80-pixel height; any other value, 3 or the
        // unknown 9, puts the text's bottom at 90.
        const int y = row.V == 1 ? 10 : row.V == 2 ? 10 + (80 - h) / 2 : 90 - h;
        QImage expected = WhitePage(200, 100);
        QPainter painter(&expected);
        painter.setFont(font);
        painter.drawText(QPoint(x, y + metrics.ascent()), text);
        painter.end();
        EXPECT_EQ(Rendered({item}, 0, 0, {0}, 200, 100), expected) << row.H << "/" << row.V;
    }
}

TEST_F(RenderTest, TurnedTextStaysInItsRectangle)
{
    const QString text = QStringLiteral("Turned text");
    for (int dpi : {96, 600}) {
        const int scale = dpi / 96;
        QImage probe = WhitePage(10, 10, dpi);
        const QFontMetrics metrics(InstalledFont(QStringLiteral("Arial"), 12, dpi), &probe);
        const int w = metrics.horizontalAdvance(text);
        const int h = metrics.height();
        static const int Rotations[] = {900, 1800, 2700};
        for (int rotation : Rotations) {
            // At 900 and 2700 the text runs up or down, so its rectangle is h wide and w tall; at
            // 1800 it is w by h.
            const bool upright = rotation != 1800;
            const TRect rect{20 * scale, 30 * scale, 20 * scale + (upright ? h : w), 30 * scale + (upright ? w : h)};
            PrintItem item = MakeTextItem(text, rect, QStringLiteral("Arial"), 12);
            item.SetRotatable(true);
            item.SetRotation(rotation);
            item.SetUnderline(true);
            const QImage page = Rendered({item}, 3, 2, {0}, 200 * scale, 200 * scale, dpi);
            const QRect ink = InkBounds(page);
            // Allowed ink is the rectangle moved by offsets 3 and 2, with the right and bottom
            // edges excluded.
            const QRect allowed(QPoint(rect.Left + 3, rect.Top + 2), QPoint(rect.Right + 3 - 1, rect.Bottom + 2 - 1));
            ASSERT_FALSE(ink.isNull()) << rotation;
            EXPECT_TRUE(allowed.contains(ink)) << rotation << " at " << dpi << ": ink " << ink.x() << "," << ink.y()
                                               << " " << ink.width() << "x" << ink.height();
            // Turned text is taller than it is wide; upside-down text is wider than it is tall.
            EXPECT_EQ(ink.height() > ink.width(), upright) << rotation;
            // The underline of the item's own flag runs along the text: for 900 at the right edge.
            if (rotation == 900) {
                // Three quarters of the advance w is a lower bound for a column holding the whole
                // turned line with its underline.
                EXPECT_GT(ink.height(), w * 3 / 4);
            }
        }
    }
}

TEST_F(RenderTest, NotRotatableTextIsDrawnUprightWithoutStyles)
{
    // Rotation and bold are set but rotatable is not, so the page must match the plain item.
    PrintItem turned = MakeTextItem(QStringLiteral("Plain"), {10, 10, 190, 60});
    turned.SetRotation(900);
    turned.SetBold(true);
    PrintItem plain = MakeTextItem(QStringLiteral("Plain"), {10, 10, 190, 60});
    EXPECT_EQ(Rendered({turned}, 0, 0, {0}), Rendered({plain}, 0, 0, {0}));
    PrintItem bold = plain;
    bold.SetBold(true);
    // Bold does change the page on its own, so the equality above cannot pass by accident.
    EXPECT_NE(Rendered({bold}, 0, 0, {0}), Rendered({plain}, 0, 0, {0}));
}

// One item of every kind, each in its own 40-pixel column, hooks drawing a block into their rectangle.
struct TEveryKind {
    QList<PrintItem> Items;
    QList<QRect> Columns;   // per item
};

TEveryKind EveryKind()
{
    TEveryKind every;
    // Item n's rectangle is x 10 + 40n to 40 + 40n and y 10 to 40; its checked column is 40 wide
    // and 60 tall from x 10 + 40n, so ink that spills out lands in a neighbour's column.
    auto column = [&](int index) { return TRect{10 + 40 * index, 10, 40 + 40 * index, 40}; };
    every.Items << MakeTextItem(QStringLiteral("T"), column(0));
    every.Items << MakePictureItem(pikJpeg, column(1), PictureText(SolidImage(30, 30, Qt::blue), "JPG"), true);
    every.Items << MakePictureItem(pikBitmapOrLine, column(2), PictureText(SolidImage(30, 30, Qt::green), "BMP"), true);
    TFont font;
    every.Items << BuildPageBackgroundItem(font, 30, 30, QStringLiteral("page"));
    // The built background is copied, moved into column 3 and stretched, then written back over
    // the list's last entry.
    PrintItem background = every.Items.last();
    background.SetRect(column(3));
    background.SetStretch(true);
    every.Items.last() = background;
    // Items 4 to 6 are text items retagged with the hook-drawn kinds.
    for (qint32 kind : {pikBarCode1D, pik2DCode, pikHook7}) {
        PrintItem item = MakeTextItem(QStringLiteral("x"), column(int(every.Items.size())));
        item.SetKind(kind);
        every.Items << item;
    }
    every.Items << MakeLineItem(column(7), 0);
    every.Items << MakeShapeItem(column(8), 2, 0, true);
    for (int index = 0; index < every.Items.size(); ++index)
        every.Columns << QRect(10 + 40 * index, 0, 40, 60);
    return every;
}

void InstallBlockHooks()
{
    // Each hook fills a 10 by 10 block at the item's top-left plus the offsets, enough ink to show
    // it was called.
    const auto block = [](QPainter *canvas, const TRect &rect, const PrintItem &, int x, int y) {
        canvas->fillRect(QRect(rect.Left + x, rect.Top + y, 10, 10), Qt::black);
    };
    Barcode1dDrawHook = block;
    Code2dDrawHook = block;
    Kind7DrawHook = block;
    const QString picture = PictureText(SolidImage(30, 30, Qt::red), "JPG");
    // A red JPEG for any key, so the background draws.
    PageBackgroundResolver = [picture](const QString &) { return picture; };
}

TEST_F(RenderTest, EachLayerDrawsOnlyItsKinds)
{
    InstallBlockHooks();
    const TEveryKind every = EveryKind();
    static const struct { int Layer; QList<int> Drawn; } Rows[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {1, {0}},
        {2, {1, 2}},
        {3, {3}},
        {4, {4, 5, 6}},
        {5, {7}},
        {6, {8}},
        {7, {}},
        {9, {}},
        {-1, {}},
    };
    // Ink in a column must appear exactly when that item's index is listed for the layer.
    for (const auto &row : Rows) {
        const QImage page = Rendered(every.Items, 0, 0, {row.Layer});
        for (int index = 0; index < every.Items.size(); ++index)
            EXPECT_EQ(InkCount(page, every.Columns[index]) > 0, row.Drawn.contains(index))
                << "layer " << row.Layer << ", item " << index;
    }
    // Layer 0 draws each item once: the same page as drawing the layers one by one.
    EXPECT_EQ(Rendered(every.Items, 0, 0, {0}), Rendered(every.Items, 0, 0, {3, 1, 2, 4, 5, 6}));
    // Without a resolver the page background draws nothing.
    PageBackgroundResolver = nullptr;
    // Layer 3 is the background alone, so without a resolver the page stays blank.
    EXPECT_EQ(InkCount(Rendered(every.Items, 0, 0, {3})), 0);
}

TEST_F(RenderTest, NothingForANullPackageOrCanvas)
{
    QImage page = WhitePage(50, 50);
    QPainter painter(&page);
    // Neither an empty package nor a null painter draws anything.
    RenderPrintPackage(PrintPackage(), &painter, 0, 0, 0);
    RenderPrintPackage(BuildPrintPackage({MakeLineItem({0, 0, 40, 40}, 3)}), nullptr, 0, 0, 0);
    painter.end();
    EXPECT_EQ(InkCount(page), 0);
}

TEST_F(RenderTest, HooksGetTheUnshiftedRectangleAndAThrowingHookDoesNotStopTheWalk)
{
    struct TCall {
        QString Hook;
        TRect Rect;
        qint32 Kind;
        int X, Y;
    };
    QList<TCall> calls;
    auto recorder = [&calls](const QString &name, bool throws) {
        // The call is recorded before the throw, so it is counted even when the hook fails.
        return [&calls, name, throws](QPainter *, const TRect &rect, const PrintItem &item, int x, int y) {
            calls.append({name, rect, item.Kind(), x, y});
            if (throws)
                throw std::runtime_error("hook failed");
        };
    };
    Barcode1dDrawHook = recorder(QStringLiteral("1d"), true);
    Code2dDrawHook = recorder(QStringLiteral("2d"), false);
    Kind7DrawHook = recorder(QStringLiteral("7"), false);
    QStringList keys;
    // The resolver records its key and then throws, so the background draws nothing.
    PageBackgroundResolver = [&keys](const QString &key) -> QString {
        keys << key;
        throw std::runtime_error("resolver failed");
    };

    PrintItem barcode = MakeTextItem(QStringLiteral("123"), {1, 2, 3, 4});
    barcode.SetKind(pikBarCode1D);
    PrintItem code2d = barcode;
    code2d.SetKind(pik2DCode);
    code2d.SetRect({5, 6, 7, 8});
    PrintItem kind7 = barcode;
    kind7.SetKind(pikHook7);
    kind7.SetRect({9, 10, 11, 12});
    TFont font;
    const PrintItem background = BuildPageBackgroundItem(font, 100, 100, QStringLiteral("picture"));
    // The barcode appears twice, so the throwing 1d hook must be called again after its first
    // failure.
    const QImage page = Rendered({background, barcode, code2d, barcode, kind7, MakeLineItem({50, 50, 150, 60}, 0)}, 20,
                                 30, {0});

    // Four hook calls in package order: two barcodes, the 2D code and kind 7; the background goes
    // through the resolver, not a hook.
    ASSERT_EQ(calls.size(), 4);
    static const struct { const char *Hook; TRect Rect; qint32 Kind; } Expected[] = {
        {"1d", {1, 2, 3, 4}, pikBarCode1D},
        {"2d", {5, 6, 7, 8}, pik2DCode},
        {"1d", {1, 2, 3, 4}, pikBarCode1D},
        {"7", {9, 10, 11, 12}, pikHook7},
    };
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(calls[index].Hook, QLatin1String(Expected[index].Hook));
        EXPECT_EQ(calls[index].Rect, Expected[index].Rect);
        EXPECT_EQ(calls[index].Kind, Expected[index].Kind);
        // Hooks get the offsets apart from the unshifted rectangle, so they must add x and y
        // themselves.
        EXPECT_EQ(calls[index].X, 20);
        EXPECT_EQ(calls[index].Y, 30);
    }
    EXPECT_EQ(keys, QStringList{PageBackgroundKey(background)});
    // Type 0 runs across the middle of 50..60 at y 55, plus 30 gives 85; it starts at x 50 + 20 =
    // 70.
    EXPECT_GT(InkCount(page, QRect(70, 85, 100, 1)), 0) << "the line after the failures is drawn";
}

// A stored item reaches the drawing hooks with its rectangle and font size held like a template's
// numbers: a reprinted barcode computes its text height from the font size.
TEST_F(RenderTest, HooksGetTheItemsNumbersHeld)
{
    // Rectangle edges and font sizes beyond MaxStoredNumber reach the hook clamped to plus or
    // minus MaxStoredNumber, while values in range pass unchanged.
    static const struct {
        TRect Stored;
        qint32 FontSize;
        TRect Held;
        qint32 HeldFontSize;
        const char *Rule;
    } rows[] = {
        {{1, 2, 30, 40}, 12, {1, 2, 30, 40}, 12, "numbers in range stay"},
        {{0, 0, 30, 40}, 2147483647, {0, 0, 30, 40}, MaxStoredNumber, "the largest font size"},
        {{0, 0, 30, 40}, 1610612735, {0, 0, 30, 40}, MaxStoredNumber, "a font size whose pixels are the largest integer"},
        {{0, 0, 30, 40}, -2147483647 - 1, {0, 0, 30, 40}, -MaxStoredNumber, "the smallest font size"},
        {{-2147483647 - 1, 0, 2147483647, 40}, 9, {-MaxStoredNumber, 0, MaxStoredNumber, 40}, 9, "a rectangle at the limits"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Rule);
        TRect rect;
        qint32 fontSize = 0;
        // By-reference capture lets each row overwrite rect and fontSize with what the hook is
        // given.
        Barcode1dDrawHook = [&](QPainter *, const TRect &given, const PrintItem &item, int, int) {
            rect = given;
            fontSize = item.FontSize();
        };
        PrintItem barcode = MakeTextItem(QStringLiteral("123"), row.Stored);
        barcode.SetKind(pikBarCode1D);
        barcode.SetFontSize(row.FontSize);
        (void)Rendered({barcode}, 0, 0, {0}, 40, 40);
        EXPECT_EQ(rect, row.Held);
        EXPECT_EQ(fontSize, row.HeldFontSize);
    }
}

TEST_F(RenderTest, PicturesLandInTheirRectangles)
{
    const QString jpeg = PictureText(SolidImage(40, 30, Qt::blue), "JPG");
    PageBackgroundResolver = [jpeg](const QString &) { return jpeg; };
    TFont font;
    PrintItem background = BuildPageBackgroundItem(font, 200, 100, QStringLiteral("page"));
    background.SetStretch(true);
    // Stretched, the 40 by 30 JPEG fills the 200 by 100 rectangle, moved by the offsets to 5, 7.
    EXPECT_EQ(InkBounds(Rendered({background}, 5, 7, {0})), QRect(5, 7, 200, 100)) << "resolver's JPEG stretched";
    EXPECT_EQ(InkBounds(Rendered({MakePictureItem(pikJpeg, {0, 0, 200, 100}, jpeg, true)}, 3, 4, {0})),
              QRect(3, 4, 200, 100));
    // Unstretched, it keeps its 40 by 30 at the rectangle's top-left 10, 20 plus 3, 4.
    EXPECT_EQ(InkBounds(Rendered({MakePictureItem(pikJpeg, {10, 20, 200, 100}, jpeg, false)}, 3, 4, {0})),
              QRect(13, 24, 40, 30)) << "unstretched: its own size";
    const QString bmp = PictureText(SolidImage(21, 21, Qt::black), "BMP");
    // Stretched into 10..73 by 10..52, the BMP covers 63 by 42 pixels, right and bottom edges
    // excluded.
    EXPECT_EQ(InkBounds(Rendered({MakePictureItem(pikBitmapOrLine, {10, 10, 73, 52}, bmp, true)}, 0, 0, {0})),
              QRect(10, 10, 63, 42));
    // Undecodable data draws nothing, and does not repeat the picture drawn before it.
    const QImage page = Rendered({MakePictureItem(pikJpeg, {0, 0, 50, 50}, jpeg, true),
                                  MakePictureItem(pikJpeg, {100, 0, 150, 50}, QStringLiteral("!!!!"), true)},
                                 0, 0, {0});
    // Ink only where the first picture went: the undecodable second one neither draws nor reuses
    // the first image.
    EXPECT_EQ(InkBounds(page), QRect(0, 0, 50, 50));
    // A short kind-5 item that is neither picture nor line draws nothing.
    PrintItem shortItem = MakeTextItem(QStringLiteral("ab"), {0, 0, 50, 50});
    shortItem.SetKind(pikBitmapOrLine);
    EXPECT_EQ(InkCount(Rendered({shortItem}, 0, 0, {0})), 0);
}

TEST_F(RenderTest, HighlightMarksTheFirstOccurrenceOnly)
{
    // Counts pure red pixels, the highlight's colour.
    auto redPixels = [](const QImage &page) {
        int count = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                count += page.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
        return count;
    };
    const QString text = QStringLiteral("abc abc");
    PrintPackage package = BuildPrintPackage({MakeTextItem(text, {10, 10, 300, 40})});
    QImage probe = WhitePage(10, 10);
    const QFontMetrics metrics(InstalledFont(QStringLiteral("Arial"), 10, 96), &probe);

    struct TRow { QString Search; bool Marked; };
    const TRow Rows[] = {{QStringLiteral("abc"), true}, {QStringLiteral("xyz"), false}, {QString(), false}};
    for (const TRow &row : Rows) {
        PrintPackage copy = package;
        // The highlight flag is set whatever the search, and the field at oHighlightRef is reset
        // to 0.
        PrepareSearchHighlight(copy, true, row.Search);
        EXPECT_TRUE(copy.ItemHeader(0).Highlight());
        EXPECT_EQ(copy.ItemHeader(0).U32(PrintItem::oHighlightRef), 0u);
        QImage page = WhitePage(320, 60);
        Render(page, copy, 0, 0, {0});
        if (!row.Marked) {
            EXPECT_EQ(redPixels(page), 0) << row.Search.toStdString();
            continue;
        }
        // Red from x + w1 - 1 to x + w1 + w2 + 1 (exclusive), y - 2 to y + th + 2, under the first "abc".
        const QRect red = [&] {
            QImage only = page;
            for (int y = 0; y < only.height(); ++y)
                for (int x = 0; x < only.width(); ++x)
                    if (only.pixel(x, y) != qRgb(255, 0, 0))
                        only.setPixel(x, y, qRgb(255, 255, 255));
            return InkBounds(only);
        }();
        const int w2 = metrics.horizontalAdvance(QStringLiteral("abc"));
        // 10 - 1 = 9 across and 10 - 2 = 8 down: one pixel left of the text and two above it.
        EXPECT_EQ(red.left(), 9);
        EXPECT_EQ(red.top(), 8);
        // The box ends within the first "abc", before the second one.
        EXPECT_LE(red.right(), 10 + w2);
        // The bottom edge y + height + 2 is exclusive, so the last red row is 10 + height + 1.
        EXPECT_EQ(red.bottom(), 10 + metrics.height() + 1);
    }
    // Without the highlight flag nothing is marked.
    QImage page = WhitePage(320, 60);
    PrintPackage plain = package;
    // Highlight text alone, without the flag, stays unmarked.
    plain.SetHighlightText(QStringLiteral("abc"));
    Render(page, plain, 0, 0, {0});
    EXPECT_EQ(redPixels(page), 0);
}

TEST_F(RenderTest, PrepareSearchHighlightStandsTextUpright)
{
    PrintItem turned = MakeTextItem(QStringLiteral("a"), {10, 10, 30, 100});
    turned.SetUnrotatedRect({10, 10, 100, 30});
    turned.SetRotatable(true);
    turned.SetRotation(900);
    PrintItem wrapped = MakeTextItem(QStringLiteral("b"), {0, 40, 100, 60});
    wrapped.SetLineIndex(2);
    PrintItem far = MakeTextItem(QStringLiteral("c"), {0, 0, 10, 10});
    far.SetUnrotatedRect({1, 2, 3, 4});
    far.SetRotation(3600);
    PrintItem line = MakeLineItem({0, 0, 10, 10}, 0);
    PrintPackage package = BuildPrintPackage({turned, wrapped, far, line});
    // With highlight off and no search, the call still stands rotated text upright: the rectangle
    // goes back to the unrotated one and the rotation to 0.
    PrepareSearchHighlight(package, false, QString());
    EXPECT_EQ(package.ItemHeader(0).Rect(), (TRect{10, 10, 100, 30}));
    EXPECT_EQ(package.ItemHeader(0).Rotation(), 0);
    EXPECT_FALSE(package.ItemHeader(0).Highlight());
    EXPECT_EQ(package.ItemHeader(1).Rect(), (TRect{0, 90, 100, 110})) << "two lines down, 25 pixels each";
    EXPECT_EQ(package.ItemHeader(2).Rotation(), 3600) << "rotation div 900 of 4 stays";
    EXPECT_EQ(package.ItemHeader(2).Rect(), (TRect{0, 0, 10, 10}));
    EXPECT_EQ(package.Item(3).Bytes(), line.Bytes()) << "other kinds untouched";
}

TEST_F(RenderTest, PackageContainsTextSearchesTextItems)
{
    // A barcode with matching text, to show that only text items are searched.
    PrintItem barcode = MakeTextItem(QStringLiteral("ZZZ"), {0, 0, 1, 1});
    barcode.SetKind(pikBarCode1D);
    const PrintPackage package = BuildPrintPackage({MakeTextItem(QStringLiteral("北京 Road"), {0, 0, 1, 1}), barcode});
    static const struct { const char16_t *Text; bool Found; } Rows[] = {
        {u"北京", true}, {u"Road", true}, {u"road", false}, {u"ZZZ", false}, {u"", false},
    };
    for (const auto &row : Rows)
        EXPECT_EQ(PackageContainsText(package, QString::fromUtf16(row.Text)), row.Found);
    EXPECT_FALSE(PackageContainsText(PrintPackage(), QStringLiteral("a")));
}

// The sample page: every kind once, ink only inside the items' rectangles; kept as a PNG artefact.
TEST_F(RenderTest, SamplePackageDrawsEveryItemInsideItsRectangle)
{
    const QString jpeg = PictureText(SolidImage(60, 40, QColor(40, 40, 160)), "JPG");
    const QString bmp = PictureText(SolidImage(21, 21, Qt::black), "BMP");
    const QString background = PictureText(SolidImage(50, 50, QColor(170, 170, 170)), "JPG");
    PageBackgroundResolver = [background](const QString &) { return background; };

    QImage probe = WhitePage(10, 10);
    const QFontMetrics metrics(InstalledFont(QStringLiteral("Arial"), 12, 96), &probe);
    const QString text = QStringLiteral("Sample");
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();

    TFont font;
    PrintItem page = BuildPageBackgroundItem(font, 100, 60, QStringLiteral("bg"));
    page.SetRect({300, 10, 400, 70});
    page.SetStretch(true);
    // The turned text's rectangle swaps width and height, standing it on end.
    PrintItem turned = MakeTextItem(text, {20, 100, 20 + h, 100 + w}, QStringLiteral("Arial"), 12);
    turned.SetRotatable(true);
    turned.SetRotation(900);
    const QList<PrintItem> items = {
        page,
        MakeTextItem(text, {20, 20, 20 + w, 20 + h}, QStringLiteral("Arial"), 12),
        turned,
        MakePictureItem(pikJpeg, {120, 20, 200, 80}, jpeg, true),
        MakePictureItem(pikBitmapOrLine, {120, 120, 183, 183}, bmp, true),
        MakeLineItem({220, 120, 280, 180}, 3),
        MakeShapeItem({300, 120, 380, 180}, 1, 2, false),
    };
    const QImage drawn = Rendered(items, 0, 0, {0}, 420, 220);
    // Saved beside the test binary for inspection by eye; it is not compared.
    drawn.save(QCoreApplication::applicationDirPath() + QStringLiteral("/PrintRender_sample.png"));

    QImage outside = drawn;
    for (const PrintItem &item : items) {
        const TRect r = item.Rect();
        // Lines and outlines reach the far edge of their rectangle, as on the Windows canvas.
        const QRect area(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom));
        EXPECT_GT(InkCount(drawn, area), 0) << "kind " << item.Kind() << " at " << r.Left << "," << r.Top;
        QPainter eraser(&outside);
        // Whitening each item's rectangle, far edges included, leaves only ink drawn outside all
        // of them.
        eraser.fillRect(area, Qt::white);
    }
    EXPECT_EQ(InkCount(outside), 0) << "no ink outside the items";
}

} // namespace

namespace {
qint64 TimedMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.elapsed();
}
} // namespace

// Damaged packages: rectangles billions of pixels long, coordinates at the integer limits, pens and
// fonts larger than any page. Each draws what reaches the page, at once and without a page-sized
// allocation per pixel.
TEST_F(RenderTest, DamagedItemsDrawOnlyWhatIsVisible)
{
    // Two billion: a span from -big to big, four billion, does not fit in an int.
    const int big = 2000000000;
    const struct {
        const char *Name;
        PrintItem Item;
    } cases[] = {
        {"long line", MakeLineItem({0, 50, big, 52}, 0)},
        {"long diagonal", MakeLineItem({-big, -big, big, big}, 3)},
        {"long dashed line", MakeLineItem({-big, 50, big, 52}, 0, 1)},
        {"wide pen", MakeLineItem({-big, 50, big, 52}, 0, 0, big)},
        {"shape outline", MakeShapeItem({-big, -big, big, big}, 1, 1, false)},
        {"shape with a huge pen", MakeShapeItem({0, 0, 100, 50}, 1, big, false)},
        {"corner at the limit", MakeShapeItem({2147483000, 2147483000, 2147483647, 2147483647}, 1, 1, true)},
        {"huge font", MakeTextItem(QStringLiteral("汉"), {0, 0, 300, 200}, QStringLiteral("WenQuanYi Zen Hei"), 16233)},
        {"text at the limit", MakeTextItem(QStringLiteral("Limit"), {-2147483647, 2147483000, 2147483647, 2147483647})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QImage page;
        // Each case must render a 400 by 300 page in under two seconds.
        const qint64 ms = TimedMs([&] { page = Rendered({c.Item}, 3, 4, {0}, 400, 300); });
        EXPECT_LT(ms, 2000);
    }
    // What is visible is what the whole line would draw: the dash pattern keeps its phase where the
    // walk starts inside the line.
    for (const int style : {0, 1, 3}) {
        SCOPED_TRACE(style);
        // The same line drawn whole on a wider page shifted by 1000, then cut to the visible
        // window, must match the clipped drawing pixel for pixel.
        const QImage clipped = Rendered({MakeLineItem({-1000, 50, 1000, 52}, 0, style)}, 0, 0, {0}, 400, 100);
        const QImage whole = Rendered({MakeLineItem({-1000, 50, 1000, 52}, 0, style)}, 1000, 0, {0}, 2400, 100);
        EXPECT_EQ(clipped, whole.copy(1000, 0, 400, 100));
        // A steep diagonal, with more rows than columns, clipped on every side, against its whole
        // drawing shifted 1000 in both axes.
        const QImage steep = Rendered({MakeLineItem({-700, -1000, 500, 1000}, 3, style)}, 0, 0, {0}, 400, 300);
        const QImage steepWhole = Rendered({MakeLineItem({-700, -1000, 500, 1000}, 3, style)}, 1000, 1000, {0}, 2400, 2400);
        EXPECT_EQ(steep, steepWhole.copy(1000, 1000, 400, 300));
    }
    // Type 0 across the middle of 50..52 sits at y 51 and covers all 400 columns, one pixel each.
    EXPECT_EQ(InkCount(Rendered({MakeLineItem({0, 50, big, 52}, 0)}, 0, 0, {0}, 400, 100)), 400);
}
