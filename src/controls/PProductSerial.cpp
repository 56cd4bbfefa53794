/*
 * Builds the product serial: a read-only field whose text is assembled from an ordered list of
 * parts, held as one binary block made of a header followed by fixed-size records. Every change to
 * the text is pushed to follower controls. The designed object reads and writes part records and
 * builds the text from dates, dictionary data, integers and stored counters. It advances counters
 * before a page prints, gives them back when the page fails, and checks ranged counters before a
 * job. The run-time panel adds one widget per part kind, and its handlers show failures instead of
 * throwing.
 */
#include "PProductSerial.h"

#include "Base64.h"
#include "Colors.h"
#include "FileLog.h"
#include "FormatSettings.h"
#include "MessageBoxes.h"
#include "PFrmProductSerial.h"
#include "PSerialStore.h"
#include "PlainText.h"
#include "PrintItem.h"
#include "ProgramClock.h"
#include "XStandard.h"

#include <QBuffer>
#include <QCalendarWidget>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimerEvent>

TCustomProductSerial::TCustomProductSerial(QWidget *owner) : TPCostomEdit(owner)
{
    SetText(QString());
    SetReadOnly(true);
    SetColor(clInfoBk);
    // Every text change, including each one made by RefreshText, copies the new text to every
    // follower.
    OnChange = [this](QObject *) { PushSerialText(); };
}

void TCustomProductSerial::PushSerialText()
{
    // Followers are looked up by ID; a missing follower or one with no published Text is skipped.
    const QStringList followers = Followers();
    for (const QString &id : followers) {
        try {
            QWidget *follower = FindControlById(id);
            if (!follower || !PublishesProperty(follower, QStringLiteral("Text")))
                continue;
            SetPublishedValue(follower, QStringLiteral("Text"), Text());
            // Hidden and shown again so a drawn symbol is rebuilt from the new text.
            if (follower->isVisible()) {
                follower->hide();
                follower->show();
            }
            follower->update();
        } catch (...) {
            // One follower's failure leaves it as it was; the others are still served.
        }
    }
}

std::unique_ptr<TQelvBaseDesigned> TCustomProductSerial::NewDesign()
{
    return std::make_unique<PProductSerial::TProductSerialDesigned>(this);
}

void TCustomProductSerial::RegisterPublished()
{
    using C = TCustomProductSerial;
    RegisterPublishedProperties(&staticMetaObject, {
        CharProperty<C>("PrevText", [](const C *c) { return c->PrevText; }, [](C *c, const QString &v) { c->PrevText = v; }),
    });
}

void TSerialResetButton::SetBoFlash(bool value)
{
    FBoFlash = value;
    // The timer starts only when none is running, so repeated true calls never stack timers.
    if (value && !FTimer) {
        // The 500 ms timer toggles the red style twice a second until SetBoFlash(false) is called.
        FTimer = startTimer(500);
    } else if (!value && FTimer) {
        killTimer(FTimer);
        FTimer = 0;
        FLit = false;
        // Stopping clears the style, so the button never stays red if it was lit at the moment it
        // stopped.
        setStyleSheet(QString());
    }
}

void TSerialResetButton::timerEvent(QTimerEvent *event)
{
    // Timer events from other timers go to the base class.
    if (event->timerId() != FTimer)
        return QPushButton::timerEvent(event);
    FLit = !FLit;
    setStyleSheet(FLit ? QStringLiteral("background: red; color: white") : QString());
}

