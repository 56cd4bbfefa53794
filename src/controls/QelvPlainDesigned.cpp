/*
 * Stores the asked size clamped to at least 1, the real font at least 3.
 */
#include "QelvPlainDesigned.h"

void TQelvPlainDesigned::SetFontSize(int size)
{
    FKeptFontSize = qMax(size, 1);
    Core()->Font.SetSize(qMax(size, 3));
}
