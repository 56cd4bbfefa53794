/*
 * Builds the printer dialogs with fixed geometry. The first lists the printers and records through
 * a global flag whether one was confirmed. The second edits the print offsets, which live on the
 * main window and are reached through MainWindowOffsets. The third chooses a template's default
 * printer in a combo box. ChoosePrinter fills the first dialog from a PrinterDevice, runs it
 * through the message sink, and writes the chosen index back to the device.
 */
#include "PrintDialogs.h"

#include "MessageSink.h"
#include "NumEdit.h"
#include "PrinterDevice.h"
#include "ProcessValues.h"
#include "SpeedButton.h"
#include "XBitBtn.h"
#include "XStandard.h"

#include <QComboBox>
#include "DialogParts.h"

#include <QLabel>
#include <QPainter>

// Set true only by TFrmPrint::XOk1Click and cleared by TFrmPrint's constructor; ChoosePrinter
// reads it once the dialog has closed to learn whether a printer was confirmed.
bool PrinterChosen = false;

namespace {

// Offset edits accept negative values, because the sign gives the direction of the shift.
TIntEdit *NewOffsetEdit(QWidget *owner, const QString &name, const QString &hint, const QRect &geometry)
{
    auto *edit = new TIntEdit(owner);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->SetAllowNegative(true);
    edit->setToolTip(hint);
    return edit;
}

// Image 0 marks an installed printer, image 1 the template's default one.
QIcon PrinterIcon(int image)
{
    // Draws a 16 by 16 icon on a transparent pixmap: a printer body filled green for image 1 and
    // grey for any other value, with a white paper tray on top.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(image == 1 ? QColor(0, 160, 0) : QColor(192, 192, 192));
    painter.drawRect(1, 5, 13, 7);
    painter.setBrush(Qt::white);
    painter.drawRect(4, 1, 7, 4);
    painter.end();
    return QIcon(pixmap);
}

// The label that says why a printer list is empty, hidden until there is something to say.
QLabel *NewListErrorLabel(QWidget *owner, const QRect &geometry)
{
    // The label covers the top of the list's area. SetListError and the default-printer dialog
    // move the list out of its way whenever it has text.
    QLabel *label = NewLabel(owner, QStringLiteral("PrinterListError"), QString(), geometry);
    label->setWordWrap(true);
    label->hide();
    return label;
}

const QString LeftRightHint = QStringLiteral("例如: -10 向左偏移 10 向右偏移 ");
const QString UpDownHint = QStringLiteral("例如: -10 向上偏移 10 向下偏移 ");

} // namespace

TFrmPrint::TFrmPrint(QWidget *owner) : QDialog(owner)
{
    // Clears the flag from any earlier dialog, so it is only true after an OK in this one.
    PrinterChosen = false;
    setWindowTitle(QString());
    setFixedSize(420, 320);
    Label1 = NewLabel(this, QStringLiteral("Label1"), QStringLiteral("请选择打印机"), QRect(16, 12, 380, 20));
    ListErrorLabel = NewListErrorLabel(this, QRect(16, 36, 388, 64));

    XListBox1 = new TXListBox(this);
    XListBox1->setObjectName(QStringLiteral("XListBox1"));
    XListBox1->setGeometry(16, 36, 388, 200);
    XListBox1->setToolTip(QStringLiteral("鼠标双击选择打印机"));
    // A double click confirms in the same way as the OK button, including its check for an empty
    // selection.
    connect(XListBox1, &QListWidget::itemDoubleClicked, this, [this] { XListBox1DblClick(); });

    // The copies controls are created but kept hidden; nothing in this dialog shows them.
    CopiesLabel = NewLabel(this, QStringLiteral("CopiesLabel"), QStringLiteral("打印份数"), QRect(16, 250, 60, 20));
    CopiesLabel->hide();
    CopiesEdit = new TIntEdit(this);
    CopiesEdit->setObjectName(QStringLiteral("CopiesEdit"));
    CopiesEdit->setGeometry(80, 248, 40, 24);
    CopiesEdit->hide();

    printOffSetBtn = new TcySpeedButton(this);
    printOffSetBtn->setObjectName(QStringLiteral("printOffSetBtn"));
    printOffSetBtn->SetCaption(QStringLiteral("设置打印偏移"));
    printOffSetBtn->setToolTip(QStringLiteral("设置打印偏移"));
    printOffSetBtn->setGeometry(16, 276, 120, 30);
    connect(printOffSetBtn, &QToolButton::clicked, this, [this] { printOffSetBtnClick(); });

    XOk1 = new TXOk(this);
    XOk1->setObjectName(QStringLiteral("XOk1"));
    XOk1->setToolTip(QStringLiteral("选择打印机并打印"));
    XOk1->move(314, 276);
    connect(XOk1, &QPushButton::clicked, this, [this] { XOk1Click(); });
    SetOffsetButtonVisible(true);
}

