/*
 * Tests the user-management window and the user password digest against a real Firebird database.
 * The fixture opens the program's database and sends every modal dialog through a recording
 * message sink. While TFrmUser is shown, a test body drives its buttons. Input boxes are answered
 * from the sink's text queue and administrator checks from a queue of credentials. Results are
 * read back with isql after the main connection is closed, so assertions see committed rows rather
 * than the window's list. The digest test compares UserPasswordDigest with the system md5sum over
 * the bytes the stored rows were computed from.
 */
#include "AppFolder.h"
#include "ConfigIni.h"
#include "FireBirdDb.h"
#include "FrmUserUtils.h"
#include "IniFile.h"
#include "InputStrFrm.h"
#include "MessageSink.h"
#include "PngButton.h"
#include "TestSupport.h"
#include "ValidateEdit.h"
#include "WenkDbGrid.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QLabel>
#include <QRegularExpression>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The bytes the stored digest covers: for fewer than 64 characters, the first n bytes of the
// UTF-16LE form, n being the number of characters.
QByteArray DigestedBytes(const QString &text)
{
    // Each UTF-16 code unit becomes two bytes in host order, so the array holds twice text.size()
    // bytes and left() keeps half of them. For example, "abcdef" gives 12 bytes, of which 6 are
    // kept.
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return utf16.left(text.size());
}

QString Md5sum(const QByteArray &bytes)
{
    QByteArray out;
    // RunProgram feeds the bytes to md5sum on stdin. A nonzero exit is only a non-fatal failure,
    // so the caller still receives whatever was printed.
    EXPECT_EQ(RunProgram("md5sum", {}, bytes, &out), 0);
    // md5sum prints 32 hex digits followed by the input name, so the first 32 bytes are the digest
    // alone.
    return QString::fromLatin1(out.left(32));
}

TEST(UserPasswordDigest, CoversTheBytesTheStoredRowsRelyOn)
{
    static const char *const kPasswords[] = {
        "",                      // nothing digested
        "a",                     // one byte: "a"
        "abc",                   // "a", 0, "b"
        "824930",                // the shipped default: only "824" counts
        "abcdef",
        "密码",                  // both bytes of the first character only
        "管理员Admin01",          // mixed scripts
        "Passw0rd with blanks ",
        "0123456789012345678901234567890123456789012345678901234567890",   // 61 characters
    };
    // The fixed digest pins the loop's reference. Without it, a DigestedBytes that chose the wrong
    // bytes would still agree with itself through md5sum.
    EXPECT_EQ(UserPasswordDigest("abc"), "7086e5d0f252afb02533aa568ca88533");
    for (const char *password : kPasswords) {
        const QString text = QString::fromUtf8(password);
        // The loop makes one assertion per password, so each failure is tagged with the password
        // that caused it.
        SCOPED_TRACE(password);
        EXPECT_EQ(UserPasswordDigest(text), Md5sum(DigestedBytes(text)));
    }
    // The rule's weakness, kept for the stored rows: the second half of an ASCII password is not read.
    EXPECT_EQ(UserPasswordDigest("abcdef"), UserPasswordDigest("abcxyz"));
}

