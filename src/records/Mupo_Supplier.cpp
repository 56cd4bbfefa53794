/*
 * Edits the program's suppliers and each supplier's contacts in one dialog with two tabs.
 * FSupplierQuery reads the suppliers from Firebird, and its AfterOpen hook copies the rows into
 * the memory dataset SupplierData shown in WenkDbGrid1. Scrolling that set shows the current row
 * in the edits and reloads IdsPerson with that supplier's live contacts. Supplier writes use
 * parameterised statements and pass the list query along for the refresh. Contact writes are built
 * as SQL text, because IdsPerson's provider takes text only. Both tabs share the global
 * SupplierEditMode: New and Edit set it to 0 or 1, and Cancel, a tab change, or a Save past its
 * input checks set it back to 4.
 */
#include "Mupo_Supplier.h"

#include "AppGlobals.h"
#include "DbError.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "FormatSettings.h"
#include "MemDataRoutines.h"
#include "MessageBoxes.h"
#include "MessageSink.h"
#include "WenkDbGrid.h"
#include "WenkSqlCombobox.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QAction>
#include <QLabel>
#include <QTabWidget>

// Starts idle (4), so neither panel is in edit mode before the window sets one. Both
// SetSupplierMode and SetContactMode write this value.
int SupplierEditMode = 4;

