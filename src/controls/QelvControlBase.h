#pragma once
#include "DeferredRefresh.h"
#include "DesignedControls.h"
#include "PublishedProps.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"
#include "QelvFont.h"

#include <QFont>
#include <QPalette>
#include <initializer_list>
#include <QString>
#include <QWidget>
#include <memory>

// The printable-control pattern shared by every control kind: a visual control, its design object
// and its print builder.
//
// How a kind uses it:
//   1. The visual control derives from TQelvPrintableControl<QtBase> (QtBase: TXLabel, TXComboBox,
//      TQelvBaseEdit...) and declares Q_OBJECT. Its constructor sets the kind's defaults and calls
//      RegisterDesignedControl() at the point the kind registers; ID and runtime key are taken
//      before the kind's constructor body runs. It overrides NewDesign() and NewPrintData(), which
//      GetDesign()/GetPrintData() call once, on first use; the control owns both objects.
//   2. The control keeps its font in Font (the template's TFont); every change is applied to the
//      widget through FontChanged(), which a kind with inner widgets overrides.
//   3. The design object derives from TQelvFontDesigned (the family's font rule, rotation, the
//      IQELVDesign/IQELVTextDesign/IQELVFontDesign answers), adds the kind's further interfaces and
//      registers its published properties in RegisterPrintControls() with RegisterPublishedProperties;
//      the property builders below give the rows every kind shares.
//   4. The print builder derives from TQelvBasePrint and IQELVPrintData and builds its items with
//      NewControlPrintItem (QELVControlComm.h).
//   5. A kind whose design object's destructor still reads the control calls ReleaseParts() first
//      in its own destructor; otherwise the template's destructor does it.
// Nothing is ever freed through an interface pointer; those stay valid while the control lives.

// Design pages are laid out at 96 pixels per inch; a point size maps to pixels at that density.
QFont QelvQFont(const TFont &font);
// Font and colour of the TFont on a widget (the colour as text, window text and button text).
void ApplyQelvFont(QWidget *widget, const TFont &font);
// Whether the palette has its own solid brush of that colour for each role in every colour group.
bool PaletteHoldsColor(const QPalette &palette, std::initializer_list<QPalette::ColorRole> roles, const QColor &color);
// Gives the widget's own palette that colour for the role; nothing when it holds it already, which
// would only cost a palette resolve and change event per control on every template load.
void SetPaletteColor(QWidget *widget, QPalette::ColorRole role, const QColor &color);

// A component name as the original class library accepts it: empty, or a letter or '_' followed by
// letters, digits and '_'.
bool IsValidComponentName(const QString &name);
// The design objects' ControlName write: nothing when the registry reports the name in use;
// otherwise the rename, false (old name kept) when the name is refused.
bool WriteControlName(QWidget *control, const QString &name);
// The tail of the control's name from the 1-based position equal to the length of its class name:
// "12" for a TQELVEdit named "QELVEdit12".
QString ControlNameTail(const QWidget *control);

// The part of a printable control that is not its Qt base: identity, registry, font and the
// owned design object and print builder.
class TQelvControlCore : public TQelvInterfaced, public IQELVElment {
public:
    TQelvControlCore(const TQelvControlCore &) = delete;
    TQelvControlCore &operator=(const TQelvControlCore &) = delete;

    QWidget *Widget() const { return FWidget; }

    // IQELVElment
    IQELVDesign *GetDesign() override;
    IQELVPrintData *GetPrintData() override;
    QString GetID() override { return FID; }
    QString GetRuntimeKey() override { return FRuntimeKey; }
    void Reserved5() override {}
    void Refresh() override {}

    QString ID() const { return FID; }
    // Takes the value only when no registered control carries exactly that ID.
    void SetID(const QString &value);

    // The design object and print builder when they exist (nothing is created).
    TQelvBaseDesigned *ExistingDesign() const { return FDesign.get(); }
    TQelvBasePrint *ExistingPrintData() const { return FPrintData.get(); }

    TFont Font;
    int FontCharset = 134;   // GB2312, kept with the font as stored templates carry it

protected:
    explicit TQelvControlCore(QWidget *self);
    virtual ~TQelvControlCore();

    virtual std::unique_ptr<TQelvBaseDesigned> NewDesign() = 0;
    virtual std::unique_ptr<TQelvBasePrint> NewPrintData() = 0;
    virtual void FontChanged() { ApplyQelvFont(FWidget, Font); }
    // FontChanged now, or once after the template's last property while a template is read.
    void RefreshFont() { RunOrDefer(FWidget, TRefreshKind::Font, [this] { FontChanged(); }); }

    void RegisterDesignedControl() { AddDesignedControl(FWidget, this); }
    // Leaves the registry, then frees the design object and the print builder. Runs once.
    void ReleaseParts();

private:
    QWidget *FWidget;
    QString FID;
    QString FRuntimeKey;
    bool FReleased = false;
    std::unique_ptr<TQelvBaseDesigned> FDesign;
    IQELVDesign *FDesignInterface = nullptr;
    std::unique_ptr<TQelvBasePrint> FPrintData;
    IQELVPrintData *FPrintInterface = nullptr;
};

