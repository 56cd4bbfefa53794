/*
 * Manages the active rows of PP_USER in a modal window. The list is read through the shared query
 * FQuery and copied into the in-memory UserData set that the read-only grid shows. Each change
 * runs a committed statement and then reopens the list, landing on the changed user where its
 * number is known. Creating users, deleting them and changing the administrator mark first pass
 * ConfirmAdminRight, which asks an administrator's name and password at most once per opened
 * window and compares digests. Statement failures are reported by the text they appended to
 * LastSqlError after a recorded length.
 */
#include "FrmUserUtils.h"

#include "AppGlobals.h"
#include "ConfigIni.h"
#include "DbError.h"
#include "FireBirdDb.h"
#include "InputStrFrm.h"
#include "Md5Digest.h"
#include "MemDataRoutines.h"
#include "MessageBoxes.h"
#include "MessageSink.h"
#include "WenkDbGrid.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QLabel>

namespace {

// Second argument WriteAppLog gets for the administrator and password changes recorded here.
constexpr int kLogGroupUsers = 12;
// ISADMIN value that marks an administrator: the box is ticked for it, and the count query counts
// only this value.
constexpr int kAdmin = 11;
// ISADMIN value written when the box is unticked; any value other than kAdmin shows the box clear.
constexpr int kAdminWithdrawn = 10;
// Longest user name and print code accepted; also the maximum length of the name edit in the
// administrator check.
constexpr int kMaxNameLength = 20;

// Only rows with UserStatus 1 are listed; deleting sets the status to 2, so deleted users stay in
// the table but drop out of the list.
const QString kListSql = QStringLiteral("select * from PP_USER where UserStatus = 1;");
// Counts active administrators under the alias c1 that ActiveAdminCount reads.
const QString kAdminCountSql =
    QStringLiteral("select count(*) as \"c1\" from PP_USER where Userstatus = 1 and ISADMIN = 11;");
// Shown when deleting or unticking would leave no active administrator.
const QString kOnlyAdminText = QStringLiteral("当前用户是唯一的一个管理员账户，系统应该有一个管理员账户");

// One grid column: data set field, heading and width in pixels.
struct TGridColumnDef {
    const char *FieldName;
    const char *Title;
    int Width;
};

// Columns RefreshList puts on the grid; their count also tells whether the grid already has them.
const TGridColumnDef kColumns[] = {
    {"USERID", "用户编号", 80},
    {"USERNAME", "用户名", 160},
    {"USERPRINTID", "用户打印编码", 160},
};

// Creates a child button of height 28 at the given place; the owner holds it as a child widget.
TXButton *NewButton(QWidget *owner, const char *name, const QString &caption, int x, int y, int width = 120)
{
    auto *button = new TXButton(owner);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setGeometry(x, y, width, 28);
    return button;
}

// A masked edit ("*" for every character) with its hint as the placeholder text.
TXEdit *NewPasswordEdit(QWidget *owner, const char *name, const QString &hint, int x, int y, int width = 160)
{
    auto *edit = new TXEdit(owner);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    edit->setPlaceholderText(hint);
    edit->setGeometry(x, y, width, 24);
    return edit;
}

// The label is owned by its parent and not kept, since nothing changes it after creation.
void NewLabel(QWidget *owner, const QString &caption, int x, int y, int width = 70)
{
    auto *label = new QLabel(caption, owner);
    label->setGeometry(x, y, width, 24);
}

// Application message box with the 提示 caption; the icon flag is added to MB_OK.
void ShowHint(const QString &text, unsigned icon)
{
    ShowMessageBoxEx(nullptr, text, QStringLiteral("提示"), MB_OK | icon, false);
}

// Shows the failure texts a statement added to LastSqlError since the mark.
void ShowStatementFailure(int mark)
{
    // mark is LastSqlError's length before the statement, so mid keeps only what that statement
    // appended; leading line breaks that separate entries are dropped before it is shown.
    QString added = LastSqlError.mid(mark);
    while (added.startsWith(QLatin1Char('\r')) || added.startsWith(QLatin1Char('\n')))
        added.remove(0, 1);
    ShowError(added);
}

} // namespace

// Stored passwords and every check in this file go through this digest, so changing it would make
// all stored passwords fail to match.
QString UserPasswordDigest(const QString &password)
{
    return Md5DigestToHex(Md5DigestOfText(password));
}

