/*
 * Loads two CSV exports, an order report and an item report, into two CSV row sets, and prints one
 * shipping list per order. The order set drives the printing loop: each order row's order number
 * selects that order's item rows into a memory set, which is printed together with the buyer, the
 * shop lines and today's date. A count-down dialog runs before each order and can stop the run.
 * The shop's name, telephone and address are read from the ini in the constructor and written back
 * in the destructor.
 */
#include "FrmGoodsListPrn.h"

#include "AppFolder.h"
#include "AutoPrintDialogs.h"
#include "FireBirdDb.h"
#include "GoodsListReport.h"
#include "HintEdit.h"
#include "IniFile.h"
#include "MessageBoxes.h"
#include "MessageSink.h"
#include "PrintDialogs.h"
#include "PrintLayoutDialogs.h"
#include "PrinterDevice.h"
#include "ProgramClock.h"
#include "ValidateEdit.h"
#include "WenkDbGrid.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QFileInfo>
#include <QLabel>

namespace {

const QString kIniName = QStringLiteral("GoodsListPrn.ini");
const QString kSection = QStringLiteral("Addr");
const QString kOrderNumber = QStringLiteral("订单编号");

THintEdit *HintEdit(QWidget *parent, const char *name, const QString &hint, const QRect &geometry)
{
    auto *edit = new THintEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetHintString(hint);
    edit->setGeometry(geometry);
    return edit;
}

QLabel *Note(QWidget *parent, const QString &text, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

TXButton *Button(QWidget *parent, const char *name, const QString &caption, const QRect &geometry)
{
    auto *button = new TXButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setGeometry(geometry);
    return button;
}

// Builds one file step: a "..." button and a read-only edit that shows the chosen name. Both are
// returned through the reference parameters, so the caller receives the button, the edit and the
// group from one call.
TXGroupBox *FileStep(QWidget *parent, const QString &title, const QString &fileNote, int top, TXButton *&button,
                     THintEdit *&edit, const char *buttonName, const char *editName, const QString &hint)
{
    auto *group = new TXGroupBox(parent);
    group->setTitle(title);
    group->setGeometry(10, top, 360, 78);
    button = Button(group, buttonName, QStringLiteral("..."), QRect(10, 22, 30, 24));
    edit = HintEdit(group, editName, hint, QRect(46, 22, 300, 24));
    edit->setReadOnly(true);
    Note(group, QStringLiteral("文件名称："), 46, 52);
    Note(group, fileNote, 120, 52);
    return group;
}

// The ini path is the program folder joined with kIniName. The constructor and the destructor both
// use it, so the shop lines survive between runs.
TIniFile ShopIni()
{
    return TIniFile(ProgramFolder() + kIniName);
}

} // namespace

TFrmGoodsListPrn::TFrmGoodsListPrn(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("淘宝出货单打印"));
    resize(900, 560);

    GroupBox1 = FileStep(this, QStringLiteral("第一步 选择定单报表.CSV"), QStringLiteral("ExportOrderListXXX.csv"), 10,
                         Button1, Edit1, "Button1", "Edit1", QStringLiteral("选择定单报表.CSV"));
    GroupBox2 = FileStep(this, QStringLiteral("第二步 选择宝贝报表.CSV"), QStringLiteral("ExportOrderDetailListXXX.csv"),
                         96, Button2, Edit2, "Button2", "Edit2", QStringLiteral("选择宝贝报表.CSV"));

    Note(this, QStringLiteral("网店名称："), 390, 20);
    AddrEdit1 = HintEdit(this, "AddrEdit1", QStringLiteral("请输入网店名称"), QRect(460, 16, 240, 24));
    Note(this, QStringLiteral("电话："), 390, 52);
    AddrEdit2 = HintEdit(this, "AddrEdit2", QStringLiteral("请输入电话"), QRect(460, 48, 240, 24));
    Note(this, QStringLiteral("网店地址："), 390, 84);
    AddrEdit3 = HintEdit(this, "AddrEdit3", QStringLiteral("请输入网店地址"), QRect(460, 80, 420, 24));

    Note(this, QStringLiteral("连续打印的时间间隔"), 390, 124);
    PauseEdit = new TJvValidateEdit(this);
    PauseEdit->setObjectName(QStringLiteral("PauseEdit"));
    PauseEdit->SetDisplayFormat(dfInteger);
    PauseEdit->setGeometry(520, 120, 80, 24);
    // Default wait of 5000 ms, that is 5 seconds before each order.
    PauseEdit->SetAsInteger(5000);
    Note(this, QStringLiteral("毫秒(1秒=1000毫秒)"), 606, 124);

    OrderGrid = new TWenkDbGrid(this);
    OrderGrid->setObjectName(QStringLiteral("OrderGrid"));
    OrderGrid->setGeometry(10, 184, 880, 290);

