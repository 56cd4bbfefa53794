/*
 * Builds the label control, which prints its caption and optionally the current date and time. The
 * design object publishes the label's settings to the designer, and the print data object turns
 * the control into at most one print item. PrintText produces the print text; GetPrintItem reads
 * it once, sizes the item from that text, and stores the same text in the item. When the label is
 * a link, the enter and leave events restyle its font, except on a page open in the designer.
 */
#include "PLabel.h"

#include "Colors.h"
#include "FormatSettings.h"
#include "PDesignPanel.h"
#include "PrintItem.h"
#include "ProgramClock.h"

#include <QRandomGenerator>

TPCostomLabel::TPCostomLabel(QWidget *owner) : TQelvPrintableControl<TXLabel>(owner)
{
    ApplyCaptionDefaults(this);
    RefreshFont();
    RegisterDesignedControl();
}

void TPCostomLabel::SetTextStyle(int value)
{
    FTextStyle = value;
    // Whatever horizontal alignment the style picks, the caption is always centred vertically.
    setAlignment(TextStyleAlignment(value) | Qt::AlignVCenter);
}

QString TPCostomLabel::PrintText() const
{
    QString text = Caption();
    if (!BoAppendDate && !BoAppendTime)
        return text;
    // The random part is drawn from a generator seeded by the clock, as each print reseeds it.
    QRandomGenerator random{quint32(ProgramTickCount())};
    // bounded(n) yields 0 to n-1. For example, AppendTimeSec 60 and RandAppendTimeSec 30 give a
    // moment 60 to 89 seconds after now. A value of zero or less adds nothing.
    const int randomSeconds = RandAppendTimeSec > 0 ? int(random.bounded(quint32(RandAppendTimeSec))) : 0;
    const QDateTime moment = ProgramNow().addMSecs(qint64(AppendTimeSec) * 1000).addMSecs(qint64(randomSeconds) * 1000);
    if (BoAppendDate)
        text += QLatin1Char(' ') + FormatDateTime(QStringLiteral("yyyy-mm-dd"), moment);
    if (BoAppendTime)
        text += QLatin1Char(' ') + FormatDateTime(QStringLiteral("hh:mm:ss"), moment);
    return text;
}

std::unique_ptr<TQelvBaseDesigned> TPCostomLabel::NewDesign()
{
    return std::make_unique<TPLabelDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCostomLabel::NewPrintData()
{
    return std::make_unique<TPLabelPrintData>(this);
}

bool TPCostomLabel::InDesignState() const
{
    // On a page being edited in the designer the label shows no hover look.
    const auto *panel = qobject_cast<const TQELVDesignPanel *>(parentWidget());
    return panel && panel->Active();
}

void TPCostomLabel::enterEvent(QEnterEvent *event)
{
    if (IsLink && !InDesignState()) {
        Font.SetColor(clBlue);
        SetFontUnderline(Font, true);
    }
    TXLabel::enterEvent(event);
}

void TPCostomLabel::leaveEvent(QEvent *event)
{
    if (IsLink && !InDesignState()) {
        // Leaving always sets black and no underline, whatever colour the font had before it was
        // entered.
        Font.SetColor(clBlack);
        SetFontUnderline(Font, false);
    }
    TXLabel::leaveEvent(event);
}

void TPCostomLabel::RegisterPublished()
{
    using C = TPCostomLabel;
    RegisterPublishedProperties(&staticMetaObject, CaptionHeadPublished<C>() + QList<TPublishedProperty>{
        PaperIndexPublished<C>(),
        BoolProperty<C>("IsLink", [](const C *c) { return c->IsLink; }, [](C *c, bool v) { c->IsLink = v; }),
    });
}

void TPLabelDesigned::GetHelpText(QString &text)
{
    text = QStringLiteral("文字标签控件") + ControlNameTail(FControl);
}

void TPLabelDesigned::RegisterPublished()
{
    using D = TPLabelDesigned;
    QList<TPublishedProperty> rows;
    rows << DesignHeadRows<D>();
    rows << CharProperty<D>("LableCaption", [](const D *d) { return d->Control()->Caption(); },
                            [](D *d, const QString &v) { d->Control()->SetCaption(v); })
         << BoolProperty<D>("BoPrintLabel", [](const D *d) { return d->Control()->PrintFlag; },
                            [](D *d, bool v) { d->Control()->PrintFlag = v; })
         << BoolProperty<D>("BoAppendDate", [](const D *d) { return d->Control()->BoAppendDate; },
                            [](D *d, bool v) { d->Control()->BoAppendDate = v; })
         << BoolProperty<D>("BoAppendTime", [](const D *d) { return d->Control()->BoAppendTime; },
                            [](D *d, bool v) { d->Control()->BoAppendTime = v; })
         << NumProperty<D>("AppendTimeSec", [](const D *d) { return d->Control()->AppendTimeSec; },
                           [](D *d, qint64 v) { d->Control()->AppendTimeSec = int(v); })
         << NumProperty<D>("RandAppendTimeSec", [](const D *d) { return d->Control()->RandAppendTimeSec; },
                           [](D *d, qint64 v) { d->Control()->RandAppendTimeSec = int(v); })
         << NumProperty<D>("DbStoreFlag", [](const D *d) { return d->KeptStoreFlag; },
                           [](D *d, qint64 v) { d->KeptStoreFlag = int(v); });
    RegisterPublishedProperties(&staticMetaObject, rows);
}

PrintItem TPLabelPrintData::GetPrintItem(int)
{
    // A label whose PrintFlag is off gives an empty item; the index is ignored because the count
    // is at most 1.
    if (!FControl->PrintFlag)
        return PrintItem();
    // PrintText is read once, so the byte size and the stored text share one date, time and random
    // offset.
    const QString text = FControl->PrintText();
    TPrintItemRecipe recipe;
    recipe.DataSize = int(PrintTextByteSize(text));
    PrintItem item = NewControlPrintItem(FControl, FControl->GetDesign(), recipe);
    SetPrintItemText(item, text);
    return item;
}
