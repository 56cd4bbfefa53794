/*
 * Tests the shipping-list printout and the form that prints it. PrintGoodsList draws one list for
 * a row set on a printer device, and the tests check it as text through pdftotext and pdfinfo, or
 * as page images for the margins. TFrmGoodsListPrn loads an order CSV and an item CSV in two
 * steps, checks each file's kind and prints one list per order that has items, with a count-down
 * dialog before each order. The fixture pins the program clock, prints to an image device and
 * answers the print, range and count-down dialogs as FromSelected and StopAtCountDown say.
 */
#include "FrmGoodsListPrn.h"

#include "AppFolder.h"
#include "AutoPrintDialogs.h"
#include "CodePage.h"
#include "FireBirdDb.h"
#include "GoodsListReport.h"
#include "HintEdit.h"
#include "IniFile.h"
#include "MessageSink.h"
#include "PrintDialogs.h"
#include "PrintLayoutDialogs.h"
#include "PrinterDevice.h"
#include "ProgramClock.h"
#include "TestSupport.h"
#include "ValidateEdit.h"
#include "WenkDbGrid.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// The headers the form checks a chosen file against. The wrong-kind cases below keep only the
// first columns.
const char *const kOrderHeader = "\"订单编号\",\"买家会员名\",\"收货地址\"\r\n";
const char *const kItemHeader = "\"订单编号\",\"标题\",\"价格\",\"购买数量\",\"外部系统编号\",\"商品属性\",\"套餐信息\",\"备注\","
                                "\"订单状态\",\"商家编码\"\r\n";

QByteArray ItemLine(const QString &order, const QString &title, int n = 1)
{
    // The first .arg fills %1 and %2, the next fills %3 and the last fills every %4.
    // ItemLine("A1", "毛衣") gives price 11.50, quantity 1, code X1 and merchant code C1, and n = 2
    // gives 12.50 and suffix 2.
    return ToCodePage(QStringLiteral("%1,%2,%3.50,%4,X%4,颜色:红色,套餐%4,备注%4,已付款,C%4\r\n")
                          .arg(order, title)
                          .arg(10 + n)
                          .arg(n));
}

class FrmGoodsListPrnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A pinned clock keeps the date in every footer fixed.
        SetProgramNowForTest([] { return QDateTime(QDate(2026, 3, 9), QTime(8, 30)); });
        SetPrinter(&Image);
        Sink.DialogHandler = [this](QDialog *dialog) {
            if (auto *print = qobject_cast<TFrmPrint *>(dialog)) {
                // Chooses the first listed printer and confirms, so the job goes to whatever
                // SetPrinter installed.
                print->XListBox1->SetItemIndex(0);
                print->XOk1Click();
                return 1;
            }
            if (auto *range = qobject_cast<TFrmPrintType *>(dialog)) {
                (FromSelected ? range->XRadioButton2 : range->XRadioButton1)->setChecked(true);
                return 1;
            }
            if (auto *countDown = qobject_cast<TFrmAutoPrints *>(dialog)) {
                // Each count-down appends its wait, and the Nth is aborted when N equals
                // StopAtCountDown. The count is at least 1 after the append, so 0 never stops one.
                Pauses << countDown->WaitMs;
                countDown->Aborted = StopAtCountDown == Pauses.size();
                return 1;
            }
            // Any other dialog is rejected.
            return 0;
        };
    }
    void TearDown() override
    {
        // Printer and clock are global, so they are reset before Image is destroyed with the
        // fixture.
        SetPrinter(nullptr);
        SetProgramNowForTest(nullptr);
    }
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = Folder.File(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The QFile closes when it leaves scope, so the bytes are on disk before the path is used.
        return path;
    }
    // Chooses both files through the two steps.
    void Choose(TFrmGoodsListPrn &form, const QString &orders, const QString &items)
    {
        // Each queued answer is consumed by the next file prompt, one per click.
        Sink.TextAnswers.push_back(orders);
        form.Button1Click();
        Sink.TextAnswers.push_back(items);
        form.Button2Click();
    }
    QString Orders()
    {
        return Write("ExportOrderList1.csv",
                     ToCodePage(kOrderHeader) + ToCodePage("A1,小明,北京市\r\nB2,小红,上海市\r\nC3,小刚,广州市\r\n"));
    }
    QString Items()
    {
        // " a1 " has spaces and lower case, yet the later tests expect it on A1's list. B2 has no
        // items at all.
        return Write("ExportOrderDetailList1.csv", ToCodePage(kItemHeader) + ItemLine("A1", "毛衣") + ItemLine(" a1 ", "围巾", 2)
                                                      + ItemLine("C3", "手套"));
    }

    TTempProgramFolder Folder;
    TRecordingMessageSink Sink;
    TMessageSinkGuard SinkGuard{&Sink};
    ImagePrinterDevice Image;
    bool FromSelected = false;
    int StopAtCountDown = 0;    // the count-down (1, 2, ...) the user stops
    QList<int> Pauses;
};

