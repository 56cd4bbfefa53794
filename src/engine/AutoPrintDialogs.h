#pragma once
#include <QDialog>

class QLabel;
class QTimer;
class TJvValidateEdit;
class TXBitBtn;
class TXOk;

// Repeat printing of the last job: how many times and how many seconds apart. The interval is
// kept in Config.ini [Animal] RePrintTick.
class TFrmRePrintComm : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRePrintComm(QWidget *owner = nullptr);

    QLabel *Label1;               // "打印次数"
    TJvValidateEdit *RP_edit1;    // count, 1 to 999
    QLabel *Label2;               // "打印间隔"
    TJvValidateEdit *RP_edit2;    // seconds, 1 to 999
    QLabel *Label3;               // "秒"
    QLabel *Label4;               // "提示: 只打印前次内容"
    QLabel *Label5;               // "提示: 只使用默认打印机打印"
    TXOk *XOk1;

    // Writes the interval back to RePrintTick and closes.
    void XOk1Click();
};

// The countdown between automatic or continuous print jobs. It closes when the wait has passed;
// the button or Esc abort it.
class TFrmAutoPrints : public QDialog {
    Q_OBJECT
public:
    // The wait starts from AutoPrintWaitMs and the clock from now (the program's tick count).
    explicit TFrmAutoPrints(QWidget *owner = nullptr);

    QLabel *Label1;               // the remaining time
    QLabel *Label3;               // red note
    QLabel *Label2;               // blue note
    TXBitBtn *cyBitBtn1;
    QTimer *Timer1;               // 100 ms

    bool Aborted = false;
    int WaitMs = 0;
    qint64 StartTime = 0;         // program tick count at creation

    // One timer tick: shows what remains and closes when the wait has passed.
    void Timer1Timer();
    void cyBitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ShowRemaining(qint64 now);
    bool FUpdated = false;
    qint64 FLastUpdate = 0;
};
