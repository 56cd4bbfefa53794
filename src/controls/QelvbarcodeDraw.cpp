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
#include <climits>
#include <cmath>
#include <cstring>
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
// exact, so the result is the same for every value a picture coordinate takes.
inline long RoundHalfAway(double v)
{
    long whole = long(v);
    const double fraction = v - double(whole);
    if (fraction >= 0.5)
        ++whole;
    else if (fraction <= -0.5)
        --whole;
    return whole;
}

// The device pixels an area covers: the mapped rectangle with its edges rounded. Transforms of
// scale and translation only (every one the drawing snaps) are mapped here as QTransform::mapRect
// does, without its general path; the result is the same.
QRect DevicePixels(const QTransform &toDevice, const QRectF &area)
{
    QRectF mapped;
    if (toDevice.m12() == 0 && toDevice.m21() == 0 && toDevice.m13() == 0 && toDevice.m23() == 0
        && toDevice.m33() == 1) {
        double x = toDevice.m11() * area.x() + toDevice.dx();
        double y = toDevice.m22() * area.y() + toDevice.dy();
        double w = toDevice.m11() * area.width();
        double h = toDevice.m22() * area.height();
        if (w < 0) {
            w = -w;
            x -= w;
        }
        if (h < 0) {
            h = -h;
            y -= h;
        }
        mapped = QRectF(x, y, w, h);
    } else {
        mapped = toDevice.mapRect(area);
    }
    const int left = int(RoundHalfAway(mapped.left()));
    const int top = int(RoundHalfAway(mapped.top()));
    return QRect(left, top, int(RoundHalfAway(mapped.right())) - left, int(RoundHalfAway(mapped.bottom())) - top);
}

// Whether the font draws the pair a, b at the glyphs' own advances: no kerning between them.
// Asked of the shaper once per size and pair.
bool UnkernedPair(const QFont &font, const QRawFont &raw, char16_t a, char16_t b)
{
    thread_local std::unordered_map<quint64, bool> known;
    const quint64 key = (quint64(font.pixelSize()) << 32) | (quint64(a) << 16) | b;
    const auto found = known.find(key);
    if (found != known.end())
        return found->second;
    const QChar chars[2] = {QChar(a), QChar(b)};
    const QString pair(chars, 2);
    const QList<quint32> glyphs = raw.glyphIndexesForString(pair);
    bool unkerned = glyphs.size() == 2 && glyphs[0] != 0 && glyphs[1] != 0;
    if (unkerned) {
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
        unkerned = advances.size() == 2
                && QFontMetricsF(font).horizontalAdvance(pair) == advances[0].x() + advances[1].x();
    }
    known.emplace(key, unkerned);
    return unkerned;
}

// Lays out a text line of digits, capitals, spaces and hyphens without the shaper, which costs
// more than the bars: such text has no ligatures, and each neighbouring pair is checked for
// kerning, so the glyphs land where drawText puts them. False for any other text.
bool PlainLine(const QFont &font, const QRawFont &raw, const QString &text, QGlyphRun &run, int &width)
{
    if (!raw.isValid() || text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || c == u' ' || c == u'-'))
            return false;
        if (i > 0 && !UnkernedPair(font, raw, text[i - 1].unicode(), c))
            return false;
    }
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    if (glyphs.size() != text.size() || advances.size() != text.size())
        return false;
    QList<QPointF> positions;
    positions.reserve(advances.size());
    qreal x = 0;
    for (const QPointF &advance : advances) {
        positions.append(QPointF(x, 0));
        x += advance.x();
    }
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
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
    return mask;
}

} // namespace

// Fills the elements as whole device pixels (no world transform left on the painter): the
// pixels an aliased transformed fill covers, without rasterising each rectangle as a path.
void TQelvBarcode::PaintElementsOnPixels(QPainter &painter, const QTransform &toDevice, const QByteArray &pattern)
{
    if (WriteElementsIntoImage(painter, toDevice, pattern))
        return;
    const int shortTop = DataHeight - DataHeight * 2 / 5;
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
    int rowLeft = INT_MAX;
    int rowRight = INT_MIN;
    int x = 0;
    for (char element : pattern) {
        int width = 0;
        TBarLineType lineType;
        ElementWidth(element, width, lineType);
        const QRect pixels = DevicePixels(toDevice, QRectF(x, 0, width, 1));
        x += width;
        if (pixels.width() <= 0)
            continue;
        spans.push_back({pixels.left(), pixels.left() + pixels.width(), lineType == TBarLineType::White ? space : bar});
        rowLeft = std::min(rowLeft, pixels.left());
        rowRight = std::max(rowRight, pixels.left() + pixels.width());
    }
    if (spans.empty())
        return true;
    // Adjacent elements meet exactly, so the row is covered from its first pixel to its last.
    row.assign(size_t(rowRight - rowLeft), 0);
    for (const TSpan &span : spans)
        std::fill(row.begin() + (span.Left - rowLeft), row.begin() + (span.Right - rowLeft), span.Colour);
    const int firstColumn = std::max(rowLeft, 0);
    const int endColumn = std::min(rowLeft + int(row.size()), image->width());
    if (firstColumn >= endColumn)
        return true;
    const size_t bytes = size_t(endColumn - firstColumn) * sizeof(QRgb);
    const QRgb *source = row.data() + (firstColumn - rowLeft);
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
    const int h = std::max(1, int(std::nearbyint((sideways ? rect.width() : rect.height()) / scale)));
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
    QGlyphRun plainLine;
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
            int x = 0;
            for (char element : pattern) {
                int width = 0;
                TBarLineType lineType;
                ElementWidth(element, width, lineType);
                const int top = lineType == TBarLineType::BlackHalf ? DataHeight - DataHeight * 2 / 5 : 0;
                painter.fillRect(QRectF(x, top, width, DataHeight - top),
                                 lineType == TBarLineType::White ? Color : ColorBar);
                x += width;
            }
        }
        painter.setFont(textFont);
        painter.setPen(Qt::black);
        painter.setBackgroundMode(Qt::TransparentMode);
        for (const TTextGroup &group : groups) {
            if (textBackground)
                painter.fillRect(QRectF(group.BoxFrom, h - t - 2, group.BoxTo + 1 - group.BoxFrom, t + 2), Color);
            // EAN/UPC groups count digits, where bytes and characters are the same.
            if (group.Count < 0 && !plainLine.isEmpty() && painter.paintEngine()
                && painter.paintEngine()->type() == QPaintEngine::Raster) {
                painter.drawGlyphRun(QPointF(group.X, h - t + ascent), plainLine);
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
            if (groups.size() != 1 || groups[0].Count >= 0 || plainLine.isEmpty() || devicePixels >= 48)
                return false;
            const QPointF origin(groups[0].X, h - t + ascent);
            const QList<quint32> glyphs = plainLine.glyphIndexes();
            const QList<QPointF> positions = plainLine.positions();
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                // Glyph positions reach the engine mapped and in 1/64 pixels.
                const QPointF logical = origin + positions[i];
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
        for (const TPlacedGlyph &glyph : placed)
            for (const TGlyphMask::TRun &run : glyph.Mask->Runs)
                fillRow(glyph.Y + run.Dy, glyph.X + run.Left, glyph.X + run.Right, 0xFF000000);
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
