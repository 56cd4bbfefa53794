/*
 * Converts between TColor values and QColor. A TColor keeps red in its low byte with green and
 * blue above it, and one whose top byte is all ones names a system colour, looked up by its low
 * byte in a fixed table of default desktop colours.
 */
#include "Colors.h"

#include <iterator>

namespace {
// The default colours of a Windows desktop, indexed by system colour number.
constexpr QRgb WindowsSystemColors[] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,  // 0..7
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,  // 8..15
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,  // 16..23
    0xFFFFE1, 0xB5B5B5, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,            // 24..30
};
} // namespace

QColor TColorToQColor(TColor color)
{
    if (color == clNone)
        return QColor(Qt::transparent);
    if (color == clDefault)
        return QColor();
    const auto value = static_cast<std::uint32_t>(color);
    // For example, 0xFF00000D gives index 13. Any index past the table's 31 entries gives black.
    if ((value & 0xFF000000u) == 0xFF000000u) {
        const unsigned index = value & 0xFFu;
        const QRgb rgb = index < std::size(WindowsSystemColors) ? WindowsSystemColors[index] : 0x000000;
        return QColor::fromRgb(rgb);
    }
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

TColor QColorToTColor(const QColor &color)
{
    // Alpha is dropped and the top byte is always zero, so the result is never a system-colour
    // value.
    return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}