namespace {

// Index of "未知" in SEX2's items. It is used for new contacts, when no sex is chosen, and for SEX
// values outside 0 to 2.
constexpr int kUnknownSex = 2;

// AppId fills %1 through arg(). Only rows with STATUS 0 are listed, so deleted suppliers drop out.
const QString kSupplierListSql = QStringLiteral(
    "select INNERID, UPDATEID, SID, CLIENTID, ITYPE, SUPPLYNAME, SUPPLYADDR, SUPPLYPHONE, SUPPLYFAX, ORGANIZEID, "
    "BUSINESSID,TAXID, BANKNAME, BANKACCOUNT, ZIPCODE, WEBSITE, AREAID, STATUS, DESCRIPT from APP_MUPO_SUPPLIER "
    "where STATUS = 0 and APPID = %1 order by sid;");
// Takes 13 parameters in this order: AppId, the 11 edit texts from SUPPLYNAME to WEBSITE, then
// DESCRIPT. This matches the list MupoSaveClick builds.
const QString kNewSupplierSql = QStringLiteral(
    "EXECUTE PROCEDURE   SP_APP_MUPO_ADD_SUPPLIER (?, -1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', -1, ?);");
// Takes 12 SET values and then the sid: the 11 edit texts, DESCRIPT, and the current supplier's
// SID. Every update also gets a new UPDATEID.
const QString kUpdateSupplierSql = QStringLiteral(
    "update APP_MUPO_SUPPLIER set UPDATEID = UUID_TO_CHAR(GEN_UUID()), SUPPLYNAME = ?, SUPPLYADDR = ?, "
    "SUPPLYPHONE = ?, SUPPLYFAX = ?, ORGANIZEID = ?, BUSINESSID = ?, TAXID = ?, BANKNAME = ?, BANKACCOUNT = ?, "
    "ZIPCODE = ?, WEBSITE = ?, DESCRIPT = ? where sid = ?;");
// Deleting only sets STATUS to 1. The row stays in the table but no longer matches the list query
// or the uniqueness counts.
const QString kDeleteSupplierSql = QStringLiteral("update APP_MUPO_SUPPLIER set STATUS = 1 where sid = ?");
// The contacts go through the memory dataset's provider, which takes SQL text only.
const QString kContactListSql =
    QStringLiteral("select * from APP_MUPO_SUPPLIER_PERSON where  STATUS = 0 and SUPPLIERID = %d  order by sid;");
// Format fills this with 11 values: -1, the supplier SID, six texts, the sex index, the job code
// and the remark. The %s slots carry no quotes of their own, so each text must already be a
// literal from SqlLiteral.
const QString kNewContactSql = QStringLiteral(
    "EXECUTE PROCEDURE   SP_APP_MUPO_ADD_SUPPLIER_PERSON (%d, %d, %s, %s, %s, %s, %s, %s, %d, %d, %s);");
// Takes nine SET values and then the contact's sid. As with the insert, the %s slots receive
// SqlLiteral output.
const QString kUpdateContactSql = QStringLiteral(
    "update APP_MUPO_SUPPLIER_PERSON  set       UPDATEID = UUID_TO_CHAR(GEN_UUID()),     PERSONNAME = %s,     "
    "PHONE = %s,     MPHONE = %s,     IMQQ = %s,     IMMSN = %s,     EMAIL = %s,     SEX = %d,     JOB = %d,     "
    "DESCRIPT = %s      where sid = %d;");
// A soft delete, the same as for suppliers: the contact list query shows only STATUS 0.
const QString kDeleteContactSql = QStringLiteral("update APP_MUPO_SUPPLIER_PERSON set STATUS = 1 where sid = %d");
// Supplies JOB2 with the live job entries: SID as the code, SNAME as the shown name.
const QString kJobSql =
    QStringLiteral("select INNERID, SID,  SNAME   from APP_DICT_TREE  where rootid = 17  and state = 0;");

// One uniqueness rule: the column to compare, and the warning shown when another live supplier
// already has the value.
struct TUniqueDef {
    const char *FieldName;
    const char *Message;
};

// CheckUnique works through these rules in this order. The first clash stops the check, so at most
// one message is shown.
const TUniqueDef kUniqueChecks[] = {
    {"SUPPLYNAME", "供应商已存在!!!"},
    {"ORGANIZEID", "组织机构代码证编号已存在!!!"},
    {"BUSINESSID", "营业执照编号已存在!!!"},
    {"TAXID", "税务登记证编号已存在!!!"},
};

// A Firebird string literal: inner quotes doubled, nothing else changed.
QString SqlLiteral(const QString &text)
{
    // Example: O'Neil becomes 'O''Neil', surrounding quotes included, ready for the %s slots of
    // the contact SQL.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

TXButton *NewButton(QWidget *owner, const QString &name, const QString &caption, int x, int y)
{
    auto *button = new TXButton(owner);
    button->setObjectName(name);
    button->setText(caption);
    // Every button gets the same 80 by 28 size at the given position.
    button->setGeometry(x, y, 80, 28);
    return button;
}

// Places the caption label at x and the edit 125 pixels to its right. The edit's object name
// doubles as the table column name, which ShowSupplier and CheckUnique rely on to match edits to
// fields.
TXEdit *NewEdit(QWidget *owner, const char *name, const QString &caption, int x, int y, int maxLength = 100)
{
    auto *label = new QLabel(caption, owner);
    label->setGeometry(x, y, 120, 24);
    auto *edit = new TXEdit(owner);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    edit->setGeometry(x + 125, y, 200, 24);
    return edit;
}

void ShowFieldError(QWidget *owner, const QString &text, const QString &caption, unsigned icon)
{
    ShowMessageBoxEx(owner, text, caption, icon, true);
}

} // namespace

TMupo_Supplier_Frm::TMupo_Supplier_Frm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("供应商"));
    resize(900, 640);
    // Controls are built first because SupplierAfterOpen uses WenkDbGrid1 and IdsPerson. The
    // queries must exist before LoadSuppliers opens FSupplierQuery.
    BuildControls();
    FSupplierQuery = NewQuery();
    // Runs each time FSupplierQuery opens, so every reload of the list rebuilds SupplierData.
    FSupplierQuery->AfterOpen = [this](TDataSet *) { SupplierAfterOpen(); };
    FCheckQuery = NewQuery();
    PageControl->setCurrentIndex(0);
    LoadSuppliers();
    // Ends idle, with the supplier edits read-only.
    SetSupplierMode(4);
}

TMupo_Supplier_Frm::~TMupo_Supplier_Frm()
{
    // Frees the queries first. The grids are then unhooked before their datasets are deleted, so
    // neither keeps a pointer to freed data.
    FreeQuery(FSupplierQuery);
    FreeQuery(FCheckQuery);
    WenkDbGrid1->SetDataSet(nullptr);
    WenkDbGrid2->SetDataSet(nullptr);
    delete SupplierData;
    delete IdsPerson;
}