// The fixture answers every dialog the code under test opens modally, and it counts administrator
// checks across the whole test.
class FrmUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        Open();
        // The value AnswerDialog returns is the result the window code sees from its modal call.
        Sink.DialogHandler = [this](QDialog *dialog) { return AnswerDialog(dialog); };
    }
    void TearDown() override { CloseMainDatabase(); }
    void Open() { OpenMainDatabase("db\\QELV_DATA3.FDB"); }

    // Opens the window modally through the sink and runs the body while it is shown.
    void RunWindow(const std::function<void(TFrmUser &)> &body)
    {
        // The body is kept only while ShowFrmUser runs. A TFrmUser shown afterwards finds Body
        // empty and is simply closed.
        Body = body;
        ShowFrmUser();
        Body = nullptr;
    }
    int AnswerDialog(QDialog *dialog)
    {
        // The user window runs the body while it is open, then reports Rejected to its caller.
        if (auto *form = qobject_cast<TFrmUser *>(dialog)) {
            if (Body)
                Body(*form);
            return QDialog::Rejected;
        }
        if (auto *input = qobject_cast<TFrmInputStr *>(dialog)) {
            // Each prompt label is recorded, so tests can check what was asked, or that nothing
            // was.
            Prompts << input->JvHTLabel1->text();
            // With no queued answer the box is cancelled, which the window treats as the user
            // backing out.
            if (Sink.TextAnswers.empty())
                return QDialog::Rejected;
            // The answer is typed and the OK button clicked, so the input box's own checks decide
            // the returned result.
            input->Edit->SetText(Sink.TextAnswers.front());
            Sink.TextAnswers.pop_front();
            input->PNGButton1->click();
            return input->result();
        }
        if (auto *check = qobject_cast<TFrmAdminCheck *>(dialog)) {
            // Every administrator check is counted, including refused ones. Title and masked
            // password echo are asserted on each.
            ++AdminChecks;
            EXPECT_EQ(check->windowTitle(), "管理员验证");
            EXPECT_EQ(check->EditPassword->echoMode(), QLineEdit::Password);
            // Each check consumes one credential pair; an empty queue refuses the check.
            if (Credentials.empty())
                return QDialog::Rejected;
            check->EditUserName->setText(Credentials.front().first);
            check->EditPassword->setText(Credentials.front().second);
            Credentials.pop_front();
            return QDialog::Accepted;
        }
        return QDialog::Rejected;
    }

    // Values printed by Firebird's own isql in list mode, one per selected column and row.
    QStringList Isql(const QString &sql)
    {
        // The main connection is closed while isql runs on the same file, then reopened so later
        // steps of the test can use it again.
        CloseMainDatabase();
        const QString out = RunIsql(Folder.File("db/QELV_DATA3.FDB"), "set list on;\n" + sql);
        Open();
        QStringList values;
        // In list mode isql prints each value on its own line as the column name, blanks, then the
        // value. For example, "USERSTATUS   1" yields "1", and a null yields "<null>".
        static const QRegularExpression line("^\\S+ +(.*)$", QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(out); it.hasNext();)
            values << it.next().captured(1).remove('\r');
        return values;
    }

    void CreateUser(TFrmUser &form, const QString &name)
    {
        Sink.TextAnswers.push_back(name);
        form.BtnNewUser->click();
    }
    // Moves the window's list to the user of that name.
    void SelectUser(TFrmUser &form, const QString &name)
    {
        // A failing ASSERT here returns only from this helper; the calling test body carries on.
        ASSERT_TRUE(form.UserData->Locate("USERNAME", name)) << name.toStdString();
    }
    void MakeAdmin(const QString &name)
    {
        // The update writes 11 straight into the table, the same value the window stores when it
        // grants the right.
        ASSERT_TRUE(ExecSqlCommit("update PP_USER set ISADMIN = 11 where USERNAME = ?", {name}));
    }
    // Returns an empty text when no message box has been shown yet.
    QString LastBoxText() const { return Sink.LastBox() ? Sink.LastBox()->Text : QString(); }

    TTempProgramFolder Folder{true};
    TRecordingMessageSink Sink;
    // Guard is declared after Sink, so it is destroyed first and the sink is never left installed
    // after its own destruction.
    TMessageSinkGuard Guard{&Sink};
    std::function<void(TFrmUser &)> Body;
    // Pairs of user name and password, consumed front first, one per administrator check.
    std::deque<std::pair<QString, QString>> Credentials;
    int AdminChecks = 0;
    QStringList Prompts;   // of the input boxes shown
};

