#pragma once
#include <QDialog>

class TFireBirdQuery;
class TWenkDataSet;
class TWenkDbGrid;
class TXButton;
class TXCheckBox;
class TXEdit;

// The password digest stored in PP_USER: 32 lower-case hexadecimal characters.
QString UserPasswordDigest(const QString &password);
// The password new users get: Config.ini [user] DefaultPassword, "824930" when not set.
QString DefaultUserPassword();

// Asks for the name and password of an administrator ("管理员验证").
class TFrmAdminCheck : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAdminCheck(QWidget *owner = nullptr);

    TXEdit *EditUserName;
    TXEdit *EditPassword;
    TXButton *BtnOk;
    TXButton *BtnCancel;
};

// "用户管理": the active users of PP_USER, their passwords, administrator right and print code.
class TFrmUser : public QDialog {
    Q_OBJECT
public:
    explicit TFrmUser(QWidget *owner = nullptr);
    ~TFrmUser() override;

    TWenkDbGrid *DbGrid;
    TWenkDataSet *UserData;
    TXButton *BtnNewUser;
    TXButton *BtnDelete;
    TXCheckBox *CheckAdmin;
    TXButton *BtnChangePassword;
    TXEdit *EditOldPassword;
    TXEdit *EditPassword;
    TXEdit *EditConfirmPassword;
    TXButton *BtnSavePassword;
    TXButton *BtnPrintCode;
    TXButton *BtnClose;

    void BtnNewUserClick();
    void BtnDeleteClick();
    void CheckAdminClick();
    void BtnChangePasswordClick();
    void BtnSavePasswordClick();
    void BtnPrintCodeClick();

    // Reopens the list of active users and moves to the user of that number when it is listed.
    bool RefreshList(int userId = -1);

private:
    void BuildControls();
    // Follows the current row: ticked for an administrator, without running the click handler.
    void ShowAdminState();
    void SetAdminBox(bool ticked);
    bool HasCurrentUser() const;
    int CurrentInt(const char *fieldName) const;
    QString CurrentText(const char *fieldName) const;
    // Active administrators; -1 when the count cannot be read (the error has been shown).
    int ActiveAdminCount();
    // True when the commands that hand out rights may run: no active administrator yet, or one
    // has confirmed name and password during this opening.
    bool ConfirmAdminRight();
    // Runs a statement with commit; on failure shows what it added to the last error.
    bool RunStatement(const QString &sql, const QVariantList &params);

    TFireBirdQuery *FQuery = nullptr;
    bool FAdminConfirmed = false;
};

// Creates the users window, shows it modally and frees it.
void ShowFrmUser();
