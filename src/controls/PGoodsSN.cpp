/*
 * A read-only serial field whose text is a prefix, optionally the date, and a value from one of
 * ten SerialStore counters picked by SNIdIndex, zero-padded to SNLength. The designer drives the
 * draws: NextAutoValue takes the next value before a page and records the text it replaced.
 * GiveBackNumber undoes the latest record when the page did not print, and KeepNumbers drops the
 * records once pages have printed. The design object exposes these calls and stores the text,
 * while the print data gives a single text item and draws a first number when the text is still
 * empty.
 */
#include "PGoodsSN.h"

#include "FileLog.h"
#include "FireBirdDb.h"
#include "FormatSettings.h"
#include "ProgramClock.h"
#include "PSerialStore.h"

#include <QLabel>
#include <QRegularExpressionValidator>

TPCostomGoodsSN::TPCostomGoodsSN(QWidget *owner) : TQelvPrintableControl<TXLabeledEdit>(owner)
{
    EditLabel()->setText(QStringLiteral("单号"));
    SetPaletteColor(EditLabel(), QPalette::WindowText, Qt::blue);
    setToolTip(QStringLiteral("每次打印，单号自动+1"));
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    resize(120, 30);
    SetTextStyle(1);
    Font.SetColor(0);
    Font.SetSize(9);
    Font.SetName(QStringLiteral("MS Sans Serif"));
    FontCharset = 134;
    RefreshFont();
    setReadOnly(true);
    RegisterDesignedControl();
}

void TPCostomGoodsSN::SetTextStyle(int value)
{
    FTextStyle = value;
    // The style sets the horizontal alignment; vertical centring is added for every style.
    setAlignment(TextStyleAlignment(value) | Qt::AlignVCenter);
}

void TPCostomGoodsSN::SetSNIdIndex(int value)
{
    // Out-of-range indexes are clamped, not rejected: 12 becomes 9 and -1 becomes 0.
    FSNIdIndex = qBound(0, value, 9);
}

QString TPCostomGoodsSN::SerialText(int value) const
{
    QString digits = QString::number(value);
    // Padding only lengthens: 42 with SNLength 6 gives "000042", while 1234567 keeps its seven
    // digits.
    while (digits.size() < SNLength)
        digits.prepend(QLatin1Char('0'));
    if (BoPrintDate)
        return StarStr + FormatDateTime(QStringLiteral("yyyymmdd"), ProgramNow()) + digits;
    return StarStr + digits;
}

void TPCostomGoodsSN::NextAutoValue()
{
    PrevText = text();
    int drawn = 0;
    try {
        drawn = SerialStore::AdvanceCounter(FSNIdIndex);
    } catch (const std::exception &error) {
        LogError(QStringLiteral("流水号: ") + QString::fromUtf8(error.what()));
        // Rethrown after logging with no record added, so a later GiveBackNumber undoes the draw
        // before this one.
        throw;
    }
    FDrawn.append({PrevText, drawn});
    setText(SerialText(drawn));
}

void TPCostomGoodsSN::GiveBackNumber()
{
    if (FDrawn.isEmpty())
        return;
    const auto [before, drawn] = FDrawn.takeLast();
    // A drawn value of 0 is not handed back to the counter.
    if (drawn > 0)
        SerialStore::GiveBackCounter(FSNIdIndex, drawn);
    // After draws of 5 over text "A" and then 6 over "B", giving back 6 shows "B" and leaves
    // PrevText as "A", the text before the remaining draw.
    PrevText = FDrawn.isEmpty() ? before : FDrawn.last().first;
    setText(before);
}

void TPCostomGoodsSN::DrawFirstNumber()
{
    try {
        // This draw is not recorded, so GiveBackNumber cannot return it; a failure is only logged
        // and the text stays as it was.
        setText(SerialText(SerialStore::AdvanceCounter(FSNIdIndex)));
    } catch (const std::exception &error) {
        LogError(QStringLiteral("流水号: ") + QString::fromUtf8(error.what()));
    }
}

