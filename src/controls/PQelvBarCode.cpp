/*
 * Implements the one-dimensional barcode control, its design-time wrapper and its print data, and
 * redraws such a barcode from a finished print item. The control draws itself through its barcode
 * engine base and keeps its text as code-page bytes, so every published setter converts with
 * ToCodePage and every getter with FromCodePage. The designed wrapper publishes design properties,
 * asks before font changes, binds text from outside and links the control to a product serial
 * control through the other control's event interface. For printing, CheckPrintCounters screens
 * the text, GetPrintItem packs the control's settings into a print item, and DrawBarcode1dItem
 * rebuilds a temporary engine from that item alone.
 */
#include "PQelvBarCode.h"

#include "CodePage.h"
#include "Colors.h"
#include "MessageSink.h"
#include "PlainText.h"
#include "PrintItem.h"

#include <QPainter>
#include <QResizeEvent>

// A replaceable test for product serial controls; by default it matches on class name, so no
// product serial header is needed here.
TProductSerialTest IsProductSerialControl = IsProductSerialByClassName;

// Walks the meta-object chain from the control's own class to the root, so subclasses of
// TCustomProductSerial also match; a null control is never a product serial.
bool IsProductSerialByClassName(const QObject *control)
{
    if (!control)
        return false;
    for (const QMetaObject *meta = control->metaObject(); meta; meta = meta->superClass())
        if (qstrcmp(meta->className(), "TCustomProductSerial") == 0)
            return true;
    return false;
}

namespace {
// 0, 90, 180 or 270 degrees for a rotation of 0, 900, 1800 or 2700 tenths; anything else keeps angle.
void AngleFromRotation(TQelvBarcode &engine, int tenths)
{
    // Integer division truncates, so 1799 gives quarter 1 and 90 degrees, and -899 gives quarter 0
    // and 0 degrees; only values from 3600 up or from -900 down leave the angle as it was.
    const int quarter = tenths / 900;
    if (quarter >= 0 && quarter <= 3)
        engine.Angle = quarter * 90;
}

// The caption used to prefix print-check messages is the design's help text.
QString ControlCaption(IQELVDesign *design)
{
    QString caption;
    design->GetHelpText(caption);
    return caption;
}
} // namespace

TPCostomBarCode::TPCostomBarCode(QWidget *owner) : TQelvPrintableControl<QWidget>(owner)
{
    // The defaults are Arial, size 9 and colour 0; at 50 by 20, the height exactly meets the
    // minimum that resizeEvent enforces for a width of 50.
    TQelvControlCore::Font.SetName(QStringLiteral("Arial"));
    TQelvControlCore::Font.SetSize(9);
    TQelvControlCore::Font.SetColor(0);
    resize(50, 20);
    // Sets the initial tooltip from the default code type and empty text.
    DataChanged();
    RegisterDesignedControl();
}

TPCostomBarCode::~TPCostomBarCode()
{
    ReleaseParts();
}

void TPCostomBarCode::DataChanged()
{
    // The tooltip shows the name of the current code type, taken from BCdata by CodeType, and the
    // text decoded from the code page; it is rebuilt only where DataChanged is called, which the
    // CodeType setters do.
    setToolTip(PlainToolTip(QStringLiteral("条码类型:") + QString::fromLatin1(BCdata[CodeType].Name) + QStringLiteral("\r\n")
                            + QStringLiteral("条码内容:") + FromCodePage(Text())));
}

QString TPCostomBarCode::ClassName() const
{
    return QString::fromLatin1(metaObject()->className());
}

void TPCostomBarCode::Refresh()
{
    // Hiding and showing the widget again makes it be painted anew.
    hide();
    show();
}