namespace PProductSerial {
namespace {
// Kind 1 gives four digits (month and day), kind 2 gives six (with a two-digit year), and any
// other kind gives eight.
QString DatePartText(quint8 kind, const QDate &date)
{
    // The time is set to midnight because only date fields are formatted.
    const QDateTime moment(date, QTime(0, 0));
    switch (kind) {
    case 1:
        return FormatDateTime(QStringLiteral("mmdd"), moment);
    case 2:
        return FormatDateTime(QStringLiteral("yymmdd"), moment);
    default:
        return FormatDateTime(QStringLiteral("yyyymmdd"), moment);
    }
}

QString ErrorText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        // The what() text is decoded as local 8-bit text.
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Run-time panel handlers run from the event loop: a database failure is shown, never thrown on.
template <class Body>
void Guarded(Body body)
{
    try {
        body();
    } catch (...) {
        const QString text = ErrorText(std::current_exception());
        LogError(QStringLiteral("产品流水号: ") + text);
        ShowError(text);
    }
}

void SetWidgetFontSize(QWidget *widget, int size)
{
    QFont font = widget->font();
    font.setPointSize(size);
    widget->setFont(font);
}
} // namespace

TProductSerialDesigned::TProductSerialDesigned(TCustomProductSerial *control)
    : TPEditDesigned(control), RunDate(ProgramNow()), FSerial(control)
{
}

QString TProductSerialDesigned::GetProductSerialSetting() const
{
    if (FBlock.isEmpty())
        return QString();
    // The encoding reads from a copy, so FBlock itself is never bound to the buffer.
    QByteArray copy = FBlock;
    QBuffer stream(&copy);
    stream.open(QIODevice::ReadOnly);
    return EncodeStreamEx(&stream);
}

void TProductSerialDesigned::SetProductSerialSetting(const QString &text)
{
    FBlock.clear();
    const QByteArray bytes = DecodeBytesEx(text);
    // A decoded size the block rules reject leaves no setting at all, and the old block is already
    // gone.
    if (SerialSettingBlock::IsValidSize(bytes.size()))
        FBlock = bytes;
}

void TProductSerialDesigned::SetPartCount(int count)
{
    // A negative count gives an empty list of parts.
    if (count < 0)
        count = 0;
    QByteArray block = SerialSettingBlock::NewBlock(count);
    // Existing parts keep their bytes; only the header is written anew.
    const qsizetype copied = qMin(block.size(), FBlock.size()) - SerialSettingBlock::HeaderSize;
    if (copied > 0)
        std::memcpy(block.data() + SerialSettingBlock::HeaderSize, FBlock.constData() + SerialSettingBlock::HeaderSize,
                    size_t(copied));
    FBlock = block;
}

void TProductSerialDesigned::GetPart(int index, QByteArray &part)
{
    // A bad index gives a zero-filled record, so Part() of that index reads as a blank part.
    if (index >= 0 && index < GetPartCount())
        part = FBlock.mid(SerialSettingBlock::HeaderSize + qsizetype(index) * TSerialPart::RecordSize,
                          TSerialPart::RecordSize);
    else
        part = QByteArray(TSerialPart::RecordSize, '\0');
}

void TProductSerialDesigned::SetPart(const QByteArray &part, int index)
{
    if (index < 0 || index >= GetPartCount())
        return;
    // Longer input is cut and shorter input is padded with zeros, so the block size never changes.
    QByteArray record = part.left(TSerialPart::RecordSize);
    if (record.size() < TSerialPart::RecordSize)
        record.append(QByteArray(TSerialPart::RecordSize - record.size(), '\0'));
    FBlock.replace(SerialSettingBlock::HeaderSize + qsizetype(index) * TSerialPart::RecordSize,
                   TSerialPart::RecordSize, record);
}

TSerialPart TProductSerialDesigned::Part(int index) const
{
    QByteArray record;
    // GetPart is not const, but it only reads FBlock.
    const_cast<TProductSerialDesigned *>(this)->GetPart(index, record);
    return TSerialPart::FromRecord(record);
}

// Starting from the stored record keeps any bytes that WriteTo does not write.
void TProductSerialDesigned::StorePart(int index, const TSerialPart &part)
{
    QByteArray record;
    GetPart(index, record);
    part.WriteTo(record);
    SetPart(record, index);
}

void TProductSerialDesigned::PerformPartAction(const TSerialPart &part)
{
    // A ranged part restarts at its minimum whatever its ChangeAction. Otherwise, ChangeAction 1
    // advances the counter, 2 restarts it at 0, and any other value does nothing.
    if (part.Ranged)
        SerialStore::RestartCounter(part.CounterIndex, part.Minimum);
    else if (part.ChangeAction == 1)
        SerialStore::AdvanceCounter(part.CounterIndex);
    else if (part.ChangeAction == 2)
        SerialStore::RestartCounter(part.CounterIndex, 0);
}

void TProductSerialDesigned::PerformCounterAction(int counter)
{
    const int count = GetPartCount();
    for (int i = 0; i < count; ++i) {
        const TSerialPart part = Part(i);
        // Only the first counter part on that counter acts, so one change never moves the counter
        // twice.
        if (part.Kind == 8 && part.CounterIndex == counter) {
            PerformPartAction(part);
            return;
        }
    }
}

QString TProductSerialDesigned::BuildSerialText()
{
    QString text;
    const QString id = FSerial->ID();
    const int count = GetPartCount();
    for (int i = 0; i < count; ++i) {
        const TSerialPart part = Part(i);
        if (part.IsDate()) {
            // Date parts set by hand use RunDate from the panel calendar; all others use the
            // program clock.
            QDate date = (part.DateByHand ? RunDate : ProgramNow()).date();
            std::exception_ptr failure;
            try {
                // A day different from the last stored one triggers the action of the affected
                // counter.
                if (SerialStore::ReadLastDate(part.DateSaveIndex, id) != date)
                    PerformCounterAction(part.AffectedCounter);
            } catch (...) {
                failure = std::current_exception();
            }
            // The date is stored even when the action failed, and only then is the failure
            // rethrown. The same day therefore does not trigger the action again.
            SerialStore::StoreLastDate(part.DateSaveIndex, id, date);
            if (failure)
                std::rethrow_exception(failure);
            // The shift applies only to the printed date; the comparison above used the unshifted
            // date.
            if (part.MoveDate)
                date = date.addDays(part.MoveDays);
            text += DatePartText(part.Kind, date);
        } else if (part.Kind == 4) {
            // A dictionary entry that is not found adds nothing to the text.
            text += SerialStore::ReadDictData(part.DictDir, part.Value).value_or(QString());
        } else if (part.Kind == 6) {
            // The value is padded to the digit count of Maximum: a Maximum of 999 and a Value of 7
            // give "007".
            text += PadLeftText(QString::number(part.Value), int(QString::number(part.Maximum).size()),
                                QStringLiteral("0"));
        } else if (part.Kind == 8) {
            // The serial lands in 255-character columns: a longer display length is damaged data.
            constexpr int MaxDisplayLength = 255;
            // A counter of 42 with DisplayLength 6 shows "000042"; lengths above 255 are cut to
            // 255.
            text += PadLeftText(QString::number(SerialStore::ReadCounter(part.CounterIndex)),
                                qMin(part.DisplayLength, MaxDisplayLength), QStringLiteral("0"));
        }
    }
    return text;
}

void TProductSerialDesigned::GetSerialText(QString &text)
{
    text = BuildSerialText();
    // The current text is saved as PrevText before the new text replaces it.
    FSerial->PrevText = FSerial->Text();
    FSerial->SetText(text);
}

void TProductSerialDesigned::RefreshText()
{
    // Only the side effects matter here: the field's text and PrevText.
    QString text;
    GetSerialText(text);
}

bool TProductSerialDesigned::CheckPrintCounters(QString &messages)
{
    bool failed = false;
    const QString id = FSerial->ID();
    const int count = GetPartCount();
    for (int i = 0; i < count; ++i) {
        const TSerialPart part = Part(i);
        // Only ranged counter parts are checked.
        if (part.Kind != 8 || !part.Ranged)
            continue;
        const int value = SerialStore::ReadCounter(part.CounterIndex);
        bool partFailed = false;
        if (part.InvoiceMode) {
            // Invoice ranges are stored per control ID and part index. With a range of 100 to 150,
            // 150 passes and 151 fails.
            const QPair<int, int> range = SerialStore::ReadInvoiceRange(id, i);
            // The end is the last ticket of the book, so it still prints.
            partFailed = value < range.first || value > range.second;
            // The failing part's reset button starts flashing, if the panel built one.
            if (partFailed && FResetButtons.value(i))
                FResetButtons.value(i)->SetBoFlash(true);
        } else {
            partFailed = value < part.Minimum || value > part.Maximum;
        }
        if (partFailed) {
            // Each failing part adds a line with its name. The result is true only when no part
            // failed.
            messages += QStringLiteral("\r\n") + part.Name;
            failed = true;
        }
    }
    if (failed)
        messages += QStringLiteral("\r\n");
    return !failed;
}

void TProductSerialDesigned::NextAutoValue()
{
    std::exception_ptr failure;
    QList<QPair<int, int>> drawn;
    const int count = GetPartCount();
    for (int i = 0; i < count; ++i) {
        const TSerialPart part = Part(i);
        // A counter moves only for parts set to advance after printing or set to invoice mode.
        if (part.Kind != 8 || !(part.AdvanceAfterPrint || part.InvoiceMode))
            continue;
        try {
            // The value returned by AdvanceCounter is kept with its counter, so a failed page can
            // give back exactly that value.
            drawn.append({part.CounterIndex, SerialStore::AdvanceCounter(part.CounterIndex)});
        } catch (...) {
            // The first failure is kept and the loop goes on, so the other counters still advance
            // and are recorded.
            if (!failure)
                failure = std::current_exception();
        }
    }
    // One entry is added per call, even when it is empty, so each GiveBackAutoValue pairs with its
    // own NextAutoValue.
    FDrawn.append(drawn);
    // The text is refreshed before any rethrow, so the field shows the counters as they now stand.
    RefreshText();
    if (failure)
        std::rethrow_exception(failure);
}

void TProductSerialDesigned::GiveBackAutoValue()
{
    // Without a recorded page there is nothing to give back.
    if (FDrawn.isEmpty())
        return;
    // The newest page is undone first.
    const QList<QPair<int, int>> page = FDrawn.takeLast();
    // Last drawn first, so two parts on one counter both give theirs back.
    std::exception_ptr failure;
    for (auto drawn = page.crbegin(); drawn != page.crend(); ++drawn) {
        try {
            SerialStore::GiveBackCounter(drawn->first, drawn->second);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    RefreshText();
    if (failure)
        std::rethrow_exception(failure);
}

void TProductSerialDesigned::ChooseDictEntry(int index, int entryId)
{
    TSerialPart part = Part(index);
    part.Value = entryId;
    StorePart(index, part);
    // Two actions run in turn: first on the counter this part affects, then this part's own action
    // on its own CounterIndex.
    PerformCounterAction(part.AffectedCounter);
    PerformPartAction(part);
    RefreshText();
}

void TProductSerialDesigned::ChangeInteger(int index, int value)
{
    TSerialPart part = Part(index);
    part.Value = value;
    StorePart(index, part);
    // The value is saved, per operator when IntegerPerOperator is set, and BuildRunSettings reads
    // it back for the next panel.
    SerialStore::StoreLastInteger(part.IntegerSaveIndex, FSerial->ID(), part.IntegerPerOperator, value);
    PerformCounterAction(part.AffectedCounter);
    RefreshText();
}

void TProductSerialDesigned::ShowCounterResetDialog(int index)
{
    const TSerialPart part = Part(index);
    const int current = SerialStore::ReadCounter(part.CounterIndex);
    const QString caption = part.InvoiceMode ? QStringLiteral("重置票据号?") : QStringLiteral("重置流水号?");
    const QString label = part.InvoiceMode ? QStringLiteral("当前票据号: ") : QStringLiteral("当前计数器的值: ");
    const QString question = part.Name + QStringLiteral("\r\n") + label + QStringLiteral("\r\n") + QString::number(current);
    // No is the default button, so an accidental Enter leaves the counter unchanged.
    if (MessageSink()->MessageBox(question, caption, MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2) != IDYES)
        return;
    if (part.InvoiceMode) {
        // Invoice mode asks for a start and an end number instead of a single value.
        TPProductSerialFrm dialog(part.Maximum, part.DisplayLength);
        MessageSink()->ExecDialog(&dialog);
        if (!dialog.Confirmed()) {
            ShowError(QStringLiteral("请输入有效的票据号"));
            return;
        }
        SerialStore::RestartCounter(part.CounterIndex, dialog.StartValue());
        // CheckPrintCounters checks the counter against the range saved here.
        SerialStore::StoreInvoiceRange(FSerial->ID(), index, dialog.StartValue(), dialog.EndValue());
        RefreshText();
        return;
    }
    QString entry;
    const bool given = MessageSink()->InputQuery(QStringLiteral("请输入计数器的新值"),
                                                 QStringLiteral("范围") + QString::number(part.Minimum) +
                                                     QStringLiteral("-") + QString::number(part.Maximum),
                                                 entry);
    bool ok = false;
    const int value = entry.trimmed().toInt(&ok);
    // Without a range any whole number is taken; with one it must lie inside it.
    const bool valid = given && ok && ((part.Minimum == 0 && part.Maximum == 0) ||
                                       (value >= part.Minimum && value <= part.Maximum));
    if (!valid) {
        ShowError(QStringLiteral("请输入有效的计数器新值"));
        return;
    }
    SerialStore::RestartCounter(part.CounterIndex, value);
    RefreshText();
}

void TProductSerialDesigned::BuildRunSettings(QWidget *owner, QString &caption)
{
    // A SerialName that is not blank names the panel; otherwise the help text is used.
    caption = SerialName.trimmed().isEmpty() ? [this] {
        QString help;
        GetHelpText(help);
        return help;
    }() : SerialName;
    // Buttons from an earlier panel are forgotten, so only this panel's buttons can flash.
    FResetButtons.clear();
    // y is the top of the next free row; each widget moves it down by its own height plus spacing.
    int y = 10;
    const int count = GetPartCount();
    for (int i = 0; i < count; ++i) {
        const TSerialPart part = Part(i);
        if (part.IsDate() && part.DateByHand) {
            auto *calendar = new QCalendarWidget(owner);
            // Each widget's Tag holds the index of its part.
            calendar->setProperty("Tag", i);
            calendar->setGeometry(5, y + 10, 287, 153);
            SetWidgetFontSize(calendar, 10);
            calendar->setSelectedDate(RunDate.date());
            QObject::connect(calendar, &QCalendarWidget::clicked, calendar, [this](const QDate &date) {
                Guarded([&] {
                    // Only the date changes; RunDate keeps its time.
                    RunDate = QDateTime(date, RunDate.time());
                    RefreshText();
                });
            });
            calendar->show();
            y += 153 + 5;
        } else if (part.Kind == 4) {
            auto *notice = new QLabel(QStringLiteral("数据字典中的数据，必须符合条码的取值范围"), owner);
            SetWidgetFontSize(notice, 9);
            notice->setStyleSheet(QStringLiteral("color: rgb(84, 135, 231)"));
            notice->setGeometry(10, y + 10, 280, notice->sizeHint().height());
            notice->show();
            y += notice->height();
            // Entries are read once: the group's item i maps to ids[i] in the handler.
            const QList<QPair<int, QString>> entries = SerialStore::ReadDictList(part.DictDir);
            auto *group = new TXRadioGroup(owner);
            group->setProperty("Tag", i);
            group->setTitle(PlainCaption(part.Name));
            SetWidgetFontSize(group, 10);
            QStringList titles;
            QList<int> ids;
            for (const auto &entry : entries) {
                titles << PlainCaption(entry.second);
                ids << entry.first;
            }
            group->SetItems(titles);
            // Each entry gets 30 pixels of height, so an empty directory gives a group of zero
            // height.
            group->setGeometry(10, y + 10, 260, 30 * int(titles.size()));
            QObject::connect(group, &TXRadioGroup::ItemIndexChanged, group, [this, i, ids](int item) {
                if (item >= 0 && item < ids.size())
                    Guarded([&] { ChooseDictEntry(i, ids.at(item)); });
            });
            group->show();
            y += group->height();
        } else if (part.Kind == 6) {
            auto *label = NewPlainLabel(part.Name + (part.IntegerPerOperator ? QStringLiteral("(只对当前操作员)") : QString()), owner);
            SetWidgetFontSize(label, 10);
            label->setGeometry(10, y + 10, 160, label->sizeHint().height());
            label->show();
            y += label->height();
            auto *spin = new QSpinBox(owner);
            spin->setProperty("Tag", i);
            SetWidgetFontSize(spin, 10);
            // Both bounds 0 leave the spin edit unbounded, as the original spin edit does.
            if (part.Minimum == 0 && part.Maximum == 0)
                spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            else
                spin->setRange(part.Minimum, part.Maximum);
            spin->setGeometry(10, y + 10, 120, spin->sizeHint().height());
            y += spin->height() + 10;
            // A stored last value seeds both the spin box and the part. This happens before the
            // signal is connected, so seeding neither stores the value again nor runs any counter
            // action.
            if (const std::optional<int> last =
                    SerialStore::ReadLastInteger(part.IntegerSaveIndex, FSerial->ID(), part.IntegerPerOperator)) {
                spin->setValue(*last);
                TSerialPart stored = part;
                stored.Value = *last;
                StorePart(i, stored);
            }
            QObject::connect(spin, &QSpinBox::valueChanged, spin,
                             [this, i](int value) { Guarded([&] { ChangeInteger(i, value); }); });
            spin->show();
        } else if (part.Kind == 8) {
            auto *button = new TSerialResetButton(QStringLiteral("重设计数器[") + part.Name + QStringLiteral("]"), owner);
            button->setProperty("Tag", i);
            SetWidgetFontSize(button, 9);
            button->setGeometry(10, y + 10, 150, 30);
            QObject::connect(button, &QPushButton::clicked, button,
                             [this, i] { Guarded([&] { ShowCounterResetDialog(i); }); });
            button->show();
            y += 40;
            // Buttons are kept by part index, so CheckPrintCounters can flash the right one.
            FResetButtons.insert(i, button);
        }
    }
    if (owner && owner->parentWidget() && owner->parentWidget()->parentWidget()) {
        QWidget *grandparent = owner->parentWidget()->parentWidget();
        // The grandparent is made 50 pixels taller than the last row used.
        grandparent->resize(grandparent->width(), y + 50);
    }
}

// ReadOnly is the text field's own row (the control's read-only flag): a redeclared property keeps
// its inherited place, so the template writes it once.
void TProductSerialDesigned::RegisterPublished()
{
    using D = TProductSerialDesigned;
    // The whole part block is published as one encoded text.
    RegisterPublishedProperties(&staticMetaObject, {
        CharProperty<D>("ProductSerialSetting", [](const D *d) { return d->GetProductSerialSetting(); },
                        [](D *d, const QString &v) { d->SetProductSerialSetting(v); }),
        CharProperty<D>("SerialName", [](const D *d) { return d->SerialName; }, [](D *d, const QString &v) { d->SerialName = v; }),
    });
}
} // namespace PProductSerial