TEST_F(FrmUser, CreatesUsersWithTheConfiguredDefaultPassword)
{
    struct TRow {
        const char *Configured;   // nullptr: no key in Config.ini
        const char *Password;
    };
    // The first row writes no key, so creation falls back to "824930"; the second row configures
    // "abcdef".
    static const TRow kRows[] = {{nullptr, "824930"}, {"abcdef", "abcdef"}};
    int number = 0;
    for (const TRow &row : kRows) {
        SCOPED_TRACE(row.Password);
        if (row.Configured)
            GetConfigIni()->WriteString("user", "DefaultPassword", row.Configured);
        // The counter gives each pass a fresh name and is also the expected row count and USERID.
        const QString name = QStringLiteral("用户%1").arg(++number);
        Prompts.clear();
        RunWindow([&](TFrmUser &form) {
            CreateUser(form, name);
            EXPECT_EQ(Sink.LastBox()->Caption, "提示");
            EXPECT_EQ(LastBoxText(), QStringLiteral("新建用户密码为[%1]\r\n不含 []").arg(row.Password));
            // The list is expected to hold every user created so far in this test, so it was
            // reopened after the insert.
            EXPECT_EQ(form.UserData->RecordCount(), number) << "the list is reopened";
            EXPECT_EQ(Prompts.value(0), "新建用户名:");
            QStringList titles;
            for (int column = 0; column < form.DbGrid->ColumnCount(); ++column)
                titles << form.DbGrid->Columns(column).FieldName + "=" + form.DbGrid->Columns(column).Title;
            EXPECT_EQ(titles, QStringList({"USERID=用户编号", "USERNAME=用户名", "USERPRINTID=用户打印编码"}));
        });
        const QStringList values =
            Isql(QStringLiteral("select USERSTATUS, GROUPID, USERPASSWORD, coalesce(ISADMIN, -1) as ADM, USERID, "
                                "char_length(INNERID) as IDLEN from PP_USER where USERNAME = '%1';").arg(name));
        // Six columns of one row; any other count means the user row is missing or duplicated.
        ASSERT_EQ(values.size(), 6) << values.join('|').toStdString();
        EXPECT_EQ(values[0], "1");
        // New users are stored with status 1 and group -99.
        EXPECT_EQ(values[1], "-99");
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(values[2]).hasMatch()) << values[2].toStdString();
        EXPECT_EQ(values[2], UserPasswordDigest(row.Password));
        EXPECT_EQ(values[3], "-1") << "a new user is no administrator";
        EXPECT_EQ(values[4], QString::number(number));
        EXPECT_EQ(values[5], "36");
    }
    // No administrator exists in this test, so no create prompted a credentials check.
    EXPECT_EQ(AdminChecks, 0) << "without an administrator nobody is asked";
}