std::unique_ptr<TQelvBaseDesigned> TPCostomBarCode::NewDesign()
{
    return std::make_unique<TPBarCodeDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCostomBarCode::NewPrintData()
{
    return std::make_unique<TPBarCodePrintData>(this);
}

void TPCostomBarCode::FontChanged()
{
    // Only the size reaches the drawing; the name, styles and colour travel into the print item.
    TQelvBarcode::Font.setFamily(TQelvControlCore::Font.Name());
    // Point sizes below 1 are raised to 1, since a QFont point size must be positive.
    TQelvBarcode::Font.setPointSize(qMax(1, TQelvControlCore::Font.Size()));
    update();
}

void TPCostomBarCode::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    try {
        // The final flag is true only when BarCodeTextType is 0; print drawing passes the same
        // flag from the item.
        DrawToRect(&painter, rect(), nullptr, false, true, BarCodeTextType == 0);
    } catch (...) {
        // A text the symbology cannot build leaves the control blank; printing reports it.
    }
}

void TPCostomBarCode::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The height is kept at least two fifths of the width, rounded down to whole fifths: a width
    // of 53 needs 20, and widths under 5 count as 5 and need 2. The resize below triggers another
    // resizeEvent that then passes the check.
    const int minimumHeight = (qMax(width(), 5) / 5) * 2;
    if (height() < minimumHeight)
        resize(width(), minimumHeight);
}

void TPCostomBarCode::RegisterPublished()
{
    using C = TPCostomBarCode;
    QStringList typeNames;
    // Indexes here are CodeType numbers, so the order must match the engine's type numbering; the
    // array has exactly kQelvBarcodeTypeCount entries.
    static const char *const TypeNames[kQelvBarcodeTypeCount] = {
        "bcCode_2_5_interleaved", "bcCode_2_5_industrial", "bcCode_2_5_matrix", "bcCode39", "bcCode39Extended",
        "bcCode128A", "bcCode128B", "bcCode128C", "bcCode93", "bcCode93Extended", "bcCodeMSI", "bcCodePostNet",
        "bcCodeCodabar", "bcCodeEAN8", "bcCodeEAN13", "bcCodeUPC_A", "bcCodeUPC_E0", "bcCodeUPC_E1",
        "bcCodeUPC_Supp2", "bcCodeUPC_Supp5", "bcCodeEAN128A", "bcCodeEAN128B", "bcCodeEAN128C"};
    for (const char *name : TypeNames)
        typeNames << QString::fromLatin1(name);
    // The engine's published fields first, as its subclass inherits them; then the control's own.
    RegisterPublishedProperties(&staticMetaObject, {
        FloatProperty<C>("Angle", [](const C *c) { return c->Angle; }, [](C *c, double v) { c->Angle = v; c->update(); }),
        Int32Property<C>("Color", [](const C *c) { return QColorToTColor(c->Color); },
                       [](C *c, qint64 v) { c->Color = TColorToQColor(TColor(v)); c->update(); }),
        Int32Property<C>("ColorBar", [](const C *c) { return QColorToTColor(c->ColorBar); },
                       [](C *c, qint64 v) { c->ColorBar = TColorToQColor(TColor(v)); c->update(); }),
        BoolProperty<C>("Checksum", [](const C *c) { return c->Checksum; }, [](C *c, bool v) { c->Checksum = v; }),
        EnumProperty<C>("CheckSumMethod", {QStringLiteral("csmNone"), QStringLiteral("csmModulo10")},
                        [](const C *c) { return int(c->CheckSumMethod); },
                        [](C *c, int v) { c->CheckSumMethod = v == 0 ? csmNone : csmModulo10; }),
        NumProperty<C>("DataHeight", [](const C *c) { return c->DataHeight; }, [](C *c, qint64 v) { c->DataHeight = int(v); }),
        NumProperty<C>("Modul", [](const C *c) { return c->Modul; }, [](C *c, qint64 v) { c->Modul = int(v); }),
        FloatProperty<C>("Ratio", [](const C *c) { return c->Ratio; }, [](C *c, double v) { c->Ratio = v; }),
        // Product serials push their text here by name.
        CharProperty<C>("Text", [](const C *c) { return FromCodePage(c->Text()); },
                        [](C *c, const QString &v) { c->SetText(ToCodePage(v)); c->update(); }),
        EnumProperty<C>("CodeType", typeNames, [](const C *c) { return int(c->CodeType); },
                        [](C *c, int v) { c->SetCodeTypeByNumber(v); c->DataChanged(); c->update(); }),
        CharProperty<C>("StarStr", [](const C *c) { return FromCodePage(c->StarStr()); },
                        [](C *c, const QString &v) { c->SetStarStr(ToCodePage(v)); }),
        CharProperty<C>("EndStr", [](const C *c) { return FromCodePage(c->EndStr()); },
                        [](C *c, const QString &v) { c->SetEndStr(ToCodePage(v)); }),
        BoolProperty<C>("BoPrintEmpty", [](const C *c) { return c->BoPrintEmpty; }, [](C *c, bool v) { c->BoPrintEmpty = v; }),
        NumProperty<C>("TextStyle", [](const C *c) { return c->TextStyle; }, [](C *c, qint64 v) { c->TextStyle = int(v); }),
        IdPublished<C>(),
        NumProperty<C>("BarCodeTextType", [](const C *c) { return c->BarCodeTextType; },
                       [](C *c, qint64 v) { c->BarCodeTextType = int(v); c->update(); }),
        NumProperty<C>("BarCodeSubTextType", [](const C *c) { return c->BarCodeSubTextType; },
                       [](C *c, qint64 v) { c->BarCodeSubTextType = int(v); }),
        NumProperty<C>("BarCodeSubTextMax", [](const C *c) { return c->BarCodeSubTextMax; },
                       [](C *c, qint64 v) { c->BarCodeSubTextMax = int(v); }),
        NumProperty<C>("BarCodeSubTextMin", [](const C *c) { return c->BarCodeSubTextMin; },
                       [](C *c, qint64 v) { c->BarCodeSubTextMin = int(v); }),
        BoolProperty<C>("BoBaseRotate", [](const C *c) { return c->BoBaseRotate; }, [](C *c, bool v) { c->BoBaseRotate = v; }),
        PaperIndexPublished<C>(),
    });
}

