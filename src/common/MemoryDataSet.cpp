/*
 * Adds memory-only behaviour to the base dataset. Opening needs defined fields, rows can be
 * emptied while open, field definitions can be copied, and rows can be sorted. Sorting builds a
 * comparator over the named fields and passes each value comparison to the virtual CompareFields,
 * which subclasses replace.
 */
#include "MemoryDataSet.h"

void TMemoryDataSet::InternalOpen()
{
    // No field definitions means nothing was defined or copied, so opening is refused.
    if (FieldDefs().Count() == 0)
        throw EDatabaseError(QStringLiteral("Missing data provider or data packet"));
}

void TMemoryDataSet::EmptyTable()
{
    if (Active())
        ClearRows();
}

void TMemoryDataSet::CopyStructure(const TDataSet &source)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    FieldDefs().Clear();
    // An open source gives its live fields with precision and scale; a closed one gives only name,
    // type and size.
    if (source.Active()) {
        for (int i = 0; i < source.FieldCount(); ++i) {
            const TField *field = source.Fields(i);
            TFieldDef &def = FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), false);
            def.Precision = field->Precision();
            def.Scale = field->Scale();
        }
    } else {
        for (const TFieldDef &def : source.FieldDefs().List())
            FieldDefs().Add(def.Name, def.DataType, def.Size, false);
    }
}

int TMemoryDataSet::CompareFields(const QVariant &a, const QVariant &b, TFieldType type, bool caseInsensitive) const
{
    const bool nullA = a.isNull(), nullB = b.isNull();
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    if (IsTextFieldType(type))
        return a.toString().compare(b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    // Values QVariant cannot order count as equal.
    return 0;
}

void TMemoryDataSet::SortOnFields(const QString &fieldNames, bool caseInsensitive, bool descending)
{
    std::vector<const TField *> fields;
    for (const QString &name : fieldNames.split(';', Qt::SkipEmptyParts))
        fields.push_back(FieldByName(name.trimmed()));
    if (fields.empty())
        return;
    SortRecords([&](const TRecordBuffer &x, const TRecordBuffer &y) {
        for (const TField *field : fields) {
            const size_t i = size_t(field->Index());
            // A record shorter than the field index reads as null and so sorts first.
            const QVariant a = i < x.Values.size() ? x.Values[i] : QVariant();
            const QVariant b = i < y.Values.size() ? y.Values[i] : QVariant();
            const int order = CompareFields(a, b, field->DataType(), caseInsensitive);
            if (order != 0)
                return descending ? order > 0 : order < 0;
        }
        // A full tie returns false in both directions, giving sort the strict ordering it needs.
        return false;
    });
}
