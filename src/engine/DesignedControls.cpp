/*
 * Keeps two lists of designed controls, one used while the designer is open and one otherwise, and
 * answers lookups over whichever is current: by ID, name, caption, store flag, data binding or
 * class. Each walk copies the list, visits it from the newest entry and skips controls that have
 * died. Elements given when a control is added are cached by address and used only while the
 * cached QPointer still points at that control, otherwise a dynamic_cast finds the element.
 * Removal drops the cache entry, tries the current list and then the other, and sweeps dead
 * entries from both.
 */
#include "DesignedControls.h"

#include "DataSet.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"
#include "PublishedProps.h"
#include "TextFunctions.h"

#include <QHash>

TDesignedControlList DesignerControlList;
TDesignedControlList MainControlList;
bool DesignerOpen = false;

// DesignerOpen decides which list every add and every walk uses.
TDesignedControlList &CurrentControlList()
{
    return DesignerOpen ? DesignerControlList : MainControlList;
}

namespace {

// The element each control gave when it entered a list. Walks over a list ask every entry, and a
// cross cast through the interfaces' virtual bases costs more than the rest of the walk. An entry
// whose control has died answers nothing, so a new control at its address is never taken for it.
struct TKnownElement {
    QPointer<QWidget> Control;
    IQELVElment *Element = nullptr;
};
QHash<const QWidget *, TKnownElement> KnownElements;

IQELVElment *ElementOf(QWidget *control)
{
    const auto known = KnownElements.constFind(control);
    if (known != KnownElements.cend() && known->Control == control)
        return known->Element;
    // Every control answers QueryInterface with this cast.
    return dynamic_cast<IQELVElment *>(control);
}

IQELVDesign *DesignOf(QWidget *control)
{
    IQELVElment *element = ElementOf(control);
    return element ? element->GetDesign() : nullptr;
}

template <class I>
I *DesignInterfaceOf(QWidget *control)
{
    return Supports<I>(DesignOf(control));
}

// The data binding of an entry bound to an external source, else nullptr.
IQELVDataBind *BoundOf(QWidget *control)
{
    IQELVDataBind *bind = DesignInterfaceOf<IQELVDataBind>(control);
    return bind && bind->GetBindType() == 2 ? bind : nullptr;
}

// Walks the current list from the end; stops when visit answers true. Entries that died are skipped.
template <class F>
void ForEachFromEnd(F visit)
{
    // The walk runs over a copy, so a visit that adds or removes controls does not disturb it.
    const TDesignedControlList list = CurrentControlList();
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (QWidget *control = list[i].data())
            if (visit(control))
                return;
}

bool RemoveByKey(TDesignedControlList &list, const QString &runtimeKey, const QWidget *control)
{
    // A control's key is its own, made once: its entry is found by address without asking every
    // other entry for its element and key (a page freed control by control would ask n² times).
    if (control)
        for (qsizetype i = list.size() - 1; i >= 0; --i)
            if (list[i].data() == control) {
                list.removeAt(i);
                return true;
            }
    // Fallback by runtime key, case ignored: only the newest matching entry is removed.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        IQELVElment *element = ElementOf(list[i].data());
        if (element && element->GetRuntimeKey().compare(runtimeKey, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            return true;
        }
    }
    return false;
}

} // namespace

void AddDesignedControl(QObject *control, IQELVElment *element)
{
    auto *widget = qobject_cast<QWidget *>(control);
    if (!widget)
        return;
    // The widget is appended even if already listed; a null element clears any cached one so
    // lookups fall back to the cast.
    CurrentControlList().append(widget);
    if (element)
        KnownElements.insert(widget, {widget, element});
    else
        KnownElements.remove(widget);
}

