/*
 * Turns an amount in ten-thousandths of a yuan into the text a label shows: figures with an
 * optional money sign and thousands commas, the amount in capitals with "整", or, with BoShowSub,
 * one capital digit picked from the amount. SetMomey keeps the amount, reduced to that digit when
 * BoShowSub is set, and BuildCaption wraps the text in StarStr and EndStr as the display text,
 * which paintEvent draws on the bottom edge aligned by the text style. LinkToEdit registers the
 * label's ID with the design object of the control it links to; leaving a link or destroying the
 * label removes it. The designed object stores the display text and publishes the flags, some of
 * which rebuild the caption at once.
 */
#include "PCurrencyLabel.h"

#include "ChineseNumerals.h"
#include "Colors.h"
#include "ConfigIni.h"
#include "FormatSettings.h"
#include "PCurrencyEdit.h"
#include "PrintItem.h"

#include <QPainter>
#include <cmath>

namespace {
const QString MoneySigns[] = {QStringLiteral("￥"), QStringLiteral("＄"), QStringLiteral("€"), QStringLiteral("￡")};

QString MoneySign(int type)
{
    // CMFT_CN to CMFT_EN are 0 to 3, the array's indexes; any other type shows the first sign.
    return type >= CMFT_CN && type <= CMFT_EN ? MoneySigns[type] : MoneySigns[0];
}

// Figures with "," between thousands and two decimals.
QString ThousandsText(double value)
{
    // Commas go into the whole part of the absolute value, counted from the right, and the sign
    // goes back in front: 1234567.891 gives "1234567.89", then "1234,567", then "1,234,567.89";
    // 123456 stops at "123,456", as no comma goes at position 0.
    QString fixed = FixedDecimalsText(std::fabs(value), 2);
    const int dot = int(fixed.indexOf(QLatin1Char('.')));
    QString whole = fixed.left(dot);
    for (int at = int(whole.size()) - 3; at > 0; at -= 3)
        whole.insert(at, QLatin1Char(','));
    return (value < 0 ? QStringLiteral("-") : QString()) + whole + fixed.mid(dot);
}

// The design object of a control that implements IQELVElment, asked for IQELVEvent.
IQELVEvent *LinkEventsOf(QWidget *control)
{
    // Null when the control is null or not an element, has no design, or its design object lacks
    // IQELVEvent.
    auto *element = dynamic_cast<IQELVElment *>(control);
    if (!element || !element->GetDesign())
        return nullptr;
    QObject *designObject = element->GetDesign()->GetDesignObject();
    return designObject ? Supports<IQELVEvent>(AsInterface(designObject)) : nullptr;
}
} // namespace

void TCustomQELVCurrencyLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(DrawFont());
    painter.setPen(DrawColor());
    const QString text = FDisplayText.isEmpty() ? QStringLiteral("￥") : FDisplayText;
    const QFontMetrics metrics(painter.font());
    const int textWidth = metrics.horizontalAdvance(text);
    // The text's line sits on the bottom edge; a text taller than the label starts at the top.
    const int top = qMax(height() - metrics.height(), 0);
    int left = 0;
    // Alignment 2 centres, 1 starts at the left edge, any other value ends 2 pixels short of the
    // right edge: a 120-wide label with an 80-wide text starts at 20 centred and at 38
    // right-aligned.
    if (Alignment() == 2)
        left = qMax((width() - textWidth) / 2, 0);
    else if (Alignment() != 1)
        left = width() - textWidth - 2;
    painter.drawText(left, top + metrics.ascent(), text);
}

TPCostomCurrencyLabel::TPCostomCurrencyLabel(QWidget *owner) : TQelvPrintableControl<TCustomQELVCurrencyLabel>(owner)
{
    FTextStyle = 1;
    Font.SetSize(12);
    Font.SetStyle(fsBold);
    Font.SetName(QStringLiteral("MS Sans Serif"));
    Font.SetColor(clBlack);
    FontCharset = 134;
    resize(120, 30);
    setAttribute(Qt::WA_TranslucentBackground);
    MoneyFlagType = CMFT_CN;
    // The caption is built for the zero amount before the control is registered.
    BuildCaption();
    RegisterDesignedControl();
}

