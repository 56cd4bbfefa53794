// The drawing step of the barcode engine: the pattern and its human-readable text, laid out in
// picture units (one unit per class-0 width), turned by Angle and stretched into a rectangle.
#include "Qelvbarcode.h"

#include "CodePage.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QPicture>
#include <QGlyphRun>
#include <QRawFont>
#include <QTransform>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

struct TTextGroup {
    int From;       // first character, counted from 1
    int Count;      // number of characters; -1 for the rest
    int X;          // where the text starts
    int BoxFrom;
    int BoxTo;      // inclusive
};

bool IsEanUpc(TQelvBarcodeType type)
{
    return type == bcCodeEAN8 || type == bcCodeEAN13 || type == bcCodeUPC_A || type == bcCodeUPC_E0
        || type == bcCodeUPC_E1;
}

// Groups of the EAN/UPC symbols; w is the pattern width.
QList<TTextGroup> EanUpcGroups(TQelvBarcodeType type, int w)
{
    switch (type) {
    case bcCodeEAN8: return {{1, 4, 3, 3, 30}, {5, 4, 35, 35, w - 4}};
    case bcCodeEAN13: return {{1, 1, -8, -8, -2}, {2, 6, 3, 3, 44}, {8, 6, 49, 49, w - 4}};
    case bcCodeUPC_A: return {{1, 1, -8, -8, -2}, {2, 5, 10, 10, 44}, {7, 5, 49, 49, 83}, {12, 1, w + 1, w + 1, w + 8}};
    case bcCodeUPC_E0:
    case bcCodeUPC_E1: return {{1, 6, 3, 3, 44}, {7, 1, w + 1, w + 1, w + 8}};
    default: return {};
    }
}

// Maps the unrotated layout (w × h, y down) into the turned picture, counter-clockwise as seen.
QTransform TurnTransform(int quarter, int w, int h)
{
    switch (quarter) {
    case 1: return QTransform(0, -1, 1, 0, 0, w);
    case 2: return QTransform(-1, 0, 0, -1, w, h);
    case 3: return QTransform(0, 1, -1, 0, h, 0);
    default: return QTransform();
    }
}

// std::lround without the library call: half-way cases round away from zero. v - trunc(v) is
// exact, so the result is the same for every value a picture coordinate takes. The comparisons
// add up without branches: which way a fraction falls follows no pattern across the elements.
inline long RoundHalfAway(double v)
{
    const long whole = long(v);
    const double fraction = v - double(whole);
    return whole + long(fraction >= 0.5) - long(fraction <= -0.5);
}

// The device pixels an area covers: the mapped rectangle with its edges rounded. Transforms of
// scale and translation only (every one the drawing snaps) are mapped here as QTransform::mapRect
// does, without its general path; the result is the same.
// The whole pixels one axis of a scale-and-shift transform gives [start, start + length): the
// mapped ends rounded, the lower one first.
struct TPixelSpan { int From; int To; };
inline TPixelSpan ScaledPixels(double scale, double shift, double start, double length)
{
    double from = scale * start + shift;
    double extent = scale * length;
    if (extent < 0) {
        extent = -extent;
        from -= extent;
    }
    return {int(RoundHalfAway(from)), int(RoundHalfAway(from + extent))};
}

QRect DevicePixels(const QTransform &toDevice, const QRectF &area)
{
    if (toDevice.m12() == 0 && toDevice.m21() == 0 && toDevice.m13() == 0 && toDevice.m23() == 0
        && toDevice.m33() == 1) {
        const TPixelSpan columns = ScaledPixels(toDevice.m11(), toDevice.dx(), area.x(), area.width());
        const TPixelSpan rows = ScaledPixels(toDevice.m22(), toDevice.dy(), area.y(), area.height());
        return QRect(columns.From, rows.From, columns.To - columns.From, rows.To - rows.From);
    }
    const QRectF mapped = toDevice.mapRect(area);
    const int left = int(RoundHalfAway(mapped.left()));
    const int top = int(RoundHalfAway(mapped.top()));
    return QRect(left, top, int(RoundHalfAway(mapped.right())) - left, int(RoundHalfAway(mapped.bottom())) - top);
}

