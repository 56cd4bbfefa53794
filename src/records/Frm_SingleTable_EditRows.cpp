/*
 * Builds the single-table edit form's editor area and runs its row commands. Each shown field gets
 * a label and, for a known DataType, an editor; both carry the field's Index under the "Tag"
 * property so code holding only a widget can find its field. ShowCurrentRow copies the main data
 * set's current row into the editors. ValidateFields marks failing fields on their labels.
 * BtnSaveClick runs an insert in mode 0 or an update in mode 1, reopens the main data, and returns
 * to mode 4. SetEditMode keeps the buttons and editor contents in line with the mode.
 */
#include "Frm_SingleTable_Edit.h"

#include "DataSetModel.h"
#include "ExcelHelp.h"
#include "HintEdit.h"
#include "MessageBoxes.h"
#include "NumEdit.h"
#include "PlainText.h"
#include "ProgramClock.h"
#include "WenkDbGrid.h"
#include "WenkSqlCombobox.h"
#include "WenkSqlDb.h"
#include "XStandard.h"
#include "XWin32.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QScrollArea>
#include <QSplitter>
#include <stdexcept>

namespace {

// Dynamic property name under which labels, editors and lookup combos store their
// TDbEditInfo::Index.
const char *const TagProperty = "Tag";

// Sets all three text roles, so the colour shows whichever role the widget paints its text with.
void SetTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

} // namespace

// --- Editors --------------------------------------------------------------------------------

void TSingleTable_Edit_Frm::LayOutEditor(const TDbEditInfo &info, int &x, int y)
{
    // The 9-point caption metrics size both the label and text editors that depend on their hint's
    // width.
    QFont captionFont = font();
    captionFont.setPointSize(9);
    const QFontMetrics metrics(captionFont);

    auto *label = new TXLabel(FEditorArea);
    label->setFont(captionFont);
    label->setWordWrap(true);
    label->setText(info.Caption.trimmed());
    label->setEnabled(!info.ReadOnly);
    // For example, a caption 40 px wide gives 43, and 43 % 200 is under 50, so the label is 50 px
    // wide.
    const int labelWidth = SingleTableLabelWidth(metrics.horizontalAdvance(label->text()));
    label->setGeometry(x, y + 2, labelWidth, 25);
    label->setProperty(TagProperty, info.Index);
    FLabels.push_back(label);
    // x is passed by reference, so the caller's position moves past the label, a 5 px gap and,
    // below, the editor.
    x += labelWidth + 5;

    QWidget *editor = nullptr;
    int width = 0;
    // DataType picks the editor kind. A value that matches no branch leaves editor null, so only
    // the label is placed.
    if (info.DataType == 1) {
        auto *edit = new THintEdit(FEditorArea);
        edit->setReadOnly(info.ReadOnly);
        if (info.MaxLength > 0)
            edit->setMaxLength(info.MaxLength);
        edit->SetHintString(info.Hint);
        edit->setToolTip(PlainToolTip(info.Hint));
        // Takes the largest of 120, the hint's width plus 20, MinWidth and MaxLength. For example,
        // a 150 px hint with MinWidth 0 and MaxLength 40 gives 170.
        width = qMax(qMax(120, metrics.horizontalAdvance(info.Hint) + 20), qMax(info.MinWidth, int(info.MaxLength)));
        editor = edit;
    } else if ((info.DataType == 3 || info.DataType == 25) && info.IsLookup) {
        auto *combo = new TWenkSqlDbCombobox(FEditorArea);
        SetTextColour(combo, Qt::blue);
        width = 150;
        combo->SetShowButton(true);
        TStringList sql;
        sql.SetText(info.LookupSql);
        combo->SetSql(sql);
        // A negative PopupWidth is clamped to 0 before the unsigned cast.
        combo->SetPopupWidth(quint32(qMax(info.PopupWidth, 0)));
        combo->SetPopupHeight(280);
        combo->SetShowNewBtn(false);
        combo->SetCodeField(info.LookupCodeField);
        combo->SetNameField(info.LookupNameField);
        combo->setReadOnly(true);
        combo->SetDisplayFormat(dfNone);
        combo->OnDbGridShowColumns = [this](TWenkSqlDbCombobox *sender, TDbGridColumn &column, int &nWidth,
                                            QString &caption) { LookupPopupColumn(sender, column, nWidth, caption); };
        // The lookup list is loaded once, here. If the query fails to open, the combo stays empty
        // and no error is shown.
        TFireBirdQuery *lookup = NewQuery();
        if (OpenSql(lookup, info.LookupSql, false))
            combo->LoadFromDataSet(lookup);
        FreeQuery(lookup);
        editor = combo;
    } else if (info.DataType == 3 || info.DataType == 25) {
        auto *edit = new TIntEdit(FEditorArea);
        SetTextColour(edit, Qt::blue);
        // Read-only disables this editor, while the text editor above stays enabled and uses
        // setReadOnly instead.
        edit->setEnabled(!info.ReadOnly);
        width = qMax(50, metrics.horizontalAdvance(info.Hint) + 20);
        editor = edit;
    } else if (info.DataType == 5) {
        auto *check = new TXCheckBox(FEditorArea);
        SetTextColour(check, Qt::blue);
        check->setEnabled(!info.ReadOnly);
        width = 30;
        editor = check;
    } else if (info.DataType == 6 || info.DataType == 7) {
        auto *edit = new TFloatEdit(FEditorArea);
        SetTextColour(edit, Qt::blue);
        edit->setEnabled(!info.ReadOnly);
        width = 50;
        editor = edit;
    } else if (info.DataType == 11) {
        auto *picker = new TXDateTimePicker(FEditorArea);
        SetTextColour(picker, Qt::blue);
        picker->setEnabled(!info.ReadOnly);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        width = 150;
        editor = picker;
    } else if (info.DataType == 18) {
        auto *memo = new TXMemo(FEditorArea);
        SetTextColour(memo, Qt::blue);
        memo->setEnabled(!info.ReadOnly);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        width = 200;
        editor = memo;
    }
    // An unknown type returns here, with x already advanced past its label.
    if (!editor)
        return;
    // Memos are 100 px tall and every other editor is 23 px, followed by a 20 px gap.
    editor->setGeometry(x, y, width, info.DataType == 18 ? 100 : 23);
    editor->setProperty(TagProperty, info.Index);
    FEditors.push_back(editor);
    x += width + 20;
}