void TMupo_Supplier_Frm::BuildControls()
{
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(5, 5, 890, 630);
    auto *supplierPage = new QWidget;
    auto *contactPage = new QWidget;
    PageControl->addTab(supplierPage, QStringLiteral("供应商"));
    PageControl->addTab(contactPage, QStringLiteral("联系人"));

    WenkDbGrid1 = new TWenkDbGrid(supplierPage);
    WenkDbGrid1->setObjectName(QStringLiteral("WenkDbGrid1"));
    WenkDbGrid1->setGeometry(5, 5, 300, 580);
    WenkDbGrid1->SetReadOnly(true);
    QList<TDbGridColumn> supplierColumns;
    for (const auto &[field, title] : {std::pair{"SID", "编号"}, std::pair{"SUPPLYNAME", "供应商"}}) {
        TDbGridColumn column;
        column.FieldName = QString::fromLatin1(field);
        column.Title = QString::fromUtf8(title);
        // SID starts with "SI" and gets width 50; SUPPLYNAME starts with "SU" and gets 200.
        column.Width = field[0] == 'S' && field[1] == 'I' ? 50 : 200;
        supplierColumns << column;
    }
    WenkDbGrid1->SetColumns(supplierColumns);

    const int x = 320;
    SUPPLYNAME = NewEdit(supplierPage, "SUPPLYNAME", QStringLiteral("供应商"), x, 10);
    SUPPLYADDR = NewEdit(supplierPage, "SUPPLYADDR", QStringLiteral("地址"), x, 40);
    SUPPLYPHONE = NewEdit(supplierPage, "SUPPLYPHONE", QStringLiteral("电话"), x, 70);
    SUPPLYFAX = NewEdit(supplierPage, "SUPPLYFAX", QStringLiteral("传真"), x, 100);
    ORGANIZEID = NewEdit(supplierPage, "ORGANIZEID", QStringLiteral("组织机构代码证编号"), x, 130);
    BUSINESSID = NewEdit(supplierPage, "BUSINESSID", QStringLiteral("营业执照编号"), x, 160);
    TAXID = NewEdit(supplierPage, "TAXID", QStringLiteral("税务登记证编号"), x, 190);
    BANKNAME = NewEdit(supplierPage, "BANKNAME", QStringLiteral("开户行"), x, 220);
    BANKACCOUNT = NewEdit(supplierPage, "BANKACCOUNT", QStringLiteral("银行账户"), x, 250);
    ZIPCODE = NewEdit(supplierPage, "ZIPCODE", QStringLiteral("邮编"), x, 280);
    WEBSITE = NewEdit(supplierPage, "WEBSITE", QStringLiteral("网站"), x, 310);
    auto *descriptLabel = new QLabel(QStringLiteral("备注***"), supplierPage);
    descriptLabel->setGeometry(x, 340, 120, 24);
    DESCRIPT = new TXMemo(supplierPage);
    DESCRIPT->setObjectName(QStringLiteral("DESCRIPT"));
    DESCRIPT->setGeometry(x + 125, 340, 400, 80);
    MupoNew = NewButton(supplierPage, QStringLiteral("MupoNew"), QStringLiteral("新建"), x, 440);
    MupoEdit = NewButton(supplierPage, QStringLiteral("MupoEdit"), QStringLiteral("编辑"), x + 85, 440);
    MupoSave = NewButton(supplierPage, QStringLiteral("MupoSave"), QStringLiteral("保存"), x + 170, 440);
    MupoDel = NewButton(supplierPage, QStringLiteral("MupoDel"), QStringLiteral("删除"), x + 255, 440);
    MupoCancle = NewButton(supplierPage, QStringLiteral("MupoCancle"), QStringLiteral("取消"), x + 340, 440);

    // Created here and owned by the form for its whole life. Every scroll refreshes the contact
    // edits from the new current row.
    IdsPerson = new TWenkDataSet;
    IdsPerson->AfterScroll = [this](TDataSet *) { ShowContact(); };
    WenkDbGrid2 = new TWenkDbGrid(contactPage);
    WenkDbGrid2->setObjectName(QStringLiteral("WenkDbGrid2"));
    WenkDbGrid2->setGeometry(5, 5, 870, 280);
    WenkDbGrid2->SetReadOnly(true);
    QList<TDbGridColumn> contactColumns;
    static const char *const kContactColumns[][2] = {
        {"SID", "序号"},   {"PERSONNAME", "姓名"}, {"PHONE", "固定电话"}, {"MPHONE", "移动电话"},
        {"IMQQ", "QQ"},    {"IMMSN", "MSN"},       {"EMAIL", "EMAIL"},    {"DESCRIPT", "备注"},
    };
    for (const auto &def : kContactColumns) {
        TDbGridColumn column;
        column.FieldName = QString::fromLatin1(def[0]);
        column.Title = QString::fromUtf8(def[1]);
        column.Width = 100;
        contactColumns << column;
    }
    WenkDbGrid2->SetColumns(contactColumns);
    WenkDbGrid2->SetDataSet(IdsPerson);
    PERSONNAME2 = NewEdit(contactPage, "PERSONNAME2", QStringLiteral("姓名"), 10, 295);
    PHONE2 = NewEdit(contactPage, "PHONE2", QStringLiteral("固定电话"), 10, 325);
    MPHONE2 = NewEdit(contactPage, "MPHONE2", QStringLiteral("移动电话"), 10, 355);
    IMQQ2 = NewEdit(contactPage, "IMQQ2", QStringLiteral("QQ"), 10, 385);
    IMMSN2 = NewEdit(contactPage, "IMMSN2", QStringLiteral("MSN"), 450, 295);
    EMAIL2 = NewEdit(contactPage, "EMAIL2", QStringLiteral("EMail"), 450, 325);
    auto *jobLabel = new QLabel(QStringLiteral("职务"), contactPage);
    jobLabel->setGeometry(450, 355, 120, 24);
    JOB2 = new TWenkSqlDbCombobox(contactPage);
    JOB2->setObjectName(QStringLiteral("JOB2"));
    JOB2->setGeometry(575, 355, 200, 24);
    JOB2->SetCodeField(QStringLiteral("SID"));
    JOB2->SetNameField(QStringLiteral("SNAME"));
    JOB2->SetPopupWidth(150);
    JOB2->SetPopupHeight(260);
    JOB2->SetShowNewBtn(false);
    JOB2->SetShowDbSearch(false);
    JOB2->SetShowOkBtn(true);
    JOB2->Sql().SetText(kJobSql);
    // Renames only the SNAME column's heading in the popup grid; other columns keep their
    // captions.
    JOB2->OnDbGridShowColumns = [](TWenkSqlDbCombobox *, TDbGridColumn &column, int &, QString &caption) {
        if (column.FieldName.compare(QStringLiteral("SNAME"), Qt::CaseInsensitive) == 0)
            caption = QStringLiteral("职务");
    };
    // Fills the job list at once, but only when the combobox has a dataset.
    if (JOB2->DataSet())
        MemDataOpenSql(JOB2->DataSet(), kJobSql);
    SEX2 = new TXRadioGroup(contactPage);
    SEX2->setObjectName(QStringLiteral("SEX2"));
    SEX2->SetItems({QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("未知")});
    SEX2->setGeometry(450, 385, 325, 50);
    auto *descript2Label = new QLabel(QStringLiteral("备注***"), contactPage);
    descript2Label->setGeometry(10, 445, 120, 24);
    DESCRIPT2 = new TXMemo(contactPage);
    DESCRIPT2->setObjectName(QStringLiteral("DESCRIPT2"));
    DESCRIPT2->setGeometry(135, 445, 640, 60);
    MupoNew2 = NewButton(contactPage, QStringLiteral("MupoNew2"), QStringLiteral("新建"), 10, 520);
    MupoEdit2 = NewButton(contactPage, QStringLiteral("MupoEdit2"), QStringLiteral("编辑"), 95, 520);
    MupoSave2 = NewButton(contactPage, QStringLiteral("MupoSave2"), QStringLiteral("保存"), 180, 520);
    MupoDel2 = NewButton(contactPage, QStringLiteral("MupoDel2"), QStringLiteral("删除"), 265, 520);
    MupoCancle2 = NewButton(contactPage, QStringLiteral("MupoCancle2"), QStringLiteral("取消"), 350, 520);

    // Each button click triggers its action, and the action runs the handler. The Save and Delete
    // buttons are wired straight to their handlers below.
    auto action = [this](const char *name, const QString &text, void (TMupo_Supplier_Frm::*handler)(),
                         TXButton *button) {
        auto *act = new QAction(text, this);
        act->setObjectName(QString::fromLatin1(name));
        connect(act, &QAction::triggered, this, handler);
        connect(button, &QPushButton::clicked, act, &QAction::trigger);
        return act;
    };
    AcNew = action("AcNew", QStringLiteral("新建"), &TMupo_Supplier_Frm::AcNewExecute, MupoNew);
    AcEdit = action("AcEdit", QStringLiteral("编辑"), &TMupo_Supplier_Frm::AcEditExecute, MupoEdit);
    AcCancel = action("AcCancel", QStringLiteral("取消"), &TMupo_Supplier_Frm::AcCancelExecute, MupoCancle);
    AcNew2 = action("AcNew2", QStringLiteral("新建"), &TMupo_Supplier_Frm::AcNew2Execute, MupoNew2);
    AcEdit2 = action("AcEdit2", QStringLiteral("编辑"), &TMupo_Supplier_Frm::AcEdit2Execute, MupoEdit2);
    AcCancle2 = action("AcCancle2", QStringLiteral("取消"), &TMupo_Supplier_Frm::AcCancle2Execute, MupoCancle2);
    connect(MupoSave, &QPushButton::clicked, this, &TMupo_Supplier_Frm::MupoSaveClick);
    connect(MupoDel, &QPushButton::clicked, this, &TMupo_Supplier_Frm::MupoDelClick);
    connect(MupoSave2, &QPushButton::clicked, this, &TMupo_Supplier_Frm::MupoSave2Click);
    connect(MupoDel2, &QPushButton::clicked, this, &TMupo_Supplier_Frm::MupoDel2Click);
    // A tab change cancels any edit in progress; see PageControlChange.
    connect(PageControl, &QTabWidget::currentChanged, this, &TMupo_Supplier_Frm::PageControlChange);
}

