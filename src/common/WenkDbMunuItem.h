#pragma once
#include <QAction>

// A menu item that stands for a field: the search bar's column choices carry the field's name.
class TWenkDbMunuItem : public QAction {
    Q_OBJECT
public:
    explicit TWenkDbMunuItem(QObject *owner = nullptr) : QAction(owner) {}
    QString FieldName;
    int Tag = 0;
};