void TFrmPrint::SetOffsetButtonVisible(bool visible)
{
    FOffsetButtonVisible = visible;
    printOffSetBtn->setVisible(visible);
}

void TFrmPrint::SetListError(const QString &error)
{
    ListErrorLabel->setText(error);
    // The label is shown only for a non-empty error, and it is hidden again when the error is
    // cleared.
    ListErrorLabel->setVisible(!error.isEmpty());
    // The list gives up the label's room while it is shown.
    XListBox1->setGeometry(error.isEmpty() ? QRect(16, 36, 388, 200) : QRect(16, 104, 388, 132));
}

void TFrmPrint::XOk1Click()
{
    // Confirming with nothing selected would hand the caller index -1 as a chosen printer.
    if (XListBox1->ItemIndex() < 0)
        return;
    PrinterChosen = true;
    accept();
}

void TFrmPrint::XListBox1DblClick()
{
    XOk1Click();
}

void TFrmPrint::printOffSetBtnClick()
{
    TFrmPrintOffSet offsets(this);
    MessageSink()->ExecDialog(&offsets);
}

// Returns false without showing anything when there is no device. Otherwise it refills the list,
// shows any listing error and preselects the device's current printer before running the dialog
// modally.
bool ChoosePrinter(TFrmPrint &dialog, PrinterDevice *printer)
{
    if (!printer)
        return false;
    dialog.XListBox1->clear();
    dialog.XListBox1->addItems(printer->Printers());
    dialog.SetListError(printer->ListError());
    dialog.XListBox1->SetItemIndex(printer->PrinterIndex());
    MessageSink()->ExecDialog(&dialog);
    // Closing the dialog any way other than a confirmed OK leaves the flag false, and the device's
    // printer index stays unchanged.
    if (!PrinterChosen)
        return false;
    // The list has just been filled from printer->Printers() in the same order, so a row index is
    // also a printer index.
    printer->SetPrinterIndex(dialog.XListBox1->ItemIndex());
    return true;
}

TFrmPrintOffSet::TFrmPrintOffSet(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("设置打印偏移"));
    setFixedSize(400, 260);
    Label1 = NewLabel(this, QStringLiteral("Label1"), QStringLiteral("偏移类型"), QRect(16, 16, 80, 20));
    OffSetRd1 = NewCaptionedChild<TXRadioButton>(this, QStringLiteral("OffSetRd1"), QStringLiteral("像素(更精确)"), QRect(104, 14, 120, 24));
    OffSetRd2 = NewCaptionedChild<TXRadioButton>(this, QStringLiteral("OffSetRd2"), QStringLiteral("毫米"), QRect(232, 14, 80, 24));

    Label2 = NewLabel(this, QStringLiteral("Label2"), QStringLiteral("打印偏移左右"), QRect(16, 52, 90, 20));
    Label2->setToolTip(LeftRightHint);
    XEdit3 = NewOffsetEdit(this, QStringLiteral("XEdit3"), LeftRightHint, QRect(112, 50, 80, 24));
    Label3 = NewLabel(this, QStringLiteral("Label3"), QStringLiteral("打印偏移上下"), QRect(16, 88, 90, 20));
    Label3->setToolTip(UpDownHint);
    XEdit4 = NewOffsetEdit(this, QStringLiteral("XEdit4"), UpDownHint, QRect(112, 86, 80, 24));

    cySpeedButton1 = new TcySpeedButton(this);
    cySpeedButton1->setObjectName(QStringLiteral("cySpeedButton1"));
    cySpeedButton1->SetCaption(QStringLiteral("换算"));
    cySpeedButton1->setGeometry(208, 64, 60, 30);
    connect(cySpeedButton1, &QToolButton::clicked, this, [this] { cySpeedButton1Click(); });

    Label4 = NewLabel(this, QStringLiteral("Label4"),
                      QStringLiteral(" 例如:\r\n      -10 向左偏移 10 向右偏移 \r\n      -10 向上偏移 10 向下偏移"),
                      QRect(16, 124, 360, 70));
    XOk1 = new TXOk(this);
    XOk1->setObjectName(QStringLiteral("XOk1"));
    XOk1->move(290, 214);
    connect(XOk1, &QPushButton::clicked, this, [this] { XOk1Click(); });

    // The radio buttons and edits start from the main window's current settings. Without a main
    // window they keep their defaults.
    if (IMainWindowOffsets *main = MainWindowOffsets()) {
        OffSetRd1->setChecked(main->OffSetRd1Checked());
        OffSetRd2->setChecked(main->OffSetRd2Checked());
        XEdit3->SetValue(main->XEdit3Value());
        XEdit4->SetValue(main->XEdit4Value());
    }
}

