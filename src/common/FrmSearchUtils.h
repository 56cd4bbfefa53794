#pragma once
#include "NotifyEvent.h"

#include <QWidget>

class TcySpeedButton;
class TXListBox;

// The pick-list pop-up under a search field: a borderless tool window that never takes the focus.
// Its opener fills XListBox1 (texts with integer ids), places it, sets IsOpen and OnClose and shows it;
// "X", "确定", a double click or Enter in the list clear IsOpen and close it, and OnClose reads the pick.
class TFrmSearch : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSearch(QWidget *owner = nullptr);
    TXListBox *XListBox1;
    TcySpeedButton *cySpeedButton12;
    TcySpeedButton *cySpeedButton9;
    bool IsOpen = false;
    TNotifyEvent OnClose;

    void ClosePopup();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The one pop-up, made on first use and kept to the end of the program.
TFrmSearch *GetFrmSearch();
