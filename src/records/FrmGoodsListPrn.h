#pragma once
#include <QDialog>
#include <memory>

class QLabel;
class TJvValidateEdit;
class THintEdit;
class TQELVCsvDataSet;
class TWenkDbGrid;
class TXButton;
class TXGroupBox;

// "淘宝出货单打印": loads a shop's order report and item report (two CSV exports) and prints a
// shipping list per order, pausing between orders. The shop's own data is kept in
// "GoodsListPrn.ini" beside the program.
class TFrmGoodsListPrn : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGoodsListPrn(QWidget *owner = nullptr);
    ~TFrmGoodsListPrn() override;

    TXGroupBox *GroupBox1, *GroupBox2;
    TXButton *Button1, *Button2;        // choose the order file, the item file
    THintEdit *Edit1, *Edit2;           // their names
    THintEdit *AddrEdit1, *AddrEdit2, *AddrEdit3;   // shop name, telephone, shop address
    TJvValidateEdit *PauseEdit;         // milliseconds between orders
    TWenkDbGrid *OrderGrid;
    QLabel *NoteLabel;
    TXButton *BtnPrint, *BtnClose;

    // The two row sets; open after a successful load.
    TQELVCsvDataSet *OrderData() const { return FOrders.get(); }
    TQELVCsvDataSet *ItemData() const { return FItems.get(); }

    void Button1Click();
    void Button2Click();
    // Opens both files when both edits name existing files and checks that each is the right one.
    void LoadFiles();
    void BtnPrintClick();

private:
    void ChooseFile(THintEdit *edit, THintEdit *other, bool keepRefused);
    void CloseFiles();
    // Prints one order's list when it has items; false when the count-down was stopped.
    bool PrintOrder(const QString &orderNumber, const QString &buyer, int pause);
    std::unique_ptr<TQELVCsvDataSet> FOrders;
    std::unique_ptr<TQELVCsvDataSet> FItems;
};
