/*
 * Implements the client-maintenance dialog and its Excel import setup. FClientQuery reads
 * APP_COMM_CLIENT, and its AfterOpen hook copies the rows into an in-memory dataset, ClientData,
 * that the grid shows. Scrolling that dataset fills the edit fields. The global ClientEditMode
 * records the state: 0 for new, 1 for edit, and 4 for showing the current row. Saves, deletes and
 * batch deletes go through RunAndRefresh, which reopens the query, and reopening rebuilds
 * ClientData through the same hook. TExcelToClient_Frm supplies the target fields and SQL that the
 * inherited import uses.
 */
#include "FrmClientUtils.h"

#include "AppGlobals.h"
#include "DbError.h"
#include "ExcelHelp.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "FormatSettings.h"
#include "Frm_AutoDel.h"
#include "MemDataRoutines.h"
#include "MessageBoxes.h"
#include "MessageSink.h"
#include "PngButton.h"
#include "WenkDbGrid.h"
#include "WenkSqlDb.h"
#include "WenkSqlNavigator.h"
#include "XStandard.h"

#include <QLabel>

// Starts at 4, the read-only display state, and is reset by each SetEditMode.
int ClientEditMode = 4;

namespace {

constexpr int kLogGroupBatch = 1;
// The radio index that means company. Saves store it as client type 1.
constexpr int kCompany = 1;

const QString kOpenSql = QStringLiteral("select * from APP_COMM_CLIENT Order by SID ;");
// The column list is used to reload the query after each write.
const QString kReloadSql = QStringLiteral(
    " SELECT INNERID, SID, STATE, ILEVEL, CLIENTNAME, CLIENTTYPE, PERSONID, ADDR1, ADDR2, PHONE, MPHONE, FAX, IMQQ, "
    "IMMSN, EMAIL, BANK, ACCOUNT, WEBSITE, ZIPCODE, CUSTOMID, DESCRIPT  FROM APP_COMM_CLIENT Order by SID;");
// The values are bound by position. Fixed -1 and '' literals sit between them, so the order of the
// parameter list in BtnSaveClick must match this one.
const QString kSaveSql = QStringLiteral(
    " EXECUTE PROCEDURE SP_APP_COMMON_ADDCLIENT  (?, ?, -1, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, -1, ?);");
const QString kDeleteSql = QStringLiteral("delete from APP_COMM_CLIENT where sid = ?;");
// The log row goes with the delete: a failed delete leaves none.
const QString kBatchDeleteAllBlock = QStringLiteral(
    "execute block (OPNAME varchar(64) = ?, LOGMSG varchar(700) = ?) as\n"
    "begin\n"
    " insert into PP_LOG (ID, APPID, OPNAME, DT, IGROUP, MSG) values (Gen_Id(GEN_PP_LOG, 1), %1, :OPNAME, "
    "current_timestamp, %2, :LOGMSG);\n"
    " delete from APP_COMM_CLIENT;\n"
    "end");
// Both ends of the range are inclusive. %1 and %2 are filled by arg before the block runs, and the
// operator name, message and range are bound at execution.
const QString kBatchDeleteRangeBlock = QStringLiteral(
    "execute block (OPNAME varchar(64) = ?, LOGMSG varchar(700) = ?, FROMID bigint = ?, TOID bigint = ?) as\n"
    "begin\n"
    " insert into PP_LOG (ID, APPID, OPNAME, DT, IGROUP, MSG) values (Gen_Id(GEN_PP_LOG, 1), %1, :OPNAME, "
    "current_timestamp, %2, :LOGMSG);\n"
    " delete from APP_COMM_CLIENT where (sID >= :FROMID) and (sID <= :TOID);\n"
    "end");

// Describes one edit: its object name, label text, source column and maximum length.
struct TEditDef {
    const char *Name;
    const char *Caption;
    const char *FieldName;
    int MaxLength;
};

// In the order of the edit members.
const TEditDef kEdits[] = {
    {"EdName", "客户名称", "CLIENTNAME", 512}, {"EdPersonId", "税务登记号", "PERSONID", 72},
    {"EdAddr1", "地址", "ADDR1", 512},         {"EdPhone", "电话", "PHONE", 72},
    {"EdMPhone", "手机", "MPHONE", 72},        {"EdFax", "FAX", "FAX", 72},
    {"EdQQ", "QQ", "IMQQ", 72},                {"EdMSN", "MSN", "IMMSN", 72},
    {"EdEmail", "电子邮件", "EMAIL", 512},     {"EdBank", "开户银行", "BANK", 512},
    {"EdAccount", "账户", "ACCOUNT", 512},     {"EdWeb", "联系人", "WEBSITE", 512},
    {"EdZipCode", "邮编", "ZIPCODE", 72},
};

// Describes one grid column, each shown 90 pixels wide.
struct TGridColumnDef {
    const char *FieldName;
    const char *Title;
};

const TGridColumnDef kColumns[] = {
    {"SID", "编号"},   {"CLIENTNAME", "客户名称"}, {"ADDR1", "地址"},     {"MPHONE", "手机"},
    {"PHONE", "电话"}, {"FAX", "传真"},            {"BANK", "开户银行"},  {"ACCOUNT", "账户"},
    {"IMQQ", "QQ"},    {"WEBSITE", "联系人"},      {"IMMSN", "MSN"},      {"EMAIL", "电子邮件"},
    {"ZIPCODE", "邮编"},
};

// Every button is 28 pixels high.
TXButton *NewButton(QWidget *owner, const char *name, const QString &caption, int x, int y, int width = 90)
{
    auto *button = new TXButton(owner);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setGeometry(x, y, width, 28);
    return button;
}

} // namespace