QString DefaultUserPassword()
{
    return GetConfigIni()->ReadString(QStringLiteral("user"), QStringLiteral("DefaultPassword"),
                                      QStringLiteral("824930"));
}

// Only builds the controls; OK and Cancel close the dialog as accepted or rejected, and the caller
// reads the two edits afterwards.
TFrmAdminCheck::TFrmAdminCheck(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("管理员验证"));
    setFixedSize(300, 140);
    NewLabel(this, QStringLiteral("用户名"), 20, 20);
    EditUserName = new TXEdit(this);
    EditUserName->setObjectName(QStringLiteral("EditUserName"));
    EditUserName->setMaxLength(kMaxNameLength);
    EditUserName->setGeometry(100, 20, 170, 24);
    NewLabel(this, QStringLiteral("密码"), 20, 54);
    EditPassword = NewPasswordEdit(this, "EditPassword", QString(), 100, 54, 170);
    BtnOk = NewButton(this, "BtnOk", QStringLiteral("确定"), 60, 96, 80);
    BtnCancel = NewButton(this, "BtnCancel", QStringLiteral("取消"), 160, 96, 80);
    // Enter in either edit presses OK.
    BtnOk->setDefault(true);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The query and data set must exist before BuildControls binds the grid to UserData, and
// RefreshList needs both.
TFrmUser::TFrmUser(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("用户管理"));
    setFixedSize(620, 400);
    FQuery = NewQuery();
    UserData = new TWenkDataSet;
    // Each move of the current row re-reads ISADMIN, so the box shows the new row's state.
    UserData->AfterScroll = [this](TDataSet *) { ShowAdminState(); };
    BuildControls();
    RefreshList();
}

TFrmUser::~TFrmUser()
{
    // Detaches the grid first so it holds no pointer to the data set deleted next.
    DbGrid->SetDataSet(nullptr);
    delete UserData;
    FreeQuery(FQuery);
}

