/*
 * Setters for the font's name, size, style and colour; each returns early when the value is
 * unchanged.
 */
#include "QelvFont.h"

void TFont::Changed()
{
    // OnChange may be unset, and then a change is silent.
    if (OnChange)
        OnChange();
}

void TFont::SetName(const QString &name)
{
    if (name == FName)
        return;
    FName = name;
    Changed();
}

void TFont::SetSize(int size)
{
    if (size == FSize)
        return;
    FSize = size;
    Changed();
}

void TFont::SetStyle(int style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    Changed();
}

void TFont::SetColor(TColor color)
{
    if (color == FColor)
        return;
    FColor = color;
    Changed();
}