TPCostomCurrencyLabel::~TPCostomCurrencyLabel()
{
    // The edit carrying LinkedEditId drops its pointer to this label, then this label's ID leaves
    // that edit's linked IDs.
    if (auto *edit = dynamic_cast<TPCostomCurrencyEdit *>(FindControlById(LinkedEditId)))
        edit->ClearLink();
    LeaveLinkedEdit();
    ReleaseParts();
}

void TPCostomCurrencyLabel::FontChanged()
{
    update();
}

QColor TPCostomCurrencyLabel::DrawColor() const
{
    return TColorToQColor(Font.Color());
}

void TPCostomCurrencyLabel::SetTextStyle(int value)
{
    FTextStyle = value;
    // Hiding and showing again redraws with the new alignment; the caption itself is not rebuilt.
    hide();
    show();
}

void TPCostomCurrencyLabel::SetMomey(qint64 amount)
{
    if (amount != 0)
        TraceIfEnabled(QStringLiteral("Label.SetMomey(%1)-->").arg(ID()) + FloatToStr(double(amount) / 10000.0));
    if (!BoShowSub) {
        FDisplayAmount = amount;
    } else {
        DigitPresent = false;
        FDisplayAmount = 0;
        // Whole yuan: 12345678, which is 1234.5678 yuan, gives 1234.
        const qint64 yuan = amount / 10000;
        // A SubIndex of 0 or more picks a yuan digit counted from the right: with 1234 yuan, 0
        // picks 4 and 1 picks 3, kept as 30000. A SubIndex past the digits keeps zero with
        // DigitPresent false, so the caption is a space.
        if (SubIndex >= 0) {
            const QString digits = QString::number(yuan);
            if (SubIndex < digits.size()) {
                DigitPresent = true;
                FDisplayAmount = qint64(digits.at(digits.size() - 1 - SubIndex).digitValue()) * 10000;
            }
        } else {
            DigitPresent = true;
            // A negative SubIndex works on the fen, 0 to 99: 1234.5678 yuan gives 56, so -2 picks
            // 5 and -1 picks 6. With one fen digit, as for 0.07 yuan, -1 picks 7 and -2 keeps zero
            // with DigitPresent set, which shows "零".
            const QString fen = QString::number((amount - yuan * 10000) * 100 / 10000);
            if (fen.size() >= -SubIndex) {
                const QChar digit = SubIndex == -2 || fen.size() == 1 ? fen.at(0) : fen.at(1);
                FDisplayAmount = qint64(digit.digitValue()) * 10000;
            }
        }
    }
    BuildCaption();
}

void TPCostomCurrencyLabel::BuildCaption()
{
    QString text;
    // Figures: the thousands flag wins over the two-decimals flag, and without either FloatToStr
    // decides the digits.
    if (BoNum) {
        const double value = double(FDisplayAmount) / 10000.0;
        if (ShowKFlag)
            text = ThousandsText(value);
        else if (ShowDigits)
            text = FixedDecimalsText(value, 2);
        else
            text = FloatToStr(value);
        if (ShowMoneyFlag)
            text = MoneySign(MoneyFlagType) + text;
    } else {
        // The capital text gets "整" unless ForceShowEndText is set and the text already holds "分";
        // with the flag cleared it is always added.
        text = GetCnMoney(BoMoneyStyle1 ? 1 : 0, FDisplayAmount);
        if (!ForceShowEndText || !text.contains(QStringLiteral("分")))
            text += QStringLiteral("整");
    }
    // A single digit replaces whatever text was built above: zero shows "零" when a digit was taken
    // and a space when not; any other digit is spelt in capitals with "元" and "￥" removed, since
    // SetMomey kept it as whole yuan.
    if (BoShowSub) {
        if (FDisplayAmount == 0) {
            text = DigitPresent ? QStringLiteral("零") : QStringLiteral(" ");
        } else {
            text = GetCnMoney(BoMoneyStyle1 ? 1 : 0, FDisplayAmount);
            text.remove(QStringLiteral("元"));
            text.remove(QStringLiteral("￥"));
        }
    }
    SetDisplayText(StarStr + text + EndStr);
    if (FDisplayAmount != 0)
        TraceIfEnabled(QStringLiteral("label.Caption(%1)-->").arg(ID()) + FDisplayText);
}