QString PdfText(const QString &pdf, int page = 0)
{
    // -layout keeps the columns on their lines, and -f/-l limit output to one page when page > 0.
    // "-" sends the text to stdout. Returns empty when pdftotext fails.
    QStringList arguments{"-layout"};
    if (page > 0)
        arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
    arguments << pdf << "-";
    QByteArray output;
    if (RunProgram("pdftotext", arguments, QByteArray(), &output) != 0)
        return QString();
    return QString::fromUtf8(output);
}

int PdfPages(const QString &pdf)
{
    QByteArray output;
    // Takes the count from the "Pages:" line and returns -1 when there is none.
    RunProgram("pdfinfo", {pdf}, QByteArray(), &output);
    for (const QString &line : QString::fromUtf8(output).split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

std::unique_ptr<TWenkMemoryDataSet> ItemRows(const QStringList &names, int count)
{
    auto rows = std::make_unique<TWenkMemoryDataSet>();
    // Each name becomes a 100-wide string field. The title column gets 羊毛衫i号, and every other
    // column gets its name without quotes plus i, e.g. "\"备注\"" row 1 holds 备注1.
    for (const QString &name : names)
        rows->FieldDefs().Add(name, ftWideString, 100);
    rows->Open();
    for (int i = 1; i <= count; ++i) {
        rows->Append();
        for (int f = 0; f < names.size(); ++f) {
            const QString bare = QString(names[f]).remove('"');
            rows->Fields(f)->SetAsString(bare == "标题" ? QStringLiteral("羊毛衫%1号").arg(i) : bare + QString::number(i));
        }
        rows->Post();
    }
    return rows;
}

TEST_F(FrmGoodsListPrnTest, TheReportReadsBackFromThePdf)
{
    const QStringList bare{"订单编号", "标题", "价格", "购买数量", "商品属性", "套餐信息", "备注"};
    QStringList quoted;
    for (const QString &name : bare)
        quoted << u'"' + name + u'"';
    TGoodsListTexts texts{"买家小明", "小店   010-1234", "北京市海淀区", "2026年03月09日"};
    // Both passes must give the same text, whether or not the column names are quoted.
    for (const QStringList &names : {bare, quoted}) {
        auto rows = ItemRows(names, 2);
        QtPrinterDevice printer;
        const QString pdf = Folder.File(names == bare ? "bare.pdf" : "quoted.pdf");
        printer.SetPdfOutput(pdf);
        PrintGoodsList(&printer, rows.get(), texts);
        QString text = PdfText(pdf);
        ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) reads the list";
        EXPECT_EQ(PdfPages(pdf), 1);
        // Spaces are removed because -layout pads the columns with them.
        text.remove(' ');
        for (const QString expected :
             {"出货单", "买家会员名:买家小明", "商品信息：羊毛衫1号", "定单编号", "购买数量", "价格", "商品属性", "套餐信息",
              "订单编号2", "商品属性1", "套餐信息2", "备注：备注1", "小店010-1234", "北京市海淀区", "2026年03月09日"})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        EXPECT_EQ(printer.Title(), "出货单");
    }
}

TEST_F(FrmGoodsListPrnTest, ALongOrderGoesOnToNextPagesWithTheFooterOnEach)
{
    auto rows = ItemRows({"订单编号", "标题", "价格", "购买数量", "商品属性", "套餐信息", "备注"}, 40);
    QtPrinterDevice printer;
    const QString pdf = Folder.File("long.pdf");
    printer.SetPdfOutput(pdf);
    PrintGoodsList(&printer, rows.get(), {"买家", "小店   电话", "地址", "2026年03月09日"});
    const int pages = PdfPages(pdf);
    ASSERT_GE(pages, 2);
    QString all;
    for (int page = 1; page <= pages; ++page) {
        const QString text = PdfText(pdf, page);
        EXPECT_TRUE(text.contains("2026年03月09日")) << page;
        // The heading is only on page 1, and the footer date is on every page.
        EXPECT_EQ(QString(text).remove(' ').count("出货单"), page == 1 ? 1 : 0) << page;
        all += text;
    }
    for (int i = 1; i <= 40; ++i)
        EXPECT_EQ(all.count(QStringLiteral("羊毛衫%1号").arg(i) + QChar(' ')) + all.count(QStringLiteral("羊毛衫%1号\n").arg(i)),
                  1)
            << i;
}

TEST_F(FrmGoodsListPrnTest, NothingIsDrawnInTheMargins)
{
    auto rows = ItemRows({"订单编号", "标题", "价格", "购买数量", "商品属性", "套餐信息", "备注"}, 40);
    Image.SetDpi(100, 100);
    const QString longText(300, QChar(u'宽'));
    // 300-character texts in every footer field make any drawing beyond the print area show up in
    // the margins.
    PrintGoodsList(&Image, rows.get(), {longText, longText, longText, longText});
    ASSERT_GE(Image.Pages.size(), 2);
    for (const QImage &page : Image.Pages) {
        // At 100 dpi, 10 mm is 10/25.4*100 = 39.37 pixels, which truncates to 39, and one pixel
        // less gives 38 pixels of margin.
        const int margin = int(10 / 25.4 * 100) - 1;
        int inked = 0;
        int outside = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const bool dark = qGray(page.pixel(x, y)) < 200;
                const bool inMargin = x < margin || y < margin || x >= page.width() - margin || y >= page.height() - margin;
                inked += dark ? 1 : 0;
                outside += dark && inMargin ? 1 : 0;
            }
        // Requiring ink keeps a blank page from passing the margin check.
        EXPECT_GT(inked, 1000);
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(FrmGoodsListPrnTest, FilesAreCheckedWhenChosen)
{
    TFrmGoodsListPrn form;
    EXPECT_EQ(form.windowTitle(), "淘宝出货单打印");
    EXPECT_EQ(form.PauseEdit->AsInteger(), 5000);
    const QString orders = Orders();
    const QString items = Items();

    // The same file in both steps, in either order.
    Sink.TextAnswers.push_back(orders);
    form.Button1Click();
    Sink.TextAnswers.push_back(orders);
    form.Button2Click();
    EXPECT_EQ(Sink.LastBox()->Text, "不能选择同一文件");
    EXPECT_EQ(Sink.LastBox()->Caption, "提示");
    EXPECT_EQ(form.Edit2->text(), orders);   // the second step shows the refused name
    // After a refused file the order data stays closed.
    EXPECT_FALSE(form.OrderData()->Active());
    Sink.TextAnswers.push_back(items);
    form.Button2Click();
    EXPECT_TRUE(form.OrderData()->Active());
    EXPECT_TRUE(form.ItemData()->Active());
    ASSERT_EQ(form.OrderGrid->ColumnCount(), 3);
    for (int c = 0; c < form.OrderGrid->ColumnCount(); ++c)
        EXPECT_EQ(form.OrderGrid->columnWidth(c), 80);
    Sink.TextAnswers.push_back(items);
    form.Button1Click();
    EXPECT_EQ(Sink.LastBox()->Text, "不能选择同一文件");
    EXPECT_EQ(form.Edit1->text(), orders);   // the first step keeps its previous name

    // Files of the wrong kind close both row sets.
    static const struct {
        bool OrderStep;
        const char *Content;
        const char *Message;
    } wrong[] = {
        {true, "\"订单编号\",\"买家会员名\"\r\nA1,小明\r\n", "选择的文件不是:定单报表.CSV"},
        {false, "\"订单编号\",\"标题\"\r\nA1,毛衣\r\n", "选择的文件不是:宝贝报表.CSV"},
    };
    int n = 0;
    // A wrong file in either step closes both row sets, and choosing the right file again reopens
    // the order data.
    for (const auto &w : wrong) {
        const QString file = Write(QStringLiteral("wrong%1.csv").arg(++n), ToCodePage(w.Content));
        Sink.TextAnswers.push_back(file);
        w.OrderStep ? form.Button1Click() : form.Button2Click();
        EXPECT_EQ(Sink.LastBox()->Text, QString::fromUtf8(w.Message));
        EXPECT_EQ(Sink.LastBox()->Caption, "错误");
        EXPECT_FALSE(form.OrderData()->Active());
        EXPECT_FALSE(form.ItemData()->Active());
        // Back to the right file.
        Sink.TextAnswers.push_back(w.OrderStep ? orders : items);
        w.OrderStep ? form.Button1Click() : form.Button2Click();
        EXPECT_TRUE(form.OrderData()->Active());
    }
}

TEST_F(FrmGoodsListPrnTest, OneListPerOrderWithItems)
{
    TFrmGoodsListPrn form;
    form.BtnPrintClick();
    EXPECT_EQ(Sink.LastBox()->Text, "请先选择的文件");

    Choose(form, Orders(), Items());
    form.PauseEdit->SetAsInteger(0);
    form.BtnPrintClick();
    // Three orders give three count-downs, of 0 ms because the pause is 0, but only two lists,
    // because B2 has no items.
    EXPECT_EQ(Pauses, (QList<int>{0, 0, 0}));   // the order without items waits too
    EXPECT_EQ(Image.Titles, (QStringList{"出货单", "出货单"}));

    // From the selected order; stopping the first count-down prints that order and ends.
    Pauses.clear();
    Image.Titles.clear();
    // Record 3 is C3. Starting there and stopping the first count-down prints C3 and ends the run.
    form.OrderData()->SetRecNo(3);
    FromSelected = true;
    StopAtCountDown = 1;
    form.BtnPrintClick();
    EXPECT_EQ(Pauses.size(), 1);
    EXPECT_EQ(Image.Titles.size(), 1);

    Pauses.clear();
    form.OrderData()->SetRecNo(2);
    StopAtCountDown = 0;
    // Starting from B2 runs B2 and C3, so there are two count-downs.
    form.BtnPrintClick();
    EXPECT_EQ(Pauses.size(), 2);
}

TEST_F(FrmGoodsListPrnTest, TheRunPrintsEachOrdersListThroughThePdfBackend)
{
    // The clock is pinned, so each job gets its own file rather than the time-stamped default.
    struct TPdfPerJob : QtPrinterDevice {
        QString Folder;
        QStringList Files;
        QPainter *BeginDoc() override
        {
            // Each BeginDoc starts a new numbered PDF, job1.pdf, job2.pdf and so on.
            Files << Folder + QStringLiteral("job%1.pdf").arg(Files.size() + 1);
            SetPdfOutput(Files.last());
            return QtPrinterDevice::BeginDoc();
        }
    } pdf;
    pdf.Folder = Folder.Path();
    SetPrinter(&pdf);
    TFrmGoodsListPrn form;
    form.AddrEdit1->setText("好店");
    form.AddrEdit2->setText("010-1234");
    form.AddrEdit3->setText("北京市海淀区");
    Choose(form, Orders(), Items());
    form.PauseEdit->SetAsInteger(0);
    form.BtnPrintClick();
    // Two jobs are printed, for A1 and C3.
    ASSERT_EQ(pdf.Files.size(), 2);
    static const struct {
        const char *Buyer;
        QStringList Titles;
    } lists[] = {{"小明", {"毛衣", "围巾"}}, {"小刚", {"手套"}}};
    for (int i = 0; i < 2; ++i) {
        const QString text = PdfText(pdf.Files[i]).remove(' ');
        EXPECT_TRUE(text.contains(QStringLiteral("买家会员名:") + lists[i].Buyer)) << text.toStdString();
        for (const QString &title : lists[i].Titles)
            EXPECT_TRUE(text.contains(QStringLiteral("商品信息：") + title)) << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("商品信息：")), lists[i].Titles.size());
        EXPECT_TRUE(text.contains("好店010-1234"));
        EXPECT_TRUE(text.contains("2026年03月09日"));
    }
}