    auto *notes = new QWidget(this);
    notes->setGeometry(10, 480, 640, 70);
    Note(notes, QStringLiteral("提示："), 0, 4);
    Note(notes, QStringLiteral("请先从淘宝后台导出[定单报表.CSV] 和[宝贝报表.CSV]"), 44, 4);
    NoteLabel = Note(notes, QStringLiteral("如淘宝数据格式变动,此模块可能会无效(2011.12),请检查是否有新版本程序"), 44, 28);
    QFont bold = NoteLabel->font();
    bold.setBold(true);
    NoteLabel->setFont(bold);
    NoteLabel->adjustSize();

    BtnPrint = Button(this, "BtnPrint", QStringLiteral("开始打印"), QRect(670, 500, 100, 30));
    BtnClose = Button(this, "BtnClose", QStringLiteral("关闭"), QRect(785, 500, 100, 30));

    // Both row sets exist, closed, from construction on. That lets CloseFiles, LoadFiles and the
    // Active checks in BtnPrintClick work before any file is chosen.
    FOrders.reset(NewCsvDataSet());
    FItems.reset(NewCsvDataSet());
    OrderGrid->SetDataSet(FOrders.get());

    const TIniFile ini = ShopIni();
    AddrEdit1->setText(ini.ReadString(kSection, QStringLiteral("Addr1"), QString()));
    AddrEdit2->setText(ini.ReadString(kSection, QStringLiteral("Addr2"), QString()));
    AddrEdit3->setText(ini.ReadString(kSection, QStringLiteral("Addr3"), QString()));