void TPCostomCurrencyLabel::LeaveLinkedEdit()
{
    if (LinkedEditId.isEmpty())
        return;
    if (IQELVEvent *events = LinkEventsOf(FindControlById(LinkedEditId)))
        events->RemoveLinkedId(ID());
}

void TPCostomCurrencyLabel::LinkToEdit(const QString &id)
{
    // The previous edit drops this label's ID before the new one is looked up.
    LeaveLinkedEdit();
    LinkedEditId = id;
    QWidget *control = FindControlById(id);
    // An unknown ID is still kept as LinkedEditId; only the pointer is cleared.
    if (!control) {
        FLink = nullptr;
        return;
    }
    // Only a currency edit becomes the link, but any control whose design takes IQELVEvent gets
    // the ID; one whose design does not leaves the label unlinked.
    if (auto *edit = dynamic_cast<TPCostomCurrencyEdit *>(control))
        FLink = edit;
    IQELVEvent *events = LinkEventsOf(control);
    if (events)
        events->AddLinkedId(ID());
    else
        FLink = nullptr;
}

std::unique_ptr<TQelvBaseDesigned> TPCostomCurrencyLabel::NewDesign()
{
    return std::make_unique<TPCurrencyLabelDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCostomCurrencyLabel::NewPrintData()
{
    return std::make_unique<TPCurrencyLabelPrintData>(this);
}

void TPCostomCurrencyLabel::RegisterPublished()
{
    using C = TPCostomCurrencyLabel;
    // The names of the four money signs, in the order of TQELVCurrencyMoneyFlagType.
    const QStringList signs = {"CMFT_CN", "CMFT_US", "CMFT_UR", "CMFT_EN"};
    // Of these rows only MoneyFlagType rebuilds the caption when written. Momey goes through
    // SetMomey, so with BoShowSub reading it back gives the kept digit; llround takes 12.345 yuan
    // to 123450.
    RegisterPublishedProperties(&staticMetaObject, {
        NumProperty<C>("TextStyle", [](const C *c) { return c->TextStyle(); }, [](C *c, qint64 v) { c->SetTextStyle(int(v)); }),
        IdPublished<C>(),
        // Money travels in yuan, as a currency value does.
        FloatProperty<C>("Momey", [](const C *c) { return double(c->Momey()) / 10000.0; },
                         [](C *c, double v) { c->SetMomey(qint64(std::llround(v * 10000.0))); }),
        BoolProperty<C>("BoNum", [](const C *c) { return c->BoNum; }, [](C *c, bool v) { c->BoNum = v; }),
        BoolProperty<C>("ShowMoneyFlag", [](const C *c) { return c->ShowMoneyFlag; }, [](C *c, bool v) { c->ShowMoneyFlag = v; }),
        WithEnumType(EnumProperty<C>("MoneyFlagType", signs, [](const C *c) { return c->MoneyFlagType; },
                        [](C *c, int v) { c->MoneyFlagType = v; c->BuildCaption(); }), "TQELVCurrencyMoneyFlagType", "PCurrencyLabel"),
        BoolProperty<C>("ShowKFlag", [](const C *c) { return c->ShowKFlag; }, [](C *c, bool v) { c->ShowKFlag = v; }),
        BoolProperty<C>("ShowDigits", [](const C *c) { return c->ShowDigits; }, [](C *c, bool v) { c->ShowDigits = v; }),
        BoolProperty<C>("ForceShowEndText", [](const C *c) { return c->ForceShowEndText; },
                        [](C *c, bool v) { c->ForceShowEndText = v; }),
        BoolProperty<C>("BoShowSub", [](const C *c) { return c->BoShowSub; }, [](C *c, bool v) { c->BoShowSub = v; }),
        NumProperty<C>("SubIndex", [](const C *c) { return c->SubIndex; }, [](C *c, qint64 v) { c->SubIndex = int(v); }),
        BoolProperty<C>("SmartForceShowEndText", [](const C *c) { return c->SmartForceShowEndText; },
                        [](C *c, bool v) { c->SmartForceShowEndText = v; }),
        CharProperty<C>("StarStr", [](const C *c) { return c->StarStr; }, [](C *c, const QString &v) { c->StarStr = v; }),
        CharProperty<C>("EndStr", [](const C *c) { return c->EndStr; }, [](C *c, const QString &v) { c->EndStr = v; }),
        PaperIndexPublished<C>(),
        BoolProperty<C>("BoMoneyStyle1", [](const C *c) { return c->BoMoneyStyle1; }, [](C *c, bool v) { c->BoMoneyStyle1 = v; }),
    });
}

TPCurrencyLabelDesigned::TPCurrencyLabelDesigned(TPCostomCurrencyLabel *label) : TQelvFontDesigned(label), FLabel(label)
{
    TQelvFontDesigned::SetFontSize(12);
}

void TPCurrencyLabelDesigned::GetHelpText(QString &text)
{
    text = QStringLiteral("货币大写显示控件") + ControlNameTail(FLabel);
}

void TPCurrencyLabelDesigned::GetStoreValue(TDataStoreValue &value)
{
    // The caption is rebuilt first so the stored text matches the current amount and flags.
    FLabel->BuildCaption();
    value.Clear();
    value.ValueType = svtText;
    value.TextValue = FLabel->DisplayText();
}

void TPCurrencyLabelDesigned::SetStoreValue(const TDataStoreValue &value)
{
    // The text follows the amount again at once, as stored records expect.
    FLabel->SetDisplayText(value.TextValue);
    FLabel->BuildCaption();
}

void TPCurrencyLabelDesigned::RegisterPublished()
{
    using D = TPCurrencyLabelDesigned;
    // Rebuilds the caption after a write; given to the rows whose flags change the text at once.
    auto rebuilt = [](D *d) { d->Label()->BuildCaption(); };
    // A bool row that reads and writes one label field through a member pointer, then runs after
    // when one is given.
    auto boolRow = [](const char *name, bool TPCostomCurrencyLabel::*field, std::function<void(D *)> after) {
        return BoolProperty<D>(QString::fromLatin1(name), [field](const D *d) { return d->Label()->*field; },
                               [field, after](D *d, bool v) {
                                   d->Label()->*field = v;
                                   if (after)
                                       after(d);
                               });
    };
    // QELVCurrencyEditLink below only reports whether a link exists and ignores writes, while
    // writing DateLinkId relinks through LinkToEdit.
    QList<TPublishedProperty> rows;
    rows << NumProperty<D>("TextStyle", [](const D *d) { return d->Label()->TextStyle(); },
                           [](D *d, qint64 v) { d->Label()->SetTextStyle(int(v)); });
    // Each font-style row is wrapped so that after the font is written the label is hidden and
    // shown again.
    for (TPublishedProperty row : FontStylePublished<D>()) {
        auto set = row.Set;
        row.Set = [set](QObject *o, const QVariant &v) {
            set(o, v);
            auto *d = static_cast<D *>(o);
            d->Label()->hide();
            d->Label()->show();
        };
        rows << row;
    }
    rows << BoundsPublished<D>("Top", TBoundsEdge::Top) << BoundsPublished<D>("Left", TBoundsEdge::Left)
         << BoundsPublished<D>("Height", TBoundsEdge::Height) << BoundsPublished<D>("Width", TBoundsEdge::Width)
         << FontExtStylePublished<D>() << ControlNamePublished<D>() << ControlIdPublished<D>() << FontColorPublished<D>();
    // BoNum, ShowDigits, SmartForceShowEndText and BoMoneyStyle1 have no after step, and ShowKFlag
    // and SubIndex below do not rebuild either: their new values show at the next SetMomey or
    // rebuild.
    rows << boolRow("BoNum", &TPCostomCurrencyLabel::BoNum, nullptr)
         << boolRow("ShowMoneyFlag", &TPCostomCurrencyLabel::ShowMoneyFlag, rebuilt)
         // Writing the thousands flag also writes the two-decimals flag with the same value.
         << BoolProperty<D>("ShowKFlag", [](const D *d) { return d->Label()->ShowKFlag; },
                            [](D *d, bool v) { d->Label()->ShowKFlag = v; d->Label()->ShowDigits = v; })
         << boolRow("ShowDigits", &TPCostomCurrencyLabel::ShowDigits, nullptr)
         << WithEnumType(EnumProperty<D>("MoneyFlagType", {"CMFT_CN", "CMFT_US", "CMFT_UR", "CMFT_EN"},
                            [](const D *d) { return d->Label()->MoneyFlagType; },
                            [](D *d, int v) { d->Label()->MoneyFlagType = v; d->Label()->BuildCaption(); }), "TQELVCurrencyMoneyFlagType", "PCurrencyLabel")
         << WithEnumType(EnumProperty<D>("QELVCurrencyEditLink", {"CLNone", "CLOne"},
                            [](const D *d) { return int(d->Label()->Link() ? TQELVCurrencyEditLink::CLOne : TQELVCurrencyEditLink::CLNone); }, [](D *, int) {}), "TQELVCurrencyEditLink", "PCurrencyLabel")
         << CharProperty<D>("DateLinkId", [](const D *d) { return d->Label()->Link() ? d->Label()->Link()->ID() : QString(); },
                            [](D *d, const QString &v) { d->Label()->LinkToEdit(v); })
         << boolRow("ForceShowEndText", &TPCostomCurrencyLabel::ForceShowEndText, rebuilt)
         << boolRow("BoShowSub", &TPCostomCurrencyLabel::BoShowSub, rebuilt)
         << NumProperty<D>("SubIndex", [](const D *d) { return d->Label()->SubIndex; }, [](D *d, qint64 v) { d->Label()->SubIndex = int(v); })
         << boolRow("SmartForceShowEndText", &TPCostomCurrencyLabel::SmartForceShowEndText, nullptr)
         << CharProperty<D>("StarStr", [](const D *d) { return d->Label()->StarStr; }, [](D *d, const QString &v) { d->Label()->StarStr = v; })
         << CharProperty<D>("EndStr", [](const D *d) { return d->Label()->EndStr; }, [](D *d, const QString &v) { d->Label()->EndStr = v; })
         << boolRow("BoMoneyStyle1", &TPCostomCurrencyLabel::BoMoneyStyle1, nullptr)
         << NumProperty<D>("DbStoreFlag", [](const D *d) { return d->DbStoreFlag; }, [](D *d, qint64 v) { d->DbStoreFlag = int(v); });
    RegisterPublishedProperties(&staticMetaObject, rows);
}

PrintItem TPCurrencyLabelPrintData::GetPrintItem(int)
{
    // One item per label, carrying the display text as it stands, with DataSize set to that text's
    // print byte size.
    const QString text = FLabel->DisplayText();
    TPrintItemRecipe recipe;
    recipe.DataSize = int(PrintTextByteSize(text));
    PrintItem item = NewControlPrintItem(FLabel, FLabel->GetDesign(), recipe);
    SetPrintItemText(item, text);
    return item;
}
