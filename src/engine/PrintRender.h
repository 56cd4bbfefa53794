#pragma once
#include "PrintPackage.h"

#include <QString>
#include <functional>

class QPainter;

// The one page renderer: printer, PDF, preview bitmaps and the test image printer all draw a
// print package through RenderPrintPackage onto a QPainter.

// What one call draws: 0 every item, 1 text, 2 JPEG and BMP pictures, 3 the page background,
// 4 barcodes, 2-D codes and kind 7, 5 lines, 6 shapes; any other layer nothing.
enum TRenderLayer : int {
    rlAll = 0, rlText = 1, rlPictures = 2, rlPageBackground = 3, rlCodes = 4, rlLines = 5, rlShapes = 6,
};

// Turns the MD5 key of a page picture into its stored base64 "_" JPEG text (empty when unknown).
using TPageBackgroundResolver = std::function<QString(const QString &key)>;
// Draws an item of kind 3, 4 or 7 into its stored rectangle (unshifted); the hook adds the offsets.
using TItemDrawHook = std::function<void(QPainter *canvas, const TRect &rect, const PrintItem &item, int xOffset,
                                         int yOffset)>;

// Process-wide hooks, unset at start. The main window installs the resolver while its window
// lives; subsystem 3 installs the barcode and 2-D hooks at start-up; nothing installs kind 7.
// Set them at start-up or shutdown only, never while a package is drawn.
extern TPageBackgroundResolver PageBackgroundResolver;
extern TItemDrawHook Barcode1dDrawHook;
extern TItemDrawHook Code2dDrawHook;
extern TItemDrawHook Kind7DrawHook;

// Draws the package's items in package order, each moved by the offsets (canvas pixels), the
// ones the layer selects. The sixth argument is accepted and ignored. Nothing is drawn for a null
// or empty package or a null canvas. Failures of the hooks and of the page background are
// swallowed (logged) and the walk goes on.
void RenderPrintPackage(const PrintPackage &package, QPainter *canvas, int xOffset, int yOffset, int layer,
                        int ignored = 0);

// One line of a text item at (x, y) with the canvas font and pen: when the item's highlight byte
// is set and highlightText occurs in the text, its first occurrence is marked red behind the text.
void DrawItemText(const PrintItem &item, QPainter *canvas, int x, int y, const QString &text,
                  const QString &highlightText = QString());

// A shape item (kind 6) moved by the offsets.
void DrawShapeItem(const PrintItem &item, QPainter *canvas, int xOffset, int yOffset);

// Readies a stored package for the screen, in place: with highlight, every text item is marked and
// the package keeps the text to mark (the item's reference field stays 0); turned text items stand
// upright in their design rectangle; wrapped lines move down 25 pixels per line index.
void PrepareSearchHighlight(PrintPackage &package, bool highlight, const QString &text);

// True when the text of some text item contains the text (case-sensitive); false for a null or
// empty package, an empty text or any failure.
bool PackageContainsText(const PrintPackage &package, const QString &text);
