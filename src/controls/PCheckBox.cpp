/*
 * A tick-box control whose every state change, wired through toggled, runs ClickBehaviour. That
 * method copies the state to the boxes listed by ID in LinkedIds, and a newly checked box clears
 * its CheckGroup and is checked again with its signals blocked. The designed companion edits
 * LinkedIds, saves the state as a boolean or as the fixed DbStoreText, and publishes the
 * template's properties. The print companion turns the state into one text item.
 */
#include "PCheckBox.h"

#include "DesignedControls.h"
#include "PrintItem.h"

#include <QSignalBlocker>

TPCostomCheckBox::TPCostomCheckBox(QWidget *owner) : TQelvPrintableControl<TXCheckBox>(owner)
{
    setText(QStringLiteral(" "));
    Font.SetColor(0);
    Font.SetSize(9);
    Font.SetName(QStringLiteral("MS Sans Serif"));
    FontCharset = 134;
    RefreshFont();
    resize(16, 16);
    // Every change of state runs the behaviour, also when code sets it.
    connect(this, &QCheckBox::toggled, this, [this] { ClickBehaviour(); });
    RegisterDesignedControl();
}

void TPCostomCheckBox::ClickBehaviour()
{
    // Walks a copy of LinkedIds. A linked box emits toggled only when its state really changes, so
    // two boxes that list each other stop after one round: A sets B, and B's behaviour sets A to
    // the state A already has.
    const QStringList ids = LinkedIds;
    for (const QString &id : ids)
        if (auto *linked = dynamic_cast<TPCostomCheckBox *>(FindControlById(id)); linked && linked != this)
            linked->setChecked(isChecked());
    // An uncheck is only passed on to the linked boxes; only a check clears the group.
    if (!isChecked())
        return;
    // The group clearing unchecks this box too; it is checked again without running this again.
    const QSignalBlocker blocker(this);
    // An exception from the group clearing is dropped, so the box is still checked again below.
    try {
        if (CheckGroup > 0)
            ClearCheckGroup(QStringLiteral("TQELVCheckBox"), CheckGroup);
    } catch (...) {
    }
    // The blocker is still alive, so restoring the check emits no toggled and the linked boxes are
    // not set a second time.
    setChecked(true);
}

std::unique_ptr<TQelvBaseDesigned> TPCostomCheckBox::NewDesign()
{
    return std::make_unique<TPCheckBoxDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCostomCheckBox::NewPrintData()
{
    return std::make_unique<TPCheckBoxPrintData>(this);
}

void TPCostomCheckBox::RegisterPublished()
{
    using C = TPCostomCheckBox;
    // Checked is the platform check box's own property, which the group clearing reads and writes.
    RegisterPublishedProperties(&staticMetaObject, {
        BoolProperty<C>("Checked", [](const C *c) { return c->isChecked(); }, [](C *c, bool v) { c->setChecked(v); }),
        NumProperty<C>("TextStyle", [](const C *c) { return c->TextStyle; }, [](C *c, qint64 v) { c->TextStyle = int(v); }),
        IdPublished<C>(),
        NumProperty<C>("CheckGroup", [](const C *c) { return c->CheckGroup; }, [](C *c, qint64 v) { c->CheckGroup = int(v); }),
        PaperIndexPublished<C>(),
    });
}

void TPCheckBoxDesigned::GetHelpText(QString &text)
{
    text = QStringLiteral("选择框") + ControlNameTail(FControl);
}

int TPCheckBoxDesigned::AddLinkedId(const QString &id)
{
    // Example: with [a, b], adding b returns 2 (index 1 + 1) and leaves the list as it is; adding
    // c appends it and returns 2 (size 3 - 1).
    const qsizetype index = FControl->LinkedIds.indexOf(id);
    if (index >= 0)
        return int(index) + 1;
    FControl->LinkedIds.append(id);
    return int(FControl->LinkedIds.size()) - 1;
}

void TPCheckBoxDesigned::RemoveLinkedId(const QString &id)
{
    // AddLinkedId never appends an ID that is already listed, so a list built only through it
    // holds each ID once.
    const qsizetype index = FControl->LinkedIds.lastIndexOf(id);
    if (index >= 0)
        FControl->LinkedIds.removeAt(index);
}

void TPCheckBoxDesigned::GetStoreValue(TDataStoreValue &value)
{
    value.Clear();
    // As text, the value is always DbStoreText, whatever the state; CanStore lets only a checked
    // box store, so the text stands for checked.
    if (SaveAsText) {
        value.ValueType = svtText;
        value.TextValue = DbStoreText;
    } else {
        value.ValueType = svtBoolean;
        value.BoolValue = FControl->isChecked();
    }
}

void TPCheckBoxDesigned::SetStoreValue(const TDataStoreValue &value)
{
    // Text that is non-blank after trimming checks the box (e.g. "x"); blank text such as " "
    // unchecks it. Other value types leave the state as it is.
    if (value.ValueType == svtBoolean)
        FControl->setChecked(value.BoolValue);
    else if (value.ValueType == svtText)
        FControl->setChecked(!value.TextValue.trimmed().isEmpty());
}

void TPCheckBoxDesigned::RegisterPublished()
{
    using D = TPCheckBoxDesigned;
    QList<TPublishedProperty> rows;
    rows << NumProperty<D>("TextStyle", [](const D *d) { return d->Control()->TextStyle; },
                           [](D *d, qint64 v) { d->Control()->TextStyle = int(v); });
    rows << FontStylePublished<D>();
    rows << BoundsPublished<D>("Top", TBoundsEdge::Top) << BoundsPublished<D>("Left", TBoundsEdge::Left)
         << BoundsPublished<D>("Height", TBoundsEdge::Height) << BoundsPublished<D>("Width", TBoundsEdge::Width)
         << FontExtStylePublished<D>() << ControlNamePublished<D>() << ControlIdPublished<D>() << FontColorPublished<D>();
    // Link is an object reference the template does not store; it is not published here.
    rows << CharProperty<D>("LableCaption", [](const D *d) { return d->Control()->text(); },
                            [](D *d, const QString &v) { d->Control()->setText(v); })
         << NumProperty<D>("CheckGroup", [](const D *d) { return d->Control()->CheckGroup; },
                           [](D *d, qint64 v) { d->Control()->CheckGroup = int(v); })
         << BoolProperty<D>("BoDefaultCheck", [](const D *d) { return d->Control()->isChecked(); },
                            [](D *d, bool v) { d->Control()->setChecked(v); })
         << BoolProperty<D>("SaveAsText", [](const D *d) { return d->SaveAsText; }, [](D *d, bool v) { d->SaveAsText = v; })
         << CharProperty<D>("DbStoreText", [](const D *d) { return d->DbStoreText; },
                            [](D *d, const QString &v) { d->DbStoreText = v; })
         << NumProperty<D>("DbStoreFlag", [](const D *d) { return d->Control()->DbStoreFlag; },
                           [](D *d, qint64 v) { d->Control()->DbStoreFlag = int(v); });
    RegisterPublishedProperties(&staticMetaObject, rows);
}

PrintItem TPCheckBoxPrintData::GetPrintItem(int)
{
    TPrintItemRecipe recipe;
    recipe.Kind = pikText;
    recipe.WithHAlign = false;
    recipe.DataSize = 2;
    PrintItem item = NewControlPrintItem(FControl, FControl->GetDesign(), recipe);
    // An unchecked box still gives its one item, with empty text.
    SetPrintItemText(item, FControl->isChecked() ? QStringLiteral("√") : QString());
    return item;
}
