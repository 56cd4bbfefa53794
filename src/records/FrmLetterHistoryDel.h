#pragma once
#include "FireBirdDb.h"

#include <QDialog>

class TDictGrid;
class TXButton;

// The stored recipients (kind 0) or senders (kind 2) that printing kept for the pickers; the
// user deletes the one the grid points at. The opener sets Kind and the caption, then calls
// OpenRecords once before showing the window.
class TFrm_Letter_HistoryDel : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Letter_HistoryDel(QWidget *owner = nullptr);
    ~TFrm_Letter_HistoryDel() override;

    int Kind = 0;
    TFireBirdQuery *Query = nullptr;
    TDictGrid *DBGrid1;
    TXButton *XBitBtn1;             // 删除

    void OpenRecords();
    void XBitBtn1Click();

    // The list statement of a kind; sender rows keep name, city and address in columns 16, 17
    // and 19, listed under the names the recipient list uses.
    static QString ListSql(int kind);
};