    connect(Button1, &QPushButton::clicked, this, &TFrmGoodsListPrn::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmGoodsListPrn::Button2Click);
    connect(BtnPrint, &QPushButton::clicked, this, &TFrmGoodsListPrn::BtnPrintClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmGoodsListPrn::~TFrmGoodsListPrn()
{
    // Written on every close, also when nothing changed.
    TIniFile ini = ShopIni();
    ini.WriteString(kSection, QStringLiteral("Addr1"), AddrEdit1->text());
    ini.WriteString(kSection, QStringLiteral("Addr2"), AddrEdit2->text());
    ini.WriteString(kSection, QStringLiteral("Addr3"), AddrEdit3->text());
    // Detaches the grid here. The unique_ptr members, and with them FOrders, are destroyed only
    // after this body has run.
    OrderGrid->SetDataSet(nullptr);
}

// Rejects a file whose absolute path equals the one in the other edit. The check is skipped while
// the other edit is empty. When keepRefused is set, the refused name is still put into the edit,
// but the error is shown and LoadFiles is not called. A cancelled dialog returns an empty name and
// changes nothing.
void TFrmGoodsListPrn::ChooseFile(THintEdit *edit, THintEdit *other, bool keepRefused)
{
    const QString file = MessageSink()->OpenFileName(QString(), QString(), QStringLiteral("CSV文件|*.CSV"));
    if (file.isEmpty())
        return;
    const QString otherFile = other->text().trimmed();
    if (!otherFile.isEmpty()
        && QFileInfo(otherFile).absoluteFilePath() == QFileInfo(file).absoluteFilePath()) {
        if (keepRefused)
            edit->setText(file);
        MessageSink()->MessageBox(QStringLiteral("不能选择同一文件"), QStringLiteral("提示"), MB_OK | MB_ICONERROR);
        return;
    }
    edit->setText(file);
    LoadFiles();
}

void TFrmGoodsListPrn::Button1Click()
{
    ChooseFile(Edit1, Edit2, false);
}

void TFrmGoodsListPrn::Button2Click()
{
    ChooseFile(Edit2, Edit1, true);
}

void TFrmGoodsListPrn::CloseFiles()
{
    FOrders->Close();
    FItems->Close();
}

void TFrmGoodsListPrn::LoadFiles()
{
    const QString orderFile = Edit1->text().trimmed();
    const QString itemFile = Edit2->text().trimmed();
    // Returns silently until both edits name existing files. So choosing only the first file shows
    // its name but opens nothing.
    if (!QFileInfo(orderFile).isFile() || !QFileInfo(itemFile).isFile())
        return;
    // Closes any earlier pair first, so that a new pair never mixes with an old one.
    CloseFiles();
    try {
        FOrders->FileName = orderFile;
        FOrders->Open();
        FItems->FileName = itemFile;
        FItems->Open();
    } catch (const std::exception &error) {
        CloseFiles();
        ShowError(QString::fromUtf8(error.what()));
        return;
    }
    // The right file is recognised by a column only that report has: the order report needs the
    // delivery address column, the item report the package column. On a mismatch both sets are
    // closed.
    if (!HasShopColumn(FOrders.get(), QStringLiteral("收货地址"))) {
        MessageSink()->MessageBox(QStringLiteral("选择的文件不是:定单报表.CSV"), QStringLiteral("错误"), MB_OK | MB_ICONERROR);
        CloseFiles();
        return;
    }
    if (!HasShopColumn(FItems.get(), QStringLiteral("套餐信息"))) {
        MessageSink()->MessageBox(QStringLiteral("选择的文件不是:宝贝报表.CSV"), QStringLiteral("错误"), MB_OK | MB_ICONERROR);
        CloseFiles();
        return;
    }
    // Moves to the first order and sets every grid column to 80 pixels wide.
    FOrders->First();
    for (int c = 0; c < OrderGrid->ColumnCount(); ++c)
        OrderGrid->Columns(c).Width = 80;
    OrderGrid->ColumnsChanged();
    OrderGrid->ShowSetWidths();
}

bool TFrmGoodsListPrn::PrintOrder(const QString &orderNumber, const QString &buyer, int pause)
{
    // Gathers this order's items into a memory set with the item file's columns. Order numbers are
    // compared after trimming and upper-casing, so " ab12" matches "AB12 ".
    TWenkMemoryDataSet items;
    items.CopyStructure(*FItems);
    items.Open();
    const QString wanted = orderNumber.trimmed().toUpper();
    for (FItems->First(); !FItems->Eof(); FItems->Next())
        if (ShopColumnText(FItems.get(), kOrderNumber).trimmed().toUpper() == wanted)
            AppendCsvRow(FItems.get(), &items);

    bool stopped = false;
    try {
        TFrmAutoPrints countDown(this);
        countDown.WaitMs = pause;
        // The count-down waits pause milliseconds before the order is printed, and it also runs
        // before the first order. Aborted marks that the user stopped it.
        MessageSink()->ExecDialog(&countDown);
        stopped = countDown.Aborted;
    } catch (const std::exception &) {
        // The order is printed also when the count-down failed.
    }

    // An order with no matching item rows prints nothing, but its count-down has still run.
    if (!items.IsEmpty()) {
        TGoodsListTexts texts;
        texts.Buyer = buyer;
        texts.ShopLine = AddrEdit1->text() + QStringLiteral("   ") + AddrEdit2->text();
        texts.AddressLine = AddrEdit3->text();
        texts.DateLine = ProgramNow().date().toString(QStringLiteral("yyyy年MM月dd日"));
        PrintGoodsList(Printer(), &items, texts);
    }
    // A stopped count-down still prints the current order. The false result only ends the loop in
    // BtnPrintClick after that order.
    return !stopped;
}

void TFrmGoodsListPrn::BtnPrintClick()
{
    // Both sets are active only after a LoadFiles that passed all its checks.
    if (!FOrders->Active() || !FItems->Active()) {
        MessageSink()->MessageBox(QStringLiteral("请先选择的文件"), QStringLiteral("提示"), MB_OK | MB_ICONERROR);
        return;
    }
    PrinterDevice *printer = Printer();
    if (printer->Printers().isEmpty()) {
        ShowWarning(NoPrinterText(printer));
        return;
    }
    {
        TFrmPrint dialog(this);
        // A false result from ChoosePrinter (presumably the dialog was cancelled) prints nothing.
        if (!ChoosePrinter(dialog, printer))
            return;
    }
    bool fromSelected = false;
    {
        TFrmPrintType range(this);
        MessageSink()->ExecDialog(&range);
        // The second range choice starts at the current grid row; otherwise every order is
        // printed. For example, with 10 orders and row 4 current, rows 4 to 10 are printed, which
        // is 7 orders.
        fromSelected = range.XRadioButton2->isChecked();
    }

    // A negative pause is raised to 0. RecNo is raised to at least 1, in case no row is current.
    const int pause = std::max(0, PauseEdit->AsInteger());
    const int first = fromSelected ? std::max(1, FOrders->RecNo()) : 1;
    const int count = FOrders->RecordCount();
    QString orderNumber;
    try {
        for (int row = first; row <= count; ++row) {
            FOrders->SetRecNo(row);
            // Kept outside the loop body so that the error message can name the order being
            // printed when something throws.
            orderNumber = ShopColumnText(FOrders.get(), kOrderNumber);
            const QString buyer = ShopColumnText(FOrders.get(), QStringLiteral("买家会员名"));
            if (!PrintOrder(orderNumber, buyer, pause))
                break;
        }
    } catch (const std::exception &error) {
        // The user must know which orders came out.
        ShowError(QStringLiteral("打印定单[%1]时出错，打印已停止:\r\n").arg(orderNumber.trimmed())
                  + QString::fromUtf8(error.what()));
    }
}