// The help text is the fixed label for a one-dimensional barcode component followed by the
// control's name tail.
void TPBarCodeDesigned::GetHelpText(QString &text)
{
    text = QStringLiteral("一维条码组件") + ControlNameTail(FControl);
}

bool TPBarCodeDesigned::ConfirmFontChange(const QString &text)
{
    // Cancel is the default button, so Enter keeps the old font; only an explicit OK returns true.
    return MessageSink()->MessageBox(text, QStringLiteral("提示："), MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONINFORMATION)
        == IDOK;
}

void TPBarCodeDesigned::SetFontName(const QString &name)
{
    // The question warns that changing the font may make the barcode unreadable; on Cancel the
    // name is left unchanged.
    if (ConfirmFontChange(QStringLiteral("确定要更改字体么？\r\n　　更改字体可能会造成条码无法识别")))
        TQelvFontDesigned::SetFontName(name);
}

namespace {
const QString StyleQuestion = QStringLiteral("确定要更改文字属性么？\r\n　　更改文字属性可能会造成条码无法识别");
}

void TPBarCodeDesigned::SetFontBold(bool value)
{
    // Turning a style off is applied without asking; only turning it on asks, because the
    // evaluation stops at !value. The three setters below follow the same rule.
    if (!value || ConfirmFontChange(StyleQuestion))
        TQelvFontDesigned::SetFontBold(value);
}

void TPBarCodeDesigned::SetFontItalic(bool value)
{
    if (!value || ConfirmFontChange(StyleQuestion))
        TQelvFontDesigned::SetFontItalic(value);
}

void TPBarCodeDesigned::SetFontUnderLine(bool value)
{
    if (!value || ConfirmFontChange(StyleQuestion))
        TQelvFontDesigned::SetFontUnderLine(value);
}

void TPBarCodeDesigned::SetFontStrikeOut(bool value)
{
    if (!value || ConfirmFontChange(StyleQuestion))
        TQelvFontDesigned::SetFontStrikeOut(value);
}

