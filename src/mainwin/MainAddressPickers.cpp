/*
 * Handles the drop-down and side-button clicks of the print page's address fields.
 * DataSelectionHandler runs on each drop-down press and sets the list and callbacks for that
 * press. A dictionary-bound editor lists the entries of its category from PP_DictDetail. A
 * store-flagged editor lists the stored recipients or senders from PP_EXT_LETTER; picking one
 * copies that row into every field of the same group, and the list's new button opens the
 * single-table editor on those rows instead of adding one. Cell and address buttons edit a
 * dictionary entry's text or copy cell digits. Font changes go to the live design first and then
 * into the saved template XML.
 */
#include "Main.h"
#include "StoredValues.h"
#include "FrmDictFind.h"
#include "Frm_SingleTable_Edit.h"

#include "AddressSplitter.h"
#include "DataSetModel.h"
#include "DesignedControls.h"
#include "FireBirdDb.h"
#include "FrmFont.h"
#include "InputStrFrm.h"
#include "MessageSink.h"
#include "PEdit.h"
#include "PPersonCardCode.h"
#include "PZipCodeEdit.h"
#include "PrintControls.h"
#include "QELVControlComm.h"
#include "TemplateXml.h"
#include "WaitFrmUtils.h"
#include "WenkSqlCombobox.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// Dictionary data is stored in a column of 255 characters.
constexpr int DictDataLength = 255;

// One row of a column table: the grid field it matches, the caption shown for it and the width
// given to it.
struct TColumnTitle {
    const char16_t *Field;
    const char16_t *Title;
    int Width;
};

// The field names match the aliases of the list statements below, so each column of a loaded list
// finds its row.
const TColumnTitle DictColumns[] = {{u"id", u"序号", 50}, {u"Title", u"字典标题", 130}, {u"DictData", u"字典数据", 180}};
const TColumnTitle RecipientColumns[] = {{u"id", u"编号", 38},     {u"Value_1", u"收件公司/单位", 100},
                                         {u"Value_2", u"收件人", 80}, {u"Value_3", u"城市", 50},
                                         {u"Value_4", u"地址", 260},  {u"Value_5", u"区号", 30}};
const TColumnTitle SenderColumns[] = {{u"id", u"编号", 50},
                                      {u"Value_16", u"寄件人名称", 100},
                                      {u"Value_17", u"寄件人城市", 130},
                                      {u"Value_18", u"寄件人电话", 130},
                                      {u"Value_19", u"地址", 180},
                                      {u"Value_20", u"寄件人公司/单位", 180}};

// Compares the column's trimmed field name with each row, ignoring case, so " value_2 " matches
// Value_2. On a match it sets caption and width and returns true; otherwise both are left
// untouched and it returns false, so the caller decides what an unmatched column does.
template <size_t N>
bool ApplyColumnTitle(const TColumnTitle (&table)[N], TDbGridColumn &column, int &width, QString &caption)
{
    const QString name = column.FieldName.trimmed();
    for (const TColumnTitle &row : table)
        if (name.compare(QString::fromUtf16(row.Field), Qt::CaseInsensitive) == 0) {
            caption = QString::fromUtf16(row.Title);
            width = row.Width;
            return true;
        }
    return false;
}

// Active recipient rows (iType 0, STATUS 0), newest first. Each value is trimmed and aliased back
// to its own name so the column tables still match it.
const QString RecipientListSql = QStringLiteral(
    "select         id, Trim(Value_1) As \"Value_1\", Trim(Value_2) As \"Value_2\", Trim(Value_3) As \"Value_3\", "
    "Trim(Value_4) As \"Value_4\", Trim(Value_5) As \"Value_5\" from PP_EXT_LETTER where iType = 0 and STATUS = 0 "
    "order by CREATEDATETIME descending");
// The same list for senders (iType 2), taken from columns 16 to 20.
const QString SenderListSql = QStringLiteral(
    "select         id, Trim(Value_16) As \"Value_16\", Trim(Value_17) As \"Value_17\", Trim(Value_18) As \"Value_18\", "
    "Trim(Value_19) As \"Value_19\", Trim(Value_20) As \"Value_20\" from PP_EXT_LETTER where iType = 2 and STATUS = 0 "
    "order by CREATEDATETIME descending ");