TFrmClient::TFrmClient(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("客户信息"));
    resize(1000, 680);
    // The widgets have to exist before the query opens, because the AfterOpen hook fills them.
    BuildControls();
    FClientQuery = NewQuery();
    // Set before OpenSql, so the first open already builds ClientData.
    FClientQuery->AfterOpen = [this](TDataSet *) { ClientAfterOpen(); };
    // Excel output in the search bar is off while loading and is then set from ProgramAdminFlag.
    WenkSqlDbSearch1->BoExcel = false;
    ClientEditMode = 4;
    if (!OpenSql(FClientQuery, kOpenSql, false))
        LogError(QStringLiteral("客户信息: ") + LastSqlError);
    // Mode 4 makes the fields read-only and shows the first client.
    SetEditMode(4);
    WenkSqlDbSearch1->BoExcel = ProgramAdminFlag;
}

TFrmClient::~TFrmClient()
{
    FreeQuery(FClientQuery);
    // The grid is detached before ClientData is deleted, so it holds no pointer to the freed set.
    WenkDbGrid1->SetDataSet(nullptr);
    delete ClientData;
}

void TFrmClient::BuildControls()
{
    WenkSqlDbSearch1 = new TWenkSqlDbSearch(this);
    WenkSqlDbSearch1->setObjectName(QStringLiteral("WenkSqlDbSearch1"));
    WenkSqlDbSearch1->setGeometry(10, 5, 980, 30);
    WenkDbGrid1 = new TWenkDbGrid(this);
    WenkDbGrid1->setObjectName(QStringLiteral("WenkDbGrid1"));
    WenkDbGrid1->setGeometry(10, 40, 980, 330);
    WenkDbGrid1->SetReadOnly(true);
    WenkSqlDbSearch1->SetDbGrid(WenkDbGrid1);
    QList<TDbGridColumn> columns;
    for (const TGridColumnDef &def : kColumns) {
        TDbGridColumn column;
        column.FieldName = QString::fromLatin1(def.FieldName);
        column.Title = QString::fromUtf8(def.Title);
        column.Width = 90;
        columns << column;
    }
    WenkDbGrid1->SetColumns(columns);

    // The order has to follow kEdits, because index i ties each edit to its row there.
    TXEdit **const edits[] = {&EdName, &EdPersonId, &EdAddr1, &EdPhone, &EdMPhone, &EdFax, &EdQQ,
                              &EdMSN,  &EdEmail,    &EdBank,  &EdAccount, &EdWeb, &EdZipCode};
    const int top = 380;
    for (int i = 0; i < int(std::size(kEdits)); ++i) {
        // Three edits to a row, 330 pixels apart and 30 pixels down each row. Index 4 lands at
        // (340, 410), and index 12 at (10, 500).
        const int x = 10 + (i % 3) * 330;
        const int y = top + (i / 3) * 30;
        auto *label = new QLabel(QString::fromUtf8(kEdits[i].Caption), this);
        label->setGeometry(x, y, 80, 24);
        // The second label is kept, because its text changes with the client type.
        if (i == 1)
            LbPersonId = label;
        auto *edit = new TXEdit(this);
        edit->setObjectName(QString::fromLatin1(kEdits[i].Name));
        edit->setMaxLength(kEdits[i].MaxLength);
        edit->setGeometry(x + 85, y, 230, 24);
        *edits[i] = edit;
    }
    auto *descriptLabel = new QLabel(QStringLiteral("备注"), this);
    // The memo sits at y 500, beside the last edit, which is on the same row at x 10.
    descriptLabel->setGeometry(340, top + 120, 80, 24);
    EdDescript = new TXMemo(this);
    EdDescript->setObjectName(QStringLiteral("EdDescript"));
    EdDescript->setGeometry(425, top + 120, 560, 60);
    RdClientType = new TXRadioGroup(this);
    RdClientType->setObjectName(QStringLiteral("RdClientType"));
    RdClientType->setTitle(QStringLiteral("客户类型"));
    RdClientType->SetItems({QStringLiteral("个人"), QStringLiteral("公司")});
    RdClientType->setGeometry(10, top + 150, 320, 80);

    const int buttons = top + 250;
    BtnNew = NewButton(this, "BtnNew", QStringLiteral("新建"), 10, buttons);
    BtnEdit = NewButton(this, "BtnEdit", QStringLiteral("编辑"), 105, buttons);
    BtnCancle = NewButton(this, "BtnCancle", QStringLiteral("取消"), 200, buttons);
    BtnSave = NewButton(this, "BtnSave", QStringLiteral("保存"), 295, buttons);
    BtnDel = NewButton(this, "BtnDel", QStringLiteral("删除"), 390, buttons);
    cyBitBtn1 = NewButton(this, "cyBitBtn1", QStringLiteral("批量删除(慎用)"), 485, buttons, 120);
    BtnClose = NewButton(this, "BtnClose", QStringLiteral("关闭"), 895, buttons);
    PNGButton16 = new TPNGButton(this);
    PNGButton16->setObjectName(QStringLiteral("PNGButton16"));
    PNGButton16->SetCaption(QStringLiteral("从Excel导入客户信息"));
    PNGButton16->setGeometry(610, buttons, 140, 28);
    PNGButton1 = new TPNGButton(this);
    PNGButton1->setObjectName(QStringLiteral("PNGButton1"));
    PNGButton1->SetCaption(QStringLiteral("导出到Excel"));
    PNGButton1->setGeometry(755, buttons, 90, 28);

    connect(BtnNew, &QPushButton::clicked, this, &TFrmClient::BtnNewClick);
    connect(BtnEdit, &QPushButton::clicked, this, &TFrmClient::BtnEditClick);
    connect(BtnCancle, &QPushButton::clicked, this, &TFrmClient::BtnCancleClick);
    connect(BtnSave, &QPushButton::clicked, this, &TFrmClient::BtnSaveClick);
    connect(BtnDel, &QPushButton::clicked, this, &TFrmClient::BtnDelClick);
    connect(cyBitBtn1, &QPushButton::clicked, this, &TFrmClient::cyBitBtn1Click);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(RdClientType, &TXRadioGroup::ItemIndexChanged, this, &TFrmClient::RdClientTypeClick);
    connect(PNGButton16, &QAbstractButton::clicked, this, &TFrmClient::PNGButton16Click);
    connect(PNGButton1, &QAbstractButton::clicked, this, &TFrmClient::PNGButton1Click);
}