// The characters a plain text line may hold: digits, capitals, space and hyphen.
inline bool PlainCharacter(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || c == u' ' || c == u'-';
}

// What the text font gives the plain characters at one pixel size: glyph and advance of each,
// and for each neighbouring pair whether the shaper leaves it at the glyphs' own advances (no
// kerning). Each is asked of the font once; a text line is then laid out from the table.
struct TPlainFontTable {
    static constexpr int kUnknown = -1;
    std::array<qint64, 128> Glyph;       // kUnknown until asked; 0 where the font has no glyph
    std::array<qreal, 128> Advance{};
    std::vector<qint8> Unkerned = std::vector<qint8>(128 * 128, qint8(kUnknown));

    TPlainFontTable() { Glyph.fill(kUnknown); }

    quint32 GlyphOf(const QRawFont &raw, char16_t c)
    {
        if (Glyph[c] == kUnknown) {
            const QList<quint32> glyphs = raw.glyphIndexesForString(QString(QChar(c)));
            Glyph[c] = glyphs.size() == 1 ? glyphs[0] : 0;
            if (Glyph[c] != 0) {
                const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
                Advance[c] = advances.size() == 1 ? advances[0].x() : 0;
            }
        }
        return quint32(Glyph[c]);
    }

    bool PairUnkerned(const QFont &font, char16_t a, char16_t b)
    {
        qint8 &known = Unkerned[a * 128 + b];
        if (known == kUnknown) {
            const QChar chars[2] = {QChar(a), QChar(b)};
            known = QFontMetricsF(font).horizontalAdvance(QString(chars, 2)) == Advance[a] + Advance[b] ? 1 : 0;
        }
        return known == 1;
    }
};

// The text font is Arial at some pixel size, so the size names the table. No font object is kept
// here: the table outlives the application's font database at program end.
TPlainFontTable &PlainFontTable(const QFont &font)
{
    thread_local std::unordered_map<int, std::unique_ptr<TPlainFontTable>> tables;
    std::unique_ptr<TPlainFontTable> &table = tables[font.pixelSize()];
    if (!table)
        table = std::make_unique<TPlainFontTable>();
    return *table;
}

// A text line laid out without the shaper: its glyphs and where each starts.
struct TPlainLine {
    std::vector<quint32> Glyphs;
    std::vector<qreal> X;
    bool IsEmpty() const { return Glyphs.empty(); }

    QGlyphRun Run(const QRawFont &raw) const
    {
        QList<QPointF> positions;
        positions.reserve(qsizetype(X.size()));
        for (qreal x : X)
            positions.append(QPointF(x, 0));
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(QList<quint32>(Glyphs.begin(), Glyphs.end()));
        run.setPositions(positions);
        return run;
    }
};

// Lays out a text line of plain characters without the shaper, which costs more than the bars:
// such text has no ligatures, and each neighbouring pair is checked for kerning, so the glyphs
// land where drawText puts them. False for any other text.
bool PlainLine(const QFont &font, const QRawFont &raw, const QString &text, TPlainLine &line, int &width)
{
    line.Glyphs.clear();
    line.X.clear();
    if (!raw.isValid() || text.isEmpty())
        return false;
    TPlainFontTable &table = PlainFontTable(font);
    qreal x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!PlainCharacter(c) || table.GlyphOf(raw, c) == 0
            || (i > 0 && !table.PairUnkerned(font, text[i - 1].unicode(), c))) {
            line.Glyphs.clear();
            line.X.clear();
            return false;
        }
        line.Glyphs.push_back(quint32(table.Glyph[c]));
        line.X.push_back(x);
        x += table.Advance[c];
    }
    width = qRound(x);
    return true;
}