// Fills the drop-down's own list from a statement; a failed statement leaves it empty.
void LoadList(TWenkSqlDbCombobox *edit, const QString &sql, const TSqlParams &params = {})
{
    // The query is freed whether or not the statement opened.
    TFireBirdQuery *query = NewQuery();
    if (OpenSql(query, sql, false, params))
        edit->LoadFromDataSet(query);
    FreeQuery(query);
}

// Null when the design instance lacks the data-bind interface; callers treat that as a field they
// leave alone.
IQELVDataBind *DataBindOf(QObject *control)
{
    return Supports<IQELVDataBind>(AsInterface(DesignInstanceOf(control)));
}

// 0 when the control's design instance has no store interface.
int StoreFlagOf(QObject *control)
{
    auto *store = Supports<IQELVDBStore>(AsInterface(DesignInstanceOf(control)));
    return store ? store->GetDbStoreFlag() : 0;
}

// The stored waybill row of the picked code, copied into the page's fields of one group.
void FillFromStoredRow(QObject *control, bool recipients)
{
    // Controls that are not combos give an empty code and return here. So does a code that is not
    // a whole number, such as "12a", because the code is used as the row id.
    auto *combo = qobject_cast<TWenkSqlDbCombobox *>(control);
    const QString code = combo ? TrimText(combo->GetCodeValue()) : QString();
    bool numeric = false;
    const qint64 id = code.toLongLong(&numeric);
    if (code.isEmpty() || !numeric)
        return;
    TFireBirdQuery *query = NewQuery();
    try {
        // found is false when the statement fails or no row matches. value() then gives an empty
        // string for each column the result has, so the group's fields are cleared rather than
        // kept.
        const bool found = OpenSql(query, QStringLiteral("select * from PP_EXT_LETTER where id = ?"), false, {id}) && !query->IsEmpty();
        // nullopt means the result has no Value_N column, and the field is then left unchanged.
        // Otherwise it gives the column's text, or an empty string when there is no row.
        const auto value = [&](int column) -> std::optional<QString> {
            TField *field = query->FindField(QStringLiteral("Value_") + QString::number(column));
            if (!field)
                return std::nullopt;
            return found ? field->AsString() : QString();
        };
        // Read once before the loop, so the fallbacks below use the stored values whichever fields
        // the page has.
        const QString landline = value(6).value_or(QString());
        const QString mobile = value(7).value_or(QString());
        const QString phone = value(14).value_or(QString());
        // Only controls that have a data bind and whose flag belongs to the chosen group are
        // written.
        for (const QPointer<QWidget> &field : CurrentControlList()) {
            if (!field)
                break;
            const int flag = StoreFlagOf(field);
            IQELVDataBind *bind = DataBindOf(field);
            if (!bind || !(recipients ? IsRecipientFlag(flag) : IsSenderFlag(flag)))
                continue;
            if (const std::optional<QString> text = value(StoreFlagToColumn(flag)))
                bind->SetBindValue(*text);
            // The fallbacks apply only to recipients, and only when the field is still empty after
            // the copy.
            if (!recipients || !TrimText(bind->GetBindValue()).isEmpty())
                continue;
            // Example: Value_14 is empty, Value_6 is "123" and Value_7 is "456". The flag-14 field
            // gets "123 456", while an empty flag-6 or flag-7 field gets Value_14 instead.
            if (flag == 14)
                bind->SetBindValue(landline + QStringLiteral(" ") + mobile);
            else if (flag == 6 || flag == 7)
                bind->SetBindValue(phone);
        }
    } catch (...) {
    }
    // Also reached after a swallowed exception, so the query is freed either way.
    FreeQuery(query);
}