TEST_F(FrmUser, NameAndPrintCodeLimits)
{
    struct TRow {
        QString Answer;
        QString Refusal;   // empty: accepted and stored as typed
    };
    // The name is 20 characters, the last one CJK, so the limit is counted in characters.
    const QString twenty = QString(19, 'n') + QStringLiteral("名");
    // A name of 21 characters is refused. Leading and trailing blanks are kept. A name that is
    // blank or empty is refused with the plain prompt text.
    const TRow kNames[] = {
        {twenty, ""},
        {twenty + "x", "新建用户名，最长20"},
        {"  blank ends ", ""},
        {"   ", "新建用户名"},
        {"", "新建用户名"},
    };
    const TRow kCodes[] = {
        {QString(20, '7'), ""},
        {QString(21, '7'), "用户打印编码，最长20"},
        {"   ", "用户打印编码"},
        {" P-01 ", ""},
    };
    RunWindow([&](TFrmUser &form) {
        for (const TRow &row : kNames) {
            SCOPED_TRACE(row.Answer.toStdString());
            const int before = form.UserData->RecordCount();
            // Requests are cleared per row so that LastBox and BoxTexts refer to this attempt
            // only.
            Sink.Requests.clear();
            CreateUser(form, row.Answer);
            if (row.Refusal.isEmpty()) {
                EXPECT_EQ(form.UserData->RecordCount(), before + 1);
                EXPECT_TRUE(form.UserData->Locate("USERNAME", row.Answer));
            } else {
                EXPECT_EQ(form.UserData->RecordCount(), before);
                EXPECT_EQ(Sink.LastBox()->Caption, "错误");
                EXPECT_EQ(LastBoxText(), row.Refusal);
            }
        }
        // Print codes are tried on the 20-character user. Each accepted code replaces the previous
        // one.
        SelectUser(form, twenty);
        for (const TRow &row : kCodes) {
            SCOPED_TRACE(row.Answer.toStdString());
            Sink.Requests.clear();
            Sink.TextAnswers.push_back(row.Answer);
            form.BtnPrintCode->click();
            if (row.Refusal.isEmpty()) {
                // An accepted code shows no box at all.
                EXPECT_TRUE(Sink.BoxTexts().isEmpty());
                EXPECT_EQ(form.UserData->FieldByName("USERPRINTID")->AsString(), row.Answer) << "the list stays on the user";
            } else {
                EXPECT_EQ(LastBoxText(), row.Refusal);
            }
        }
    });
    // Brackets make blanks visible. One row carries a print code: the 20-character user, left with
    // the last accepted code, whose blanks are kept.
    EXPECT_EQ(Isql("select '[' || USERNAME || ']' as N, '[' || USERPRINTID || ']' as P from PP_USER "
                   "where USERPRINTID is not null;"),
              QStringList({"[" + twenty + "]", "[ P-01 ]"}));
    // Only the name with leading blanks was stored with them; the blank-only names never reached
    // the table.
    EXPECT_EQ(Isql("select '[' || USERNAME || ']' as N from PP_USER where USERNAME starting with ' ';"),
              QStringList({"[  blank ends ]"}));
}

TEST_F(FrmUser, RightsNeedAnAdministratorOncePerOpening)
{
    RunWindow([&](TFrmUser &form) {
        CreateUser(form, "boss");
        // The first administrator is made without a check: there is nobody to ask.
        SelectUser(form, "boss");
        form.CheckAdmin->click();
        EXPECT_TRUE(form.CheckAdmin->isChecked());
    });
    EXPECT_EQ(AdminChecks, 0);
    ASSERT_EQ(Isql("select ISADMIN from PP_USER where USERNAME = 'boss';"), QStringList({"11"}));

    RunWindow([&](TFrmUser &form) {
        // A wrong password refuses the check. The create then stops before the name prompt, with
        // the user count unchanged.
        Credentials = {{"boss", "wrong"}};
        Sink.Requests.clear();
        Prompts.clear();
        form.BtnNewUser->click();
        EXPECT_EQ(LastBoxText(), "需要管理员权限");
        EXPECT_EQ(Sink.LastBox()->Caption, "错误");
        EXPECT_TRUE(Prompts.isEmpty()) << "no name asked";
        EXPECT_EQ(form.UserData->RecordCount(), 1);

        // An unknown user is refused as well, and the box keeps its ticked state.
        Credentials = {{"nobody", "824930"}};
        form.CheckAdmin->click();
        EXPECT_TRUE(form.CheckAdmin->isChecked()) << "a refused click leaves the box as it was";

        // The third check succeeds. The create after it asks nothing more, because the
        // confirmation lasts for this opening of the window.
        Credentials = {{"boss", "824930"}};
        CreateUser(form, "clerk");
        EXPECT_EQ(form.UserData->RecordCount(), 2);
        CreateUser(form, "clerk2");
        EXPECT_EQ(form.UserData->RecordCount(), 3);
    });
    EXPECT_EQ(AdminChecks, 3) << "two refusals, then one confirmation for the rest of the opening";

    RunWindow([&](TFrmUser &form) {
        SelectUser(form, "clerk2");
        // The Yes answer is never used, because the check is refused first: Credentials is empty.
        Sink.BoxAnswers.push_back(IDYES);
        form.BtnDelete->click();
        EXPECT_EQ(form.UserData->RecordCount(), 3) << "refused without credentials";
    });
    EXPECT_EQ(AdminChecks, 4) << "a new opening asks again";
}

