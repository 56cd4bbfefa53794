/*
 * Implements the serial-number edit, whose number advances once for each printed page and is kept
 * in the config file under the section "LetterSN" and ConfigKey(). NextAutoValue records the
 * number a page printed, then advances and saves it. GiveBackNumber undoes the most recent record,
 * so calls must pair last-in first-out. PrintText adds the date and time the same way the label
 * does, and the print data object makes one text item from it.
 */
#include "PLetterSN.h"

#include "ConfigIni.h"
#include "FormatSettings.h"
#include "PrintItem.h"
#include "ProgramClock.h"

#include <QLabel>
#include <QRandomGenerator>
#include <QRegularExpressionValidator>
#include <stdexcept>

QString LetterSNTypeName(TLetterSNType type)
{
    switch (type) {
    case LSTStd:
        return QStringLiteral("标准: 顺序+1");
    }
    // Any type other than LSTStd has no name, so the caption and tooltip built from it end without
    // one.
    return QString();
}

// When both flags are off, the text comes back unchanged, though a random offset is still drawn.
QString AppendPrintMoment(const QString &text, bool appendDate, bool appendTime, int appendTimeSec,
                          int randAppendTimeSec)
{
    QString result = text;
    // Each print reseeds the generator from the clock.
    QRandomGenerator random{quint32(ProgramTickCount())};
    const int randomSeconds = randAppendTimeSec > 0 ? int(random.bounded(quint32(randAppendTimeSec))) : 0;
    // The fixed and random seconds are added together in one step. For example, 60 plus a draw of
    // 12 gives now plus 72 seconds.
    const QDateTime moment = ProgramNow().addSecs(qint64(appendTimeSec) + randomSeconds);
    if (appendDate)
        result += QLatin1Char(' ') + FormatDateTime(QStringLiteral("yyyy-mm-dd"), moment);
    if (appendTime)
        result += QLatin1Char(' ') + FormatDateTime(QStringLiteral("hh:mm:ss"), moment);
    return result;
}

PrintItem NewSerialTextItem(QWidget *control, IQELVDesign *design, const QString &text)
{
    TPrintItemRecipe recipe;
    recipe.DataSize = int(PrintTextByteSize(text));
    PrintItem item = NewControlPrintItem(control, design, recipe);
    SetPrintItemText(item, text);
    return item;
}

TPCostomLetterSN::TPCostomLetterSN(QWidget *owner) : TQelvPrintableControl<TXLabeledEdit>(owner)
{
    FBaseCaption = QStringLiteral("快递单号存档");
    EditLabel()->setText(FBaseCaption);
    SetPaletteColor(EditLabel(), QPalette::WindowText, Qt::blue);
    setToolTip(QStringLiteral("每次打印，单号自动+1"));
    SetDigitsOnly(true);
    resize(120, 30);
    SetTextStyle(1);
    Font.SetColor(0);
    Font.SetSize(9);
    Font.SetName(QStringLiteral("MS Sans Serif"));
    FontCharset = 134;
    RefreshFont();
    // FBaseCaption must be set before this call, because the call rebuilds the label text and
    // tooltip from it; those replace the ones set above.
    SetLetterSNType(LSTStd);
    RegisterDesignedControl();
    clear();
}

void TPCostomLetterSN::SetTextStyle(int value)
{
    FTextStyle = value;
    setAlignment(TextStyleAlignment(value) | Qt::AlignVCenter);
}

bool TPCostomLetterSN::DigitsOnly() const
{
    return validator() != nullptr;
}

void TPCostomLetterSN::SetDigitsOnly(bool value)
{
    if (value == DigitsOnly())
        return;
    const QValidator *old = validator();
    // The validator's presence is the digits-only flag. The old validator is deleted only after
    // the edit holds the new one. The pattern accepts the empty text.
    setValidator(value ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this) : nullptr);
    delete old;
}

void TPCostomLetterSN::SetBoAbc(bool value)
{
    FBoAbc = value;
    // Turning BoAbc off does not bring digits-only back.
    if (value)
        SetDigitsOnly(false);
}

void TPCostomLetterSN::SetLetterSNType(TLetterSNType value)
{
    FLetterSNType = value;
    if (value == LSTStd) {
        EditLabel()->setText(FBaseCaption + QStringLiteral("存档: 算法-->") + LetterSNTypeName(LSTStd));
        setToolTip(QStringLiteral("每次打印，单号自动生成 算法-->") + LetterSNTypeName(LSTStd));
    }
    // The label follows the edit's own visibility (TXLabeledEdit); here it is only repainted.
    EditLabel()->update();
}

QString TPCostomLetterSN::PrintText() const
{
    return AppendPrintMoment(text(), BoAppendDate, BoAppendTime, AppendTimeSec, RandAppendTimeSec);
}

QString TPCostomLetterSN::AdvanceNumber(const QString &text)
{
    const qsizetype length = text.size();
    QString prefix;
    QString number = text;
    // Only the last six characters count up, and everything before them is kept. For example,
    // "AB1234567" splits into "AB1" and "234567" and gives "AB1234568". Shorter text counts up
    // whole, so "000999" gives "001000".
    if (length >= 7) {
        number = text.right(6);
        prefix = text.left(length - 6);
    }
    bool ok = false;
    qint64 value = number.toLongLong(&ok, 10);
    // Only plain decimal digits count as a number, as the integer reader takes them.
    for (const QChar c : number)
        if (!c.isDigit() || c.unicode() > '9')
            ok = false;
    // A sign, a letter or an empty text makes the value 0. For example, "12a" gives "001" and ""
    // gives "1".
    if (!ok)
        value = 0;
    QString digits = QString::number(value + 1);
    // Zeros pad the result back to the old length, but a carry makes it longer. For example,
    // "X999999" gives "X1000000".
    while (prefix.size() + digits.size() < length)
        digits.prepend(QLatin1Char('0'));
    return prefix + digits;
}

