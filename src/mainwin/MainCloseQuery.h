#pragma once
#include <QDialog>

class TXExit;
class TXLabel;
class TXOk;
class TXRadioButton;

// Set by the close dialog's OK when a closing choice is selected; read by the close query.
extern bool CloseQueryResult;

// The close dialog: stay, close, or close and start the backup program.
class TCloseQueryFrm : public QDialog {
    Q_OBJECT
public:
    explicit TCloseQueryFrm(QWidget *owner = nullptr);
    void FormCreate(QObject *sender);
    void XOk1Click(QObject *sender);
    void XExit1Click(QObject *sender);

    TXRadioButton *XRadioButton1;   // "继续使用程序"
    TXRadioButton *XRadioButton2;   // "关闭程序"
    TXRadioButton *XRadioButton3;   // "关闭程序并备份数据"
    TXLabel *XLabel1;               // "未找到备份程序"
    TXOk *XOk1;
    TXExit *XExit1;
};

// The backup program, looked for in the program folder.
extern const QString BackupProgramName;