void RemoveDesignedControl(const QString &runtimeKey, const QWidget *control)
{
    // Every exception is swallowed, so removal never throws to its caller.
    try {
        TDesignedControlList &current = CurrentControlList();
        TDesignedControlList &other = DesignerOpen ? MainControlList : DesignerControlList;
        KnownElements.remove(control);
        if (!RemoveByKey(current, runtimeKey, control))
            RemoveByKey(other, runtimeKey, control);
        // Entries whose control is gone answer nothing; drop them while here.
        current.removeAll(QPointer<QWidget>());
        other.removeAll(QPointer<QWidget>());
    } catch (...) {
    }
}

QWidget *FindControlById(const QString &id)
{
    // The wanted ID is upper-cased and trimmed once; the newest control whose trimmed ID matches
    // it wins.
    const QString wanted = id.toUpper().trimmed();
    // A blank ID is "no control": a control saved without one must not find itself.
    if (wanted.isEmpty())
        return nullptr;
    QWidget *found = nullptr;
    ForEachFromEnd([&](QWidget *control) {
        IQELVElment *element = ElementOf(control);
        if (element && UpperCasedEquals(QStringView(element->GetID()).trimmed(), wanted))
            found = control;
        return found != nullptr;
    });
    return found;
}

bool ControlIdExists(const QString &id)
{
    // Unlike FindControlById this compares exactly: case and surrounding blanks count, and an
    // empty ID can match a control with an empty ID.
    bool found = false;
    ForEachFromEnd([&](QWidget *control) {
        IQELVElment *element = ElementOf(control);
        found = element && element->GetID() == id;
        return found;
    });
    return found;
}

bool IsComponentNameUsed(const QString &name)
{
    bool found = false;
    // Only controls with an element count, so a plain widget with that name does not make the name
    // used.
    ForEachFromEnd([&](QWidget *control) {
        // The name first: it rules out nearly every entry without asking for its element.
        found = control->objectName().compare(name, Qt::CaseInsensitive) == 0 && ElementOf(control);
        return found;
    });
    return found;
}

QWidget *FindControlByCaption(const QString &caption)
{
    // Case-insensitive match against each design object's help text; the newest match wins.
    QWidget *found = nullptr;
    ForEachFromEnd([&](QWidget *control) {
        if (IQELVDesign *design = DesignOf(control)) {
            QString text;
            design->GetHelpText(text);
            if (text.compare(caption, Qt::CaseInsensitive) == 0)
                found = control;
        }
        return found != nullptr;
    });
    return found;
}

IQELVElment *FindControlByStoreFlag(int flag)
{
    // Returns the element, not the store; FindDBStoreByFlag goes back through its design to reach
    // the store.
    IQELVElment *found = nullptr;
    ForEachFromEnd([&](QWidget *control) {
        IQELVDBStore *store = DesignInterfaceOf<IQELVDBStore>(control);
        if (store && store->GetDbStoreFlag() == flag)
            found = ElementOf(control);
        return found != nullptr;
    });
    return found;
}

IQELVDBStore *FindDBStoreByFlag(int flag)
{
    IQELVElment *element = FindControlByStoreFlag(flag);
    return element ? Supports<IQELVDBStore>(element->GetDesign()) : nullptr;
}

bool HasBoundControls()
{
    bool found = false;
    // The assignment is the answer, so the walk stops at the first bound control found.
    ForEachFromEnd([&](QWidget *control) { return found = BoundOf(control) != nullptr; });
    return found;
}

bool HasExtFontStyle()
{
    bool found = false;
    ForEachFromEnd([&](QWidget *control) {
        IQELVFontDesign *font = DesignInterfaceOf<IQELVFontDesign>(control);
        // Both the font design kind and the extended style must be positive.
        found = font && font->GetFontDesignKind() > 0 && font->GetFontExtStyle() > 0;
        return found;
    });
    return found;
}

QString GetBoundSourceName()
{
    QString result;
    // The walk never stops early, so each later visit overwrites the result and the oldest bound
    // control with a non-blank source wins.
    ForEachFromEnd([&](QWidget *control) {
        if (IQELVDataBind *bind = BoundOf(control)) {
            const QString source = bind->GetBindSource();
            if (!source.trimmed().isEmpty())
                result = source;
        }
        return false;
    });
    return result;
}

