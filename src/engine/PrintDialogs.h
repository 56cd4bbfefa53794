#pragma once
#include <QDialog>

class PrinterDevice;
class QComboBox;
class QLabel;
class TIntEdit;
class TXCheckBox;
class TXButton;
class TXListBox;
class TXOk;
class TXRadioButton;
class TcySpeedButton;

// False when a printer dialog opens, true once the user confirms a printer in it.
extern bool PrinterChosen;

// The printer dialog: the caller fills XListBox1 with the installed printers in system order, shows
// it, takes the list's selected index and treats a false PrinterChosen as cancelled.
class TFrmPrint : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPrint(QWidget *owner = nullptr);

    QLabel *Label1;
    // Above the list, shown only when the list did not come: why ("PrinterListError").
    QLabel *ListErrorLabel;
    TXListBox *XListBox1;
    TcySpeedButton *printOffSetBtn;
    TXOk *XOk1;
    QLabel *CopiesLabel;      // never shown
    TIntEdit *CopiesEdit;     // never shown

    void SetOffsetButtonVisible(bool visible);
    bool OffsetButtonVisible() const { return FOffsetButtonVisible; }
    // Says above the list why it is empty (the printer object's ListError); empty hides it.
    void SetListError(const QString &error);

    // Confirm the selected printer; nothing happens while none is selected.
    void XOk1Click();
    void XListBox1DblClick();
    // Shows the offset dialog modally.
    void printOffSetBtnClick();

private:
    bool FOffsetButtonVisible = true;
};

// Lists the printer object's printers in the dialog with its chosen one selected, and why there are
// none when its list did not come, and shows it; a confirmed choice becomes the printer object's.
// False when the dialog was not confirmed.
bool ChoosePrinter(TFrmPrint &dialog, PrinterDevice *printer);

// The offset dialog: copies the main window's offset fields in, and back on "确定".
class TFrmPrintOffSet : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPrintOffSet(QWidget *owner = nullptr);

    QLabel *Label1;           // "偏移类型"
    TXRadioButton *OffSetRd1;
    TXRadioButton *OffSetRd2;
    QLabel *Label2;           // "打印偏移左右"
    TIntEdit *XEdit3;
    QLabel *Label3;           // "打印偏移上下"
    TIntEdit *XEdit4;
    TcySpeedButton *cySpeedButton1;   // "换算"
    QLabel *Label4;           // the note
    TXOk *XOk1;

    void cySpeedButton1Click();
    void XOk1Click();
};

// The template's default printer: one item per installed printer, the chosen one marked; when the
// printer object's list did not come, a label above the list says why.
class TDefaultPrintFrm : public QDialog {
    Q_OBJECT
public:
    // Items from the printer object's printers (the process-wide one unless given).
    explicit TDefaultPrintFrm(QWidget *owner = nullptr, PrinterDevice *printer = nullptr);

    TXCheckBox *XCheckBox1;
    // Above the list, shown only when the printer object's list did not come: why ("PrinterListError").
    QLabel *ListErrorLabel;
    QComboBox *PrintList;     // item data: the image index, 0 or 1
    TXButton *XButton1;

    // The first item whose text equals the name exactly gets image 1 and is selected.
    void SelectPrinter(const QString &name);
    int ImageIndex(int item) const;
};
