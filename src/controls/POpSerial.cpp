/*
 * Builds the operator-number field and its run-time settings panel. The field is read-only and
 * starts empty. The panel reads a dictionary directory's title and detail rows from the database
 * into a radio group, keeping each row's data at the same index as its caption. Choosing an item
 * writes the padded OperatorText followed by that data into the field. The panel also resizes its
 * owner's grandparent to fit.
 */
#include "POpSerial.h"

#include "FireBirdDb.h"
#include "PlainText.h"
#include "PrintItem.h"

// Starts empty and is read again by OperatorPrefix on every choice.
QString OperatorText;

TCustomOpSerial::TCustomOpSerial(QWidget *owner) : TPCostomEdit(owner)
{
    SetText(QString());
    SetReadOnly(true);
}

std::unique_ptr<TQelvBaseDesigned> TCustomOpSerial::NewDesign()
{
    return std::make_unique<POpSerial::TProductSerialDesigned>(this);
}

namespace POpSerial {
QString TProductSerialDesigned::OperatorPrefix() const
{
    // A MaxOpidLen below 1 turns padding off. With 3, the operator text "7" becomes "007".
    if (MaxOpidLen < 1)
        return OperatorText;
    return PadLeftText(OperatorText, MaxOpidLen, QStringLiteral("0"));
}

void TProductSerialDesigned::Choose(TOpRadioGroup *group, int index)
{
    // A null group, a negative index or a past-the-end index leaves the text as it was.
    if (!group || index < 0 || index >= group->DataList.size())
        return;
    FOpSerial->SetText(OperatorPrefix() + group->DataList.at(index));
}

void TProductSerialDesigned::BuildRunSettings(QWidget *owner, QString &caption)
{
    if (!SerialName.trimmed().isEmpty())
        caption = SerialName;
    else
        GetHelpText(caption);
    // Without a dictionary binding the panel stays 20 high, so the grandparent becomes 70 high.
    int height = 20;
    if (GetBindType() == 1) {
        const QString source = GetBindSource().trimmed();
        TFireBirdQuery *query = NewQuery();
        QString title;
        // If the directory row is missing, the title stays empty but the group is still built.
        if (OpenSql(query, QStringLiteral("select * from PP_DICTDIR where Trim(INNERID) = ? "), false, {source})
            && !query->Eof())
            title = query->FieldByName(QStringLiteral("TITLE"))->AsString().trimmed();
        auto *group = new TOpRadioGroup(owner);
        group->setTitle(PlainCaption(title));
        QFont font = group->font();
        font.setPointSize(10);
        group->setFont(font);
        QStringList items;
        // The caption and the data are appended together, so DataList index i always matches item
        // i.
        if (OpenSql(query, QStringLiteral("select * from PP_DictDetail where Trim(DirId) = ?; "), false, {source})) {
            for (; !query->Eof(); query->Next()) {
                items << PlainCaption(query->FieldByName(QStringLiteral("TITLE"))->AsString());
                group->DataList << query->FieldByName(QStringLiteral("DICTDATA"))->AsString();
            }
        }
        // The query is freed before the items are set, because every value has already been copied
        // out.
        FreeQuery(query);
        group->SetItems(items);
        // The radio group keeps the default height of its kind (105).
        group->setGeometry(10, 20, 120, 105);
        QObject::connect(group, &TXRadioGroup::ItemIndexChanged, group,
                         [this, group](int index) { Choose(group, index); });
        group->show();
        height = group->height() + 20;
    }
    // Both parents are checked, so a panel that is not yet placed in a window is left unsized.
    if (owner && owner->parentWidget() && owner->parentWidget()->parentWidget()) {
        QWidget *grandparent = owner->parentWidget()->parentWidget();
        grandparent->resize(grandparent->width(), height + 50);
    }
}

void TProductSerialDesigned::RegisterPublished()
{
    using D = TProductSerialDesigned;
    RegisterPublishedProperties(&staticMetaObject, {
        NumProperty<D>("MaxOpidLen", [](const D *d) { return d->MaxOpidLen; }, [](D *d, qint64 v) { d->MaxOpidLen = int(v); }),
        CharProperty<D>("SerialName", [](const D *d) { return d->SerialName; }, [](D *d, const QString &v) { d->SerialName = v; }),
    });
}
} // namespace POpSerial