TEST_F(FrmUser, LastAdministratorIsKept)
{
    RunWindow([&](TFrmUser &form) {
        CreateUser(form, "a1");
        CreateUser(form, "a2");
        CreateUser(form, "plain");
    });
    // a1 is made administrator between openings, so the next opening starts with one
    // administrator.
    MakeAdmin("a1");
    Credentials = {{"a1", "824930"}};
    const QString onlyAdmin = "当前用户是唯一的一个管理员账户，系统应该有一个管理员账户";
    RunWindow([&](TFrmUser &form) {
        SelectUser(form, "a1");
        EXPECT_TRUE(form.CheckAdmin->isChecked());
        // Deleting the only administrator is refused with a notice, before any delete confirmation
        // is asked.
        form.BtnDelete->click();
        EXPECT_EQ(LastBoxText(), onlyAdmin);
        EXPECT_EQ(Sink.LastBox()->Caption, "提示");
        EXPECT_EQ(form.UserData->RecordCount(), 3);
        // Unticking the only administrator is refused the same way, and the box is ticked again.
        form.CheckAdmin->click();
        EXPECT_EQ(LastBoxText(), onlyAdmin);
        EXPECT_TRUE(form.CheckAdmin->isChecked()) << "ticked again";

        SelectUser(form, "plain");
        EXPECT_FALSE(form.CheckAdmin->isChecked()) << "the box follows the row";
        SelectUser(form, "a2");
        // Now that a2 is administrator too, a1 can lose the right.
        form.CheckAdmin->click();
        // With two administrators, one of them can go.
        SelectUser(form, "a1");
        form.CheckAdmin->click();
        EXPECT_FALSE(form.CheckAdmin->isChecked());
        EXPECT_EQ(form.UserData->FieldByName("USERNAME")->AsString(), "a1") << "back on the same row";
        SelectUser(form, "plain");
        // No keeps the row. Yes then removes it from the list.
        Sink.BoxAnswers.push_back(IDNO);
        form.BtnDelete->click();
        EXPECT_EQ(LastBoxText(), "确定要删除用户?");
        EXPECT_EQ(form.UserData->RecordCount(), 3) << "answered No";
        Sink.BoxAnswers.push_back(IDYES);
        form.BtnDelete->click();
        EXPECT_FALSE(form.UserData->Locate("USERNAME", "plain")) << "gone from the list";
    });
    // Rows are ordered by SID. Removing a1's right stores 10 rather than null. The deleted user
    // stays in the table with status 2.
    EXPECT_EQ(Isql("select USERNAME, USERSTATUS, coalesce(ISADMIN, -1) as A from PP_USER order by SID;"),
              QStringList({"a1", "1", "10", "a2", "1", "11", "plain", "2", "-1"}));
    // Only the two rights changes that went through are logged, in order.
    EXPECT_EQ(Isql("select MSG from PP_LOG where IGROUP = 12 and OPNAME = 'admin' order by ID;"),
              QStringList({"设置管理员权限:a2", "取消管理员权限:a1"}));
}