bool TMupo_Supplier_Frm::LoadSuppliers()
{
    // On success the AfterOpen hook rebuilds SupplierData. On failure the error text is logged and
    // nothing is rebuilt.
    if (OpenSql(FSupplierQuery, kSupplierListSql.arg(AppId), false))
        return true;
    LogError(QStringLiteral("供应商: ") + LastSqlError);
    return false;
}

void TMupo_Supplier_Frm::SupplierAfterOpen()
{
    // Points the grid at the new set before deleting the old one, so it never refers to freed
    // data. On the first open, old is null.
    TWenkDataSet *old = SupplierData;
    SupplierData = new TWenkDataSet;
    WenkDbGrid1->SetDataSet(SupplierData);
    delete old;
    try {
        // A failed copy is logged, and the window carries on with whatever the new set holds.
        CopyDataSetToMemData(FSupplierQuery, SupplierData);
    } catch (const std::exception &error) {
        LogError(QStringLiteral("供应商: ") + ExceptionMessage(error));
    }
    // The scroll hook is attached after the copy. The direct call then shows the current row and
    // loads its contacts once.
    SupplierData->AfterScroll = [this](TDataSet *) { IdsSupplierAfterScroll(); };
    IdsSupplierAfterScroll();
}

bool TMupo_Supplier_Frm::HasCurrentSupplier() const
{
    // SupplierData is null until FSupplierQuery has opened once.
    return SupplierData && SupplierData->Active() && !SupplierData->IsEmpty();
}

