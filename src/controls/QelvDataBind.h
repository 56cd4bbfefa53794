#pragma once
#include "QELVInterface.h"

// The binding every bound kind keeps for its data source: type, source, table, field and the last
// value. Kinds override SetBindValue (what a value does to them) and, where they react, the setters.
class TQelvDataBindFields : public IQELVDataBind {
public:
    int GetBindType() override { return FBindType; }
    void SetBindType(int value) override { FBindType = value; }
    QString GetBindSource() override { return FBindSource; }
    void SetBindSource(const QString &value) override { FBindSource = value; }
    QString GetBindTable() override { return FBindTable; }
    void SetBindTable(const QString &value) override { FBindTable = value; }
    QString GetBindCaption() override { return QString(); }
    void SetBindField(const QString &value) override { FBindField = value; }
    QString GetBindField() override { return FBindField; }
    QString GetBindValue() override { return FBindValue; }

protected:
    int FBindType = 0;
    QString FBindSource;
    QString FBindField;
    QString FBindValue;
    QString FBindTable;
};