void TPCostomLetterSN::NextAutoValue()
{
    // A failed read of the store stops printing before any page is recorded.
    if (!StoreReadFailure.isEmpty())
        throw std::runtime_error(StoreReadFailure.toStdString());
    // The number is recorded before any change, so GiveBackNumber can put it back. With AutoEmpty
    // or BoAbc, the record stays unsaved and nothing is written.
    FPageNumbers.append({text(), false});
    if (AutoEmpty) {
        clear();
        return;
    }
    if (FBoAbc)
        return;
    if (FLetterSNType == LSTStd)
        setText(AdvanceNumber(text()));
    TIniFile *ini = GetConfigIni();
    if (!ini->WriteString(QStringLiteral("LetterSN"), ConfigKey(), text())) {
        // When the write fails, the record is dropped and the text goes back to the printed number
        // before the throw, so the count of records still matches the printed pages.
        setText(FPageNumbers.takeLast().Text);
        throw std::runtime_error(QStringLiteral("快递单号未能保存到 %1").arg(ini->FileName()).toStdString());
    }
    FPageNumbers.last().Saved = true;
}

void TPCostomLetterSN::GiveBackNumber()
{
    // With no recorded page, this does nothing.
    if (FPageNumbers.isEmpty())
        return;
    const TPageNumber page = FPageNumbers.takeLast();
    setText(page.Text);
    // A store left on the advanced number only skips it; the number on the page stays unused.
    if (page.Saved)
        GetConfigIni()->WriteString(QStringLiteral("LetterSN"), ConfigKey(), page.Text);
}

std::unique_ptr<TQelvBaseDesigned> TPCostomLetterSN::NewDesign()
{
    return std::make_unique<TPLetterSNDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCostomLetterSN::NewPrintData()
{
    return std::make_unique<TPLetterSNPrintData>(this);
}

void TPCostomLetterSN::RegisterPublished()
{
    using C = TPCostomLetterSN;
    // BoAbc is published through SetBoAbc, so loading a template with BoAbc on also removes the
    // digits-only validator.
    RegisterPublishedProperties(&staticMetaObject, CaptionHeadPublished<C>() + QList<TPublishedProperty>{
        BoolProperty<C>("AutoEmpty", [](const C *c) { return c->AutoEmpty; }, [](C *c, bool v) { c->AutoEmpty = v; }),
        NumProperty<C>("SNLength", [](const C *c) { return c->SNLength; }, [](C *c, qint64 v) { c->SNLength = int(v); }),
        BoolProperty<C>("BoAbc", [](const C *c) { return c->BoAbc(); }, [](C *c, bool v) { c->SetBoAbc(v); }),
        PaperIndexPublished<C>(),
        WithEnumType(EnumProperty<C>("LetterSNType", {QStringLiteral("LSTStd")}, [](const C *c) { return int(c->LetterSNType()); },
                        [](C *c, int v) { c->SetLetterSNType(TLetterSNType(v)); }), "TLetterSNType", "PLetterSN"),
    });
}

void TPLetterSNDesigned::GetHelpText(QString &text)
{
    text = QStringLiteral("文字标签控件") + ControlNameTail(FControl);
}

void TPLetterSNDesigned::GetStoreValue(TDataStoreValue &value)
{
    value.Clear();
    value.ValueType = svtText;
    // Gives the edit's text at the time of the call; after NextAutoValue, that is the advanced or
    // cleared value, not the printed one.
    value.TextValue = FControl->text();
}

void TPLetterSNDesigned::RegisterPublished()
{
    using D = TPLetterSNDesigned;
    QList<TPublishedProperty> rows;
    rows << DesignHeadRows<D>();
    rows << BoolProperty<D>("AutoEmpty", [](const D *d) { return d->Control()->AutoEmpty; },
                            [](D *d, bool v) { d->Control()->AutoEmpty = v; })
         << BoolProperty<D>("BoAbc", [](const D *d) { return d->Control()->BoAbc(); },
                            [](D *d, bool v) { d->Control()->SetBoAbc(v); })
         << WithEnumType(EnumProperty<D>("LetterSNType", {QStringLiteral("LSTStd")},
                            [](const D *d) { return int(d->Control()->LetterSNType()); },
                            [](D *d, int v) { d->Control()->SetLetterSNType(TLetterSNType(v)); }), "TLetterSNType", "PLetterSN")
         << NumProperty<D>("DbStoreFlag", [](const D *d) { return d->DbStoreFlag; },
                           [](D *d, qint64 v) { d->DbStoreFlag = int(v); });
    RegisterPublishedProperties(&staticMetaObject, rows);
}

PrintItem TPLetterSNPrintData::GetPrintItem(int)
{
    // With PrintFlag off, the item is empty; the index is ignored because there is at most one
    // item.
    if (!FControl->PrintFlag)
        return PrintItem();
    return NewSerialTextItem(FControl, FControl->GetDesign(), FControl->PrintText());
}