QString TPCostomGoodsSN::PrintText() const
{
    return AppendPrintMoment(text(), BoAppendDate, BoAppendTime, AppendTimeSec, RandAppendTimeSec);
}

std::unique_ptr<TQelvBaseDesigned> TPCostomGoodsSN::NewDesign()
{
    return std::make_unique<TPGoodsSNDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCostomGoodsSN::NewPrintData()
{
    return std::make_unique<TPGoodsSNPrintData>(this);
}

void TPCostomGoodsSN::RegisterPublished()
{
    using C = TPCostomGoodsSN;
    RegisterPublishedProperties(&staticMetaObject, CaptionHeadPublished<C>() + QList<TPublishedProperty>{
        BoolProperty<C>("AutoEmpty", [](const C *c) { return c->AutoEmpty; }, [](C *c, bool v) { c->AutoEmpty = v; }),
        NumProperty<C>("SNLength", [](const C *c) { return c->SNLength; }, [](C *c, qint64 v) { c->SNLength = int(v); }),
        CharProperty<C>("StarStr", [](const C *c) { return c->StarStr; }, [](C *c, const QString &v) { c->StarStr = v; }),
        BoolProperty<C>("BoPrintDate", [](const C *c) { return c->BoPrintDate; }, [](C *c, bool v) { c->BoPrintDate = v; }),
        PaperIndexPublished<C>(),
        CharProperty<C>("PrevText", [](const C *c) { return c->PrevText; }, [](C *c, const QString &v) { c->PrevText = v; }),
        NumProperty<C>("SNIdIndex", [](const C *c) { return c->SNIdIndex(); }, [](C *c, qint64 v) { c->SetSNIdIndex(int(v)); }),
    });
}

void TPGoodsSNDesigned::GetHelpText(QString &text)
{
    text = QStringLiteral("单号控件") + ControlNameTail(FControl);
}

void TPGoodsSNDesigned::GetStoreValue(TDataStoreValue &value)
{
    value.Clear();
    value.ValueType = svtText;
    value.TextValue = FControl->text();
}

void TPGoodsSNDesigned::RegisterPublished()
{
    using D = TPGoodsSNDesigned;
    QList<TPublishedProperty> rows;
    rows << DesignHeadRows<D>();
    // The designer caps SNLength at 100, while the control's own stored property takes any value.
    rows << NumProperty<D>("SNLength", [](const D *d) { return d->Control()->SNLength; },
                           [](D *d, qint64 v) { d->Control()->SNLength = int(qMin<qint64>(v, 100)); })
         << CharProperty<D>("StarStr", [](const D *d) { return d->Control()->StarStr; },
                            [](D *d, const QString &v) { d->Control()->StarStr = v; })
         << BoolProperty<D>("BoPrintDate", [](const D *d) { return d->Control()->BoPrintDate; },
                            [](D *d, bool v) { d->Control()->BoPrintDate = v; })
         << NumProperty<D>("SNIdIndex", [](const D *d) { return d->Control()->SNIdIndex(); },
                           [](D *d, qint64 v) { d->Control()->SetSNIdIndex(int(v)); })
         << NumProperty<D>("DbStoreFlag", [](const D *d) { return const_cast<D *>(d)->GetDbStoreFlag(); },
                           [](D *d, qint64 v) { d->SetDbStoreFlag(int(v)); });
    RegisterPublishedProperties(&staticMetaObject, rows);
}

PrintItem TPGoodsSNPrintData::GetPrintItem(int)
{
    if (!FControl->PrintFlag)
        return PrintItem();
    // Only an empty text draws here; otherwise the text already shown is printed.
    if (FControl->text().isEmpty())
        FControl->DrawFirstNumber();
    return NewSerialTextItem(FControl, FControl->GetDesign(), FControl->PrintText());
}
