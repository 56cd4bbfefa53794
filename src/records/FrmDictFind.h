#pragma once
#include <QDialog>

class TDictGrid;
class TXButton;
class TXLabel;

// The pick list of one category's entries for data entry. The caller opens DictDetailQuery on
// the category first; the window only browses it, so whatever entry is current when it closes
// (by double-click or by "关闭") is the pick.
class TFrmDictFinds : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDictFinds(QWidget *owner = nullptr);

    TDictGrid *DBGrid2;
    TXLabel *XLabel1;
    TXButton *XBitBtn5;             // 关闭

    void DBGrid2DblClick();
    void XBitBtn5Click();

private:
    void FormCreate();
};
