/*
 * Shared helpers of the visual controls and their print-data objects: cached interface lookup,
 * font-style bits, date and pen-style conversions, and the common steps that build a PrintItem.
 * NewControlPrintItem runs those steps. It allocates the item and lets FillPrintItemHeader copy
 * the design's font. It then stores GetPrintRect's unrotated rectangle and GetRotatedPrintRect's
 * drawing rectangle, both read from the control's geometry in its parent.
 */
#include "QELVControlComm.h"

#include <QWidget>
#include <cmath>

IInterface *AsInterface(QObject *object)
{
    if (!object)
        return nullptr;
    // The cross-cast walks the class graph, asked for every control of every page. Its answer
    // follows from the object's virtual table alone (an object under construction has a table of
    // its own), so each thread keeps the interface's distance per table.
    struct TEntry {
        const void *Table = nullptr;
        bool Found = false;
        std::ptrdiff_t Offset = 0;
    };
    constexpr size_t Slots = 256;
    thread_local TEntry Cache[Slots];
    // On the usual C++ ABIs the first word of a polymorphic object is its virtual-table pointer.
    const void *table = *reinterpret_cast<const void *const *>(object);
    // Shifting by 4 drops low bits that aligned tables share; a different table landing in the
    // slot simply overwrites the entry.
    TEntry &cached = Cache[(reinterpret_cast<quintptr>(table) >> 4) % Slots];
    char *entry = reinterpret_cast<char *>(object);
    if (cached.Table != table) {
        IInterface *found = dynamic_cast<IInterface *>(object);
        // Misses are cached too, with Found false, so objects without the interface skip the
        // cross-cast next time.
        cached = {table, found != nullptr, found ? reinterpret_cast<char *>(found) - entry : 0};
    }
    return cached.Found ? reinterpret_cast<IInterface *>(entry + cached.Offset) : nullptr;
}

int RefCountStub(int &counter)
{
    counter = 1;
    return counter;
}

void FillPrintItemHeader(PrintItem &item, IQELVDesign *design)
{
    if (item.IsNull())
        return;
    // The header is cleared and marked before the design check, so a design without
    // IQELVTextDesign leaves a marked, empty header.
    item.ClearHeader();
    item.SetHeaderMarks();
    IQELVTextDesign *text = nullptr;
    if (!Supports(design, text))
        return;
    item.SetFontName(text->GetFontName());
    item.SetFontSize(text->GetFontSize());
    item.SetBold(text->GetFontBold());
    item.SetItalic(text->GetFontItalic());
    item.SetUnderline(text->GetFontUnderLine());
    item.SetStrikeOut(text->GetFontStrikeOut());
    const TColor color = text->GetFontColor();
    // Any colour other than the window-text colour is stored as is.
    item.SetFontColor(color == WindowTextColor ? 0 : color);
}

TRect GetPrintRect(const QWidget *control)
{
    if (!control)
        return TRect();
    const QRect geometry = control->geometry();
    // Right and bottom are exclusive: x 10 and width 50 give Left 10 and Right 60.
    return TRect{geometry.x(), geometry.y(), geometry.x() + geometry.width(), geometry.y() + geometry.height()};
}

