/*
 * Builds print items and page images for rendering tests and measures the ink a render left. The
 * item makers allocate an item and set its header marks, kind and rect. They then attach either
 * text (font, size and text, or base64 picture text) or a line/shape record; MakeLineItem and
 * MakeShapeItem only choose the kind and the record they pass to MakeLineShapeItem. IsInk decides
 * which pixels count as marked, and InkBounds and InkCount use it to scan a region clipped to the
 * page.
 */
#pragma once
#include "Base64.h"
#include "PrintItem.h"
#include "PrintPackage.h"

#include <QBuffer>
#include <QImage>
#include <QRect>
#include <cmath>

// Items, pictures and pixel checks shared by the renderer and record tests.

// A white page of the given size at the given resolution.
inline QImage WhitePage(int width, int height, int dpi = 96)
{
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    // Qt stores resolution per metre: 96 dpi gives 96 / 0.0254 = 3779.5, rounded to 3780.
    page.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    page.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    return page;
}

inline PrintItem MakeTextItem(const QString &text, const TRect &rect, const QString &font = QStringLiteral("Arial"),
                              int size = 10)
{
    PrintItem item = PrintItem::Allocate();
    item.SetHeaderMarks();
    item.SetKind(pikText);
    item.SetFontName(font);
    item.SetFontSize(size);
    item.SetRect(rect);
    // Text items also get the same unrotated rect; the other makers set only the rect.
    item.SetUnrotatedRect(rect);
    SetPrintItemText(item, text);
    return item;
}

inline PrintItem MakeLineShapeItem(qint32 kind, const TRect &rect, const TLineShapeRecord &record)
{
    PrintItem item = PrintItem::Allocate();
    item.SetHeaderMarks();
    item.SetKind(kind);
    item.SetRect(rect);
    SetLineShapeRecord(item, record);
    return item;
}

inline PrintItem MakeLineItem(const TRect &rect, qint32 lineType, qint32 penStyle = 0, qint32 penWidth = 0,
                              TColor color = 0)
{
    return MakeLineShapeItem(pikBitmapOrLine, rect, TLineShapeRecord::Line(penStyle, lineType, false, penWidth, color));
}

inline PrintItem MakeShapeItem(const TRect &rect, qint32 shapeCode, qint32 penWidth, bool filled, qint32 penStyle = 0,
                               TColor color = 0)
{
    return MakeLineShapeItem(pikShape, rect, TLineShapeRecord::Shape(penStyle, shapeCode, false, penWidth, color, filled));
}

// The base64 "_" text of a picture file.
inline QString PictureText(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The write leaves this buffer positioned at its end, so the bytes are read back through a
    // second read-only buffer that starts at the first byte.
    image.save(&buffer, format, 100);
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    return EncodeStreamEx(&input);
}

inline QImage SolidImage(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

inline PrintItem MakePictureItem(qint32 kind, const TRect &rect, const QString &pictureText, bool stretch)
{
    PrintItem item = PrintItem::Allocate();
    item.SetHeaderMarks();
    item.SetKind(kind);
    item.SetRect(rect);
    item.SetStretch(stretch);
    SetPrintItemText(item, pictureText);
    return item;
}

inline bool IsInk(QRgb pixel)
{
    // JPEG edges are never quite white; anything visibly darker than paper counts.
    return qRed(pixel) < 200 || qGreen(pixel) < 200 || qBlue(pixel) < 200;
}

// The bounding box of the ink inside a region of the page (null when none).
inline QRect InkBounds(const QImage &page, const QRect &region = QRect())
{
    // A null region means the whole page; any other region is clipped to the page, so a region
    // wholly outside it gives an empty area and no pixel is read.
    const QRect area = region.isNull() ? page.rect() : region.intersected(page.rect());
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Reading the scan line as QRgb values assumes a 32-bit format such as WhitePage's RGB32.
        const QRgb *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (IsInk(line[x])) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    // Left is still INT_MAX only when no pixel was ink; the corners are inclusive, so one ink
    // pixel at (5, 7) gives a 1×1 rect.
    return left == INT_MAX ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

inline int InkCount(const QImage &page, const QRect &region = QRect())
{
    const QRect area = region.isNull() ? page.rect() : region.intersected(page.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += IsInk(page.pixel(x, y)) ? 1 : 0;
    return count;
}
