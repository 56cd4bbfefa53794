#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TMylinkEx;

// The users' group window "加入QQ群": the group number to copy and the group's page. Closing it,
// in any way, opens the page.
class TInfoFrm : public QDialog {
    Q_OBJECT
public:
    explicit TInfoFrm(QWidget *owner = nullptr);

    QLabel *LabelNumber;
    QLineEdit *EditNumber;
    QPushButton *BtnCopy;
    TMylinkEx *LinkGroupPage;
    QPushButton *BtnClose;

    // Config.ini [WebLinks] UserGroupNumber (empty when missing).
    static QString GroupNumber();
    // Config.ini [WebLinks] UserGroupPage, else the local help page; an http(s) address gets the
    // group number as its query.
    static QString GroupPageUrl();

    void BtnCopyClick();
    void LinkGroupPageClick();
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void OpenGroupPage();
    bool FPageOpened = false;
};

// Creates the window, shows it modally and frees it.
void ShowInfoFrm();
