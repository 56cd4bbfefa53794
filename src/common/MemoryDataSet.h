#pragma once
#include "DataSet.h"

// A dataset whose rows live only in memory: the caller defines the fields (FieldDefs().Add or
// CopyStructure) and opens it, then appends rows. The base of the in-house memory dataset, which
// adds filter conditions and pinyin sorting through the virtual hooks below.
class TMemoryDataSet : public TDataSet {
public:
    TMemoryDataSet() = default;

    // Opens with the defined fields and no rows (same as Open).
    void CreateDataSet() { Open(); }
    // Removes every row and stays open.
    void EmptyTable();
    // Takes the field definitions of another dataset (open or not); only while closed.
    void CopyStructure(const TDataSet &source);

    // Sorts the rows by the listed fields (";"-separated names); text compares through CompareFields.
    void SortOnFields(const QString &fieldNames, bool caseInsensitive = true, bool descending = false);

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }

protected:
    void InternalOpen() override;
    bool GetCanModify() const override { return !FReadOnly; }
    // Compares two stored values of a field of that type; nulls sort first. Overridden for
    // pinyin-initial ordering of text.
    virtual int CompareFields(const QVariant &a, const QVariant &b, TFieldType type, bool caseInsensitive) const;

private:
    bool FReadOnly = false;
};