bool TMupo_Supplier_Frm::HasCurrentContact() const
{
    return IdsPerson->Active() && !IdsPerson->IsEmpty();
}

int TMupo_Supplier_Frm::CurrentSupplierSid() const
{
    // Returns -1 when there is no current row. CheckUnique passes this value for new suppliers.
    return HasCurrentSupplier() ? SupplierData->FieldByName(QStringLiteral("SID"))->AsInteger() : -1;
}

QString TMupo_Supplier_Frm::ContactListSql() const
{
    // Example: current SID 12 gives the contact query with SUPPLIERID = 12.
    return Format(kContactListSql, {CurrentSupplierSid()});
}

void TMupo_Supplier_Frm::IdsSupplierAfterScroll()
{
    ShowSupplier();
    // Without a current supplier the contact set is closed, so no contacts of an earlier supplier
    // stay in the grid.
    if (HasCurrentSupplier())
        MemDataOpenSql(IdsPerson, ContactListSql());
    else
        IdsPerson->Close();
}

void TMupo_Supplier_Frm::ShowSupplier()
{
    if (!HasCurrentSupplier())
        return;
    try {
        TXEdit *const edits[] = {SUPPLYNAME, SUPPLYADDR, SUPPLYPHONE, SUPPLYFAX, ORGANIZEID, BUSINESSID,
                                 TAXID,      BANKNAME,   BANKACCOUNT, ZIPCODE,   WEBSITE};
        // Each edit's object name is also its column name, so one loop fills all eleven edits.
        for (TXEdit *edit : edits)
            edit->setText(SupplierData->FieldByName(edit->objectName())->AsString());
        DESCRIPT->setPlainText(SupplierData->FieldByName(QStringLiteral("DESCRIPT"))->AsString());
    } catch (const std::exception &error) {
        LogError(QStringLiteral("供应商: ") + ExceptionMessage(error));
    }
}