// The visual control of a printable kind on the Qt base QtBase (owner = parent).
template <class QtBase>
class TQelvPrintableControl : public QtBase, public TQelvControlCore {
public:
    explicit TQelvPrintableControl(QWidget *owner) : QtBase(owner), TQelvControlCore(this) {}
    ~TQelvPrintableControl() override { ReleaseParts(); }
};

// The control of a design object, for the shared property rows.
inline TQelvControlCore *CoreOf(QWidget *control) { return dynamic_cast<TQelvControlCore *>(control); }

// Base of the family's design objects: the font side of IQELVTextDesign on the control's font with
// the kept size (written v keeps max(v, 1), the control shows max(v, 3); reads give at least 1),
// the kept rotation of IQELVFontDesign, and the defaults of IQELVDesign.
class TQelvFontDesigned : public TQelvBaseDesigned, public IQELVTextDesign, public IQELVFontDesign {
    Q_OBJECT
public:
    explicit TQelvFontDesigned(TQelvControlCore *control) : FCore(control) {}

    TQelvControlCore *Core() const { return FCore; }
    QWidget *ControlWidget() const { return FCore->Widget(); }

    // IQELVDesign
    QObject *GetDesignInstance() override { return this; }
    void GetName(QString &) override {}
    void SetName(const QString &) override {}
    QObject *GetDesignObject() override { return this; }

    // IQELVTextDesign (IsTextDesign, SetTextStyle, GetTextStyle and GetHelpText are the kind's)
    QString GetFontName() override { return FCore->Font.Name(); }
    void SetFontName(const QString &name) override { FCore->Font.SetName(name); }
    int GetFontSize() override { return qMax(FKeptFontSize, 1); }
    void SetFontSize(int size) override;
    bool GetFontBold() override { return FCore->Font.HasStyle(fsBold); }
    void SetFontBold(bool value) override { ::SetFontBold(FCore->Font, value); }
    bool GetFontItalic() override { return FCore->Font.HasStyle(fsItalic); }
    void SetFontItalic(bool value) override { ::SetFontItalic(FCore->Font, value); }
    bool GetFontUnderLine() override { return FCore->Font.HasStyle(fsUnderline); }
    void SetFontUnderLine(bool value) override { ::SetFontUnderline(FCore->Font, value); }
    bool GetFontStrikeOut() override { return FCore->Font.HasStyle(fsStrikeOut); }
    void SetFontStrikeOut(bool value) override { ::SetFontStrikeOut(FCore->Font, value); }
    TColor GetFontColor() override { return FCore->Font.Color(); }
    void SetFontColor(TColor color) override { FCore->Font.SetColor(color); }

    // IQELVFontDesign
    int GetFontDesignKind() override { return 1; }
    int GetFontExtStyle() override { return FFontExtStyle; }
    void SetFontExtStyle(int value) override { FFontExtStyle = value; }

    // The control's ID, guarded; its name through WriteControlName.
    QString GetControlId() const { return FCore->ID(); }
    void SetControlId(const QString &id) { FCore->SetID(id); }
    QString GetControlName() const { return FCore->Widget()->objectName(); }
    virtual void SetControlName(const QString &name) { WriteControlName(FCore->Widget(), name); }

private:
    TQelvControlCore *FCore;
    int FKeptFontSize = 9;
    int FFontExtStyle = 0;
};

// Rows every kind's design object publishes; D derives from TQelvFontDesigned.
template <class D>
QList<TPublishedProperty> FontStylePublished()
{
    return {
        CharProperty<D>("FontName", [](const D *d) { return const_cast<D *>(d)->GetFontName(); },
                        [](D *d, const QString &v) { d->SetFontName(v); }),
        NumProperty<D>("FontSize", [](const D *d) { return const_cast<D *>(d)->GetFontSize(); },
                       [](D *d, qint64 v) { d->SetFontSize(int(v)); }),
        BoolProperty<D>("FontBold", [](const D *d) { return const_cast<D *>(d)->GetFontBold(); },
                        [](D *d, bool v) { d->SetFontBold(v); }),
        BoolProperty<D>("FontItalic", [](const D *d) { return const_cast<D *>(d)->GetFontItalic(); },
                        [](D *d, bool v) { d->SetFontItalic(v); }),
        BoolProperty<D>("FontUnderLine", [](const D *d) { return const_cast<D *>(d)->GetFontUnderLine(); },
                        [](D *d, bool v) { d->SetFontUnderLine(v); }),
        BoolProperty<D>("FontStrikeOut", [](const D *d) { return const_cast<D *>(d)->GetFontStrikeOut(); },
                        [](D *d, bool v) { d->SetFontStrikeOut(v); }),
    };
}

template <class D>
TPublishedProperty FontColorPublished()
{
    return Int32Property<D>("FontColor", [](const D *d) { return const_cast<D *>(d)->GetFontColor(); },
                          [](D *d, qint64 v) { d->SetFontColor(TColor(v)); });
}

