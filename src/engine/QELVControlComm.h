#pragma once
#include "PrintGraphics.h"
#include "QELVInterface.h"
#include "QelvFont.h"

#include <QObject>
#include <memory>

class QWidget;

// Interface support without reference counting: QueryInterface through the shared table,
// _AddRef and _Release return 1, and dropping an interface never frees the object.
class TQelvInterfaced : public virtual IInterface {
public:
    void *QueryInterface(const QString &iid) override { return QueryInterfaceOf(this, iid); }
    int _AddRef() override { return 1; }
    int _Release() override { return 1; }
protected:
    ~TQelvInterfaced() = default;
};

// The interface root of a visual control or design object, to ask it for an ID text; nullptr for
// objects that implement no interface.
IInterface *AsInterface(QObject *object);

// Base of every design object; its published properties are Qt properties. The control that
// creates it owns it.
class TQelvBaseDesigned : public QObject, public TQelvInterfaced {
    Q_OBJECT
public:
    explicit TQelvBaseDesigned(QObject *parent = nullptr) : QObject(parent) {}
    ~TQelvBaseDesigned() override = default;
};

// Base of every print-data object; the control that creates it owns it.
class TQelvBasePrint : public TQelvInterfaced {
public:
    TQelvBasePrint() = default;
    virtual ~TQelvBasePrint() = default;
    TQelvBasePrint(const TQelvBasePrint &) = delete;
    TQelvBasePrint &operator=(const TQelvBasePrint &) = delete;
};

// The _Release of the visual controls: sets the counter to 1 and returns it.
int RefCountStub(int &counter);

// Clears the item's header and fills it from the design object's font (when it answers
// IQELVTextDesign); the window-text colour is stored as 0. Nothing for a null item.
void FillPrintItemHeader(PrintItem &item, IQELVDesign *design);
// The control's rectangle in its parent; all zero for no control.
TRect GetPrintRect(const QWidget *control);
// Where the control's item is drawn: its rectangle (plus the offsets), turned inside the parent
// by its rotation unless keepBase is set. All zero for no control or no parent.
TRect GetRotatedPrintRect(QWidget *control, bool keepBase, int dx, int dy);

void SetFontBold(TFont &font, bool value);
void SetFontItalic(TFont &font, bool value);
void SetFontUnderline(TFont &font, bool value);
void SetFontStrikeOut(TFont &font, bool value);

// "2016-March-5"; "1900-January-01" without the flag or for a date that cannot be read.
QString FormatPrintDate(bool withDate, double date);
// The pen-style code mapping on the low 7 bits of the value, and on the whole value.
TPenStyle PenStyleFromByte(int value);
TPenStyle PenStyleFromInt(int value);
// A new JPEG picture with quality 100, owned by the caller.
std::unique_ptr<JpegImage> NewJpegImage();
// The published PaperIndex of every printable control: reads 0, ignores writes.
int GetPaperIndexStub();
void SetPaperIndexStub(int value);

// What differs between the kinds in the shared steps of GetPrintItem.
struct TPrintItemRecipe {
    qint32 Kind = pikText;
    bool Rotatable = true;    // the image and QR kinds leave it off
    bool KeepBase = false;    // the barcode passes its BoBaseRotate here
    int OffsetX = 0;
    int OffsetY = 0;
    bool WithHAlign = true;   // kinds with alignment carry the design object's TextStyle
    int DataSize = 0;         // room for the data the kind then sets
};
// Steps 1 to 7 of every print-data object's GetPrintItem: allocates the item, fills the header
// from the design object, stores the unrotated and the drawing rectangle, rotation, kind and
// alignment. The kind then sets its data (SetPrintItemText, SetPrintItemAnsiText, a sub-record).
PrintItem NewControlPrintItem(QWidget *control, IQELVDesign *design, const TPrintItemRecipe &recipe);