TEST_F(FrmUser, ChangesPasswordsAfterTheOldOne)
{
    struct TRow {
        const char *Old;
        const char *New;
        const char *Confirm;
        const char *Message;   // caption "错误" unless it is the success message
    };
    static const TRow kRows[] = {
        {"000000", "n1", "n1", "请输入旧密码"},
        {"824930", "n1", "n2", "两次输入的密码不相同"},
        {"824930", "新密码1", "新密码1", "执行完毕!"},
        {"824930", "x", "x", "请输入旧密码"},   // the old password no longer works
    };
    RunWindow([&](TFrmUser &form) {
        CreateUser(form, "u1");
        CreateUser(form, "u2");
        SelectUser(form, "u2");
        for (const TRow &row : kRows) {
            SCOPED_TRACE(row.Message);
            // The button unlocks the password fields. Saving locks them again, whether it
            // succeeded or not.
            form.BtnChangePassword->click();
            EXPECT_TRUE(form.EditOldPassword->isEnabled() && form.BtnSavePassword->isEnabled());
            EXPECT_FALSE(form.BtnChangePassword->isEnabled());
            EXPECT_EQ(form.EditPassword->echoMode(), QLineEdit::Password);
            form.EditOldPassword->setText(QString::fromUtf8(row.Old));
            form.EditPassword->setText(QString::fromUtf8(row.New));
            form.EditConfirmPassword->setText(QString::fromUtf8(row.Confirm));
            form.BtnSavePassword->click();
            EXPECT_FALSE(form.EditOldPassword->isEnabled() || form.BtnSavePassword->isEnabled());
            EXPECT_TRUE(form.BtnChangePassword->isEnabled());
            EXPECT_EQ(LastBoxText(), QString::fromUtf8(row.Message));
            EXPECT_EQ(Sink.LastBox()->Caption, QString::fromUtf8(row.Message) == "执行完毕!" ? "修改密码" : "错误");
        }
    });
    // u1 keeps the default digest; only u2's row changed.
    EXPECT_EQ(Isql("select USERPASSWORD from PP_USER order by SID;"),
              QStringList({UserPasswordDigest("824930"), UserPasswordDigest("新密码1")}));
    // Only the successful change was logged.
    EXPECT_EQ(Isql("select MSG from PP_LOG where IGROUP = 12;"), QStringList({"修改密码:u2"}));
}

TEST_F(FrmUser, FailedStatementsShowTheErrorAndClaimNothing)
{
    RunWindow([&](TFrmUser &form) { CreateUser(form, "u1"); });
    // Every update of PP_USER now raises, so both the rights change and the password save fail
    // inside the database.
    ASSERT_TRUE(ExecSqlCommit("create exception E_USER_LOCKED 'user rows are locked'"));
    ASSERT_TRUE(ExecSqlCommit("create trigger PP_USER_LOCK for PP_USER before update as begin exception E_USER_LOCKED; end"));
    RunWindow([&](TFrmUser &form) {
        Sink.Requests.clear();
        form.CheckAdmin->click();
        EXPECT_FALSE(form.CheckAdmin->isChecked()) << "the box returns to its state";
        form.BtnChangePassword->click();
        form.EditOldPassword->setText("824930");
        form.EditPassword->setText("n");
        form.EditConfirmPassword->setText("n");
        form.BtnSavePassword->click();
        const QStringList texts = Sink.BoxTexts();
        // One box per failed statement, each carrying the exception's message.
        ASSERT_EQ(texts.size(), 2) << texts.join('|').toStdString();
        for (const QString &text : texts)
            EXPECT_TRUE(text.contains("user rows are locked")) << text.toStdString();
        EXPECT_EQ(Sink.LastBox()->Caption, "错误");
    });
    // Without GROUPID, the insert a new user needs fails, and the column name shows in the error.
    ASSERT_TRUE(ExecSqlCommit("alter table PP_USER drop GROUPID"));
    RunWindow([&](TFrmUser &form) {
        Sink.Requests.clear();
        CreateUser(form, "u2");
        ASSERT_EQ(Sink.BoxTexts().size(), 1);
        EXPECT_TRUE(LastBoxText().contains("GROUPID")) << LastBoxText().toStdString();
        EXPECT_EQ(form.UserData->RecordCount(), 1);
    });
    // None of the failed statements left a log row or changed the user.
    EXPECT_EQ(Isql("select count(*) as C from PP_LOG where IGROUP = 12;"), QStringList({"0"}));
    EXPECT_EQ(Isql("select coalesce(ISADMIN, -1) as A, USERPASSWORD from PP_USER;"),
              QStringList({"-1", UserPasswordDigest("824930")}));
}

} // namespace
