/*
 * Implements the text field's design object, which answers the designer's interfaces mostly by
 * reading and writing the field directly. It keeps its own store flag, bind type, bind strings,
 * link ID and background color. The store flag decides whether expressions are accepted and, with
 * the bind type, whether the drop button shows. Linking spans two design objects: SetDateLinkId
 * finds the source field and calls AddLinkedId on the source's design object, which adds this
 * field to the source's followers, and the destructor removes it again. RegisterPublished lists
 * the properties, several of which route through these methods rather than plain fields.
 */
#include "PEditDesigned.h"

#include "FormatSettings.h"

// This is read on every SetFloatValue call, so a change applies to the next value set, not to text
// already shown.
int PriceDecimals = 2;

TPEditDesigned::TPEditDesigned(TPCostomEdit *control)
    : TQelvFontDesigned(control), FControl(control), FBakcGroundColor(control->Color())
{
}

TPEditDesigned::~TPEditDesigned()
{
    // This takes this field out of the follower list of the source it linked to; a failing lookup
    // or removal is swallowed so destruction completes.
    try {
        UnlinkFromSource(FindControlById(FDateLinkId));
    } catch (...) {
    }
}

void TPEditDesigned::GetHelpText(QString &text)
{
    static const struct {
        const char *ClassName;
        const char *Caption;
    } Kinds[] = {{"TQELVEDIT", "通用文字编辑框"}, {"TOPSERIAL", "操作员"}, {"TQELVAREAEDIT", "大头笔"}};
    // The uppercased meta-object class name is matched against the table. A name matching no entry
    // keeps the default caption, and the control-name tail is appended either way.
    const QString className = QString::fromLatin1(FControl->metaObject()->className()).toUpper();
    QString caption = QStringLiteral("产品流水号");
    for (const auto &kind : Kinds)
        if (className == QLatin1String(kind.ClassName))
            caption = QString::fromUtf8(kind.Caption);
    text = caption + ControlNameTail(FControl);
}

void TPEditDesigned::SetControlName(const QString &name)
{
    // A rename that succeeds also empties the text.
    if (WriteControlName(FControl, name))
        FControl->SetText(QString());
}

void TPEditDesigned::FocusControl()
{
    FControl->setFocus();
}

bool TPEditDesigned::IsFocused()
{
    return FControl->hasFocus();
}

void TPEditDesigned::SetBakcGroundColor(TColor color)
{
    FBakcGroundColor = color;
    FControl->SetColor(color);
}

double TPEditDesigned::GetFloatValue()
{
    return FControl->AsFloat();
}

void TPEditDesigned::SetFloatValue(double value)
{
    // No follower is updated by a value set from a formula.
    TNotifyEvent saved = FControl->OnChange;
    // The handler is put back on both the normal and the exception path, so a failing write
    // neither loses it nor hides the error.
    FControl->OnChange = nullptr;
    try {
        if (FControl->DisplayFormat() == dfDecimal) {
            // With PriceDecimals at 2, the first arg fills %1 with 10 and the second fills %2,
            // giving the pattern %10.2f, a width of 10 with two decimals.
            const QString pattern = QStringLiteral("%%1.%2f").arg(PriceDecimals + 8).arg(PriceDecimals);
            FControl->SetText(Format(pattern, {value}));
        } else {
            FControl->SetValue(value);
        }
    } catch (...) {
        FControl->OnChange = saved;
        throw;
    }
    FControl->OnChange = saved;
}

bool TPEditDesigned::IsNumeric()
{
    const TJvValidateEditDisplayFormat format = FControl->DisplayFormat();
    // These are exactly the three formats that the BoOnlyNum, BoOnlyFloat and BoOnlyFloat2
    // switches set.
    return format == dfInteger || format == dfCurrency || format == dfDecimal;
}

bool TPEditDesigned::AcceptsExpr()
{
    // Four store flags refuse expressions; the unset flag -1 and every other value accept them.
    return !(FKeptStoreFlag == 90 || FKeptStoreFlag == 1100 || FKeptStoreFlag == 1104 || FKeptStoreFlag == 4);
}

int TPEditDesigned::GetStoreValueType()
{
    // A currency field is stored as a 64-bit integer taken from AsCurrency; decimal and any other
    // format fall back to text.
    switch (FControl->DisplayFormat()) {
    case dfInteger: return svtInteger;
    case dfFloat: return svtFloat;
    case dfCurrency: return svtInt64;
    default: return svtText;
    }
}