// Empty when the statement fails or no entry has this innerid.
QString DictDataOf(const QString &innerId)
{
    QString data;
    TFireBirdQuery *query = NewQuery();
    if (OpenSql(query, QStringLiteral("select * from PP_DictDetail where innerid = ?;"), false, {innerId}) && !query->IsEmpty())
        data = query->FieldByName(QStringLiteral("DictData"))->AsString();
    FreeQuery(query);
    return data;
}

// innerid is compared trimmed on both sides. Callers show the new text only when this returns
// true.
bool UpdateDictData(const QString &innerId, const QString &data)
{
    return ExecSqlCommit(QStringLiteral("update PP_DictDetail set DictData = ? where Trim(innerid) = ?;"),
                         {data, TrimText(innerId)});
}

// The side button's font dialog, preset from its field; a confirmed font is stored in the template.
void ChangeFieldFont(TFrmMain *main, QWidget *button)
{
    // The button carries its field in the FieldControl property; a null button or a missing field
    // ends here.
    QWidget *field = button ? qobject_cast<QWidget *>(button->property("FieldControl").value<QObject *>()) : nullptr;
    if (!field)
        return;
    TFontChoice font;
    font.Name = field->font().family();
    // pointSize() is -1 for a pixel-sized font, so TFontChoice's default size is kept then.
    font.Size = field->font().pointSize() > 0 ? field->font().pointSize() : font.Size;
    font.Bold = field->font().bold();
    // When the design instance has text settings, they override the widget's font, because they
    // are what the template stores.
    if (auto *text = Supports<IQELVTextDesign>(AsInterface(DesignInstanceOf(field)))) {
        font.Name = text->GetFontName();
        font.Size = text->GetFontSize();
        font.Bold = text->GetFontBold();
        font.TextStyle = text->GetTextStyle();
    }
    // A cancelled dialog changes nothing.
    if (!ExecFrmFont(font, main))
        return;
    main->SaveFieldFont(button, font.Name, font.Size, font.TextStyle, font.Bold);
}

} // namespace

// Decided again on every press from the editor's binding. Bind type 1 lists the dictionary entries
// of the category named by the bind source. Bind types of 0 or less, or 2, list stored senders or
// recipients, but only with a positive store flag. Any other type returns without changes.
void TFrmMain::DataSelectionHandler(QObject *control)
{
    auto *edit = qobject_cast<TQELVEdit *>(control);
    IQELVDataBind *bind = edit ? DataBindOf(edit) : nullptr;
    if (!bind)
        return;
    const int bindType = bind->GetBindType();
    if (bindType == 1) {
        edit->SetNameField(QStringLiteral("DictData"));
        edit->SetCodeField(QStringLiteral("Title"));
        edit->SetPopupWidth(320);
        edit->OnDbGridShowColumns = [this](TWenkSqlDbCombobox *sender, TDbGridColumn &column, int &width, QString &caption) {
            DictBindDbGridShowColumns(sender, column, width, caption);
        };
        // DirId and the bind source are both compared trimmed.
        LoadList(edit,
                 QStringLiteral("select id , Trim(Title) As \"Title\", Trim(DictData) As \"DictData\" from PP_DictDetail "
                                "where Trim(DirId) = ? "),
                 {bind->GetBindSource().trimmed()});
        // The control shows the picked entry's data itself.
        edit->OnSelectData = [](QObject *) {};
        return;
    }
    if (!(bindType <= 0 || bindType == 2) || edit->DbStoreFlag <= 0)
        return;
    const int flag = edit->DbStoreFlag;
    const int column = StoreFlagToColumn(flag);
    // Senders are chosen by column (16 to 20) and recipients by flag (1 to 7, or 14). A flag-14
    // editor whose column lies outside 16 to 20 gets the recipient list; any other flag loses its
    // drop button.
    const bool senders = column >= 16 && column <= 20;
    if (!senders && !((flag >= 1 && flag <= 7) || flag == 14)) {
        edit->SetDropButtonVisible(false);
        return;
    }
    // Loaded on every press, so the recipient stored by the last print is offered at once.
    edit->SetNameField(senders ? QStringLiteral("Value_16") : QStringLiteral("Value_1"));
    edit->SetCodeField(QStringLiteral("id"));
    edit->SetPopupWidth(800);
    edit->OnDbGridShowColumns = [this, senders](TWenkSqlDbCombobox *sender, TDbGridColumn &column, int &width,
                                                QString &caption) {
        if (senders)
            LetterDbGridShowColumns2(sender, column, width, caption);
        else
            LetterDbGridShowColumns(sender, column, width, caption);
    };
    LoadList(edit, senders ? SenderListSql : RecipientListSql);
    // The new button is relabelled and wired through OnAddRecord to the stored-list editor.
    edit->SetNewLblCaption(QStringLiteral("编辑"));
    edit->SetShowNewBtn(true);
    edit->SetNewLblHighlight(true);
    // The lambdas capture senders, so the pick and the edit reach the group chosen when the list
    // was loaded.
    edit->OnSelectData = [this, senders](QObject *sender) {
        if (senders)
            SenderPicked(sender);
        else
            RecipientPicked(sender);
    };
    edit->OnAddRecord = [this, senders](TWenkSqlDbCombobox *sender, TDataSet *dataSet) {
        if (senders)
            EditStoredSenders(sender, dataSet);
        else
            EditStoredRecipients(sender, dataSet);
    };
}

