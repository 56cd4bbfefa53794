#pragma once
#include <QtGlobal>

#include <limits>

// Numbers read from stored data (a template's properties, a package's items) are held inside this
// range before anything lays them out or draws them: the designer, the main window and the printer
// add, scale and halve them, and a page at 600 dpi is some 10,000 pixels long, so every such sum
// stays far inside the integer range.
constexpr int MaxStoredNumber = 1 << 26;

inline int HeldStoredNumber(qint64 value)
{
    return int(qBound(qint64(-MaxStoredNumber), value, qint64(MaxStoredNumber)));
}

// A stored number that is kept as it is and never laid out (a colour, a record's key): clamped, not
// cut, to 32 bits.
inline qint32 HeldInt32(qint64 value)
{
    return qint32(qBound(qint64(std::numeric_limits<qint32>::min()), value, qint64(std::numeric_limits<qint32>::max())));
}
