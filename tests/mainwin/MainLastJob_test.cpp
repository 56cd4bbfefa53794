#include "PrintFixture.h"

#include "AutoPrintDialogs.h"
#include "IniFile.h"
#include "PrintDialogs.h"
#include "PrintLayoutDialogs.h"
#include "PrintRecords.h"
#include "SettingsXml.h"
#include "ValidateEdit.h"
#include "XStandard.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <list>


namespace {
// A plain tree node that carries the address of a record kept here, as the library reads such nodes.
void SetNodeRecord(QTreeWidgetItem *item, const TRPItem &record)
{
    static std::list<TRPItem> kept;
    kept.push_back(record);
    item->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(&kept.back())));
}
} // namespace

class LastJobTest : public PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        AddEdit(QStringLiteral("上次"), 40, 40);
    }
    // Answers the repeat dialog with a count and an interval; rejected when count is negative.
    void AnswerRepeatDialog(int count, int interval)
    {
        Sink.DialogHandler = [count, interval](QDialog *dialog) {
            auto *repeat = dynamic_cast<TFrmRePrintComm *>(dialog);
            if (!repeat || count < 0)
                return 0;
            repeat->RP_edit1->SetAsInteger(count);
            repeat->RP_edit2->SetAsInteger(interval);
            return 1;
        };
    }
};

// The repeat command prints the last job count times, waiting the interval (at most a minute)
// between passes; a closed dialog prints nothing.
TEST_F(LastJobTest, RepeatPrintsCountTimesWithWaits)
{
    ASSERT_TRUE(PrintOwn());
    struct Row {
        int count, interval;
        int documents;
        std::vector<quint32> waits;
    };
    const Row rows[] = {
        {3, 2, 3, {2000, 2000}},
        {2, 70, 2, {60000}},
        {-1, 2, 0, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.count);
        Device.Titles.clear();
        Waits.clear();
        AnswerRepeatDialog(row.count, row.interval);
        Main->N28Click();
        EXPECT_EQ(Device.Titles.size(), row.documents);
        EXPECT_EQ(Waits, row.waits);
    }
}

// The reprint draws at the stored offsets on the stored paper, exactly as the print did.
TEST_F(LastJobTest, ReprintMatchesThePrint)
{
    BoAutoPaperFeed = true;
    BoPaperWidthCompensation = true;
    Page->PrintLeft = 5;
    Page->PrintTop = 3;
    ASSERT_TRUE(PrintOwn());
    const QImage printed = Device.Pages.value(0);
    Device.SetUserPaperSize(2100, 2970);
    Main->N3Click();
    ASSERT_EQ(Device.Pages.size(), 1);
    EXPECT_EQ(Device.PaperSizeMm(), QSizeF(235, 130));
    EXPECT_TRUE(Device.Pages.first() == printed);
}