void TFrmClient::NewClientDataSet()
{
    // The new set is attached before the old one is deleted, so the grid never points at a freed
    // dataset.
    TWenkDataSet *old = ClientData;
    ClientData = new TWenkDataSet;
    WenkDbGrid1->SetDataSet(ClientData);
    delete old;
}

void TFrmClient::ClientAfterOpen()
{
    NewClientDataSet();
    try {
        // A failed copy is logged, and the grid then shows whatever rows were copied.
        CopyDataSetToMemData(FClientQuery, ClientData);
    } catch (const std::exception &error) {
        LogError(QStringLiteral("客户信息: ") + ExceptionMessage(error));
    }
    // Hooking AfterScroll means that each change of row in the grid refreshes the fields.
    ClientData->AfterScroll = [this](TDataSet *) { ShowClient(); };
    WenkDbGrid1->UpdateFooter();
}

bool TFrmClient::HasCurrentClient() const
{
    return ClientData && ClientData->Active() && !ClientData->IsEmpty();
}

void TFrmClient::ShowClient()
{
    if (!HasCurrentClient())
        return;
    try {
        TXEdit *const edits[] = {EdName, EdPersonId, EdAddr1, EdPhone, EdMPhone, EdFax, EdQQ,
                                 EdMSN,  EdEmail,    EdBank,  EdAccount, EdWeb, EdZipCode};
        for (int i = 0; i < int(std::size(kEdits)); ++i)
            edits[i]->setText(ClientData->FieldByName(QString::fromLatin1(kEdits[i].FieldName))->AsString());
        EdDescript->setPlainText(ClientData->FieldByName(QStringLiteral("DESCRIPT"))->AsString());
        const TField *type = ClientData->FieldByName(QStringLiteral("CLIENTTYPE"));
        // A null or 0 CLIENTTYPE selects personal (index 0), and any other value selects company.
        RdClientType->SetItemIndex(!type->IsNull() && type->AsInteger() != 0 ? kCompany : 0);
        // Called so the tax-number label matches the type just selected.
        RdClientTypeClick();
    } catch (const std::exception &error) {
        LogError(QStringLiteral("客户信息: ") + ExceptionMessage(error));
    }
}