// Dictionary columns not in the table keep their default caption and stay visible.
void TFrmMain::DictBindDbGridShowColumns(TWenkSqlDbCombobox *, TDbGridColumn &column, int &width, QString &caption)
{
    ApplyColumnTitle(DictColumns, column, width, caption);
}

// Unmatched recipient columns also stay visible.
void TFrmMain::LetterDbGridShowColumns(TWenkSqlDbCombobox *, TDbGridColumn &column, int &width, QString &caption)
{
    ApplyColumnTitle(RecipientColumns, column, width, caption);
}

// Unlike the other two grids, this one hides every column not named in SenderColumns, so only id
// and Value_16 to Value_20 show.
void TFrmMain::LetterDbGridShowColumns2(TWenkSqlDbCombobox *, TDbGridColumn &column, int &width, QString &caption)
{
    if (!ApplyColumnTitle(SenderColumns, column, width, caption))
        column.Visible = false;
}

// Copies the picked id's stored row into the recipient fields.
void TFrmMain::RecipientPicked(QObject *control)
{
    FillFromStoredRow(control, true);
}

// Copies the picked id's stored row into the sender fields.
void TFrmMain::SenderPicked(QObject *control)
{
    FillFromStoredRow(control, false);
}

namespace {

// One column of the stored-list editors: field, caption, hint (empty: the caption), length, kind.
struct TStoredColumn {
    const char *Field;
    const char *Caption;
    const char *Hint;
    // The field's input length, passed to AddField.
    quint16 Length;
    quint8 Code;   // 1 text, 5 yes/no
    // True adds the field as read-only, as done for ID.
    bool ReadOnly;
};

// Opens the stored recipients (kind 0) or senders (kind 2) in the single-table editor, modally, and
// frees it; the drop-down is loaded again at its next press.
void EditStoredList(QWidget *owner, const QString &source, int width, const std::vector<TStoredColumn> &columns)
{
    // unique_ptr destroys the editor when this returns, after the modal run.
    std::unique_ptr<TSingleTable_Edit_Frm> editor(NewSingleTableEditor(owner));
    editor->SetTableName(source);
    // Rows are updated and deleted in PP_EXT_LETTER by ID, and new ids come from the generator,
    // even though the source is a subquery.
    editor->KeyField = QStringLiteral("ID");
    editor->UpdateTable = QStringLiteral("PP_EXT_LETTER");
    editor->DeleteTable = QStringLiteral("PP_EXT_LETTER");
    editor->UseAppIdFilter = false;
    editor->GeneratorName = QStringLiteral("GEN_PP_EXTDATA_ID");
    editor->SetFormWidth(width);
    editor->OrderBy = QStringLiteral("  CREATEDATETIME descending ");
    editor->SetExportEnabled(true);
    for (const TStoredColumn &column : columns) {
        const QString caption = QString::fromUtf8(column.Caption);
        // A null hint falls back to the caption. An empty string is not null and is passed as it
        // is.
        const QString hint = column.Hint ? QString::fromUtf8(column.Hint) : caption;
        editor->AddField(QString::fromLatin1(column.Field), caption, hint, column.Code, column.Length, column.ReadOnly,
                         false);
    }
    // Called after every field is added, and before BtnNew exists to be hidden.
    editor->BuildEditors();
    // With the new button hidden, rows can be edited here but not added.
    editor->BtnNew->hide();   // "添加"
    MessageSink()->ExecDialog(editor.get());
}

} // namespace

