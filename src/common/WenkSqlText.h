#pragma once
#include "StringList.h"

#include <QObject>

// A non-visual holder of a SQL or script text on a form.
class TWenkSqlText : public QObject {
public:
    explicit TWenkSqlText(QObject *owner = nullptr) : QObject(owner) {}

    TStringList &Sql() { return FSql; }
    const TStringList &Sql() const { return FSql; }
    void SetSql(const TStringList &sql) { FSql = sql; }

private:
    TStringList FSql;
};