void TFrmClient::RdClientTypeClick()
{
    LbPersonId->setText(RdClientType->ItemIndex() == kCompany ? QStringLiteral("税务登记号") : QStringLiteral("身份证"));
}

void TFrmClient::SetEditMode(int mode)
{
    ClientEditMode = mode;
    // Only modes 0 and 1 make the fields editable.
    const bool editing = mode == 0 || mode == 1;
    TXEdit *const edits[] = {EdName, EdPersonId, EdAddr1, EdPhone, EdMPhone, EdFax, EdQQ,
                             EdMSN,  EdEmail,    EdBank,  EdAccount, EdWeb, EdZipCode};
    for (TXEdit *edit : edits)
        edit->setReadOnly(!editing);
    EdDescript->setReadOnly(!editing);
    RdClientType->setEnabled(editing);
    // A new client starts with empty fields and company selected.
    if (mode == 0) {
        for (TXEdit *edit : edits)
            edit->clear();
        EdDescript->clear();
        RdClientType->SetItemIndex(kCompany);
        RdClientTypeClick();
    }
    BtnNew->setEnabled(!editing);
    BtnEdit->setEnabled(!editing);
    BtnDel->setEnabled(!editing);
    BtnCancle->setEnabled(editing);
    BtnSave->setEnabled(editing);
    // Showing the current row again overwrites unsaved text in the fields.
    if (mode == 4)
        ShowClient();
}

void TFrmClient::BtnNewClick()
{
    SetEditMode(0);
}

void TFrmClient::BtnEditClick()
{
    SetEditMode(1);
}

void TFrmClient::BtnCancleClick()
{
    SetEditMode(4);
}

bool TFrmClient::RunAndRefresh(const QString &statement, const QVariantList &params)
{
    // Only the text appended after mark is logged. If LastSqlError held 120 characters, mid(120)
    // keeps just this failure's part.
    const int mark = int(LastSqlError.size());
    if (ExecAndRefresh(FClientQuery, statement, kReloadSql, params))
        return true;
    LogError(QStringLiteral("客户信息: ") + LastSqlError.mid(mark));
    return false;
}

void TFrmClient::BtnSaveClick()
{
    // A blank name is refused, and the mode stays as it was.
    if (EdName->text().trimmed().isEmpty()) {
        ShowMessageBoxEx(this, QStringLiteral("客户名不能为空"), QStringLiteral("错误"), MB_ICONERROR, false);
        return;
    }
    const int type = RdClientType->ItemIndex() == kCompany ? 1 : 0;
    auto params = [&](int action, int sid) {
        return QVariantList{action,           sid,              EdName->text(),    type,
                            EdPersonId->text(), EdAddr1->text(), EdPhone->text(),  EdMPhone->text(),
                            EdFax->text(),     EdQQ->text(),     EdMSN->text(),    EdEmail->text(),
                            EdBank->text(),    EdAccount->text(), EdWeb->text(),   EdZipCode->text(),
                            EdDescript->toPlainText()};
    };
    // New rows are sent with action 0 and SID -1. After the reload, the cursor moves to the last
    // row of the SID-ordered set.
    if (ClientEditMode == 0) {
        if (RunAndRefresh(kSaveSql, params(0, -1)) && HasCurrentClient())
            ClientData->Last();
    } else if (ClientEditMode == 1 && HasCurrentClient()) {
        const int sid = ClientData->FieldByName(QStringLiteral("SID"))->AsInteger();
        RunAndRefresh(kSaveSql, params(1, sid));
    }
    // The dialog always goes back to display mode, whether or not the save worked.
    SetEditMode(4);
}