void TPEditDesigned::GetStoreValue(TDataStoreValue &value)
{
    // The value is cleared first so members of an earlier type do not remain beside the one
    // filled.
    value.Clear();
    value.ValueType = GetStoreValueType();
    switch (value.ValueType) {
    case svtInteger: value.IntValue = FControl->AsInteger(); break;
    case svtFloat: value.FloatValue = FControl->AsFloat(); break;
    case svtInt64: value.Int64Value = FControl->AsCurrency(); break;
    default: value.TextValue = FControl->Text(); break;
    }
}

void TPEditDesigned::SetStoreValue(const TDataStoreValue &value)
{
    // The member is chosen by the control's current format, not by value.ValueType, so a value
    // saved under another format is read from the member the current format expects.
    switch (GetStoreValueType()) {
    case svtInteger: FControl->SetAsInteger(value.IntValue); break;
    case svtFloat: FControl->SetAsFloat(value.FloatValue); break;
    case svtInt64: FControl->SetAsCurrency(value.Int64Value); break;
    default: FControl->SetText(value.TextValue); break;
    }
}

int TPEditDesigned::GetDbStoreFlag()
{
    // Kept as stored templates expect: reading a quick-settings flag hides the quick panel.
    if (FKeptStoreFlag >= 91 && FKeptStoreFlag <= 93)
        FControl->ShowRightQuickConfig = false;
    // This returns the kept flag, which is -1 until SetDbStoreFlag runs, not the control's
    // DbStoreFlag field.
    return FKeptStoreFlag;
}

void TPEditDesigned::SetDbStoreFlag(int value)
{
    FKeptStoreFlag = value;
    FControl->DbStoreFlag = value;
    // This only turns the button on; zero or a negative flag leaves it as it was.
    if (value > 0)
        FControl->SetDropButtonVisible(true);
}

int TPEditDesigned::AddLinkedId(const QString &id)
{
    FControl->AddFollower(id);
    // The result is always 0; AddFollower ignores an ID already present, whatever its case.
    return 0;
}

void TPEditDesigned::SetBindType(int value)
{
    FControl->BindType = value;
    FKeptBindType = value;
    const int flag = FKeptStoreFlag;
    // The kept store flag is read here, so SetDbStoreFlag must run before SetBindType for it to
    // count. Flag 3 or 102 shows the button with any bind type, while flag 8 shows it only with
    // bind type 1.
    const bool pickable = (flag >= 1 && flag <= 7) || flag == 14 || (flag >= 101 && flag <= 105);
    FControl->SetDropButtonVisible(value == 1 || pickable);
}

void TPEditDesigned::SetBindSource(const QString &value)
{
    // The value is ignored until SetBindType has stored a bind type other than -1.
    if (FKeptBindType != -1)
        FBindSource = value;
}

void TPEditDesigned::SetBindValue(const QString &value)
{
    FBindValue = value;
    FControl->SetText(value);
    // The explicit preview refresh lets a wrapped field on the panel show the bound value's extra
    // lines.
    FControl->PaintWrapPreview();
}

QString TPEditDesigned::GetDateLinkId() const
{
    // The ID comes from Link, not FDateLinkId, so it reads empty when Link is unset or the
    // followed field has been destroyed.
    return FControl->Link ? FControl->Link->ID() : QString();
}

void TPEditDesigned::UnlinkFromSource(QWidget *source)
{
    try {
        // Each step yields null when the one before found nothing; only a design object with
        // IQELVEvent is asked to drop this field's ID.
        IQELVElment *element = Supports<IQELVElment>(AsInterface(source));
        IQELVDesign *design = element ? element->GetDesign() : nullptr;
        QObject *designObject = design ? design->GetDesignObject() : nullptr;
        if (IQELVEvent *event = Supports<IQELVEvent>(AsInterface(designObject)))
            event->RemoveLinkedId(FControl->ID());
    } catch (...) {
        // Leaving a source that is going away is allowed to fail.
    }
}

