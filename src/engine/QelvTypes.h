#pragma once
#include <QDateTime>
#include <QtGlobal>

// A colour as stored in templates and print items: 0x00BBGGRR, system colours negative.
// It becomes a QColor only when drawn, through the program's one colour conversion.
using TColor = qint32;
// The window-text system colour; print items store it as 0.
constexpr TColor WindowTextColor = TColor(0xFF000008u);

// A rectangle by its four edges, as print items store it (right and bottom are exclusive).
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TRect &) const = default;
};

// Pen styles in the order of their ordinals: codes 1 to 8 select the style of that ordinal.
enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
enum class TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// Date-times travel as days since 30 December 1899 with the time as fraction, in local time.
double ToTDateTime(const QDateTime &value);
// An invalid QDateTime for a value that is not a number or lies beyond year 9999 either way.
QDateTime FromTDateTime(double value);
// A date alone at midnight, and the date part of a value (invalid where FromTDateTime gives no
// date): plain day counts, without the time-zone work of a local QDateTime.
double DateToTDateTime(const QDate &date);
QDate DateOfTDateTime(double value);
