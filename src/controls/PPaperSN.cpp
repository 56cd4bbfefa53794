/*
 * Implements the page-number label. Writing PaperIndex or PaperCount rebuilds the caption.
 * Printing takes that caption, appends the date and time when asked, and wraps the result in a
 * serial text item. The designed object publishes the caption and the print flag under the names
 * LableCaption and BoPrintLabel.
 */
#include "PPaperSN.h"

#include "FormatSettings.h"
#include "PrintItem.h"

TPCostomPaperSN::TPCostomPaperSN(QWidget *owner) : TQelvPrintableControl<TXLabel>(owner)
{
    ApplyCaptionDefaults(this);
    RefreshFont();
    RegisterDesignedControl();
}

void TPCostomPaperSN::SetTextStyle(int value)
{
    FTextStyle = value;
    setAlignment(TextStyleAlignment(value) | Qt::AlignVCenter);
}

void TPCostomPaperSN::SetPaperIndex(int value)
{
    FPaperIndex = value;
    UpdateCaption();
}

void TPCostomPaperSN::SetPaperCount(int value)
{
    FPaperCount = value;
    UpdateCaption();
}

void TPCostomPaperSN::UpdateCaption()
{
    // A PaperCount of 0 blanks the caption. The index is zero-based, so index 1 of 3 shows
    // "(2/3)页".
    SetCaption(FPaperCount == 0 ? QString()
                                : Format(QStringLiteral("(%d/%d)页"), {FPaperIndex + 1, FPaperCount}));
}

QString TPCostomPaperSN::PrintText() const
{
    // The text is rebuilt on each call, so any appended time is taken when the item is made, not
    // when the caption was set.
    return AppendPrintMoment(Caption(), BoAppendDate, BoAppendTime, AppendTimeSec, RandAppendTimeSec);
}

std::unique_ptr<TQelvBaseDesigned> TPCostomPaperSN::NewDesign()
{
    return std::make_unique<TPPaperSNDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCostomPaperSN::NewPrintData()
{
    return std::make_unique<TPPaperSNPrintData>(this);
}

void TPCostomPaperSN::RegisterPublished()
{
    using C = TPCostomPaperSN;
    // The caption head rows come first, then the two page rows. Loading either page row rebuilds
    // the caption.
    RegisterPublishedProperties(&staticMetaObject, CaptionHeadPublished<C>() + QList<TPublishedProperty>{
        NumProperty<C>("PaperIndex", [](const C *c) { return c->PaperIndex(); }, [](C *c, qint64 v) { c->SetPaperIndex(int(v)); }),
        NumProperty<C>("PaperCount", [](const C *c) { return c->PaperCount(); }, [](C *c, qint64 v) { c->SetPaperCount(int(v)); }),
    });
}

void TPPaperSNDesigned::GetHelpText(QString &text)
{
    text = QStringLiteral("页码") + ControlNameTail(FControl);
}

void TPPaperSNDesigned::RegisterPublished()
{
    using D = TPPaperSNDesigned;
    QList<TPublishedProperty> rows;
    rows << DesignHeadRows<D>();
    // LableCaption sets the caption directly, but any later SetPaperIndex or SetPaperCount call
    // overwrites it.
    rows << CharProperty<D>("LableCaption", [](const D *d) { return d->Control()->Caption(); },
                            [](D *d, const QString &v) { d->Control()->SetCaption(v); })
         << BoolProperty<D>("BoPrintLabel", [](const D *d) { return d->Control()->PrintFlag; },
                            [](D *d, bool v) { d->Control()->PrintFlag = v; });
    RegisterPublishedProperties(&staticMetaObject, rows);
}

PrintItem TPPaperSNPrintData::GetPrintItem(int)
{
    // An empty item when PrintFlag is off, matching a count of 0.
    if (!FControl->PrintFlag)
        return PrintItem();
    return NewSerialTextItem(FControl, FControl->GetDesign(), FControl->PrintText());
}
