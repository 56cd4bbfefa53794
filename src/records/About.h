#pragma once
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The about box "关于...": the program's title and version, and facts of the open main database.
class TAbout : public QDialog {
    Q_OBJECT
public:
    explicit TAbout(QWidget *owner = nullptr);

    QLabel *Picture;
    QTabWidget *PageControl;
    QWidget *PageApp;
    QWidget *PageDatabase;
    QLabel *Lbl_App_info;
    QLabel *Lbl_App_Ver;
    QPlainTextEdit *XMemo1;
    QLabel *LabelResolution;
    QPushButton *XOk1;

    // The version label's text.
    static QString VersionText();
    // The memo's lines about the main database (none when it is not open).
    static QStringList DatabaseLines();

    void XOk1Click();

private:
    void FormCreate();
};

// Creates the box, shows it modally and frees it.
void ShowAbout(QWidget *owner = nullptr);