// The extended style value also serves as the rotation in tenths of a degree, so 900 turns the
// barcode to 90 degrees.
void TPBarCodeDesigned::SetFontExtStyle(int value)
{
    TQelvFontDesigned::SetFontExtStyle(value);
    AngleFromRotation(*FControl, value);
    FControl->update();
}

void TPBarCodeDesigned::GetStoreValue(TDataStoreValue &value)
{
    // Clearing first leaves only the text fields set, holding the decoded text.
    value.Clear();
    value.ValueType = svtText;
    value.TextValue = FromCodePage(FControl->Text());
}

void TPBarCodeDesigned::SetStoreValue(const TDataStoreValue &value)
{
    FControl->SetText(ToCodePage(value.TextValue));
    FControl->update();
}

void TPBarCodeDesigned::SetBarCode1DType(int value)
{
    FControl->SetCodeTypeByNumber(value);
    FControl->DataChanged();
    FControl->update();
}

// Turning the checksum on forces the modulo-10 method; turning it off leaves the stored method as
// it was.
void TPBarCodeDesigned::SetChecksum(bool value)
{
    FControl->Checksum = value;
    if (value)
        FControl->CheckSumMethod = csmModulo10;
    FControl->update();
}

void TPBarCodeDesigned::SetBarCodeTextType(int value)
{
    FControl->BarCodeTextType = value;
    FControl->update();
}

// Bind type 3 is the one that links to another control; any other type unlinks by passing an empty
// id, which also unregisters from the previously linked control.
void TPBarCodeDesigned::SetBindType(int value)
{
    FBindType = value;
    if (value != 3)
        SetDateLinkId(QString());
}

// The source is kept whatever the bind type, but it becomes the link id only while the bind type
// is 3.
void TPBarCodeDesigned::SetBindSource(const QString &value)
{
    FBindSource = value;
    if (FBindType == 3)
        SetDateLinkId(value);
}

// A negative bind type never takes the value. Type 3 takes it only while the linked control is an
// element with a non-blank ID. The value is stored and the control repainted even when the text is
// not replaced.
void TPBarCodeDesigned::SetBindValue(const QString &value)
{
    bool take = FBindType >= 0;
    if (FBindType == 3) {
        IQELVElment *linked = Supports<IQELVElment>(AsInterface(FControl->LinkedControl.data()));
        take = linked && !linked->GetID().trimmed().isEmpty();
    }
    if (take)
        FControl->SetText(ToCodePage(value));
    FControl->update();
    FBindValue = value;
}

bool TPBarCodeDesigned::CheckPrintCounters(QString &messages)
{
    // An empty text marked BoPrintEmpty passes unchecked, as GetPrintItem prints nothing for it.
    if (FControl->BoPrintEmpty && FControl->Text().isEmpty())
        return true;
    // An empty reason means the engine accepts the text.
    const QString reason = FControl->CheckText();
    if (reason.isEmpty())
        return true;
    // Each failure adds its own line, made of the caption, a full-width colon and the reason, so
    // messages from several controls collect in one string.
    messages += QStringLiteral("\r\n") + ControlCaption(this) + QStringLiteral("：") + reason;
    return false;
}

QString TPBarCodeDesigned::GetDateLinkId() const
{
    if (!FControl->LinkedControl)
        return QString();
    // Reads the linked control's published ID rather than the stored id text, so it is empty
    // whenever the last link attempt cleared LinkedControl.
    return GetPublishedValue(FControl->LinkedControl, QStringLiteral("ID")).toString();
}

namespace {
// Goes from the control through its element and design to the design object's event interface; a
// missing step at any point gives null.
IQELVEvent *EventOf(QWidget *control)
{
    IQELVElment *element = Supports<IQELVElment>(AsInterface(control));
    IQELVDesign *design = element ? element->GetDesign() : nullptr;
    return design ? Supports<IQELVEvent>(AsInterface(design->GetDesignObject())) : nullptr;
}
} // namespace

