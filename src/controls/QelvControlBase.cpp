/*
 * Bridges the template's font and naming rules to Qt widgets, and holds the identity and owned
 * parts shared by every printable control. The font and palette helpers write to a widget only
 * when its own font or palette does not already hold the value. TQelvControlCore creates its
 * design object and print builder on first request and frees both in ReleaseParts, which runs only
 * once. After that the getters return nullptr and nothing is created again.
 */
#include "QelvControlBase.h"

#include "Colors.h"

#include <QPalette>
#include <cmath>

QFont QelvQFont(const TFont &font)
{
    QFont result(font.Name());
    // Points become pixels at 96 dpi, rounded and at least 1: 9 pt gives 12 px, 10 pt gives 13 px,
    // and 0 pt gives 1 px.
    result.setPixelSize(qMax(1, int(std::lround(font.Size() * 96.0 / 72.0))));
    result.setBold(font.HasStyle(fsBold));
    result.setItalic(font.HasStyle(fsItalic));
    result.setUnderline(font.HasStyle(fsUnderline));
    result.setStrikeOut(font.HasStyle(fsStrikeOut));
    return result;
}

// False as soon as any role in the Active, Inactive or Disabled group lacks an explicit brush or
// has another brush.
bool PaletteHoldsColor(const QPalette &palette, std::initializer_list<QPalette::ColorRole> roles, const QColor &color)
{
    const QBrush brush(color);
    for (const QPalette::ColorRole role : roles)
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            if (!palette.isBrushSet(group, role) || palette.brush(group, role) != brush)
                return false;
    return true;
}

void SetPaletteColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    // Skips the write only when the widget has its own palette that holds the colour; a matching
    // colour it merely inherits is still written, so the widget then owns it.
    if (widget->testAttribute(Qt::WA_SetPalette) && PaletteHoldsColor(widget->palette(), {role}, color))
        return;
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

void ApplyQelvFont(QWidget *widget, const TFont &font)
{
    if (!widget)
        return;
    // Writing what the widget already holds as its own would only cost a resolve and compare.
    const QFont wanted = QelvQFont(font);
    if (!widget->testAttribute(Qt::WA_SetFont) || widget->font() != wanted)
        widget->setFont(wanted);
    const auto textRoles = {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};
    const QColor color = TColorToQColor(font.Color());
    // All three text roles are written together whenever any one of them differs.
    if (!widget->testAttribute(Qt::WA_SetPalette) || !PaletteHoldsColor(widget->palette(), textRoles, color)) {
        QPalette palette = widget->palette();
        for (const QPalette::ColorRole role : textRoles)
            palette.setColor(role, color);
        widget->setPalette(palette);
    }
    widget->update();
}

bool IsValidComponentName(const QString &name)
{
    if (name.isEmpty())
        return true;
    // Only ASCII letters count: "Edit_1" and "_x" pass, "1Edit" and "编辑" fail.
    auto isLetter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
    if (!isLetter(name.at(0)))
        return false;
    for (const QChar c : name)
        if (!isLetter(c) && !(c >= u'0' && c <= u'9'))
            return false;
    return true;
}

bool WriteControlName(QWidget *control, const QString &name)
{
    // A null control, a name already in use or an invalid name leaves the old name and returns
    // false.
    if (!control || IsComponentNameUsed(name) || !IsValidComponentName(name))
        return false;
    control->setObjectName(name);
    return true;
}

QString ControlNameTail(const QWidget *control)
{
    if (!control)
        return QString();
    // For a TQELVLabel (10 characters) named "QELVLabel3", mid(9) gives "3"; qMax keeps the start
    // at 0 for an empty class name.
    const int classLength = int(qstrlen(control->metaObject()->className()));
    return control->objectName().mid(qMax(0, classLength - 1));
}

TQelvControlCore::TQelvControlCore(QWidget *self)
    : FWidget(self), FID(NewUniqueId()), FRuntimeKey(NewUniqueId())
{
    // The callback captures this; ReleaseParts clears it so later font changes cannot reach a
    // control that is being torn down.
    Font.OnChange = [this] { RefreshFont(); };
}

TQelvControlCore::~TQelvControlCore()
{
    ReleaseParts();
}

IQELVDesign *TQelvControlCore::GetDesign()
{
    // Created at most once; after ReleaseParts this returns the cleared nullptr.
    if (!FDesign && !FReleased) {
        FDesign = NewDesign();
        FDesignInterface = Supports<IQELVDesign>(FDesign.get());
    }
    return FDesignInterface;
}

IQELVPrintData *TQelvControlCore::GetPrintData()
{
    if (!FPrintData && !FReleased) {
        FPrintData = NewPrintData();
        FPrintInterface = Supports<IQELVPrintData>(FPrintData.get());
    }
    return FPrintInterface;
}

void TQelvControlCore::SetID(const QString &value)
{
    // A value already carried by a registered control is ignored and the old ID stays.
    if (!ControlIdExists(value))
        FID = value;
}

void TQelvControlCore::ReleaseParts()
{
    if (FReleased)
        return;
    // The flag is set first, so the call from the template's destructor after a kind's own call
    // does nothing.
    FReleased = true;
    RemoveDesignedControl(FRuntimeKey, FWidget);
    FDesignInterface = nullptr;
    FDesign.reset();
    FPrintInterface = nullptr;
    FPrintData.reset();
    Font.OnChange = nullptr;
}

void TQelvFontDesigned::SetFontSize(int size)
{
    FKeptFontSize = qMax(size, 1);
    // Setting 2 keeps 2 and shows 3; setting 0 keeps 1 and shows 3; setting 12 keeps and shows 12.
    FCore->Font.SetSize(qMax(size, 3));
}

int ReadBoundsEdge(const QWidget *control, TBoundsEdge edge)
{
    switch (edge) {
    case TBoundsEdge::Left: return control->x();
    case TBoundsEdge::Top: return control->y();
    case TBoundsEdge::Width: return control->width();
    case TBoundsEdge::Height: return control->height();
    }
    // Reached only for a value outside the four enumerators.
    return 0;
}

// Styles and pictures paint a control through buffers of its size, so a side is held far below the
// widget limit; 8192 pixels at 96 dpi are over two metres of paper.
constexpr int MaxControlSide = 8192;

void WriteBoundsEdge(QWidget *control, TBoundsEdge edge, int value)
{
    switch (edge) {
    case TBoundsEdge::Left: control->move(value, control->y()); break;
    case TBoundsEdge::Top: control->move(control->x(), value); break;
    // Position is not bounded, but sizes are: -5 becomes 0 and 10000 becomes 8192.
    case TBoundsEdge::Width: control->resize(qBound(0, value, MaxControlSide), control->height()); break;
    case TBoundsEdge::Height: control->resize(control->width(), qBound(0, value, MaxControlSide)); break;
    }
}