template <class D>
TPublishedProperty FontExtStylePublished()
{
    return NumProperty<D>("FontExtStyle", [](const D *d) { return const_cast<D *>(d)->GetFontExtStyle(); },
                          [](D *d, qint64 v) { d->SetFontExtStyle(int(v)); });
}

template <class D>
TPublishedProperty ControlNamePublished()
{
    return CharProperty<D>("ControlName", [](const D *d) { return d->GetControlName(); },
                           [](D *d, const QString &v) { d->SetControlName(v); });
}

template <class D>
TPublishedProperty ControlIdPublished()
{
    return CharProperty<D>("ControlId", [](const D *d) { return d->GetControlId(); },
                           [](D *d, const QString &v) { d->SetControlId(v); });
}

// One edge of the control's bounds: "Left", "Top", "Width" or "Height" (or the A-prefixed names).
enum class TBoundsEdge { Left, Top, Width, Height };
int ReadBoundsEdge(const QWidget *control, TBoundsEdge edge);
void WriteBoundsEdge(QWidget *control, TBoundsEdge edge, int value);

template <class D>
TPublishedProperty BoundsPublished(const QString &name, TBoundsEdge edge)
{
    return NumProperty<D>(name, [edge](const D *d) { return ReadBoundsEdge(d->ControlWidget(), edge); },
                          [edge](D *d, qint64 v) { WriteBoundsEdge(d->ControlWidget(), edge, int(v)); });
}

// The control's own PaperIndex: reads 0, ignores writes.
template <class C>
TPublishedProperty PaperIndexPublished()
{
    return NumProperty<C>("PaperIndex", [](const C *) { return GetPaperIndexStub(); },
                          [](C *, qint64 v) { SetPaperIndexStub(int(v)); });
}

// The control's own ID, guarded.
template <class C>
TPublishedProperty IdPublished()
{
    return CharProperty<C>("ID", [](const C *c) { return c->ID(); }, [](C *c, const QString &v) { c->SetID(v); });
}

// The rows the caption kinds' own classes open with, in template order: TextStyle, ID and the
// print moment appended to the caption.
template <class C>
QList<TPublishedProperty> CaptionHeadPublished()
{
    return {
        NumProperty<C>("TextStyle", [](const C *c) { return c->TextStyle(); }, [](C *c, qint64 v) { c->SetTextStyle(int(v)); }),
        IdPublished<C>(),
        BoolProperty<C>("BoAppendDate", [](const C *c) { return c->BoAppendDate; }, [](C *c, bool v) { c->BoAppendDate = v; }),
        BoolProperty<C>("BoAppendTime", [](const C *c) { return c->BoAppendTime; }, [](C *c, bool v) { c->BoAppendTime = v; }),
        NumProperty<C>("AppendTimeSec", [](const C *c) { return c->AppendTimeSec; }, [](C *c, qint64 v) { c->AppendTimeSec = int(v); }),
        NumProperty<C>("RandAppendTimeSec", [](const C *c) { return c->RandAppendTimeSec; },
                       [](C *c, qint64 v) { c->RandAppendTimeSec = int(v); }),
    };
}

// The rows most design objects open with, in template order: TextStyle, the font rows, the bounds,
// ext style, name, ID and font colour.
template <class D>
QList<TPublishedProperty> DesignHeadRows()
{
    QList<TPublishedProperty> rows;
    rows << NumProperty<D>("TextStyle", [](const D *d) { return d->Control()->TextStyle(); },
                           [](D *d, qint64 v) { d->Control()->SetTextStyle(int(v)); });
    rows << FontStylePublished<D>();
    rows << BoundsPublished<D>("Top", TBoundsEdge::Top) << BoundsPublished<D>("Left", TBoundsEdge::Left)
         << BoundsPublished<D>("Height", TBoundsEdge::Height) << BoundsPublished<D>("Width", TBoundsEdge::Width)
         << FontExtStylePublished<D>() << ControlNamePublished<D>() << ControlIdPublished<D>() << FontColorPublished<D>();
    return rows;
}

// The horizontal alignment of a TextStyle: 2 centred, 3 right, anything else left.
inline Qt::Alignment TextStyleAlignment(int textStyle)
{
    return textStyle == 2 ? Qt::AlignHCenter : textStyle == 3 ? Qt::AlignRight : Qt::AlignLeft;
}

// The look every caption kind starts with (label, page number): "标签", 120 × 30, left-aligned,
// black 9-point "MS Sans Serif" in the CJK character set. The caller then applies the font.
template <class C>
void ApplyCaptionDefaults(C *control)
{
    control->SetCaption(QStringLiteral("标签"));
    control->SetAutoSize(false);
    control->resize(120, 30);
    control->SetTextStyle(1);
    control->Font.SetColor(0);
    control->Font.SetSize(9);
    control->Font.SetName(QStringLiteral("MS Sans Serif"));
    control->FontCharset = 134;
}
