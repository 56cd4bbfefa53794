/*
 * Sets the field's starting state in the constructor and publishes one property, Text, whose
 * getter and setter go through the field's Text and SetText.
 */
#include "PBaseEdit.h"

#include "PublishedProps.h"

TQelvBaseEdit::TQelvBaseEdit(QWidget *owner) : TWenkSqlDbCombobox(owner, false)
{
    SetReadOnly(false);
    SetDisplayFormat(dfNone);
    SetFocusHighlight(true);
    SetShowButton(false);
    OnChange = [](QObject *) {};
}

void TQelvBaseEdit::RegisterPublished()
{
    using C = TQelvBaseEdit;
    RegisterPublishedProperties(&staticMetaObject, {
        CharProperty<C>("Text", [](const C *c) { return c->Text(); }, [](C *c, const QString &v) { c->SetText(v); }),
    });
}