// A glyph as the raster engine draws it without antialiasing at one place on the device: the runs
// of pixels it sets, relative to the whole pixel its origin falls in. Usable is false where the
// glyph came out with partial coverage or did not fit the probe image.
struct TGlyphMask {
    bool Usable = false;
    struct TRun { int Dy; int Left; int Right; };
    std::vector<TRun> Runs;
    // The box the runs lie in, relative to the origin pixel (right and bottom exclusive).
    int Top = 0;
    int Bottom = 0;
    int Left = 0;
    int Right = 0;
};

// Drawing a glyph run through the painter costs more than the bars. Each glyph is drawn once by
// the painter itself, under the same transform and at the same 1/64-pixel device position, so
// the pixels are its own; a text line of one layout then repeats the same few places.
const TGlyphMask &GlyphMask(const QRawFont &raw, int pixels, quint32 glyph, const QTransform &toDevice,
                            const QPointF &logical, int fixedX, int fixedY)
{
    thread_local std::unordered_map<quint64, TGlyphMask> masks;
    thread_local QTransform maskTransform;
    thread_local int maskPixels = 0;
    if (maskTransform != toDevice || maskPixels != pixels || masks.size() > 8192) {
        masks.clear();
        maskTransform = toDevice;
        maskPixels = pixels;
    }
    const quint64 key = (quint64(glyph & 0xFFFF) << 48) | (quint64(quint32(fixedX) & 0xFFFFFF) << 24)
                      | quint64(quint32(fixedY) & 0xFFFFFF);
    const auto found = masks.find(key);
    if (found != masks.end())
        return found->second;
    TGlyphMask &mask = masks[key];
    const int margin = int(pixels * std::max(toDevice.m11(), toDevice.m22()) * 2) + 8;
    const int originX = fixedX >> 6;
    const int originY = fixedY >> 6;
    if (originX < margin || originY < margin || originX > (1 << 16) || originY > (1 << 16))
        return mask;
    QImage probe(originX + margin, originY + margin, QImage::Format_RGB32);
    probe.fill(0xFFFFFFFF);
    {
        QPainter painter(&probe);
        painter.setPen(Qt::black);
        painter.setTransform(toDevice);
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes({glyph});
        run.setPositions({QPointF(0, 0)});
        painter.drawGlyphRun(logical, run);
    }
    mask.Usable = true;
    for (int y = 0; y < probe.height() && mask.Usable; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(probe.constScanLine(y));
        for (int x = 0; x < probe.width(); ++x) {
            if (line[x] == 0xFFFFFFFF)
                continue;
            if (line[x] != 0xFF000000 || x == 0 || y == 0 || y == probe.height() - 1) {
                mask.Usable = false;
                break;
            }
            int end = x;
            while (end < probe.width() && line[end] == 0xFF000000)
                ++end;
            if (end == probe.width()) {
                mask.Usable = false;
                break;
            }
            mask.Runs.push_back({y - originY, x - originX, end - originX});
            x = end - 1;
        }
    }
    if (!mask.Usable)
        mask.Runs.clear();
    // Runs come row by row, top first.
    if (!mask.Runs.empty()) {
        mask.Top = mask.Runs.front().Dy;
        mask.Bottom = mask.Runs.back().Dy + 1;
        mask.Left = INT_MAX;
        mask.Right = INT_MIN;
        for (const TGlyphMask::TRun &run : mask.Runs) {
            mask.Left = std::min(mask.Left, run.Left);
            mask.Right = std::max(mask.Right, run.Right);
        }
    }
    return mask;
}

} // namespace

