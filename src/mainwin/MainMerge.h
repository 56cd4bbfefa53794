#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <memory>

class QObject;
class TDataSet;
class TWenkMemoryDataSet;

// The template's options for joining the rows of one recipient, as the merge dialog stores them.
struct TMergeOptions {
    QString KeyField1;          // Combine_CB_1
    QString KeyField2;          // Combine_CB_2
    int UseKey2 = -1;           // Combine_CB_Use2: 1 both keys, 0 the first alone
    int UseBlankRule = -1;      // Combine_CB_Use3: 1 a blank first key joins the row merged last
    QString TargetField;        // Combine_CA_1
    QString SourceFields[4];    // Combine_CA_2 to Combine_CA_5
    QString Separators[3];      // Combine_sEdit_1 to Combine_sEdit_3, decoded

    // Reads the options from a settings XML text; missing integers read as -1.
    static TMergeOptions FromSettingsXml(const QString &xml, QObject *owner);
};

// Finds the merged row a source row belongs to without walking the merged rows: the row numbers
// of the merged rows by their key, kept current when a merge changes a key field.
class TMergeKeyIndex {
public:
    TMergeKeyIndex(TDataSet *merged, const TMergeOptions &options);
    // Positions the merged rows on the first row the source's current row belongs to (the first
    // key match, else the last merged row under the blank-key rule); false when none.
    bool FindMergeTarget(TDataSet *source);
    // The merged row at recNo was appended or had its fields changed.
    void RowChanged(int recNo);

private:
    QString KeyOf(TDataSet *dataSet) const;
    bool KeysCompared() const { return FOptions.UseKey2 == 0 || FOptions.UseKey2 == 1; }
    TDataSet *FMerged;
    const TMergeOptions &FOptions;
    QHash<QString, QList<int>> FRows;    // key -> merged row numbers, ascending
    QHash<int, QString> FKeys;           // merged row number -> its key
};

// Builds the merged copy of the rows: every source row either joins the texts of its fields to
// the target field of the row it belongs to, or becomes a new row. Nullptr when the options cannot
// merge these rows (a key field or the target field missing, rows not open); the source is then
// untouched. The source's cursor ends after its last row.
std::shared_ptr<TWenkMemoryDataSet> MergeRows(TDataSet *source, const TMergeOptions &options);
