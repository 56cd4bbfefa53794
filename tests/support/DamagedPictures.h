#pragma once
// Picture files damaged as users met them: each declares far more picture than its data holds, so
// a reader that took it would make millions of pixels from a few hundred bytes.
#include <QByteArray>
#include <QSize>

// A JPEG of 496 x 16 whose frame header was changed to declare 496 x 64,784, cut to 465 bytes
// after the start of its scan. Optimized Huffman tables keep the headers short enough for the scan
// to start inside the 465 bytes. Empty, with a test failure, when it cannot be made.
QByteArray JpegDeclaringMoreThanItHolds();
// The JPEG with its frame marker changed to the one of another coding (0xC9: arithmetic).
QByteArray JpegRemarked(const QByteArray &jpeg, char frameMarker);
// The JPEG with a comment segment of `length` bytes after its start marker.
QByteArray JpegWithComment(const QByteArray &jpeg, int length);
// The JPEG with a copy of its frame header, declaring `declared`, hidden from the decoder after its
// start marker: `fill` 0xFF fill bytes, 0xFF 0x00 and two stray bytes, then a comment that holds the
// copy. The decoder skips the stray bytes and the comment and reads the JPEG's own frame; a walk that
// takes 0xFF 0x00 for a marker with a length lands on the copy.
QByteArray JpegWithHiddenFrame(const QByteArray &jpeg, QSize declared, int fill);
// A bitmap of 121 bytes, RLE4 with 16 colours, declaring 496 x 64,784, whose data only ends the
// bitmap.
QByteArray Rle4BitmapEndingAtOnce();
