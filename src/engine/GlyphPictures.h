#pragma once
#include <QPointF>
#include <QString>

class QPainter;
class QTextLayout;

// Text on a raster page at sizes where Qt's painter fills every character's outline anew (printer
// pages at 600 dpi and more): the pixels each character sets are kept, by glyph and place, in a
// bounded cache, and written again wherever the same character comes at the same place (the labels
// and fixed parts of a form on every page of a job, a page printed again). The pixels are those
// the painter's own drawText gives: a character not kept yet is filled by the painter itself at its
// place, and kept as it came out.
//
// Draws the text with the canvas font and pen, its baseline starting at `baseline`, and returns
// true; returns false without drawing anything where this does not apply (vector devices, pages
// that are not 32-bit pictures, clipped, turned or scaled canvases, translucent pens, decorated or
// right-to-left text, sizes Qt caches itself), and the caller draws the text itself.
bool DrawTextFromGlyphPictures(QPainter *canvas, const QPointF &baseline, const QString &text);

// Text a layout places left to right on one line, as drawText does: no controls, no breaks, no
// right-to-left or embedding marks.
bool PlainLeftToRight(const QString &text);

// Lays the layout's text out as drawText does: one line at (0, 0), left to right, not wrapped. False
// when no line could be made.
bool LayOutOnOneLine(QTextLayout &layout);

// The characters kept: their count and bytes, for tests and benchmarks; Clear empties it.
struct TGlyphPictureStats {
    int Count = 0;
    qint64 Bytes = 0;
};
TGlyphPictureStats GlyphPictureStats();
void ClearGlyphPictures();
// The most bytes the cache keeps (least recently used out); tests make it small.
void SetGlyphPictureLimit(qint64 bytes);