TRect GetRotatedPrintRect(QWidget *control, bool keepBase, int dx, int dy)
{
    if (!control || !control->parentWidget())
        return TRect();
    const int L = control->x(), T = control->y(), W = control->width(), H = control->height();
    const int PW = control->parentWidget()->width(), PH = control->parentWidget()->height();
    TRect rect{L + dx, T + dy, L + W + dx, T + H + dy};
    if (keepBase)
        return rect;
    IQELVElment *element = Supports<IQELVElment>(AsInterface(control));
    IQELVFontDesign *font = element ? Supports<IQELVFontDesign>(element->GetDesign()) : nullptr;
    if (!font)
        return rect;
    // Offsets apply only where the formulas name them.
    switch (font->GetFontExtStyle() / 900) {
    case 1:
        // Width and height swap: L 10, T 20, W 100, H 30, PW 400, dy 0 give Left 20, Top 290,
        // Right 50, Bottom 390.
        rect.Left = T + dy;
        rect.Top = PW - L - W;
        rect.Right = T + H + dy;
        rect.Bottom = rect.Top + W;
        break;
    case 2:
        // Horizontal position kept, vertical mirrored inside the parent, offsets ignored.
        rect.Left = L;
        rect.Top = PH - T - H;
        rect.Right = L + W;
        rect.Bottom = rect.Top + H;
        break;
    case 3:
        rect.Left = PH - T - H;
        rect.Top = L;
        rect.Right = rect.Left + H;
        rect.Bottom = rect.Top + W;
        break;
    default:
        break;
    }
    return rect;
}

namespace {
void SetStyleBit(TFont &font, TFontStyleBit bit, bool value)
{
    // Sets or clears one bit and keeps the others: clearing italic from bold and italic leaves
    // bold.
    const int style = value ? (font.Style() | bit) : (font.Style() & ~bit);
    font.SetStyle(style);   // SetStyle notifies only on a change
}
} // namespace

void SetFontBold(TFont &font, bool value) { SetStyleBit(font, fsBold, value); }
void SetFontItalic(TFont &font, bool value) { SetStyleBit(font, fsItalic, value); }
void SetFontUnderline(TFont &font, bool value) { SetStyleBit(font, fsUnderline, value); }
void SetFontStrikeOut(TFont &font, bool value) { SetStyleBit(font, fsStrikeOut, value); }

QString FormatPrintDate(bool withDate, double date)
{
    static const char *const MonthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                                             "August", "September", "October", "November", "December"};
    const QString fallback = QStringLiteral("1900-January-01");
    if (!withDate)
        return fallback;
    const QDate day = FromTDateTime(date).date();
    if (!day.isValid())
        return fallback;
    // Keeps the month index within the twelve names.
    const int index = qBound(0, day.month() - 1, 11);
    return QString::number(day.year()) + QLatin1Char('-') + QLatin1String(MonthNames[index]) + QLatin1Char('-')
        + QString::number(day.day());
}

TPenStyle PenStyleFromByte(int value)
{
    // Only the low 7 bits choose the style: 0x81 maps like 1.
    return PenStyleOfCode(value & 0x7F);
}

TPenStyle PenStyleFromInt(int value)
{
    return PenStyleOfCode(value);
}

std::unique_ptr<JpegImage> NewJpegImage()
{
    auto image = std::make_unique<JpegImage>();
    image->SetQuality(100);
    return image;
}

int GetPaperIndexStub()
{
    return 0;
}

void SetPaperIndexStub(int)
{
}

PrintItem NewControlPrintItem(QWidget *control, IQELVDesign *design, const TPrintItemRecipe &recipe)
{
    // Steps run in this order: header first, then data room, rectangles, rotation, kind and
    // alignment.
    PrintItem item = PrintItem::Allocate(recipe.DataSize);
    FillPrintItemHeader(item, design);
    item.ResizeData(recipe.DataSize);
    item.SetUnrotatedRect(GetPrintRect(control));
    item.SetRotatable(recipe.Rotatable);
    IQELVFontDesign *font = Supports<IQELVFontDesign>(design);
    // Rotation is stored even when Rotatable is off; 0 when the design has no font interface.
    item.SetRotation(font ? font->GetFontExtStyle() : 0);
    item.SetKind(recipe.Kind);
    item.SetRect(GetRotatedPrintRect(control, recipe.KeepBase, recipe.OffsetX, recipe.OffsetY));
    // Alignment is set only when the recipe asks for it and a design object exists.
    if (recipe.WithHAlign && design)
        item.SetHAlign(design->GetTextStyle());
    return item;
}