void TMupo_Supplier_Frm::ShowContact()
{
    if (!HasCurrentContact())
        return;
    try {
        auto text = [this](const char *name) { return IdsPerson->FieldByName(QString::fromLatin1(name))->AsString(); };
        PERSONNAME2->setText(text("PERSONNAME"));
        PHONE2->setText(text("PHONE"));
        MPHONE2->setText(text("MPHONE"));
        IMQQ2->setText(text("IMQQ"));
        IMMSN2->setText(text("IMMSN"));
        EMAIL2->setText(text("EMAIL"));
        DESCRIPT2->setPlainText(text("DESCRIPT"));
        // JOB holds the job's SID, which is the combobox's code field.
        JOB2->SetCodeValue(text("JOB"));
        const int sex = IdsPerson->FieldByName(QStringLiteral("SEX"))->AsInteger();
        // Example: SEX 1 selects "女"; SEX 5 or -1 selects "未知".
        SEX2->SetItemIndex(sex < 0 || sex > 2 ? kUnknownSex : sex);
    } catch (const std::exception &error) {
        LogError(QStringLiteral("供应商: ") + ExceptionMessage(error));
    }
}

void TMupo_Supplier_Frm::SetSupplierMode(int mode)
{
    SupplierEditMode = mode;
    // Modes 0 and 1 unlock the edits and enable only Save and Cancel. Every other value, 4 as used
    // here, locks the edits and enables New, Edit and Delete. Mode 0 also empties the edits for a
    // new supplier.
    const bool editing = mode == 0 || mode == 1;
    TXEdit *const edits[] = {SUPPLYNAME, SUPPLYADDR, SUPPLYPHONE, SUPPLYFAX, ORGANIZEID, BUSINESSID,
                             TAXID,      BANKNAME,   BANKACCOUNT, ZIPCODE,   WEBSITE};
    for (TXEdit *edit : edits) {
        edit->setReadOnly(!editing);
        if (mode == 0)
            edit->clear();
    }
    DESCRIPT->setReadOnly(!editing);
    if (mode == 0)
        DESCRIPT->clear();
    MupoNew->setEnabled(!editing);
    MupoEdit->setEnabled(!editing);
    MupoDel->setEnabled(!editing);
    MupoCancle->setEnabled(editing);
    MupoSave->setEnabled(editing);
}

void TMupo_Supplier_Frm::SetContactMode(int mode)
{
    // Shares SupplierEditMode with the supplier panel, so the save handlers of both tabs read the
    // same value.
    SupplierEditMode = mode;
    const bool editing = mode == 0 || mode == 1;
    TXEdit *const edits[] = {PERSONNAME2, PHONE2, MPHONE2, IMQQ2, IMMSN2, EMAIL2};
    for (TXEdit *edit : edits) {
        edit->setReadOnly(!editing);
        if (mode == 0)
            edit->clear();
    }
    DESCRIPT2->setReadOnly(!editing);
    SEX2->setEnabled(editing);
    // A new contact starts with no job and sex "未知".
    if (mode == 0) {
        DESCRIPT2->clear();
        JOB2->SetCodeValue(QString());
        SEX2->SetItemIndex(kUnknownSex);
    }
    MupoNew2->setEnabled(!editing);
    MupoEdit2->setEnabled(!editing);
    MupoDel2->setEnabled(!editing);
    MupoCancle2->setEnabled(editing);
    MupoSave2->setEnabled(editing);
    // Leaving edit mode reloads the edits from the current contact, which drops any unsaved
    // typing.
    if (mode == 4)
        ShowContact();
}

