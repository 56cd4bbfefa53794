/*
 * Merges sheet rows that share a key into one row, appending chosen columns of each later row to a
 * target column of the first, then swaps the result in for the window's sheet data set.
 * TMergeOptions reads the key, target, source and separator settings from the template's settings
 * text. MergeRows resolves those names against the sheet, copies its structure into a memory data
 * set and walks the sheet once. For each row TMergeKeyIndex finds the row to merge into, or none,
 * and RowChanged keeps its key maps current after every append or edit.
 */
#include "MainMerge.h"
#include "Main.h"
#include "MainExcelRows.h"

#include "Base64.h"
#include "SettingsXml.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <algorithm>

namespace {

const QString kPrintField = QStringLiteral("BoPrint");

// Absent or unparsable values give -1, which matches neither 0 nor 1 in the checks that read these
// options.
int ReadOptionInt(const QString &xml, const QString &key, QObject *owner)
{
    bool ok = false;
    const int value = XmlGetValue(xml, key, owner).trimmed().toInt(&ok);
    return ok ? value : -1;
}

QString FieldText(TDataSet *dataSet, const QString &name)
{
    const TField *field = name.isEmpty() ? nullptr : dataSet->FindField(name);
    return field ? field->AsString() : QString();
}

bool HasField(const TDataSet *dataSet, const QString &name)
{
    return !name.isEmpty() && dataSet->FindField(name);
}

// The dialog offers and stores trimmed names; a sheet's header may pad them with blanks.
QString ResolveField(const TDataSet *dataSet, const QString &name)
{
    // Exact names win; otherwise the first field equal to name ignoring blanks and case, e.g.
    // stored "Phone" finds header " phone "; otherwise the name unchanged, which HasField then
    // rejects.
    if (name.trimmed().isEmpty() || dataSet->FindField(name))
        return name;
    for (const QString &field : dataSet->FieldNames())
        if (field.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return field;
    return name;
}

} // namespace

TMergeOptions TMergeOptions::FromSettingsXml(const QString &xml, QObject *owner)
{
    TMergeOptions options;
    options.KeyField1 = XmlGetValue(xml, QStringLiteral("Combine_CB_1"), owner);
    options.KeyField2 = XmlGetValue(xml, QStringLiteral("Combine_CB_2"), owner);
    options.UseKey2 = ReadOptionInt(xml, QStringLiteral("Combine_CB_Use2"), owner);
    options.UseBlankRule = ReadOptionInt(xml, QStringLiteral("Combine_CB_Use3"), owner);
    options.TargetField = XmlGetValue(xml, QStringLiteral("Combine_CA_1"), owner);
    // Source fields 1 to 4 come from Combine_CA_2 to Combine_CA_5, and the separators, stored
    // encoded, from Combine_sEdit_1 to Combine_sEdit_3.
    for (int i = 0; i < 4; ++i)
        options.SourceFields[i] = XmlGetValue(xml, QStringLiteral("Combine_CA_%1").arg(i + 2), owner);
    for (int i = 0; i < 3; ++i)
        options.Separators[i] = DecodeStringEx(XmlGetValue(xml, QStringLiteral("Combine_sEdit_%1").arg(i + 1), owner));
    return options;
}

// ---- key index

TMergeKeyIndex::TMergeKeyIndex(TDataSet *merged, const TMergeOptions &options) : FMerged(merged), FOptions(options) {}

QString TMergeKeyIndex::KeyOf(TDataSet *dataSet) const
{
    // Keys compare trimmed and upper-cased; the second part follows a 0x1F separator, so "AB" plus
    // "C" and "A" plus "BC" stay apart.
    QString key = FieldText(dataSet, FOptions.KeyField1).trimmed().toUpper();
    if (FOptions.UseKey2 == 1)
        key += QChar(0x1F) + FieldText(dataSet, FOptions.KeyField2).trimmed().toUpper();
    return key;
}

// Positions FMerged on the row that source merges into and returns true, or returns false when
// source starts a new row. Rows are numbered from 1, so 0 means none; when one key has several
// rows, the lowest is used.
bool TMergeKeyIndex::FindMergeTarget(TDataSet *source)
{
    const int count = FMerged->RecordCount();
    if (count == 0)
        return false;
    int row = 0;
    if (KeysCompared()) {
        const auto found = FRows.constFind(KeyOf(source));
        if (found != FRows.constEnd() && !found->isEmpty())
            row = found->first();
    }
    // The last row is never before a key match, so the rule only answers when no key matched.
    if (row == 0 && FOptions.UseBlankRule == 1 && HasField(source, FOptions.KeyField1)
        && FieldText(source, FOptions.KeyField1).trimmed().isEmpty())
        row = count;
    if (row == 0)
        return false;
    FMerged->SetRecNo(row);
    return true;
}

// Keeps FKeys (row to key) and FRows (key to sorted rows) in step with the merged row's current
// key; a changed key, e.g. when the target column is also a key column, moves the row to its new
// list, and an emptied list is removed.
void TMergeKeyIndex::RowChanged(int recNo)
{
    if (!KeysCompared())
        return;
    const QString key = KeyOf(FMerged);
    const auto known = FKeys.constFind(recNo);
    if (known != FKeys.constEnd()) {
        if (*known == key)
            return;
        QList<int> &rows = FRows[*known];
        rows.removeOne(recNo);
        if (rows.isEmpty())
            FRows.remove(*known);
    }
    FKeys.insert(recNo, key);
    QList<int> &rows = FRows[key];
    // lower_bound keeps each list ascending, so first() in FindMergeTarget is the lowest row.
    rows.insert(std::lower_bound(rows.begin(), rows.end(), recNo), recNo);
}

// ---- the merge

std::shared_ptr<TWenkMemoryDataSet> MergeRows(TDataSet *source, const TMergeOptions &stored)
{
    if (!source || !source->Active())
        return nullptr;
    // Names are resolved on a copy, so the caller's options stay as read.
    TMergeOptions options = stored;
    for (QString *name : {&options.KeyField1, &options.KeyField2, &options.TargetField, &options.SourceFields[0],
                          &options.SourceFields[1], &options.SourceFields[2], &options.SourceFields[3]})
        *name = ResolveField(source, *name);
    auto merged = std::make_shared<TWenkMemoryDataSet>();
    merged->CopyStructure(*source);
    merged->Open();
    if (!merged->Active())
        return nullptr;
    // Key columns are checked per UseKey2: 0 needs the first, 1 needs both, and any other value
    // checks neither.
    if (options.UseKey2 == 0 && !HasField(merged.get(), options.KeyField1))
        return nullptr;
    if (options.UseKey2 == 1 && (!HasField(merged.get(), options.KeyField1) || !HasField(merged.get(), options.KeyField2)))
        return nullptr;
    // A row that matched but had nowhere to put its texts would be lost.
    if (!HasField(merged.get(), options.TargetField))
        return nullptr;

    TMergeKeyIndex index(merged.get(), options);
    TField *target = merged->FieldByName(options.TargetField);
    const auto appendTo = [&](const QString &text) {
        merged->Edit();
        target->SetAsString(target->AsString() + text);
        merged->Post();
    };
    const QString *sep = options.Separators;
    const QString *fields = options.SourceFields;

    for (source->First(); !source->Eof(); source->Next()) {
        if (index.FindMergeTarget(source)) {
            // Example: target "A", separators ",", ";" and "/", sources x, y, z: the pieces ",x",
            // ",y," and ";z;" are appended in turn, giving "A,x,y,;z;". Each piece is its own Edit
            // and Post, and the second source is skipped when it names the first.
            if (HasField(source, fields[0]))
                appendTo(sep[0] + FieldText(source, fields[0]));
            if (HasField(source, fields[1]) && fields[1].trimmed().compare(fields[0].trimmed(), Qt::CaseInsensitive) != 0)
                appendTo(sep[0] + FieldText(source, fields[1]) + sep[0]);
            if (HasField(source, fields[2]))
                appendTo(sep[1] + FieldText(source, fields[2]) + sep[1]);
            if (HasField(source, fields[3]))
                appendTo(sep[2] + FieldText(source, fields[3]) + sep[2]);
        } else {
            // An unmatched row is copied into a new row field by field, matched by name.
            merged->Append();
            for (int i = 0; i < source->FieldCount(); ++i) {
                const TField *from = source->Fields(i);
                if (TField *to = merged->FindField(from->FieldName()))
                    to->SetValue(from->Value());
            }
            merged->Post();
        }
        // Runs after both branches, because the merged row's key may have changed or a new row
        // needs indexing.
        index.RowChanged(merged->RecNo());
    }
    merged->First();
    return merged;
}

// ---- TFrmMain

void TFrmMain::MergeExcelRows()
{
    if (!ExcelTabel2 || !ExcelTabel2->Active())
        return;
    const TMergeOptions options = TMergeOptions::FromSettingsXml(CurrentSettingsXml, this);
    std::shared_ptr<TWenkMemoryDataSet> merged;
    {
        // Walking the rows fills nothing into the page.
        const TExcelRowWalkGuard walk;
        // Controls are disabled for the walk and re-enabled afterwards, also when MergeRows
        // throws.
        ExcelTabel2->DisableControls();
        try {
            merged = MergeRows(ExcelTabel2, options);
        } catch (...) {
            ExcelTabel2->EnableControls();
            throw;
        }
        ExcelTabel2->EnableControls();
    }
    if (!merged)
        return;

    merged->First();
    merged->AfterScroll = [this](TDataSet *d) { ExcelTabel2AfterScroll(d); };
    merged->AfterOpen = [this](TDataSet *d) { ExcelTabel2AfterOpen(d); };
    merged->AfterClose = [this](TDataSet *d) { ExcelTabel2AfterClose(d); };
    SetUpExcelGrid();
    ExcelGrid->SetDataSet(merged.get());
    // The old set's close and scroll handlers are cleared before it closes, so closing it triggers
    // neither; the window's handlers now sit on the merged set.
    ExcelTabel2->AfterClose = nullptr;
    ExcelTabel2->AfterScroll = nullptr;
    ExcelTabel2->Close();
    // ExcelRowsOwner keeps the merged set alive, since ExcelTabel2 only points to it.
    ExcelRowsOwner = merged;
    ExcelTabel2 = merged.get();
    // The merged set was opened before its AfterOpen handler was set, so the handler is run by
    // hand.
    ExcelTabel2AfterOpen(ExcelTabel2);

    XComboBox1->clear();
    // BoPrint is left out of the combo, matched trimmed and case-blind.
    for (const QString &name : ExcelTabel2->FieldNames())
        if (name.trimmed().toUpper() != kPrintField.toUpper())
            XComboBox1->addItem(name);

    for (int c = 0; c < ExcelGrid->ColumnCount(); ++c) {
        TDbGridColumn &column = ExcelGrid->Columns(c);
        const QString title = column.Title.isEmpty() ? column.FieldName : column.Title;
        // 50 pixels per character, capped at 120: 2 characters give 100, while 3 give 150 and so
        // 120; a <打印> column is 60.
        int width = 50 * int(title.size());
        if (width > 118)
            width = 120;
        if (title.toUpper() == QStringLiteral("<打印>"))
            width = 60;
        column.Width = width;
    }
    ExcelGrid->ColumnsChanged();
    ExcelGrid->ShowSetWidths();
}