void TPBarCodeDesigned::SetDateLinkId(const QString &id)
{
    // Unregisters from the control found by the old id first. An exception there is swallowed, so
    // a failing old control never blocks the new link.
    if (QWidget *previous = FindControlById(FDateLinkIdText)) {
        try {
            if (IQELVEvent *event = EventOf(previous))
                event->RemoveLinkedId(FControl->GetID());
        } catch (...) {
        }
    }
    // The id text is kept even when no control has it.
    FDateLinkIdText = id;
    QWidget *target = FindControlById(id);
    if (!target) {
        FControl->LinkedControl = nullptr;
        return;
    }
    // LinkedControl is set here only for product serial targets. The checks that follow clear it
    // again when the target is not an element or has no event interface.
    if (IsProductSerialControl(target))
        FControl->LinkedControl = target;
    if (!Supports<IQELVElment>(AsInterface(target))) {
        FControl->LinkedControl = nullptr;
        return;
    }
    // Registering this control's ID with the target's event interface lets the target know its
    // followers; without that interface, the link is dropped.
    if (IQELVEvent *event = EventOf(target))
        event->AddLinkedId(FControl->GetID());
    else
        FControl->LinkedControl = nullptr;
}

QString TPBarCodeDesigned::BarCodeText() const
{
    return FromCodePage(FControl->BodyText());
}

void TPBarCodeDesigned::SetBarCodeText(const QString &text)
{
    FControl->SetText(ToCodePage(text));
    FControl->update();
}

void TPBarCodeDesigned::RegisterPublished()
{
    using D = TPBarCodeDesigned;
    QList<TPublishedProperty> rows;
    rows << BoundsPublished<D>("Top", TBoundsEdge::Top) << BoundsPublished<D>("Left", TBoundsEdge::Left)
         << BoundsPublished<D>("Height", TBoundsEdge::Height) << BoundsPublished<D>("Width", TBoundsEdge::Width)
         << CharProperty<D>("ImageData", [](const D *) { return QString(); }, [](D *, const QString &) {})
         << ControlNamePublished<D>() << ControlIdPublished<D>() << FontExtStylePublished<D>()
         << CharProperty<D>("BarCodeText", [](const D *d) { return d->BarCodeText(); },
                            [](D *d, const QString &v) { d->SetBarCodeText(v); })
         << CharProperty<D>("DateLinkId", [](const D *d) { return d->GetDateLinkId(); },
                            [](D *d, const QString &v) { d->SetDateLinkId(v); })
         << NumProperty<D>("BarCode1DType", [](const D *d) { return int(d->Control()->CodeType); },
                           [](D *d, qint64 v) { d->SetBarCode1DType(int(qBound(qint64(-1), v, qint64(255)))); })
         << BoolProperty<D>("BarCode1DCheckSum", [](const D *d) { return d->Control()->Checksum; },
                            [](D *d, bool v) { d->SetChecksum(v); })
         << NumProperty<D>("BarCodeTextType", [](const D *d) { return d->Control()->BarCodeTextType; },
                           [](D *d, qint64 v) { d->SetBarCodeTextType(int(v)); })
         << NumProperty<D>("BarCodeSubTextType", [](const D *d) { return d->Control()->BarCodeSubTextType; },
                           [](D *d, qint64 v) { d->SetBarCodeSubTextType(int(v)); })
         << NumProperty<D>("BarCodeSubTextMax", [](const D *d) { return d->Control()->BarCodeSubTextMax; },
                           [](D *d, qint64 v) { d->SetBarCodeSubTextMax(int(v)); })
         << NumProperty<D>("BarCodeSubTextMin", [](const D *d) { return d->Control()->BarCodeSubTextMin; },
                           [](D *d, qint64 v) { d->SetBarCodeSubTextMin(int(v)); })
         << BoolProperty<D>("BoBaseRotate", [](const D *d) { return d->Control()->BoBaseRotate; },
                            [](D *d, bool v) { d->Control()->BoBaseRotate = v; })
         << CharProperty<D>("StarStr", [](const D *d) { return FromCodePage(d->Control()->StarStr()); },
                            [](D *d, const QString &v) { d->Control()->SetStarStr(ToCodePage(v)); })
         << CharProperty<D>("EndStr", [](const D *d) { return FromCodePage(d->Control()->EndStr()); },
                            [](D *d, const QString &v) { d->Control()->SetEndStr(ToCodePage(v)); })
         << NumProperty<D>("DbStoreFlag", [](const D *d) { return d->FStoreFlag; },
                           [](D *d, qint64 v) { d->FStoreFlag = int(v); })
         << BoolProperty<D>("BoPrintEmpty", [](const D *d) { return d->Control()->BoPrintEmpty; },
                            [](D *d, bool v) { d->Control()->BoPrintEmpty = v; });
    RegisterPublishedProperties(&staticMetaObject, rows);
}