void TFrmPrintOffSet::cySpeedButton1Click()
{
    // The conversion itself is done by the main window's handler, which is given this dialog's
    // button as the sender.
    if (IMainWindowOffsets *main = MainWindowOffsets())
        main->cySpeedButton6Click(cySpeedButton1);
}

void TFrmPrintOffSet::XOk1Click()
{
    // The edited values are copied back to the main window before its apply handler runs, so the
    // handler sees the new offsets. The dialog closes as accepted even when no main window exists.
    if (IMainWindowOffsets *main = MainWindowOffsets()) {
        main->SetOffSetRd1Checked(OffSetRd1->isChecked());
        main->SetOffSetRd2Checked(OffSetRd2->isChecked());
        // The edit's value is narrowed to int for the main window's setters.
        main->SetXEdit3Value(int(XEdit3->Value()));
        main->SetXEdit4Value(int(XEdit4->Value()));
        main->cySpeedButton3Click(XOk1);
    }
    accept();
}

TDefaultPrintFrm::TDefaultPrintFrm(QWidget *owner, PrinterDevice *printer) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("设置模板默认打印机"));
    setFixedSize(380, 150);
    XCheckBox1 = NewCaptionedChild<TXCheckBox>(this, QStringLiteral("XCheckBox1"), QStringLiteral("启用模板默认打印机"), QRect(16, 14, 300, 24));

    ListErrorLabel = NewListErrorLabel(this, QRect(16, 44, 348, 56));
    PrintList = new QComboBox(this);
    PrintList->setObjectName(QStringLiteral("PrintList"));
    PrintList->setGeometry(16, 48, 348, 28);
    // Without a device it falls back to the global Printer(). The result is dereferenced at once,
    // so one of the two must exist.
    const PrinterDevice *device = printer ? printer : Printer();
    for (const QString &name : device->Printers())
        PrintList->addItem(PrinterIcon(0), name, 0);
    // Starts with no row chosen, so no printer is taken as the default until SelectPrinter finds
    // one or the user picks one.
    PrintList->setCurrentIndex(-1);
    int buttonTop = 104;
    // With a listing error the label takes the space under the check box. The combo box moves down
    // 56 pixels, and the button and the dialog's height move down with it.
    if (const QString error = device->ListError(); !error.isEmpty()) {
        ListErrorLabel->setText(error);
        ListErrorLabel->show();
        PrintList->move(16, 104);
        buttonTop = 160;
        setFixedSize(380, 206);
    }

    XButton1 = NewCaptionedChild<TXButton>(this, QStringLiteral("XButton1"), QStringLiteral("确定"), QRect(274, buttonTop, 90, 30));
    connect(XButton1, &QPushButton::clicked, this, &QDialog::accept);
}

// Marks and selects the first row whose text equals the name exactly. When no row matches, nothing
// changes.
void TDefaultPrintFrm::SelectPrinter(const QString &name)
{
    for (int index = 0; index < PrintList->count(); ++index) {
        if (PrintList->itemText(index) == name) {
            PrintList->setItemIcon(index, PrinterIcon(1));
            PrintList->setItemData(index, 1);
            PrintList->setCurrentIndex(index);
            return;
        }
    }
}

// Reads the number stored in the item's data: 1 for the row SelectPrinter marked, 0 for any other.
int TDefaultPrintFrm::ImageIndex(int item) const
{
    return PrintList->itemData(item).toInt();
}