// Fills the elements as whole device pixels (no world transform left on the painter): the
// pixels an aliased transformed fill covers, without rasterising each rectangle as a path.
void TQelvBarcode::PaintElementsOnPixels(QPainter &painter, const QTransform &toDevice, const QByteArray &pattern)
{
    if (WriteElementsIntoImage(painter, toDevice, pattern))
        return;
    // In 64 bits: a damaged item can make the height reach the integer limit.
    const int shortTop = int(DataHeight - qint64(DataHeight) * 2 / 5);
    int x = 0;
    for (char element : pattern) {
        int width = 0;
        TBarLineType lineType;
        ElementWidth(element, width, lineType);
        const int top = lineType == TBarLineType::BlackHalf ? shortTop : 0;
        const QRect pixels = DevicePixels(toDevice, QRectF(x, top, width, DataHeight - top));
        if (!pixels.isEmpty())
            painter.fillRect(pixels, lineType == TBarLineType::White ? Color : ColorBar);
        x += width;
    }
}

// Upright symbols of full bars on a plain 32-bit image: one row of pixels is built and copied
// down the bars, the way the painter would fill them but without a span per element and line.
// Anything the painter would treat differently (clipping, blending, a shared or scaled image,
// short bars) is left to the painter.
bool TQelvBarcode::WriteElementsIntoImage(QPainter &painter, const QTransform &toDevice, const QByteArray &pattern)
{
    if (toDevice.m12() != 0 || toDevice.m21() != 0 || painter.device() == nullptr
        || painter.device()->devType() != QInternal::Image || painter.hasClipping()
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0
        || Color.alpha() != 255 || ColorBar.alpha() != 255
        || std::any_of(pattern.begin(), pattern.end(), [](char c) { return c >= 'A' && c <= 'D'; }))
        return false;
    QImage *image = static_cast<QImage *>(painter.device());
    const QImage::Format format = image->format();
    if (!image->isDetached() || image->devicePixelRatio() != 1.0
        || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
            && format != QImage::Format_ARGB32_Premultiplied))
        return false;

    // Only the scale and the shift are left (the turn was checked above); the columns of each
    // element are those DevicePixels gives, without building its rectangles.
    if (toDevice.m13() != 0 || toDevice.m23() != 0 || toDevice.m33() != 1)
        return false;
    const QRect band = DevicePixels(toDevice, QRectF(0, 0, 1, DataHeight));
    const int firstRow = std::max(band.top(), 0);
    const int endRow = std::min(band.top() + band.height(), image->height());
    if (firstRow >= endRow)
        return true;
    // The spans and the row live in buffers kept between symbols: drawing many allocates nothing here.
    struct TSpan { int Left; int Right; QRgb Colour; };
    thread_local std::vector<TSpan> spans;
    thread_local std::vector<QRgb> row;
    spans.clear();
    const QRgb space = Color.rgb();
    const QRgb bar = ColorBar.rgb();
    const double scaleX = toDevice.m11();
    const double shiftX = toDevice.dx();
    int x = 0;
    for (char element : pattern) {
        int width = 0;
        TBarLineType lineType;
        ElementWidth(element, width, lineType);
        const auto [from, to] = ScaledPixels(scaleX, shiftX, x, width);
        x += width;
        if (to <= from)
            continue;
        // Elements are written into one row as a whole; a gap or an overlap between neighbours
        // (rounding could leave one) is left to the painter.
        if (!spans.empty() && (scaleX > 0 ? spans.back().Right != from : spans.back().Left != to))
            return false;
        spans.push_back({from, to, lineType == TBarLineType::White ? space : bar});
    }
    if (spans.empty())
        return true;
    const int rowLeft = scaleX > 0 ? spans.front().Left : spans.back().Left;
    const int rowRight = scaleX > 0 ? spans.back().Right : spans.front().Right;
    // The row spans only the columns of the image it reaches, however wide the symbol; every pixel of
    // it is covered by one span, so it needs no clearing first.
    const int firstColumn = std::max(rowLeft, 0);
    const int endColumn = std::min(rowRight, image->width());
    if (firstColumn >= endColumn)
        return true;
    row.resize(size_t(endColumn - firstColumn));
    for (const TSpan &span : spans) {
        const int left = std::max(span.Left, firstColumn);
        const int right = std::min(span.Right, endColumn);
        if (left < right)
            std::fill(row.begin() + (left - firstColumn), row.begin() + (right - firstColumn), span.Colour);
    }
    const size_t bytes = size_t(endColumn - firstColumn) * sizeof(QRgb);
    const QRgb *source = row.data();
    // constBits() keeps the image from detaching: the painter holds on to this very buffer.
    uchar *bits = const_cast<uchar *>(image->constBits());
    const qsizetype stride = image->bytesPerLine();
    for (int y = firstRow; y < endRow; ++y)
        std::memcpy(bits + qsizetype(y) * stride + qsizetype(firstColumn) * 4, source, bytes);
    return true;
}