void TFrmClient::BtnDelClick()
{
    // Needs a current row and confirmation before deleting.
    if (!HasCurrentClient() || !ConfirmDelete(QString()))
        return;
    RunAndRefresh(kDeleteSql, {ClientData->FieldByName(QStringLiteral("SID"))->AsInteger()});
}

void TFrmClient::cyBitBtn1Click()
{
    // Needs a current row, a confirmation and a range from the dialog, and cancelling any of them
    // stops the delete.
    if (!HasCurrentClient() || !ConfirmDelete(QStringLiteral("确定要删除客户资料？ 可能导致对账数据不准确。")))
        return;
    TAutoDelRange range;
    if (!AskAutoDelRange(range, this))
        return;
    const QString opName = CurrentOperatorName.trimmed();
    if (range.All) {
        RunAndRefresh(kBatchDeleteAllBlock.arg(AppId).arg(kLogGroupBatch),
                      {opName, QStringLiteral("删除全部客户资料 可能导致对账数据不准确")});
    } else {
        const QString message =
            Format(QStringLiteral("删除客户资料  编号从:%d 到：%d 可能导致对账数据不准确"), {range.From, range.To});
        RunAndRefresh(kBatchDeleteRangeBlock.arg(AppId).arg(kLogGroupBatch),
                      {opName, CutAppLogMessage(message).trimmed(), range.From, range.To});
    }
}

void TFrmClient::PNGButton16Click()
{
    {
        TExcelToClient_Frm form(this);
        form.Initialize();
        form.WithAppId = false;
        form.setWindowTitle(QStringLiteral("从Excel导入客户信息"));
        MessageSink()->ExecDialog(&form);
    }
    if (!OpenSql(FClientQuery, kOpenSql, false))
        LogError(QStringLiteral("客户信息: ") + LastSqlError);
}

void TFrmClient::PNGButton1Click()
{
    ExportDBGridToExcel(WenkDbGrid1, QStringLiteral("客户信息"));
}

void TExcelToClient_Frm::BuildTargets()
{
    static const char *const kTargets[][2] = {
        {"CLIENTNAME", "客户名称"}, {"PERSONId", "身份证/税务登记号码"}, {"ADDR1", "地址"}, {"PHONE", "电话"},
        {"mPhone", "手机"},         {"FAX", "传真"},   {"EMAIL", "电子邮件"}, {"IMQQ", "QQ"},  {"IMMSN", "MSN"},
        {"BANK", "开户行"},         {"ACCOUNT", "帐户"}, {"WEBSITE", "联系人"}, {"ZIPCODE", "邮政编码"},
        {"DESCRIPT", "备注"},
    };
    Targets.clear();
    for (const auto &target : kTargets) {
        TExcelToDbInfo info;
        info.FieldName = QString::fromLatin1(target[0]);
        info.Caption = QString::fromUtf8(target[1]);
        info.ValueKind = TExcelToDbInfo::vkText;
        // Only the first target, CLIENTNAME, is required, since Targets is empty only on the first
        // pass. Every target is text.
        info.Required = Targets.isEmpty();
        Targets << info;
    }
}

void TExcelToClient_Frm::SetImportSql()
{
    // An import row counts as a duplicate when an existing client has the same name after trimming
    // both names.
    DuplicateSql = QStringLiteral("select count(*) as \"c1\" from APP_COMM_CLIENT where Trim(CLIENTNAME) = Trim(?);");
    DuplicateField = QStringLiteral("CLIENTNAME");
    InsertHead = QStringLiteral("INSERT INTO APP_COMM_CLIENT (INNERID, SID, STATE, CLIENTTYPE, ");
    // New rows get a generated INNERID and SID, STATE 0 and CLIENTTYPE 1, followed by the mapped
    // columns.
    ValuesHead = QStringLiteral(") values (UUID_TO_CHAR(GEN_UUID()), GEN_ID(GEN_APP_COMM_CLIENTID, 1), 0, 1, ");
}

void TExcelToClient_Frm::SetDuplicateCaption()
{
    // The base class sets up the caption first, and then only the title is replaced.
    TExcelToGoods_Frm::SetDuplicateCaption();
    XRadioGroup1->setTitle(QStringLiteral("当[客户名称]重复时"));
}
