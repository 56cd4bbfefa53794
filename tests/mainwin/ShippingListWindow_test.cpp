#include "CodePage.h"
#include "FrmGoodsListPrn.h"
#include "HintEdit.h"
#include "IniFile.h"
#include "Main.h"
#include "MessageSink.h"
#include "PrinterDevice.h"
#include "RoadSteps.h"
#include "ValidateEdit.h"
#include "XStandard.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The two reports a shop's back office exports, in its code page.
QString WriteReport(TRoadProgram &program, const QString &name, const QString &text)
{
    const QString file = program.File(name);
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(ToCodePage(text));
    return file;
}

} // namespace

// The shop's shipping lists: both reports chosen with "...", the shop's data typed in, "开始打印"
// confirmed on the PDF entry; each order waits the typed pause on the count-down and comes out as
// its own PDF holding the buyer, the items and the shop's lines. The main window shows no command
// that opens this window (its button stays hidden), so the test opens it as that command would.
TEST(ShippingListWindow, PrintsPerOrder)
{
    // The test process stands for a machine that names no print service: the list holds the PDF entry.
    TRoadProgram program;
    ASSERT_TRUE(program.Start());
    const QString orders = WriteReport(program, QStringLiteral("ExportOrderList01.CSV"),
                                       QStringLiteral("\"订单编号\",\"买家会员名\",\"收货地址\"\r\n"
                                                      "A1001,王小明,北京市海淀区中关村大街1号\r\n"
                                                      "A1002,李红,上海市浦东新区世纪大道2号\r\n"));
    const QString items = WriteReport(
        program, QStringLiteral("ExportOrderDetailList01.CSV"),
        QStringLiteral("\"订单编号\",\"标题\",\"价格\",\"购买数量\",\"外部系统编号\",\"商品属性\",\"套餐信息\",\"备注\","
                       "\"订单状态\",\"商家编码\"\r\n"
                       "A1001,羊毛围巾,88.00,2,X1,颜色:红色,礼盒装,尽快发货,已付款,C1\r\n"
                       "A1002,纯棉手套,25.50,1,X2,颜色:蓝色,单只装,无,已付款,C2\r\n"));

    QStringList countDowns;
    std::vector<std::unique_ptr<TModalAnswer>> answers;
    auto window = AnswerNextModal([&](QWidget *modal) {
        auto *shop = dynamic_cast<TFrmGoodsListPrn *>(modal);
        ASSERT_NE(shop, nullptr);
        for (const auto &[button, file] : {std::pair{shop->Button1, orders}, std::pair{shop->Button2, items}}) {
            auto chosen = AnswerNextFileDialog(file);
            ASSERT_TRUE(ClickWidget(button));
            ASSERT_TRUE(chosen->Wait(QStringLiteral("the report's file dialog")));
        }
        ASSERT_TRUE(TypeInto(shop->AddrEdit1, QStringLiteral("小明百货")));
        ASSERT_TRUE(TypeInto(shop->AddrEdit2, QStringLiteral("010-12345678")));
        ASSERT_TRUE(TypeInto(shop->AddrEdit3, QStringLiteral("杭州市西湖区文三路3号")));
        ASSERT_TRUE(TypeInto(shop->PauseEdit, QStringLiteral("1500")));

        answers.push_back(AnswerPrinterList());
        answers.push_back(AnswerNextBox(QStringLiteral("确定")));
        // Each order's count-down: still open a tick before the pause is over, gone at its end.
        for (int order = 0; order < 2; ++order)
            answers.push_back(AnswerCountDown(program, 1500, countDowns));
        ASSERT_TRUE(ClickCaption(modal, QStringLiteral("开始打印")));
        for (const auto &answer : answers)
            ASSERT_TRUE(answer->Wait(QStringLiteral("the printing's windows")));
        ASSERT_TRUE(ClickCaption(modal, QStringLiteral("关闭")));
    });
    {
        TFrmGoodsListPrn shop(program.Window());
        MessageSink()->ExecDialog(&shop);
    }
    ASSERT_TRUE(window->Answered());
    for (const auto &answer : answers)
        EXPECT_TRUE(answer->Answered()) << answer->Title().toStdString();
    EXPECT_EQ(countDowns, QStringList({QStringLiteral("1500毫秒"), QStringLiteral("open"), QStringLiteral("closed"),
                                       QStringLiteral("1500毫秒"), QStringLiteral("open"), QStringLiteral("closed")}));
    // The shop's data is kept for the next time.
    EXPECT_EQ(TIniFile(program.File(QStringLiteral("GoodsListPrn.ini"))).ReadString("Addr", "Addr1", QString()),
              QStringLiteral("小明百货"));

    const QStringList pdfs = program.PdfFiles();
    ASSERT_EQ(pdfs.size(), 2) << pdfs.join(' ').toStdString();
    const struct {
        QString Buyer, Item, Other;
    } expected[] = {{QStringLiteral("王小明"), QStringLiteral("羊毛围巾"), QStringLiteral("李红")},
                    {QStringLiteral("李红"), QStringLiteral("纯棉手套"), QStringLiteral("王小明")}};
    for (int order = 0; order < 2; ++order) {
        const QString text = PdfText(program.File(QStringLiteral("print/") + pdfs[order])).simplified();
        for (const QString &wanted :
             {expected[order].Buyer, expected[order].Item, QStringLiteral("小明百货 010-12345678"),
              QStringLiteral("杭州市西湖区文三路3号"), QStringLiteral("2026年03月31日")})
            EXPECT_TRUE(text.contains(wanted)) << order << ": " << wanted.toStdString() << " in " << text.toStdString();
        EXPECT_FALSE(text.contains(expected[order].Other)) << text.toStdString();
    }
    program.Close();
}