void TQelvBarcode::DrawToRect(QPainter *canvas, const QRect &rect, QPicture *picture, bool copyToPicture,
                              bool textBackground, bool showText)
{
    if (rect.width() <= 0 || rect.height() <= 0 || rect.x() + rect.width() <= 0 || rect.y() + rect.height() <= 0)
        return;
    const QByteArray pattern = BuildPattern();
    int w = 0;
    for (char element : pattern) {
        int width = 0;
        TBarLineType lineType;
        ElementWidth(element, width, lineType);
        w += width;
    }
    if (w <= 0)
        return;
    FLeft = 0;
    FTop = 0;

    // Sizes at screen resolution (96 dpi), as stored templates were laid out.
    const int fontPixels = Font.pixelSize() > 0 ? Font.pixelSize() : int(std::lround(Font.pointSizeF() * 96 / 72));
    const int t = 2 + fontPixels;
    const int quarter = ((int(std::lround(Angle / 90)) % 4) + 4) % 4;
    const bool sideways = quarter % 2 == 1;
    const double scale = (sideways ? rect.height() : rect.width()) / double(w);
    if (!(scale > 0))
        return;   // nothing to draw across an empty side
    // Held like the renderer's rectangles: a damaged item's narrow side and long pattern can ask for
    // a height no integer holds.
    const int h = int(std::clamp(std::nearbyint((sideways ? rect.width() : rect.height()) / scale), 1.0,
                                 double(1 << 26)));
    const bool eanUpc = IsEanUpc(CodeType);
    DataHeight = h;
    if (showText) {
        DataHeight = eanUpc ? h - t / 2 : h - t - 2;
        // The offsets that keep the text on the far side of the bars once turned.
        const int offset = eanUpc ? t / 2 + 1 : t + 2;
        if (quarter == 2)
            FTop = offset;
        else if (quarter == 3)
            FLeft = offset;
    }
    const int pictureWidth = sideways ? h : w;
    const int pictureHeight = sideways ? w : h;

    QList<TTextGroup> groups;
    // Kept between symbols: drawing many lays out into the same buffers.
    thread_local TPlainLine plainLine;
    plainLine.Glyphs.clear();
    plainLine.X.clear();
    QString readableText;
    if (showText) {
        // Plain ASCII reads the same in the code page; only other bytes need the converter.
        const QByteArray bytes = HumanReadableText();
        readableText = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; })
                     ? QString::fromLatin1(bytes)
                     : FromCodePage(bytes);
    }
    if (FTextFontPixels != std::max(1, fontPixels) || !FTextMetrics) {
        FTextFontPixels = std::max(1, fontPixels);
        FTextFont = QFont(QStringLiteral("Arial"));
        FTextFont.setPixelSize(FTextFontPixels);
        FTextFont.setStyleStrategy(QFont::NoAntialias);
        FTextMetrics.emplace(FTextFont);
        FTextRawFont = QRawFont::fromFont(FTextFont);
    }
    const QFont &textFont = FTextFont;
    const QFontMetrics &metrics = *FTextMetrics;
    if (showText) {
        groups = EanUpcGroups(CodeType, w);
        if (groups.isEmpty()) {
            int textWidth = 0;
            if (!PlainLine(textFont, FTextRawFont, readableText, plainLine, textWidth))
                textWidth = metrics.horizontalAdvance(readableText);
            groups.append({1, -1, (w - textWidth) / 2, 0, w});
        }
    }

    const int ascent = metrics.ascent();
    auto paint = [&](QPainter &painter) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setTransform(TurnTransform(quarter, w, h), true);
        const QTransform toDevice = painter.combinedTransform();
        const bool snap = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster
                       && toDevice.type() <= QTransform::TxRotate && toDevice.m11() * toDevice.m12() == 0
                       && toDevice.m21() * toDevice.m22() == 0;
        if (snap) {
            painter.save();
            painter.resetTransform();
            PaintElementsOnPixels(painter, toDevice, pattern);
            painter.restore();
        } else {
            // One fill per colour: a PDF or printer then gets each colour and the transform once,
            // not once per bar. Bars and spaces never overlap, so the order between them is free.
            thread_local QList<QRectF> spaces, bars;
            spaces.clear();
            bars.clear();
            int x = 0;
            for (char element : pattern) {
                int width = 0;
                TBarLineType lineType;
                ElementWidth(element, width, lineType);
                const int top = lineType == TBarLineType::BlackHalf ? int(DataHeight - qint64(DataHeight) * 2 / 5) : 0;
                (lineType == TBarLineType::White ? spaces : bars).append(QRectF(x, top, width, DataHeight - top));
                x += width;
            }
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(Color);
            painter.drawRects(spaces);
            painter.setBrush(ColorBar);
            painter.drawRects(bars);
            painter.restore();
        }
        painter.setFont(textFont);
        painter.setPen(Qt::black);
        painter.setBackgroundMode(Qt::TransparentMode);
        for (const TTextGroup &group : groups) {
            if (textBackground)
                painter.fillRect(QRectF(group.BoxFrom, h - t - 2, group.BoxTo + 1 - group.BoxFrom, t + 2), Color);
            // EAN/UPC groups count digits, where bytes and characters are the same.
            if (group.Count < 0 && !plainLine.IsEmpty() && painter.paintEngine()
                && painter.paintEngine()->type() == QPaintEngine::Raster) {
                painter.drawGlyphRun(QPointF(group.X, h - t + ascent), plainLine.Run(FTextRawFont));
                continue;
            }
            const QString text = readableText.mid(group.From - 1, group.Count);
            painter.drawText(QPointF(group.X, h - t + ascent), text);
        }
    };

    // Upright symbols on a plain 32-bit image: bars, text band and glyphs are written into the
    // pixels, each the way the painter would set them, without touching the painter's state.
    auto drawIntoImage = [&]() -> bool {
        if (quarter != 0 || canvas->viewTransformEnabled() || !canvas->paintEngine()
            || canvas->paintEngine()->type() != QPaintEngine::Raster || canvas->device() == nullptr
            || canvas->device()->devType() != QInternal::Image || !canvas->testRenderHint(QPainter::TextAntialiasing))
            return false;
        QTransform toDevice = canvas->worldTransform();
        toDevice.translate(rect.x(), rect.y());
        toDevice.scale(rect.width() / double(pictureWidth), rect.height() / double(pictureHeight));
        if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || toDevice.m22() <= 0)
            return false;
        struct TPlacedGlyph { const TGlyphMask *Mask; int X; int Y; };
        thread_local std::vector<TPlacedGlyph> placed;
        placed.clear();
        if (!groups.isEmpty()) {
            // Past 48 device pixels the engine may draw glyphs as paths rather than from its cache.
            const double devicePixels = FTextFontPixels * std::max(toDevice.m11(), toDevice.m22());
            if (groups.size() != 1 || groups[0].Count >= 0 || plainLine.IsEmpty() || devicePixels >= 48)
                return false;
            const QPointF origin(groups[0].X, h - t + ascent);
            const std::vector<quint32> &glyphs = plainLine.Glyphs;
            for (size_t i = 0; i < glyphs.size(); ++i) {
                // Glyph positions reach the engine mapped and in 1/64 pixels.
                const QPointF logical = origin + QPointF(plainLine.X[i], 0);
                const QPointF device = toDevice.map(logical);
                const int fixedX = qRound(device.x() * 64);
                const int fixedY = qRound(device.y() * 64);
                const TGlyphMask &mask = GlyphMask(FTextRawFont, FTextFontPixels, glyphs[i], toDevice, logical, fixedX,
                                                   fixedY);
                if (!mask.Usable)
                    return false;
                placed.push_back({&mask, fixedX >> 6, fixedY >> 6});
            }
        }
        if (!WriteElementsIntoImage(*canvas, toDevice, pattern))
            return false;
        QImage *image = static_cast<QImage *>(canvas->device());
        uchar *bits = const_cast<uchar *>(image->constBits());
        const qsizetype stride = image->bytesPerLine();
        const QRect imageRect = image->rect();
        auto fillRow = [&](int y, int left, int right, QRgb colour) {
            if (y < 0 || y >= imageRect.height())
                return;
            left = std::max(left, 0);
            right = std::min(right, imageRect.width());
            if (left < right) {
                QRgb *line = reinterpret_cast<QRgb *>(bits + qsizetype(y) * stride);
                std::fill(line + left, line + right, colour);
            }
        };
        if (textBackground && !groups.isEmpty()) {
            const TTextGroup &group = groups[0];
            const QRect box = DevicePixels(toDevice, QRectF(group.BoxFrom, h - t - 2, group.BoxTo + 1 - group.BoxFrom,
                                                            t + 2)).intersected(imageRect);
            // One row is filled and copied down: a copy runs wider than a loop of stores.
            if (!box.isEmpty()) {
                fillRow(box.top(), box.left(), box.left() + box.width(), Color.rgb());
                const uchar *first = bits + qsizetype(box.top()) * stride + qsizetype(box.left()) * 4;
                for (int y = box.top() + 1; y <= box.bottom(); ++y)
                    std::memcpy(bits + qsizetype(y) * stride + qsizetype(box.left()) * 4, first,
                                size_t(box.width()) * 4);
            }
        }
        for (const TPlacedGlyph &glyph : placed) {
            const TGlyphMask &mask = *glyph.Mask;
            if (glyph.Y + mask.Top >= 0 && glyph.Y + mask.Bottom <= imageRect.height() && glyph.X + mask.Left >= 0
                && glyph.X + mask.Right <= imageRect.width()) {
                // Inside the image: no run needs clipping.
                uchar *origin = bits + qsizetype(glyph.Y) * stride + qsizetype(glyph.X) * 4;
                for (const TGlyphMask::TRun &run : mask.Runs) {
                    QRgb *line = reinterpret_cast<QRgb *>(origin + qsizetype(run.Dy) * stride);
                    std::fill(line + run.Left, line + run.Right, 0xFF000000);
                }
                continue;
            }
            for (const TGlyphMask::TRun &run : mask.Runs)
                fillRow(glyph.Y + run.Dy, glyph.X + run.Left, glyph.X + run.Right, 0xFF000000);
        }
        return true;
    };

    if (canvas && !drawIntoImage()) {
        canvas->save();
        canvas->translate(rect.x(), rect.y());
        canvas->scale(rect.width() / double(pictureWidth), rect.height() / double(pictureHeight));
        paint(*canvas);
        canvas->restore();
    }
    if (copyToPicture && picture) {
        *picture = QPicture();
        picture->setBoundingRect(QRect(0, 0, pictureWidth, pictureHeight));
        QPainter recorder(picture);
        paint(recorder);
    }
}