void TFrmMain::EditStoredRecipients(TWenkSqlDbCombobox *, TDataSet *)
{
    // The subquery uses the same iType 0 and STATUS 0 filter as the recipient drop-down, so the
    // editor shows the listed rows. Fields are added in the order given.
    EditStoredList(this,
                   QStringLiteral(" (select         id, Value_1, Value_2, Value_3, Value_4, Value_5, Value_6, Value_7, "
                                  "Value_14, Value_15, Value_79, Value_23, Value_65, Value_60, Value_62, Value_61, "
                                  "Value_114, CREATEDATETIME from PP_EXT_LETTER where iType = 0 and STATUS = 0)"),
                   1050,
                   {{"ID", "编号", "", 16, 1, true},
                    {"Value_1", "收件公司/单位", nullptr, 50, 1, false},
                    {"Value_2", "收件人", nullptr, 50, 1, false},
                    {"Value_3", "城市", nullptr, 50, 1, false},
                    {"Value_4", "      地址               ", "地址", 220, 1, false},
                    {"Value_5", "区号", nullptr, 80, 1, false},
                    {"Value_7", " 手机", "手机", 80, 1, false},
                    {"Value_6", " 座机 ", "座机", 80, 1, false},
                    {"Value_14", " 电话 ", "电话", 80, 1, false},
                    {"Value_79", " 镇/乡 ", "镇/乡", 8, 1, false},
                    {"Value_15", " 邮编 ", "邮编", 16, 1, false}});
}

void TFrmMain::EditStoredSenders(TWenkSqlDbCombobox *, TDataSet *)
{
    // Sender rows (iType 2), filtered like the sender drop-down.
    EditStoredList(this,
                   QStringLiteral(" (select         id, Value_0, Value_1, Value_2, Value_3, Value_4, Value_5, Value_15, "
                                  "Value_16, Value_17, Value_18, Value_19, Value_20, Value_21,  Value_79, Value_23, "
                                  "Value_65, Value_60, Value_62, Value_61, Value_114, Value_80, CREATEDATETIME from "
                                  "PP_EXT_LETTER where iType = 2 and STATUS = 0)"),
                   850,
                   {{"ID", "编号", "", 16, 1, true},
                    {"Value_16", "寄件人名称", nullptr, 50, 1, false},
                    {"Value_17", "寄件人城市", nullptr, 50, 1, false},
                    {"Value_18", "寄件人电话", nullptr, 50, 1, false},
                    {"Value_19", "寄件人地址", nullptr, 50, 1, false},
                    {"Value_20", "寄件人公司/单位", nullptr, 50, 1, false},
                    {"Value_21", "寄件人邮编", nullptr, 50, 1, false},
                    {"Value_0", "客户编号", nullptr, 16, 1, false},
                    {"Value_23", " 商家/客服电话 ", "商家/客服电话", 16, 1, false},
                    {"Value_65", " 代收货款开户行 ", "代收货款开户行", 16, 1, false},
                    {"Value_60", " 代收货款户名 ", "代收货款户名", 16, 1, false},
                    {"Value_62", " 代收货款账户(卡号) ", "代收货款账户(卡号) ", 16, 1, false},
                    {"Value_61", " 代收货款协议号 ", "代收货款协议号", 16, 1, false},
                    {"Value_114", " 月结 ", "月结", 16, 5, false},
                    {"Value_80", " 月结帐户 ", "月结帐户", 16, 1, false}});
}