void TMupo_Supplier_Frm::AcNewExecute()
{
    SetSupplierMode(0);
}

void TMupo_Supplier_Frm::AcEditExecute()
{
    SetSupplierMode(1);
}

void TMupo_Supplier_Frm::AcCancelExecute()
{
    SetSupplierMode(4);
}

void TMupo_Supplier_Frm::AcNew2Execute()
{
    SetContactMode(0);
}

void TMupo_Supplier_Frm::AcEdit2Execute()
{
    SetContactMode(1);
}

void TMupo_Supplier_Frm::AcCancle2Execute()
{
    SetContactMode(4);
}

void TMupo_Supplier_Frm::PageControlChange()
{
    // Switching tabs while either panel is in mode 0 or 1 puts both panels back to idle and
    // discards unsaved input.
    if (SupplierEditMode != 4) {
        SetSupplierMode(4);
        SetContactMode(4);
    }
}

bool TMupo_Supplier_Frm::CheckUnique()
{
    // The supplier being edited does not count against itself.
    const int ownSid = SupplierEditMode == 1 ? CurrentSupplierSid() : -1;
    // Empty values are skipped, so blank registration numbers never clash. Example: editing SID 7
    // with TAXID "A1" counts the live rows other than 7 whose trimmed TAXID is "A1". A count of
    // one or more shows that rule's message and stops the check.
    for (const TUniqueDef &check : kUniqueChecks) {
        // Finds the edit by its object name, which NewEdit set to the column name.
        const QString value = findChild<TXEdit *>(QString::fromLatin1(check.FieldName))->text().trimmed();
        if (value.isEmpty())
            continue;
        const QString sql = QStringLiteral("select count(*) as c1 from APP_MUPO_SUPPLIER where trim(%1) = ? and "
                                           "STATUS = 0 and SID <> ?;")
                                .arg(QString::fromLatin1(check.FieldName));
        // Remembers the current length of the error text, so only the text past this mark is
        // logged if the query fails.
        const int mark = int(LastSqlError.size());
        if (!OpenSql(FCheckQuery, sql, false, {value, ownSid})) {
            LogError(QStringLiteral("供应商: ") + LastSqlError.mid(mark));
            // A failed count is logged and treated as no clash.
            continue;
        }
        if (!FCheckQuery->IsEmpty() && FCheckQuery->Fields(0)->AsInteger() > 0) {
            ShowFieldError(this, QString::fromUtf8(check.Message), QStringLiteral("提示"), MB_ICONWARNING);
            return false;
        }
    }
    return true;
}

bool TMupo_Supplier_Frm::RunSupplierStatement(const QString &statement, const QVariantList &params)
{
    const int mark = int(LastSqlError.size());
    // Runs the statement with its parameters and passes the supplier list query as the text to
    // refresh with. On failure only the error text past the mark is logged.
    if (ExecAndRefresh(FSupplierQuery, statement, kSupplierListSql.arg(AppId), params))
        return true;
    LogError(QStringLiteral("供应商: ") + LastSqlError.mid(mark));
    return false;
}

