#pragma once
#include "WenkSqlCombobox.h"

// The base of every template text field: the lookup combobox started editable, as free text, with
// focus highlighting, no drop button and an OnChange that does nothing (the field sets its own).
class TQelvBaseEdit : public TWenkSqlDbCombobox {
    Q_OBJECT
public:
    explicit TQelvBaseEdit(QWidget *owner = nullptr);

    // The Text the validating edit publishes, reached by name by the fields that follow another.
    static void RegisterPublished();
};