// For an area editor with ShowParaName, prefixes the parent region names to its text. itype 1 adds
// the province, and itype 2 adds the province and city. Example: itype 2, text "X", city "C" with
// PARAID 5, province 5 named "P", gives "P.C.X". Other kinds, or a missing row, leave the text
// unchanged.
void TFrmMain::RegionPicked(QObject *control)
{
    auto *area = qobject_cast<TPCostomAreaEdit *>(control);
    if (!area || !area->ShowParaName)
        return;
    try {
        const qint64 kind = area->FieldAsInt64(QStringLiteral("itype"));
        const qint64 parent = area->FieldAsInt64(QStringLiteral("PARAID2"));
        const QString text = area->text();
        // Gives the name of the row with this id and, if asked, its PARAID. It gives nullopt when
        // the statement fails or there is no row.
        const auto nameOf = [](const QString &table, qint64 id, qint64 *parentId) -> std::optional<QString> {
            std::optional<QString> name;
            TFireBirdQuery *query = NewQuery();
            if (OpenSql(query, QStringLiteral("select * from %1 where id = ?;").arg(table), false, {id}) && !query->IsEmpty()) {
                name = query->FieldByName(QStringLiteral("name"))->AsString();
                if (parentId)
                    *parentId = query->FieldByName(QStringLiteral("PARAID"))->AsLargeInt();
            }
            FreeQuery(query);
            return name;
        };
        if (kind == 1) {
            if (const auto province = nameOf(QStringLiteral("PROVINCE"), parent, nullptr))
                area->setText(*province + QStringLiteral(".") + text);
        } else if (kind == 2) {
            // Stays -1 when the city is missing, so the province lookup is skipped.
            qint64 provinceId = -1;
            const QString cityName = nameOf(QStringLiteral("CITY"), parent, &provinceId).value_or(QString());
            if (provinceId >= 0)
                if (const auto province = nameOf(QStringLiteral("PROVINCE"), provinceId, nullptr))
                    area->setText(*province + QStringLiteral(".") + cityName + QStringLiteral(".") + text);
        }
    } catch (...) {
    }
}

// Bind type 1 picks a dictionary entry from a list. Bind type 0 with a source edits the source's
// dictionary entry. Bind type 0 without a source copies the cells' text to the clipboard. Other
// types do nothing.
void TFrmMain::CellButtonClick(QObject *button)
{
    auto *cells = qobject_cast<TPCustomZipCodeEdit *>(button);
    IQELVDataBind *bind = cells ? DataBindOf(cells) : nullptr;
    if (!bind)
        return;
    const int bindType = bind->GetBindType();
    const QString source = bind->GetBindSource();
    if (bindType == 1) {
        // The bound category's entries in the pick list; only a confirmed pick (a double-click) changes
        // the field, closing the list leaves it as it was.
        TFireBirdQuery *entries = DictDetailQuery;
        // The shared DictDetailQuery is closed and reopened on this category. After an accepted
        // dialog, its current row supplies the value.
        if (!entries)
            return;
        entries->Close();
        if (!OpenSql(entries, QStringLiteral("select * from PP_DictDetail where Trim(DirId) = ? "), false,
                     {TrimText(source)}))
            return;
        TFrmDictFinds pick(this);
        // The empty check keeps FieldByName from reading a row that is not there.
        if (MessageSink()->ExecDialog(&pick) != QDialog::Accepted || entries->IsEmpty())
            return;
        bind->SetBindValue(entries->FieldByName(QStringLiteral("DictData"))->AsString());
        return;
    }
    if (bindType != 0)
        return;
    if (!TrimText(source).isEmpty()) {
        QString answer;
        // Here the source is the innerid of the entry being edited. Input is limited to
        // DictDataLength characters, and no option button is offered.
        if (!InputTextWithOption(QStringLiteral("<b><font color=\"#0000FF\">点确定修改</font>"), answer,
                                 TrimText(DictDataOf(source)), QString(), QString(), nullptr, DictDataLength))
            return;
        answer = TrimText(answer);
        // The field changes only when the update commits.
        if (UpdateDictData(source, answer))
            bind->SetBindValue(answer);
        return;
    }
    QString digits;
    cells->GetCellText(digits);
    QGuiApplication::clipboard()->setText(digits);
    MessageSink()->MessageBox(QStringLiteral("数据已经拷贝到剪贴板"), QStringLiteral("提示"), MB_ICONWARNING);
}