void TMupo_Supplier_Frm::MupoSaveClick()
{
    // An empty or blank name stops the save and leaves the panel in its current mode.
    if (SUPPLYNAME->text().trimmed().isEmpty()) {
        ShowFieldError(this, QStringLiteral("供应商名不能为空"), QStringLiteral("错误"), MB_ICONERROR);
        return;
    }
    // This order matches the ? slots of both supplier statements.
    const QVariantList values = {SUPPLYNAME->text(), SUPPLYADDR->text(), SUPPLYPHONE->text(), SUPPLYFAX->text(),
                                 ORGANIZEID->text(), BUSINESSID->text(), TAXID->text(),       BANKNAME->text(),
                                 BANKACCOUNT->text(), ZIPCODE->text(),   WEBSITE->text()};
    if (SupplierEditMode == 0) {
        if (CheckUnique()) {
            QVariantList params = QVariantList{AppId} + values;
            params << DESCRIPT->toPlainText();
            // After an insert, the last row of the SID-ordered list is selected.
            if (RunSupplierStatement(kNewSupplierSql, params) && HasCurrentSupplier())
                SupplierData->Last();
        }
    } else if (SupplierEditMode == 1) {
        // Edit mode also needs a current supplier, whose SID goes last as the where value.
        if (CheckUnique() && HasCurrentSupplier()) {
            QVariantList params = values;
            params << DESCRIPT->toPlainText() << CurrentSupplierSid();
            RunSupplierStatement(kUpdateSupplierSql, params);
        }
    }
    // Also reached after a clash or a failed statement, so the panel returns to idle whenever the
    // name check has passed.
    SetSupplierMode(4);
}

void TMupo_Supplier_Frm::MupoDelClick()
{
    // Nothing happens when there is no current supplier or when the user declines the
    // confirmation.
    if (!HasCurrentSupplier() || !ConfirmDelete(QString()))
        return;
    RunSupplierStatement(kDeleteSupplierSql, {CurrentSupplierSid()});
}

void TMupo_Supplier_Frm::MupoSave2Click()
{
    if (PERSONNAME2->text().trimmed().isEmpty()) {
        ShowFieldError(this, QStringLiteral("联系人姓名不能为空"), QStringLiteral("错误"), MB_ICONERROR);
        return;
    }
    // Contacts need a supplier SID, so the save stops with a warning when there is no current
    // supplier.
    if (!HasCurrentSupplier()) {
        ShowFieldError(this, QStringLiteral("没有供应商，无法建立联系人"), QStringLiteral("提示"), MB_ICONWARNING);
        return;
    }
    // When no sex is chosen, "未知" is stored.
    if (SEX2->ItemIndex() < 0)
        SEX2->SetItemIndex(kUnknownSex);
    bool isNumber = false;
    // Example: code " 12 " stores 12; an empty or non-numeric code stores -1.
    int job = JOB2->GetCodeValue().trimmed().toInt(&isNumber);
    if (!isNumber)
        job = -1;
    const int sex = SEX2->ItemIndex();
    if (SupplierEditMode == 0) {
        const QString sql = Format(kNewContactSql, {-1, CurrentSupplierSid(), SqlLiteral(PERSONNAME2->text()),
                                                    SqlLiteral(PHONE2->text()), SqlLiteral(MPHONE2->text()),
                                                    SqlLiteral(IMQQ2->text()), SqlLiteral(IMMSN2->text()),
                                                    SqlLiteral(EMAIL2->text()), sex, job,
                                                    SqlLiteral(DESCRIPT2->toPlainText())});
        // Reloads the contact set with the current supplier's query. On success the last row is
        // selected.
        if (MemDataExecAndRefresh(IdsPerson, sql, ContactListSql()) && HasCurrentContact())
            IdsPerson->Last();
    } else if (SupplierEditMode == 1 && HasCurrentContact()) {
        const int contactSid = IdsPerson->FieldByName(QStringLiteral("SID"))->AsInteger();
        const QString sql = Format(kUpdateContactSql, {SqlLiteral(PERSONNAME2->text()), SqlLiteral(PHONE2->text()),
                                                       SqlLiteral(MPHONE2->text()), SqlLiteral(IMQQ2->text()),
                                                       SqlLiteral(IMMSN2->text()), SqlLiteral(EMAIL2->text()), sex,
                                                       job, SqlLiteral(DESCRIPT2->toPlainText()), contactSid});
        MemDataExecAndRefresh(IdsPerson, sql, ContactListSql());
    }
    SetContactMode(4);
}

void TMupo_Supplier_Frm::MupoDel2Click()
{
    if (!HasCurrentSupplier() || !HasCurrentContact() || !ConfirmDelete(QString()))
        return;
    const int contactSid = IdsPerson->FieldByName(QStringLiteral("SID"))->AsInteger();
    // Reloads the contacts after the soft delete, so the removed contact leaves the STATUS 0 list.
    MemDataExecAndRefresh(IdsPerson, Format(kDeleteContactSql, {contactSid}), ContactListSql());
}