QString GetBoundTableName()
{
    QString result;
    // As with the source name, the oldest bound control with a non-blank table wins.
    ForEachFromEnd([&](QWidget *control) {
        if (IQELVDataBind *bind = BoundOf(control)) {
            const QString table = bind->GetBindTable();
            if (!table.trimmed().isEmpty())
                result = table;
        }
        return false;
    });
    return result;
}

void RefreshControlsOfClass(const QString &className)
{
    ForEachFromEnd([&](QWidget *control) {
        // Case-insensitive match on the meta-object class name; repaint paints at once instead of
        // queuing an update.
        if (QString::fromLatin1(control->metaObject()->className()).compare(className, Qt::CaseInsensitive) == 0)
            control->repaint();
        return false;
    });
}

void SetBoundSourceName(int bindType, const QString &source)
{
    // Only bind type 2 is handled; any other type leaves every control as it was.
    if (bindType != 2)
        return;
    ForEachFromEnd([&](QWidget *control) {
        if (IQELVDataBind *bind = BoundOf(control)) {
            // A different source clears the bound value first; the source is written either way.
            if (bind->GetBindSource() != source)
                bind->SetBindValue(QString());
            bind->SetBindSource(source);
        }
        return false;
    });
}

void SetBoundSourceTable(int bindType, const QString &table, const QStringList &fieldNames)
{
    if (bindType != 2)
        return;
    ForEachFromEnd([&](QWidget *control) {
        IQELVDataBind *bind = BoundOf(control);
        // Controls already on the table are left alone; a control moved to a new table keeps its
        // field only if fieldNames lists it, with case counting.
        if (bind && bind->GetBindTable() != table) {
            bind->SetBindTable(table);
            if (!fieldNames.contains(bind->GetBindField())) {
                bind->SetBindValue(QString());
                bind->SetBindField(QString());
            }
        }
        return false;
    });
}

void ShowBoundValues(TDataSet *dataSet, const QString &source)
{
    if (CurrentControlList().isEmpty() || !dataSet || !dataSet->Active())
        return;
    ForEachFromEnd([&](QWidget *control) {
        IQELVDataBind *bind = BoundOf(control);
        if (!bind)
            return false;
        // Field names are matched upper-cased and trimmed; each matching column is applied in
        // turn, so the last one's value stays.
        const QString field = bind->GetBindField().toUpper().trimmed();
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            TField *column = dataSet->Fields(i);
            if (column->FieldName().toUpper().trimmed() != field)
                continue;
            bind->SetBindValue(column->AsString());
            // Only controls publishing both Hint and ShowHint get the hint, a three-line note of
            // the source, table and field, and have it switched on.
            if (PublishesProperty(control, QStringLiteral("Hint")) &&
                PublishesProperty(control, QStringLiteral("ShowHint"))) {
                const QString hint = QStringLiteral("绑定的数据：%1\r\n绑定的表：%2\r\n绑定的字段：%3")
                                         .arg(source.trimmed(), bind->GetBindTable().trimmed(),
                                              bind->GetBindField().trimmed());
                SetPublishedValue(control, QStringLiteral("Hint"), hint);
                SetPublishedValue(control, QStringLiteral("ShowHint"), 1);
            }
        }
        return false;
    });
}

void ClearCheckGroup(const QString &className, int group)
{
    ForEachFromEnd([&](QWidget *control) {
        // Other classes and controls lacking either property are skipped; only checked controls
        // whose group equals group are unchecked.
        if (QString::fromLatin1(control->metaObject()->className()).compare(className, Qt::CaseInsensitive) != 0 ||
            !PublishesProperty(control, QStringLiteral("CheckGroup")) ||
            !PublishesProperty(control, QStringLiteral("Checked")))
            return false;
        if (GetPublishedValue(control, QStringLiteral("Checked")).toInt() != 0 &&
            GetPublishedValue(control, QStringLiteral("CheckGroup")).toLongLong() == group)
            SetPublishedValue(control, QStringLiteral("Checked"), 0);
        return false;
    });
}