// A button marked FontButton opens the font dialog. Any other button edits the dictionary entry
// named by its EntryId, shown with its EntryTitle, and fills its line edit.
void TFrmMain::AddrBtnClick(QWidget *button)
{
    if (!button)
        return;
    if (button->property("FontButton").toBool()) {
        ChangeFieldFont(this, button);
        return;
    }
    auto *field = qobject_cast<QLineEdit *>(button->property("FieldControl").value<QObject *>());
    const QString entryId = TrimText(button->property("EntryId").toString());
    const QString title = TrimText(button->property("EntryTitle").toString());
    if (!field || entryId.isEmpty())
        return;
    QString answer;
    // The prompt is rich text of ours; the entry's title is the user's and is shown as written.
    const QString prompt = QStringLiteral("<b><font color=\"#0000FF\">点确定修改:</font>")
        + QStringLiteral("<b><font color=\"#FF0000\"> %1 </font>").arg(title.toHtmlEscaped());
    // The option button opens the font dialog for this same button while the prompt stays open.
    if (!InputTextWithOption(prompt, answer, TrimText(DictDataOf(entryId)), QStringLiteral("修改默认文字"),
                             QStringLiteral("设置字体"), [this, button](QObject *) { ChangeFieldFont(this, button); },
                             DictDataLength))
        return;
    answer = TrimText(answer);
    if (UpdateDictData(entryId, answer))
        field->setText(answer);
}

// Applies the font to the design instance, then writes FontName, FontSize, TextStyle and FontBold
// into the template XML. The control is found there by class name and element ID, and the XML is
// saved under the button's TemplateId.
void TFrmMain::SaveFieldFont(QWidget *button, const QString &fontName, int fontSize, int alignment, bool bold)
{
    QWidget *field = button ? qobject_cast<QWidget *>(button->property("FieldControl").value<QObject *>()) : nullptr;
    // The element interface is required because its ID locates the control in the XML.
    auto *element = field ? Supports<IQELVElment>(AsInterface(field)) : nullptr;
    if (!element)
        return;
    try {
        if (auto *text = Supports<IQELVTextDesign>(AsInterface(DesignInstanceOf(field)))) {
            text->SetFontName(fontName);
            text->SetFontSize(fontSize);
            text->SetTextStyle(alignment);
            text->SetFontBold(bold);
        }
        // The template as it stands now, so a second change through another button keeps the first.
        const QString original = CurrentTemplateXml;
        const QString className = QString::fromLatin1(field->metaObject()->className());
        const QString id = element->GetID();
        QString xml = original;
        // Each call receives the previous result, so all four changes end up in one XML.
        xml = XmlSetControlPropById(xml, className, id, QStringLiteral("FontName"), fontName, this);
        xml = XmlSetControlPropById(xml, className, id, QStringLiteral("FontSize"), QString::number(fontSize), this);
        xml = XmlSetControlPropById(xml, className, id, QStringLiteral("TextStyle"), QString::number(alignment), this);
        xml = XmlSetControlPropById(xml, className, id, QStringLiteral("FontBold"),
                                    bold ? QStringLiteral("True") : QStringLiteral("False"), this);
        // Unchanged XML returns before the wait window is shown, so nothing is saved and nothing
        // needs hiding.
        if (xml == original)
            return;
        ShowWaitWindow(QStringLiteral("请稍等! 正在保存设置..."));
        SaveDesignXml(xml, button->property("TemplateId").toString(), true);
    } catch (...) {
    }
    // Also reached after a swallowed exception, so the wait window is hidden either way.
    HideWaitWindow();
}