void TFrmUser::BuildControls()
{
    DbGrid = new TWenkDbGrid(this);
    DbGrid->setObjectName(QStringLiteral("DbGrid"));
    DbGrid->setGeometry(10, 10, 420, 380);
    DbGrid->SetReadOnly(true);
    DbGrid->SetDataSet(UserData);

    const int x = 445;
    BtnNewUser = NewButton(this, "BtnNewUser", QStringLiteral("新建用户"), x, 10);
    BtnDelete = NewButton(this, "BtnDelete", QStringLiteral("删除"), x, 44);
    CheckAdmin = new TXCheckBox(this);
    CheckAdmin->setObjectName(QStringLiteral("CheckAdmin"));
    CheckAdmin->setText(QStringLiteral("管理员权限"));
    CheckAdmin->setGeometry(x, 78, 160, 24);
    BtnChangePassword = NewButton(this, "BtnChangePassword", QStringLiteral("修改密码"), x, 108);
    NewLabel(this, QStringLiteral("原密码"), x, 142, 160);
    EditOldPassword = NewPasswordEdit(this, "EditOldPassword", QStringLiteral("请输入原密码"), x, 164);
    NewLabel(this, QStringLiteral("密码"), x, 190, 160);
    EditPassword = NewPasswordEdit(this, "EditPassword", QStringLiteral("请输入密码"), x, 212);
    NewLabel(this, QStringLiteral("确认密码"), x, 238, 160);
    EditConfirmPassword = NewPasswordEdit(this, "EditConfirmPassword", QStringLiteral("请再次输入密码"), x, 260);
    BtnSavePassword = NewButton(this, "BtnSavePassword", QStringLiteral("保存"), x, 290);
    BtnPrintCode = NewButton(this, "BtnPrintCode", QStringLiteral("修改用户打印编码"), x, 326, 160);
    BtnClose = NewButton(this, "BtnClose", QStringLiteral("关闭"), x, 362);
    // The password edits and Save stay disabled until 修改密码 enables them; saving disables them
    // again.
    for (QWidget *widget : {static_cast<QWidget *>(EditOldPassword), static_cast<QWidget *>(EditPassword),
                            static_cast<QWidget *>(EditConfirmPassword), static_cast<QWidget *>(BtnSavePassword)})
        widget->setEnabled(false);

    connect(BtnNewUser, &QPushButton::clicked, this, &TFrmUser::BtnNewUserClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFrmUser::BtnDeleteClick);
    // QCheckBox::clicked fires only for user clicks, not for setChecked, so the handler sees real
    // clicks only.
    connect(CheckAdmin, &QCheckBox::clicked, this, &TFrmUser::CheckAdminClick);
    connect(BtnChangePassword, &QPushButton::clicked, this, &TFrmUser::BtnChangePasswordClick);
    connect(BtnSavePassword, &QPushButton::clicked, this, &TFrmUser::BtnSavePasswordClick);
    connect(BtnPrintCode, &QPushButton::clicked, this, &TFrmUser::BtnPrintCodeClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
}

// Example: RefreshList(7) after changing user 7 moves to the row whose USERID is 7 when it is
// located; with the default -1 it goes to the first row.
bool TFrmUser::RefreshList(int userId)
{
    const int mark = int(LastSqlError.size());
    if (!OpenSql(FQuery, kListSql, true)) {
        ShowStatementFailure(mark);
        return false;
    }
    // A failed copy shows the exception text and returns false before the grid's columns or the
    // box are touched.
    try {
        CopyDataSetToMemData(FQuery, UserData);
    } catch (const std::exception &error) {
        ShowError(ExceptionMessage(error));
        return false;
    }
    // Columns are set only when their count differs, so refreshes after the first keep the grid's
    // existing columns.
    if (DbGrid->ColumnCount() != int(std::size(kColumns))) {
        QList<TDbGridColumn> columns;
        for (const TGridColumnDef &def : kColumns) {
            TDbGridColumn column;
            column.FieldName = QString::fromLatin1(def.FieldName);
            column.Title = QString::fromUtf8(def.Title);
            column.Width = def.Width;
            columns << column;
        }
        DbGrid->SetColumns(columns);
    }
    if (userId >= 0)
        MemDataLocateInt(UserData, QStringLiteral("USERID"), userId);
    else
        UserData->First();
    // Sets the box for the row now current, whether or not a scroll event ran.
    ShowAdminState();
    return true;
}

bool TFrmUser::HasCurrentUser() const
{
    // False before the first successful copy and when no active user is listed; the Current
    // readers then give 0 or an empty text.
    return UserData->Active() && !UserData->IsEmpty();
}

int TFrmUser::CurrentInt(const char *fieldName) const
{
    if (!HasCurrentUser())
        return 0;
    const TField *field = UserData->FindField(QString::fromLatin1(fieldName));
    // A missing field or NULL gives 0, so such a row reads as not an administrator.
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

QString TFrmUser::CurrentText(const char *fieldName) const
{
    if (!HasCurrentUser())
        return QString();
    const TField *field = UserData->FindField(QString::fromLatin1(fieldName));
    return field ? field->AsString() : QString();
}

void TFrmUser::SetAdminBox(bool ticked)
{
    // blockSignals returns the earlier state, restored afterwards, so a caller that had already
    // blocked signals keeps them blocked.
    const bool blocked = CheckAdmin->blockSignals(true);
    CheckAdmin->setChecked(ticked);
    CheckAdmin->blockSignals(blocked);
}

void TFrmUser::ShowAdminState()
{
    SetAdminBox(CurrentInt("ISADMIN") == kAdmin);
}

int TFrmUser::ActiveAdminCount()
{
    // Uses its own query, freed on both the success and the failure path.
    TFireBirdQuery *query = NewQuery();
    const int mark = int(LastSqlError.size());
    // -1 stays when the statement fails; every caller treats a negative count as a refusal.
    int count = -1;
    if (OpenSql(query, kAdminCountSql, true))
        count = query->FieldByName(QStringLiteral("c1"))->AsInteger();
    else
        ShowStatementFailure(mark);
    FreeQuery(query);
    return count;
}

// Example: with 0 active administrators every guarded command passes without a dialog; with 2, the
// dialog appears once, and after a matching name and password later commands in the same window
// skip it.
bool TFrmUser::ConfirmAdminRight()
{
    if (FAdminConfirmed)
        return true;
    const int admins = ActiveAdminCount();
    // A failed count was already shown, so the command is refused without another message.
    if (admins < 0)
        return false;
    // Without any administrator the first one has to be made by someone.
    if (admins == 0)
        return true;

    TFrmAdminCheck check(this);
    if (MessageSink()->ExecDialog(&check) != QDialog::Accepted)
        return false;
    const QString name = check.EditUserName->text();
    const QString digest = UserPasswordDigest(check.EditPassword->text());
    // Only the digest is kept past this point.
    check.EditPassword->clear();

    TFireBirdQuery *query = NewQuery();
    const int mark = int(LastSqlError.size());
    bool accepted = false;
    if (OpenSql(query,
                QStringLiteral("select USERPASSWORD from PP_USER where USERSTATUS = 1 and ISADMIN = 11 and USERNAME = ?;"),
                true, {name})) {
        // Several active administrators may share the name; the loop accepts as soon as any stored
        // digest equals the typed one.
        for (query->First(); !query->Eof() && !accepted; query->Next())
            accepted = query->FieldByName(QStringLiteral("USERPASSWORD"))->AsString() == digest;
    } else {
        // The query is freed before the error is shown, as on the success path.
        FreeQuery(query);
        ShowStatementFailure(mark);
        return false;
    }
    FreeQuery(query);
    if (!accepted) {
        ShowError(QStringLiteral("需要管理员权限"));
        return false;
    }
    FAdminConfirmed = true;
    return true;
}

// Uses FQuery with commit on; the mark ensures only this statement's error text is shown.
bool TFrmUser::RunStatement(const QString &sql, const QVariantList &params)
{
    const int mark = int(LastSqlError.size());
    if (ExecSql(FQuery, sql, true, params))
        return true;
    ShowStatementFailure(mark);
    return false;
}

// Administrator check first, then a name of 1 to 20 characters; a name of only spaces is refused,
// but an accepted name is stored as typed, spaces included.
void TFrmUser::BtnNewUserClick()
{
    if (!ConfirmAdminRight())
        return;
    QString name;
    if (!InputText(QStringLiteral("新建用户名:"), QString(), name))
        return;
    if (name.trimmed().isEmpty()) {
        ShowError(QStringLiteral("新建用户名"));
        return;
    }
    if (name.size() > kMaxNameLength) {
        ShowError(QStringLiteral("新建用户名，最长20"));
        return;
    }
    const QString password = DefaultUserPassword();
    // INNERID comes from the database's UUID function and SID and USERID from two generators;
    // GROUPID is written as -99 and UserStatus 1 makes the user active. The stored password is the
    // digest of the default one.
    if (!RunStatement(QStringLiteral("insert into PP_USER (INNERID, SID, USERNAME, USERPASSWORD, GROUPID, USERID, USERSTATUS) "
                                     "values (UUID_TO_CHAR(GEN_UUID()), gen_id(GEN_PP_USER_ID , 1), ?, ?, -99, "
                                     "gen_id(GEN_PP_USER_USERID , 1), 1);"),
                      {name, UserPasswordDigest(password)}))
        return;
    // The plain default password is shown once so it can be handed to the new user; the brackets
    // only delimit it.
    ShowHint(QStringLiteral("新建用户密码为[") + password + QStringLiteral("]\r\n不含 []"), MB_ICONINFORMATION);
    RefreshList();
}

// Deleting only sets UserStatus to 2. An administrator row is refused when the count is 1 or less,
// since that row is then the last active administrator.
void TFrmUser::BtnDeleteClick()
{
    if (!HasCurrentUser() || !ConfirmAdminRight())
        return;
    if (CurrentInt("ISADMIN") == kAdmin) {
        const int admins = ActiveAdminCount();
        if (admins < 0)
            return;
        if (admins <= 1) {
            ShowHint(kOnlyAdminText, MB_ICONERROR);
            return;
        }
    }
    if (ShowMessageBoxEx(nullptr, QStringLiteral("确定要删除用户?"), QStringLiteral("提示"), MB_YESNO | MB_ICONQUESTION,
                         false) != IDYES)
        return;
    if (RunStatement(QStringLiteral("update PP_USER set Userstatus = 2  where UserID = ? ;"), {CurrentInt("USERID")}))
        RefreshList();
}

// The box has already changed when clicked arrives, so each refusal puts it back: by reversing it,
// by re-reading the row, or by ticking it again.
void TFrmUser::CheckAdminClick()
{
    const bool ticked = CheckAdmin->isChecked();
    if (!HasCurrentUser()) {
        SetAdminBox(!ticked);
        return;
    }
    if (!ConfirmAdminRight()) {
        ShowAdminState();
        return;
    }
    const int userId = CurrentInt("USERID");
    const QString userName = CurrentText("USERNAME");
    // Only unticking a current administrator needs the count; ticking never lowers it.
    if (!ticked && CurrentInt("ISADMIN") == kAdmin) {
        const int admins = ActiveAdminCount();
        if (admins < 0) {
            ShowAdminState();
            return;
        }
        if (admins <= 1) {
            SetAdminBox(true);
            ShowHint(kOnlyAdminText, MB_ICONERROR);
            return;
        }
    }
    // kAdmin grants the mark, kAdminWithdrawn removes it.
    if (!RunStatement(QStringLiteral("update PP_USER set ISADMIN = ?  where UserID = ?;"),
                      {ticked ? kAdmin : kAdminWithdrawn, userId})) {
        ShowAdminState();
        return;
    }
    // The log names the user read before the refresh, so it is the one that changed.
    WriteAppLog(AppId, kLogGroupUsers, CurrentOperatorName,
                (ticked ? QStringLiteral("设置管理员权限:") : QStringLiteral("取消管理员权限:")) + userName);
    RefreshList(userId);
}

// Only switches the edits on; nothing is checked until Save.
void TFrmUser::BtnChangePasswordClick()
{
    EditOldPassword->setEnabled(true);
    EditPassword->setEnabled(true);
    EditConfirmPassword->setEnabled(true);
    BtnSavePassword->setEnabled(true);
    BtnChangePassword->setEnabled(false);
}

void TFrmUser::BtnSavePasswordClick()
{
    // The edits are disabled first, so every outcome ends editing; their texts are not cleared.
    EditOldPassword->setEnabled(false);
    EditPassword->setEnabled(false);
    EditConfirmPassword->setEnabled(false);
    BtnSavePassword->setEnabled(false);
    BtnChangePassword->setEnabled(true);
    if (!HasCurrentUser())
        return;

    const int userId = CurrentInt("USERID");
    TFireBirdQuery *query = NewQuery();
    const int mark = int(LastSqlError.size());
    // The stored digest, SID and name are read fresh from the table for the current USERID, not
    // from UserData.
    if (!OpenSql(query, QStringLiteral("select * from PP_USER where UserStatus = 1 and userid = ?;"), true, {userId})) {
        FreeQuery(query);
        ShowStatementFailure(mark);
        return;
    }
    const bool found = !query->Eof();
    const QString stored = found ? query->FieldByName(QStringLiteral("USERPASSWORD"))->AsString() : QString();
    const int sid = found ? query->FieldByName(QStringLiteral("SID"))->AsInteger() : 0;
    const QString userName = found ? query->FieldByName(QStringLiteral("USERNAME"))->AsString() : QString();
    FreeQuery(query);
    // A missing row and a wrong old password give the same message.
    if (!found || stored != UserPasswordDigest(EditOldPassword->text())) {
        ShowError(QStringLiteral("请输入旧密码"));
        return;
    }
    if (EditPassword->text() != EditConfirmPassword->text()) {
        ShowError(QStringLiteral("两次输入的密码不相同"));
        return;
    }
    // Keyed by the SID read from the same row as the checked digest.
    if (!RunStatement(QStringLiteral("update PP_USER set UserPassword = ?  where SID = ? ;"),
                      {UserPasswordDigest(EditPassword->text()), sid}))
        return;
    WriteAppLog(AppId, kLogGroupUsers, CurrentOperatorName, QStringLiteral("修改密码:") + userName);
    RefreshList(userId);
    ShowMessageBoxEx(nullptr, QStringLiteral("执行完毕!"), QStringLiteral("修改密码"), MB_OK | MB_ICONINFORMATION, false);
}

void TFrmUser::BtnPrintCodeClick()
{
    if (!HasCurrentUser())
        return;
    // USERID only positions the list after the refresh; the update itself is keyed by SID.
    const int userId = CurrentInt("USERID");
    const int sid = CurrentInt("SID");
    QString code;
    if (!InputText(QStringLiteral("用户打印编码:"), QString(), code))
        return;
    if (code.trimmed().isEmpty()) {
        ShowError(QStringLiteral("用户打印编码"));
        return;
    }
    if (code.size() > kMaxNameLength) {
        ShowError(QStringLiteral("用户打印编码，最长20"));
        return;
    }
    if (RunStatement(QStringLiteral("update PP_USER set USERPRINTID = ?  where SID = ? ;"), {code, sid}))
        RefreshList(userId);
}

void ShowFrmUser()
{
    // The form lives on the stack, so its destructor frees the data set and query when the dialog
    // closes.
    TFrmUser form;
    MessageSink()->ExecDialog(&form);
}