// A missing, truncated or oversized LastPrintInfo.dat is no last job: nothing prints, nothing breaks.
TEST_F(LastJobTest, DamagedFileIsNoLastJob)
{
    ASSERT_TRUE(PrintOwn());
    QFile file(ProgramFolder() + QLatin1String(LastPrintInfoFileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    QByteArray oversized = good;
    oversized[0] = char(0xff);
    oversized[1] = char(0xff);
    oversized[2] = char(0xff);
    const QByteArray cases[] = {QByteArray(), good.left(20), good.left(good.size() / 2), oversized};
    for (const QByteArray &bytes : cases) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        Device.Titles.clear();
        Sink.Requests.clear();
        Main->N3Click();
        Main->ReprintLastJob(2);
        EXPECT_EQ(Device.Titles.size(), 0);
        EXPECT_EQ(Sink.BoxTexts(), QStringList({"未发现上次打印的数据!"}));
    }
}

// Offsets saved by the offset dialog, then the tile layout: the page and the stored settings
// keep both; with a category selected nothing is stored.
TEST_F(LastJobTest, OffsetsAndTileLayoutBothStored)
{
    TRPItem node;
    node.Kind = 2;
    node.InnerId = QStringLiteral("TPL-1");
    auto *item = new QTreeWidgetItem(Main->QelvDocTreeView);
    SetNodeRecord(item, node);
    Main->QelvDocTreeView->setCurrentItem(item);
    Main->CurrentSettingsXml = QStringLiteral("<ROOT><PRINTLEFT VALUE=\"0\"/></ROOT>");
    QStringList stored;
    SetTemplateSettingsWriter([&](const QString &encoded, const QString &innerId) {
        EXPECT_EQ(innerId, "TPL-1");
        stored << DecodeStringEx(encoded);
    });

    // As the offset dialog hands its values over.
    Main->SetOffSetRd1Checked(false);
    Main->SetOffSetRd2Checked(true);
    Main->SetXEdit3Value(-4);
    Main->SetXEdit4Value(7);
    Main->OffSetPtn_Right->click();    // -3
    Main->OffsetsChanged = true;
    Main->cySpeedButton3Click(nullptr);
    EXPECT_FALSE(Main->OffsetsChanged);
    EXPECT_EQ(Page->OffsetUnit, 1);
    EXPECT_EQ(Page->PrintLeft, -3);
    EXPECT_EQ(Page->PrintTop, 7);

    Sink.DialogHandler = [](QDialog *dialog) {
        auto *layout = dynamic_cast<TFrmPrintSettings *>(dialog);
        layout->CBBoUserPrintSetting->setChecked(true);
        layout->EdPrintXCount->setValue(2);
        layout->EdPrintYCount->setValue(3);
        return 1;
    };
    Main->cySpeedButton4Click();
    ASSERT_EQ(stored.size(), 2);
    const QString xml = stored.last();
    struct Row {
        const char *key, *value;
    };
    static const Row rows[] = {{"PRINTLEFT", "-3"}, {"PRINTTOP", "7"}, {"REALTYPE", "1"},
                               {"REALWIDTH", "230"}, {"PRINTPAPERHEIGHT", "127"}, {"BoUserPrintSetting", "1"},
                               {"PrintXCount", "2"}, {"PrintYCount", "3"}};
    for (const Row &row : rows)
        EXPECT_EQ(XmlGetValue(xml, row.key, Main.get()), row.value) << row.key;
    EXPECT_EQ(Main->CurrentSettingsXml, xml);

    node.Kind = 1;   // a category: the page changes, nothing is stored
    SetNodeRecord(item, node);
    Main->SetXEdit3Value(9);
    Main->cySpeedButton3Click(nullptr);
    EXPECT_EQ(Page->PrintLeft, 9);
    EXPECT_EQ(stored.size(), 2);
    SetTemplateSettingsWriter(nullptr);
}

// The conversion message for a 600-dpi printer.
TEST_F(LastJobTest, ConversionForSixHundredDpi)
{
    Sink.DialogHandler = [](QDialog *) { return 1; };
    Main->cySpeedButton6Click(nullptr);
    ASSERT_NE(Sink.LastBox(), nullptr);
    EXPECT_EQ(Sink.LastBox()->Text, "水平(左右)方向 1毫米=24像素\r\n垂直(上下)方向 1毫米=24像素\r\n水平(左右)方向 1像素=0.04毫米\r\n"
                                    "垂直(上下)方向 1像素=0.04毫米");
}

// The paper-feed size takes the dialog's values only after "确定" and stores them with the offsets.
TEST_F(LastJobTest, PaperFeedSizeOnlyAfterConfirming)
{
    TRPItem node;
    node.Kind = 2;
    node.InnerId = QStringLiteral("TPL-2");
    Main->CurrentSettingsXml = QStringLiteral("<ROOT/>");
    auto *item = new QTreeWidgetItem(Main->QelvDocTreeView);
    SetNodeRecord(item, node);
    Main->QelvDocTreeView->setCurrentItem(item);
    QStringList stored;
    SetTemplateSettingsWriter([&](const QString &encoded, const QString &) { stored << DecodeStringEx(encoded); });
    for (const int answer : {0, 1}) {
        Sink.DialogHandler = [answer](QDialog *dialog) {
            auto *paper = dynamic_cast<TFrmPrintAutoPaperSetting *>(dialog);
            paper->Fedit_1->SetValue(240.5);
            paper->Fedit_2->SetValue(140);
            return answer;
        };
        Main->cySpeedButton10Click();
    }
    EXPECT_EQ(Page->PrintPaperWidth, 240.5);
    EXPECT_EQ(Page->PrintPaperHeight, 140);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(XmlGetValue(stored.first(), "PRINTPAPERWIDTH", Main.get()), "240.5");
    SetTemplateSettingsWriter(nullptr);
}

// The gauge takes 700 controls and refuses the 701st.
TEST_F(LastJobTest, ControlGaugeStopsAtSevenHundred)
{
    while (ControlList().size() < 700)
        AddText(0, QString());
    Main->cySpeedButton13Click();
    EXPECT_TRUE(Sink.BoxTexts().isEmpty());
    AddText(0, QString());
    Main->cySpeedButton13Click();
    ASSERT_NE(Sink.LastBox(), nullptr);
    EXPECT_EQ(Sink.LastBox()->Caption, "新建纸张失败!");
}

// "+新建纸张" on a page within the limit shows the status bar's gauge at the control count.
TEST_F(LastJobTest, NewPaperButtonShowsTheGauge)
{
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    auto *bar = Main->findChild<QProgressBar *>("PageProgressBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(Main->statusBar()->isAncestorOf(bar));
    EXPECT_FALSE(bar->isVisible()) << "hidden until the command runs";
    QAbstractButton *newPaper = nullptr;
    for (QAbstractButton *button : Main->findChildren<QAbstractButton *>())
        if (button->text() == "+新建纸张")
            newPaper = button;
    ASSERT_NE(newPaper, nullptr);
    newPaper->click();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->width(), 0);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 700);
    EXPECT_EQ(bar->value(), int(ControlList().size()));
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(Sink.BoxTexts().isEmpty());
}