void TPEditDesigned::SetDateLinkId(const QString &id)
{
    // A template names the link the field has already (mostly none): one search serves both steps.
    QWidget *previous = FindControlById(FDateLinkId);
    // The previous source is left before the new one is registered, so relinking to the same ID
    // removes this field and then adds it back.
    UnlinkFromSource(previous);
    QWidget *source = id == FDateLinkId ? previous : FindControlById(id);
    // The ID is stored even when no control has it, so DateLinkIdText returns the ID as given.
    FDateLinkId = id;
    // Only a text field is remembered as Link; a source of another kind gets this field as a
    // follower but no Link, so DateLinkId reads back empty.
    FControl->Link = qobject_cast<TPCostomEdit *>(source);
    if (!source)
        return;
    IQELVElment *element = Supports<IQELVElment>(AsInterface(source));
    if (!element) {
        FControl->Link = nullptr;
        return;
    }
    IQELVDesign *design = element->GetDesign();
    QObject *designObject = design ? design->GetDesignObject() : nullptr;
    // For a text-field source this reaches its design object's AddLinkedId, which puts this
    // field's ID in the source's followers, and the source's OnChange then pushes its text here.
    if (IQELVEvent *event = Supports<IQELVEvent>(AsInterface(designObject)))
        event->AddLinkedId(FControl->ID());
    else
        FControl->Link = nullptr;
}

