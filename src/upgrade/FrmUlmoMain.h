#pragma once
#include "UlmoFile.h"

#include <QDialog>
#include <QMainWindow>
#include <vector>

class QLabel;
class QPushButton;
class TPNGButton;
class TXListBox;
class TXMemo;
class TXProgressBar;

// The program's title (task bar and plain messages).
extern const char *const UlmoApplicationTitle;

// The main window of the upgrade program Ulmo: the upgrade files of the folder Ulmo/, the log, and
// the commands to upgrade, back up, save the log and show the about box.
class TFrmUlmoMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmUlmoMain(QWidget *parent = nullptr);

    TXListBox *XListBox1;
    TXMemo *Memo1;
    QLabel *LblFiles;
    QLabel *LblLog;
    QLabel *LblNote;
    QLabel *LblVersion;
    TPNGButton *PNGButton1;     // save the log
    TPNGButton *PNGButton2;     // about box
    TPNGButton *PNGButton3;     // "升级"
    TPNGButton *PNGButton4;     // "备份"
    TXProgressBar *XProgressBar1;
    QPushButton *Button1;       // hidden, the upgrade command
    QPushButton *Button2;       // hidden
    QPushButton *Button3;       // hidden

    // Loads and lists the upgrade files; enables "升级" when their sequence is complete.
    void FormCreate();
    // The upgrade command.
    void Button1Click();
    void PNGButton1Click();
    void PNGButton2Click();
    void PNGButton4Click();

    const std::vector<UlmoFileRec> &UpgradeFiles() const { return FUpgradeFiles; }
    void AddLog(const QString &line);

private:
    void CreateControls();

    std::vector<UlmoFileRec> FUpgradeFiles;
    bool FSequenceComplete = false;
};

// The about box of the upgrade program.
class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget *owner = nullptr);
    QLabel *LblTitle;
    QPushButton *BtnOk;
};