PrintItem TPBarCodePrintData::GetPrintItem(int)
{
    // With BoPrintEmpty and no text, the item is empty.
    if (FControl->BoPrintEmpty && FControl->Text().isEmpty())
        return PrintItem();
    TPrintItemRecipe recipe;
    recipe.Kind = pikBarCode1D;
    recipe.Rotatable = true;
    recipe.KeepBase = FControl->BoBaseRotate;
    recipe.WithHAlign = true;
    // The data size counts the bytes of the code-page text, not characters; DrawBarcode1dItem cuts
    // the data to this length.
    recipe.DataSize = int(FControl->Text().size());
    PrintItem item = NewControlPrintItem(FControl, FControl->GetDesign(), recipe);
    const int type = int(FControl->CodeType);
    // A code type outside the engine's table is written as 255.
    item.SetBarCodeType(type >= 0 && type < kQelvBarcodeTypeCount ? quint8(type) : quint8(255));
    item.SetBarCodeChecksum(FControl->Checksum ? 1 : 0);
    item.SetBarCodeCheckMethod(FControl->CheckSumMethod == csmModulo10 ? 1 : 0);
    // Only the low byte fits in the item, so a text type of 258 prints as 2.
    item.SetBarCodeTextType(quint8(FControl->BarCodeTextType & 0xFF));
    SetPrintItemAnsiText(item, FControl->Text());
    return item;
}

void DrawBarcode1dItem(QPainter *canvas, const TRect &, const PrintItem &item, int xOffset, int yOffset)
{
    // A null canvas draws nothing.
    if (!canvas)
        return;
    // The engine is built only from the item's fields, with none of the control's prefix or
    // suffix, so the item alone decides what is drawn.
    TQelvBarcode engine;
    engine.SetCodeTypeByNumber(item.BarCodeType());
    engine.Font.setFamily(item.FontName());
    engine.Font.setPointSize(qMax(1, int(item.FontSize())));
    canvas->setBrush(Qt::NoBrush);
    canvas->setPen(Qt::NoPen);
    QFont canvasFont(item.FontName());
    canvasFont.setPointSize(qMax(1, int(item.FontSize())));
    canvas->setFont(canvasFont);
    engine.Checksum = item.BarCodeChecksum() != 0;
    // Only methods 0 and 1 are mapped; any other value leaves the fresh engine's default method.
    if (item.BarCodeCheckMethod() == 0)
        engine.CheckSumMethod = csmNone;
    else if (item.BarCodeCheckMethod() == 1)
        engine.CheckSumMethod = csmModulo10;
    AngleFromRotation(engine, item.Rotation());
    // The data size field counts the bytes; the temporary engine has no prefix or suffix.
    engine.SetText(item.Data().left(qint64(item.DataSize())));
    const TRect target = item.Rect();
    // The item's rect holds edges, so width and height are right minus left and bottom minus top;
    // the offsets shift only the origin.
    engine.DrawToRect(canvas, QRect(target.Left + xOffset, target.Top + yOffset, target.Right - target.Left,
                                    target.Bottom - target.Top),
                      nullptr, false, true, item.BarCodeTextType() == 0);
}