// The template's default printer is picked from the printer list. Where the list did not come the
// dialog says why above the empty list and the template keeps the printer it has (unticking still
// drops it); where the list came, a printer no longer listed is dropped as before.
TEST_F(LastJobTest, ATemplateKeepsItsPrinterWhereTheListDidNotCome)
{
    TRPItem node;
    node.Kind = 2;
    node.InnerId = QStringLiteral("TPL-3");
    auto *item = new QTreeWidgetItem(Main->QelvDocTreeView);
    SetNodeRecord(item, node);
    Main->QelvDocTreeView->setCurrentItem(item);
    const QString why = SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, QString(), QString());
    const struct {
        const char *rule;
        QString listError;
        bool ticked;
        QString kept;
    } cases[] = {
        {"the list did not come", why, true, QStringLiteral("柜台打印机")},
        {"unticked where the list did not come", why, false, QString()},
        {"the list came without it", QString(), true, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        Page->BoUseDocDefaultPrint = true;
        Page->DefaultPrinter = QStringLiteral("柜台打印机");
        TUnlistedPrinter printers(c.listError);
        SetPrinter(&printers);
        QString shown;
        Sink.DialogHandler = [&](QDialog *dialog) {
            auto *form = qobject_cast<TDefaultPrintFrm *>(dialog);
            if (!form)
                return 0;
            form->show();
            if (form->ListErrorLabel->isVisible())
                shown = form->ListErrorLabel->text();
            form->XCheckBox1->setChecked(c.ticked);
            return 1;
        };
        Main->Button1Click(nullptr);
        EXPECT_EQ(shown, c.listError);
        EXPECT_EQ(Page->DefaultPrinter, c.kept);
        EXPECT_EQ(Page->BoUseDocDefaultPrint, c.ticked);
        SetPrinter(&Device);
    }
}

// A paper form of the template's size needs a printer driver: where the printer list did not come it
// says why, where there is no printer (or only the PDF stand-in) that there is none; nothing is asked
// or made.
TEST_F(LastJobTest, APaperFormSaysWhyThereIsNoPrinter)
{
    TRPItem category;
    category.Kind = 1;
    TRPItem node;
    node.Kind = 2;
    node.DbId = 7;
    node.Title = QStringLiteral("运单");
    auto *parent = new QTreeWidgetItem(Main->QelvDocTreeView);
    SetNodeRecord(parent, category);
    auto *item = new QTreeWidgetItem(parent);
    SetNodeRecord(item, node);
    Main->QelvDocTreeView->setCurrentItem(item);
    const QString why = SpoolerRefusalText(TSpoolerRefusal::ServiceUnreachable, QString(), QString());
    for (const QString &listError : {why, QString()}) {
        SCOPED_TRACE(listError.toStdString());
        TUnlistedPrinter printers(listError);
        SetPrinter(&printers);
        Sink.Requests.clear();
        Main->N47Click();
        EXPECT_EQ(Sink.BoxTexts(), QStringList{listError.isEmpty() ? QStringLiteral("无打印机，无法创建")
                                                                   : QStringLiteral("无法创建自定义纸张:\r\n") + why});
        EXPECT_TRUE(printers.Forms().isEmpty());
        SetPrinter(&Device);
    }
}
