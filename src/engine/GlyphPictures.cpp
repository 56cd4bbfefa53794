#include "GlyphPictures.h"

#include <QCache>
#include <QGlyphRun>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <cmath>
#include <memory>

namespace {

// One glyph of one face at one size and colour, at one place of the page in 1/64 device pixels.
// The painter's arithmetic on an outline depends on where the outline lies, so only the very same
// place gives the very same pixels. The kept pixels are cut to the page they were filled on, so
// they serve only pages of that size.
struct TGlyphKey {
    QString Family;
    QString Style;
    qreal PixelSize = 0;
    int Weight = 0;
    int FontStyle = 0;
    quint32 Glyph = 0;
    qint64 X = 0;
    qint64 Y = 0;
    QRgb Color = 0;
    QSize Page;
    bool operator==(const TGlyphKey &other) const
    {
        return Glyph == other.Glyph && X == other.X && Y == other.Y && Color == other.Color && Page == other.Page
               && PixelSize == other.PixelSize && Weight == other.Weight && FontStyle == other.FontStyle
               && Family == other.Family && Style == other.Style;
    }
};

size_t qHash(const TGlyphKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.Family, key.Style, key.PixelSize, key.Weight, key.FontStyle, key.Glyph, key.X, key.Y,
                      key.Color, key.Page.width(), key.Page.height());
}

// The pixels one glyph set on the page, as runs of whole rows in device coordinates (aliased
// filling sets a pixel wholly or not at all).
struct TGlyphRun {
    int Y, Left, Right;   // Right excluded
};
using TGlyphRuns = std::shared_ptr<const QList<TGlyphRun>>;

constexpr qint64 DefaultLimit = 32 << 20;
// A glyph taller or wider than this is drawn by the painter: such sizes are posters or damaged data.
constexpr int MaxGlyphPixels = 1024;

QMutex CacheLock;
QCache<TGlyphKey, TGlyphRuns> &Cache()
{
    static QCache<TGlyphKey, TGlyphRuns> cache(DefaultLimit);
    return cache;
}

// Qt keeps glyphs in its own cache up to this height (its setting, default 64 pixels) and fills
// outlines above it.
int QtCachedGlyphLimit()
{
    static const int limit = [] {
        const int set = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE");
        return set > 0 ? set : 64;
    }();
    return limit;
}

} // namespace

bool LayOutOnOneLine(QTextLayout &layout)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return false;
    }
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return true;
}

bool PlainLeftToRight(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0x2028 || c.unicode() == 0x2029)
            return false;
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirB:
        case QChar::DirS:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return false;
        default:
            break;
        }
    }
    return true;
}

namespace {

// The page's pixels when text can be written into them directly: a 32-bit picture painted by the
// raster engine, moved by whole pixels, without clipping, with an opaque solid pen whose pixels
// replace what lies below them.
QImage *WritablePage(QPainter *canvas, QPoint &shift)
{
    const QPaintEngine *engine = canvas->paintEngine();
    QPaintDevice *device = canvas->device();
    if (!engine || engine->type() != QPaintEngine::Raster || !device || device->devType() != QInternal::Image
        || device->devicePixelRatio() != 1 || canvas->hasClipping())
        return nullptr;
    auto *page = static_cast<QImage *>(device);
    const QImage::Format format = page->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    const QTransform transform = canvas->combinedTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx())
        || transform.dy() != std::floor(transform.dy()) || std::abs(transform.dx()) > 1e8 || std::abs(transform.dy()) > 1e8)
        return nullptr;
    shift = QPoint(int(transform.dx()), int(transform.dy()));
    if (canvas->compositionMode() != QPainter::CompositionMode_SourceOver || canvas->opacity() != 1.0)
        return nullptr;
    const QPen pen = canvas->pen();
    if (pen.style() == Qt::NoPen || pen.brush().style() != Qt::SolidPattern || pen.color().alpha() != 255)
        return nullptr;
    const QFont font = canvas->font();
    if (font.pixelSize() <= QtCachedGlyphLimit() || font.underline() || font.strikeOut() || font.overline()
        || font.letterSpacing() != 0 || font.wordSpacing() != 0)
        return nullptr;
    return page;
}

QRgb *Row(QImage &page, int y)
{
    // The painter draws into these very bytes; constBits does not detach them from it.
    return reinterpret_cast<QRgb *>(const_cast<uchar *>(page.constBits()) + qsizetype(y) * page.bytesPerLine());
}

void WriteRuns(QImage &page, const QList<TGlyphRun> &runs, QRgb colour)
{
    for (const TGlyphRun &run : runs)
        std::fill(Row(page, run.Y) + run.Left, Row(page, run.Y) + run.Right, colour);
}