void TPEditDesigned::RegisterPublished()
{
    using D = TPEditDesigned;
    using E = TPCostomEdit;
    // A row reading and writing one Boolean or integer field of the control.
    auto boolRow = [](const char *name, bool E::*member) {
        // These rows reach the field through Control(), so the design object keeps no copy of the
        // value.
        return BoolProperty<D>(name, [member](const D *d) { return d->Control()->*member; },
                               [member](D *d, bool v) { d->Control()->*member = v; });
    };
    auto numRow = [](const char *name, int E::*member) {
        return NumProperty<D>(name, [member](const D *d) { return d->Control()->*member; },
                              [member](D *d, qint64 v) { d->Control()->*member = int(v); });
    };
    auto keyRow = [](const char *name, int E::*member) {
        return Int32Property<D>(name, [member](const D *d) { return d->Control()->*member; },
                                [member](D *d, qint64 v) { d->Control()->*member = int(v); });
    };
    auto charRow = [](const char *name, QString E::*member) {
        return CharProperty<D>(name, [member](const D *d) { return d->Control()->*member; },
                               [member](D *d, const QString &v) { d->Control()->*member = v; });
    };
    // A format switch: reads whether the control has it; True sets it, False does nothing.
    auto formatRow = [](const char *name, TJvValidateEditDisplayFormat format) {
        return BoolProperty<D>(name, [format](const D *d) { return d->Control()->DisplayFormat() == format; },
                               [format](D *d, bool v) {
                                   if (v)
                                       d->Control()->SetDisplayFormat(format);
                               });
    };
    auto caseRow = [](const char *name, TEditCharCase charCase) {
        // As with formatRow, writing True sets the case and writing False is ignored.
        return BoolProperty<D>(name, [charCase](const D *d) { return d->Control()->CharCase() == charCase; },
                               [charCase](D *d, bool v) {
                                   if (v)
                                       d->Control()->SetCharCase(charCase);
                               });
    };
    QList<TPublishedProperty> rows;
    rows << numRow("TextStyle", &E::TextStyle);
    rows << FontStylePublished<D>();
    // QELVEditLink reads CLOne while Link is set and ignores writes. DbStoreFlag reads through
    // GetDbStoreFlag, so reading it can clear ShowRightQuickConfig. SecLinePrintXOffSet publishes
    // the control's PrintXOffSet, and BakcGroundColor writes through SetBakcGroundColor so the
    // field's color changes too.
    rows << BoundsPublished<D>("Left", TBoundsEdge::Left) << BoundsPublished<D>("Top", TBoundsEdge::Top)
         << BoundsPublished<D>("Width", TBoundsEdge::Width) << BoundsPublished<D>("Height", TBoundsEdge::Height)
         << FontExtStylePublished<D>()
         << CharProperty<D>("Expr", [](const D *d) { return d->Expr; }, [](D *d, const QString &v) { d->Expr = v; })
         << ControlNamePublished<D>() << ControlIdPublished<D>() << FontColorPublished<D>()
         << WithEnumType(EnumProperty<D>("QELVEditLink", {"CLNone", "CLOne"},
                            [](const D *d) { return d->Control()->Link ? CLOne : CLNone; }, [](D *, int) {}), "TQELVEditLink", "PEdit")
         << CharProperty<D>("DateLinkId", [](const D *d) { return d->GetDateLinkId(); },
                            [](D *d, const QString &v) { d->SetDateLinkId(v); })
         << NumProperty<D>("MaxCharLen", [](const D *d) { return d->Control()->MaxLength(); },
                           [](D *d, qint64 v) { d->Control()->SetMaxLength(int(v)); })
         << formatRow("BoOnlyNum", dfInteger) << formatRow("BoOnlyFloat", dfCurrency)
         << formatRow("BoOnlyFloat2", dfDecimal)
         << BoolProperty<D>("BoMinValue", [](const D *d) { return d->Control()->HasMinValue(); },
                            [](D *d, bool v) { d->Control()->SetHasMinValue(v); })
         << FloatProperty<D>("MinValue", [](const D *d) { return d->Control()->MinValue(); },
                             [](D *d, double v) { d->Control()->SetMinValue(v); })
         << BoolProperty<D>("BoMaxValue", [](const D *d) { return d->Control()->HasMaxValue(); },
                            [](D *d, bool v) { d->Control()->SetHasMaxValue(v); })
         << FloatProperty<D>("MaxValue", [](const D *d) { return d->Control()->MaxValue(); },
                             [](D *d, double v) { d->Control()->SetMaxValue(v); })
         << boolRow("AutoWrapble", &E::AutoWrapble) << boolRow("EnWrapble", &E::EnWrapble)
         << numRow("LineSapce", &E::LineSapce) << numRow("AutoWrapblePrintYOffSet", &E::AutoWrapblePrintYOffSet)
         << numRow("SecLinePrintXOffSet", &E::PrintXOffSet)
         << BoolProperty<D>("ReadOnly", [](const D *d) { return d->Control()->ReadOnly(); },
                            [](D *d, bool v) { d->Control()->SetReadOnly(v); })
         << boolRow("TryNum", &E::TryNum) << boolRow("BoPrint", &E::BoPrint)
         << caseRow("BoUpperCase", ecUpperCase) << caseRow("BoLowerCase", ecLowerCase)
         << NumProperty<D>("DbStoreFlag", [](const D *d) { return const_cast<D *>(d)->GetDbStoreFlag(); },
                           [](D *d, qint64 v) { d->SetDbStoreFlag(int(v)); })
         << charRow("StarStr", &E::StarStr) << charRow("EndStr", &E::EndStr)
         << keyRow("BindDirItemid", &E::BindDirItemid) << boolRow("ShowRightQuickConfig", &E::ShowRightQuickConfig)
         << Int32Property<D>("BakcGroundColor", [](const D *d) { return d->FBakcGroundColor; },
                           [](D *d, qint64 v) { d->SetBakcGroundColor(TColor(v)); })
         << BoolProperty<D>("GridBoWheel", [](const D *d) { return d->Control()->GetGridBoWheel(); },
                            [](D *d, bool v) { d->Control()->SetGridBoWheel(v); })
         << NumProperty<D>("HotKeyIndex", [](const D *d) { return d->HotKeyIndex; },
                           [](D *d, qint64 v) { d->HotKeyIndex = int(v); });
    // All rows are registered together on this class's meta-object once the list is complete.
    RegisterPublishedProperties(&staticMetaObject, rows);
}

void TPAreaEditDesigned::RegisterPublished()
{
    using D = TPAreaEditDesigned;
    // LetterId writes 1 as LI_ZT and any other number as LI_Common; the read returns the enum's
    // numeric value.
    RegisterPublishedProperties(&staticMetaObject, {
        BoolProperty<D>("ShowParaName", [](const D *d) { return d->AreaControl()->ShowParaName; },
                        [](D *d, bool v) { d->AreaControl()->ShowParaName = v; }),
        BoolProperty<D>("ShowTown", [](const D *d) { return d->AreaControl()->ShowTown; },
                        [](D *d, bool v) { d->AreaControl()->ShowTown = v; }),
        WithEnumType(EnumProperty<D>("LetterId", {"LI_Common", "LI_ZT"}, [](const D *d) { return d->AreaControl()->LetterId; },
                        [](D *d, int v) { d->AreaControl()->LetterId = v == 1 ? LI_ZT : LI_Common; }), "TQELVLETTERID", "PEdit"),
    });
}