TEST_F(FrmGoodsListPrnTest, APrintFailureNamesTheOrder)
{
    TFrmGoodsListPrn form;
    Choose(form, Orders(), Items());
    form.PauseEdit->SetAsInteger(0);
    // The printer is chosen, yet no job can start.
    struct TRefusingPrinter : ImagePrinterDevice {
        // A null painter means no job can start.
        QPainter *BeginDoc() override { return nullptr; }
    } refusing;
    SetPrinter(&refusing);
    form.BtnPrintClick();
    ASSERT_TRUE(Sink.LastBox());
    EXPECT_TRUE(Sink.LastBox()->Text.startsWith("打印定单[A1]时出错")) << Sink.LastBox()->Text.toStdString();
    EXPECT_EQ(Pauses.size(), 1);   // the run stopped at the first order
}

// With no printer listed the shipping list says why the list did not come (never that there is no
// printer), or that there is none for a list that came empty; nothing is asked or printed.
TEST_F(FrmGoodsListPrnTest, APrinterListThatDidNotComeSaysWhy)
{
    struct TUnlisted : ImagePrinterDevice {
        // An empty printer list whose ListError returns the given text.
        explicit TUnlisted(QString why) : ImagePrinterDevice(QStringList{}), Why(std::move(why)) {}
        QString ListError() const override { return Why; }
        QString Why;
    };
    const QString why = SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, QString(), QString());
    TFrmGoodsListPrn form;
    Choose(form, Orders(), Items());
    for (const QString &listError : {why, QString()}) {
        SCOPED_TRACE(listError.toStdString());
        TUnlisted none(listError);
        SetPrinter(&none);
        // Cleared so BoxTexts holds only the boxes from this click.
        Sink.Requests.clear();
        form.BtnPrintClick();
        EXPECT_EQ(Sink.BoxTexts(), QStringList({listError.isEmpty() ? QStringLiteral("未发现打印机!") : why}));
        EXPECT_TRUE(none.Titles.isEmpty());
        EXPECT_TRUE(Pauses.isEmpty());
        // Image is installed again before none is destroyed at the end of the iteration.
        SetPrinter(&Image);
    }
}

TEST_F(FrmGoodsListPrnTest, TheShopDataIsKeptInItsIniFile)
{
    {
        TFrmGoodsListPrn form;
        EXPECT_EQ(form.AddrEdit1->text(), "");
        form.AddrEdit1->setText("小店");
        form.AddrEdit2->setText("010-1234");
        form.AddrEdit3->setText("北京市");
    }
    // The ini file sits in the program folder, with section Addr and key Addr1.
    TIniFile ini(ProgramFolder() + "GoodsListPrn.ini");
    EXPECT_EQ(ini.ReadString("Addr", "Addr1", ""), "小店");
    TFrmGoodsListPrn again;
    EXPECT_EQ(again.AddrEdit2->text(), "010-1234");
    EXPECT_EQ(again.AddrEdit3->text(), "北京市");
}

} // namespace