void TSingleTable_Edit_Frm::BuildEditors()
{
    // A failure to open the data is swallowed, so the editors are still laid out with no row
    // shown.
    try {
        OpenData();
    } catch (...) {
    }
    int x = 30;
    int y = 15;
    SetupGridColumns();
    bool first = true;
    for (const TDbEditInfo &info : FFields) {
        if (!info.Shown())
            continue;
        if (!first) {
            // A new 35 px row starts once x reaches 350 or the field asks for one. Otherwise x
            // snaps to 160 past the start of its 200 px column: x = 225 gives 200 + 160 = 360, so
            // the next field wraps.
            if (x >= 350 || info.NewLine) {
                x = 30;
                y += 35;
            } else {
                x = x - (x % 200) + 160;
            }
        }
        first = false;
        LayOutEditor(info, x, y);
    }
    // Sizes the area to enclose every direct child, plus a 20 px margin.
    QRect bounds;
    for (QWidget *child : FEditorArea->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        bounds = bounds.united(child->geometry());
    FEditorArea->resize(bounds.right() + 20, bounds.bottom() + 20);
    try {
        if (FMainData && FMainData->Active() && !FMainData->IsEmpty()) {
            FMainData->First();
            ShowCurrentRow();
        }
        // y is the top of the last row. The panel is resized to y + 50 only when that row lies
        // inside the panel's current height.
        if (y > 20 && y < EditPanel->height())
            ResizeEditPanel(y + 50);
    } catch (...) {
    }
}

void TSingleTable_Edit_Frm::LookupPopupColumn(TWenkSqlDbCombobox *sender, TDbGridColumn &column, int &width,
                                              QString &caption)
{
    // Columns start hidden; only those listed in the owning field's LookupColumns are shown, with
    // the listed caption.
    column.Visible = false;
    const int index = sender->property(TagProperty).toInt();
    // The combo's Tag maps back to its field. An index out of range leaves the column hidden.
    if (index < 0 || index >= int(FFields.size()))
        return;
    const QString listed = LookupColumnCaption(FFields[size_t(index)].LookupColumns, column.FieldName);
    if (listed.trimmed().isEmpty())
        return;
    column.Visible = true;
    caption = listed;
    const TField *field = sender->DataSet() ? sender->DataSet()->FindField(column.FieldName) : nullptr;
    const bool integer = field && (field->DataType() == ftInteger || field->DataType() == ftLargeint ||
                                   field->DataType() == ftSmallint);
    // Integer columns get 50 px and all others 100 px.
    width = integer ? 50 : 100;
}

void TSingleTable_Edit_Frm::ShowCurrentRow()
{
    // With no row, the editors keep whatever they already show.
    if (!FMainData || !FMainData->Active() || FMainData->IsEmpty())
        return;
    for (const TDbEditInfo &info : FFields) {
        if (!info.Shown())
            continue;
        QWidget *editor = EditorOf(info.Index);
        const TField *field = FMainData->FindField(info.FieldName.trimmed());
        // Fields without an editor or without a matching data set field are skipped.
        if (!editor || !field)
            continue;
        // A conversion error on one field is swallowed, so the remaining editors are still filled.
        try {
            if (auto *combo = qobject_cast<TWenkSqlDbCombobox *>(editor))
                combo->SetCodeValue(field->AsString());
            else if (auto *intEdit = qobject_cast<TIntEdit *>(editor))
                intEdit->SetValue(field->AsLargeInt());
            else if (auto *floatEdit = qobject_cast<TFloatEdit *>(editor))
                floatEdit->SetValue(field->AsFloat());
            else if (auto *edit = qobject_cast<THintEdit *>(editor))
                edit->setText(field->AsString());
            else if (auto *memo = qobject_cast<TXMemo *>(editor))
                memo->setPlainText(field->AsString());
            else if (auto *check = qobject_cast<TXCheckBox *>(editor))
                check->setChecked(field->AsLargeInt() != 0);
            else if (auto *picker = qobject_cast<TXDateTimePicker *>(editor))
                picker->setDateTime(field->AsDateTime());
        } catch (const std::exception &) {
        }
    }
}

void TSingleTable_Edit_Frm::ClearEditors()
{
    for (QWidget *editor : FEditors) {
        if (auto *combo = qobject_cast<TWenkSqlDbCombobox *>(editor))
            combo->SetCodeValue(QStringLiteral("-1"));
        else if (auto *intEdit = qobject_cast<TIntEdit *>(editor))
            intEdit->SetValue(0);
        else if (auto *floatEdit = qobject_cast<TFloatEdit *>(editor))
            floatEdit->SetValue(0);
        else if (auto *edit = qobject_cast<THintEdit *>(editor))
            edit->clear();
        else if (auto *memo = qobject_cast<TXMemo *>(editor))
            memo->clear();
        else if (auto *check = qobject_cast<TXCheckBox *>(editor))
            check->setChecked(false);
        else if (auto *picker = qobject_cast<TXDateTimePicker *>(editor))
            picker->setDateTime(ProgramNow());
    }
}

bool TSingleTable_Edit_Frm::ValidateFields()
{
    bool allValid = true;
    for (TDbEditInfo &info : FFields) {
        info.Invalid = false;
        // A field without a validator counts as valid and keeps its previous ErrorText.
        if (info.OnValidate) {
            try {
                info.Invalid = !info.OnValidate(info);
            } catch (const std::runtime_error &error) {
                info.Invalid = true;
                info.ErrorText = QString::fromUtf8(error.what());
            }
            if (!info.Invalid)
                info.ErrorText.clear();
        }
        if (TXLabel *label = LabelOf(info.Index)) {
            // Invalid labels grow to 55 px to fit the error text, then return to 25 px once the
            // field is valid.
            if (info.Invalid) {
                SetTextColour(label, Qt::red);
                label->resize(label->width(), 55);
                label->setText(QStringLiteral("*") + info.Caption.trimmed() + QStringLiteral(":") + info.ErrorText);
            } else {
                SetTextColour(label, Qt::black);
                label->resize(label->width(), 25);
                label->setText(info.Caption.trimmed());
            }
        }
        // There is no early exit, so every label is refreshed even after the first failure.
        allValid = allValid && !info.Invalid;
    }
    return allValid;
}

// --- Commands -------------------------------------------------------------------------------

void TSingleTable_Edit_Frm::BtnSaveClick()
{
    if (FMode == 0) {
        // The insert statement is built before ValidateFields runs.
        const TSqlStatement statement = BuildInsertSql();
        if (ValidateFields()) {
            // Only the text appended to LastSqlError during this save is reported. For example, if
            // the log held 120 characters before, mid(120) shows just the new ones.
            const int errorMark = int(LastSqlError.size());
            bool done = false;
            try {
                done = ExecAndRefresh(FMainQuery, statement.Text, BuildSelectSql(), statement.Params);
            } catch (...) {
            }
            // The main data is reopened whether or not the statement succeeded.
            OpenMain();
            if (!done)
                ShowError(QStringLiteral("新建失败!\r\n") + LastSqlError.mid(errorMark), true, true);
            SetupGridColumns();
        } else {
            ShowError(QStringLiteral("新建失败!"), true, true);
        }
        // After the insert path the cursor moves to the last row, even when validation failed.
        if (FMainData && FMainData->Active())
            FMainData->Last();
    } else if (FMode == 1) {
        if (!FMainData || !FMainData->Active() || FMainData->IsEmpty()) {
            ShowInfo(QStringLiteral("无数据可修改"));
            return;
        }
        const TSqlStatement statement = BuildUpdateSql();
        if (ValidateFields()) {
            // The key is captured before the update so the same row can be found again after the
            // reopen.
            const QString key = CurrentRowKey().Text.trimmed();
            const int errorMark = int(LastSqlError.size());
            bool done = false;
            try {
                done = ExecAndRefresh(FMainQuery, statement.Text, BuildSelectSql(), statement.Params);
            } catch (...) {
            }
            OpenMain();
            if (done) {
                const TField *keyField = FMainData->FindField(KeyField.trimmed());
                FMainData->DisableControls();
                FMainData->First();
                // Scans from the first row. If the key is not found, the cursor is left at Eof.
                while (keyField && !FMainData->Eof() && keyField->AsString().trimmed() != key)
                    FMainData->Next();
                FMainData->EnableControls();
            } else {
                ShowError(QStringLiteral("保存失败!\r\n") + LastSqlError.mid(errorMark), true, true);
            }
            SetupGridColumns();
        } else {
            ShowError(QStringLiteral("保存失败!"), true, true);
        }
    }
    // Every path ends in mode 4, which reloads the editors from the current row, discarding
    // unsaved input.
    SetEditMode(4);
}

void TSingleTable_Edit_Frm::BtnDelClick()
{
    if (!FMainData || !FMainData->Active() || FMainData->IsEmpty())
        return;
    if (!ConfirmDelete(QStringLiteral("删除\r\n") + DeleteWarning))
        return;
    DeleteCurrentRow();
    // The master list keeps its row: the rows shown stay those of the same master.
    const qint64 master = MasterKey();
    // The root list is reopened. If the remembered master key is no longer there, the first root
    // row is selected.
    if (Settings.ShowRoot) {
        OpenRoot();
        if (FRootData->Active() && !FRootData->IsEmpty() &&
            !FRootData->Locate(RootKeyField.trimmed(), master))
            FRootData->First();
    }
    OpenMain();
    SetupGridColumns();
    ShowCurrentRow();
}

void TSingleTable_Edit_Frm::SetEditMode(int mode)
{
    FMode = mode;
    // Only modes 0 and 1 count as editing.
    const bool editing = mode == 0 || mode == 1;
    BtnNew->setEnabled(!editing);
    BtnEdit->setEnabled(!editing);
    BtnDel->setEnabled(!editing);
    BtnCancle->setEnabled(editing);
    BtnSave->setEnabled(editing);
    // Mode 0 blanks the editors and mode 4 reloads them; mode 1 keeps what they show.
    if (mode == 0)
        ClearEditors();
    else if (mode == 4)
        ShowCurrentRow();
}

void TSingleTable_Edit_Frm::MainDbGridDblClick()
{
    // A double-click returns a result only in select mode.
    if (!Settings.SelectMode)
        return;
    PickResult = 6;
    const TField *key = FMainData ? FMainData->FindField(ResultKeyField.trimmed()) : nullptr;
    // ResultKey falls back to 0 when the key field is missing or the data set is empty.
    ResultKey = key && !FMainData->IsEmpty() ? key->AsLargeInt() : 0;
    done(QDialog::Accepted);
    close();
}

void TSingleTable_Edit_Frm::N1Click()
{
    QString text;
    DbGridRowToText(MainDbGrid, 0, text);
    // The clipboard is set even when the text is blank, but the notice is shown only for non-blank
    // text.
    QApplication::clipboard()->setText(text);
    if (!text.trimmed().isEmpty())
        ShowInfo(QStringLiteral("已复制到剪贴板:\r\n") + text);
}

void TSingleTable_Edit_Frm::ExcelExportBtnClick()
{
    if (Settings.ExportEnabled)
        ExportDBGridToExcel(MainDbGrid, XLabel1->text().trimmed());
}
