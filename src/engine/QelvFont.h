#pragma once
#include "QelvTypes.h"

#include <QString>
#include <functional>

// Font style bits as templates and design objects store them.
enum TFontStyleBit : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// The font a design object keeps for its control: name, point size, style bits and colour.
// OnChange runs after every real change, so the control can repaint.
class TFont {
public:
    const QString &Name() const { return FName; }
    void SetName(const QString &name);
    int Size() const { return FSize; }
    void SetSize(int size);
    int Style() const { return FStyle; }
    void SetStyle(int style);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    bool HasStyle(TFontStyleBit bit) const { return (FStyle & bit) != 0; }

    std::function<void()> OnChange;

private:
    void Changed();
    QString FName = QStringLiteral("MS Sans Serif");
    int FSize = 8;
    int FStyle = 0;
    TColor FColor = WindowTextColor;
};