// Lets the painter fill the glyph at its place on the page, once, and keeps the pixels it set: the
// glyph's box is first set to a colour other than the pen's, so every pixel in the pen's colour
// afterwards is the glyph's; then the box gets its pixels back and the glyph's are written over them.
QList<TGlyphRun> FillOnPage(QPainter *canvas, QImage &page, const QRawFont &font, quint32 glyph, const QPointF &logical,
                            QPoint shift, QRgb colour, bool &tooLarge)
{
    QList<TGlyphRun> runs;
    // The font's own box of the glyph; the margin below covers hinting and the fill's rounding.
    const QRectF outline = font.boundingRect(glyph);
    if (outline.isEmpty())
        return runs;
    if (outline.width() > MaxGlyphPixels || outline.height() > MaxGlyphPixels) {
        tooLarge = true;
        return runs;
    }
    const QRectF bounds = outline.translated(logical + QPointF(shift));
    const QRect box = QRect(QPoint(int(std::floor(bounds.left())) - 2, int(std::floor(bounds.top())) - 2),
                            QPoint(int(std::ceil(bounds.right())) + 2, int(std::ceil(bounds.bottom())) + 2))
                          .intersected(page.rect());
    if (box.isEmpty())
        return runs;
    const QRgb other = colour ^ 0x00FFFFFF;
    QList<QRgb> kept(qsizetype(box.width()) * box.height());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        QRgb *line = Row(page, y) + box.left();
        std::copy(line, line + box.width(), kept.begin() + qsizetype(y - box.top()) * box.width());
        std::fill(line, line + box.width(), other);
    }
    QGlyphRun one;
    one.setRawFont(font);
    one.setGlyphIndexes({glyph});
    one.setPositions({logical});
    canvas->drawGlyphRun(QPointF(0, 0), one);
    for (int y = box.top(); y <= box.bottom(); ++y) {
        QRgb *line = Row(page, y) + box.left();
        for (int x = 0; x < box.width();) {
            if (line[x] != colour) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < box.width() && line[x] == colour)
                ++x;
            runs.append({y, box.left() + start, box.left() + x});
        }
        const QRgb *before = kept.constData() + qsizetype(y - box.top()) * box.width();
        std::copy(before, before + box.width(), line);
    }
    return runs;
}

} // namespace

bool DrawTextFromGlyphPictures(QPainter *canvas, const QPointF &baseline, const QString &text)
{
    QPoint shift;
    QImage *page = canvas && !text.isEmpty() && PlainLeftToRight(text) ? WritablePage(canvas, shift) : nullptr;
    if (!page)
        return false;
    QTextLayout layout(text, canvas->font(), canvas->device());
    if (!LayOutOnOneLine(layout))
        return false;
    const QTextLine line = layout.lineAt(0);
    const QList<QGlyphRun> glyphRuns = line.glyphRuns();
    // Text no installed font covers comes in a run of Qt's box engine, which has no font tables and
    // no family to name: Qt draws those itself.
    for (const QGlyphRun &run : glyphRuns)
        if (!run.rawFont().isValid() || run.rawFont().fontTable("head").isEmpty())
            return false;

    const QRgb colour = canvas->pen().color().rgba();
    const qreal ascent = line.ascent();
    QMutexLocker locker(&CacheLock);
    for (const QGlyphRun &run : glyphRuns) {
        const QRawFont font = run.rawFont();
        const QString family = font.familyName();
        const QString style = font.styleName();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            // Where drawText would put the glyph: layout positions are whole 1/64 pixels.
            const QPointF logical = baseline + QPointF(positions[i].x(), positions[i].y() - ascent);
            const TGlyphKey key{family, style, font.pixelSize(), font.weight(), int(font.style()),
                                glyphs[i], std::llround((logical.x() + shift.x()) * 64),
                                std::llround((logical.y() + shift.y()) * 64), colour, page->size()};
            if (const TGlyphRuns *kept = Cache().object(key)) {
                WriteRuns(*page, **kept, colour);
                continue;
            }
            bool tooLarge = false;
            QList<TGlyphRun> runs = FillOnPage(canvas, *page, font, glyphs[i], logical, shift, colour, tooLarge);
            if (tooLarge) {
                canvas->drawGlyphRun(QPointF(0, 0), [&] {
                    QGlyphRun one;
                    one.setRawFont(font);
                    one.setGlyphIndexes({glyphs[i]});
                    one.setPositions({logical});
                    return one;
                }());
                continue;
            }
            WriteRuns(*page, runs, colour);
            const qint64 cost = 64 + runs.size() * qint64(sizeof(TGlyphRun));
            Cache().insert(key, new TGlyphRuns(std::make_shared<const QList<TGlyphRun>>(std::move(runs))), cost);
        }
    }
    return true;
}

TGlyphPictureStats GlyphPictureStats()
{
    QMutexLocker locker(&CacheLock);
    return {int(Cache().count()), Cache().totalCost()};
}

void ClearGlyphPictures()
{
    QMutexLocker locker(&CacheLock);
    Cache().clear();
}

void SetGlyphPictureLimit(qint64 bytes)
{
    QMutexLocker locker(&CacheLock);
    Cache().setMaxCost(bytes);
}
