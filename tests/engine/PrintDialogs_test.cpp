/*
 * Tests the printing dialogs: their captions, child names, texts and hints, and how each one
 * behaves when its buttons, keys or timer are used. The tests set globals that the dialogs read or
 * write: the printer device, the main-window offsets, the program tick count, AutoPrintWaitMs and
 * PrinterChosen. TearDown puts back the tick count, the offsets and the wait time, and the test
 * that sets the printer unsets it itself. Modal dialogs started by other code are caught through a
 * TRecordingMessageSink, whose DialogHandler plays the dialog and returns its result. The
 * countdown tests drive a fake clock and call the timer slot by hand, so the elapsed time is
 * exact.
 */
#include "AutoPrintDialogs.h"
#include "ConfigIni.h"
#include "FileLog.h"
#include "MarkupProbe.h"
#include "MessageSink.h"
#include "NumEdit.h"
#include "PrintDialogs.h"
#include "PrintLayoutDialogs.h"
#include "PrinterDevice.h"
#include "ProcessValues.h"
#include "ProgramClock.h"
#include "SpeedButton.h"
#include "TestSupport.h"
#include "ValidateEdit.h"
#include "XAdditional.h"
#include "XBitBtn.h"
#include "XStandard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

class PrintDialogsTest : public ::testing::Test {
protected:
    // Put back after every test, so a fake clock, a fake main window or a wait time does not reach
    // the next test; the log writer is also stopped.
    void TearDown() override
    {
        SetProgramTickCountForTest(nullptr);
        SetMainWindowOffsets(nullptr);
        AutoPrintWaitMs = 0;
        StopLogWriter();
    }
    // A fresh temporary program folder for each test, since gtest builds a new fixture per test.
    // The repeat test expects no RePrintTick at its start.
    TTempProgramFolder Folder;
};

// The text a named child shows, whatever kind of control it is.
QString ChildText(QWidget *form, const QString &name)
{
    // A missing child gives a marked text that names it, so the comparison fails with a readable
    // message. Controls other than labels and buttons give an empty string, which is why the rows
    // for edits and lists leave their text empty.
    QWidget *child = form->findChild<QWidget *>(name);
    if (!child)
        return QStringLiteral("<missing %1>").arg(name);
    if (auto *label = qobject_cast<QLabel *>(child))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(child))
        return button->text();
    return QString();
}

TEST_F(PrintDialogsTest, EveryDialogHasItsCaptionNamesAndTexts)
{
    // The dialogs are built with this image printer set as the current one; it is unset at the end
    // of the test.
    ImagePrinterDevice printer;
    SetPrinter(&printer);
    struct TRow {
        std::function<QDialog *()> Make;
        QString Caption;
        QList<std::pair<QString, QString>> Children;   // name, text (empty: only present)
    };
    const QList<TRow> Rows = {
        {[] { return new TFrmPrint; }, QString(),
         {{"Label1", "请选择打印机"}, {"XListBox1", ""}, {"printOffSetBtn", "设置打印偏移"}, {"XOk1", "确定"}}},
        {[] { return new TFrmPrintOffSet; }, QStringLiteral("设置打印偏移"),
         {{"Label1", "偏移类型"}, {"OffSetRd1", "像素(更精确)"}, {"OffSetRd2", "毫米"}, {"Label2", "打印偏移左右"},
          {"XEdit3", ""}, {"Label3", "打印偏移上下"}, {"XEdit4", ""}, {"cySpeedButton1", "换算"}, {"XOk1", "确定"},
          {"Label4", " 例如:\r\n      -10 向左偏移 10 向右偏移 \r\n      -10 向上偏移 10 向下偏移"}}},
        {[] { return new TDefaultPrintFrm; }, QStringLiteral("设置模板默认打印机"),
         {{"XCheckBox1", "启用模板默认打印机"}, {"PrintList", ""}, {"XButton1", "确定"}}},
        {[] { return new TFrmPrintAutoPaperSetting; }, QStringLiteral("设置每次打印，打印机走纸长度"),
         {{"Label1", "纸张宽(左右)"}, {"Fedit_1", ""}, {"Label2", "毫米"}, {"Label3", "纸张长(上下)"},
          {"Fedit_2", ""}, {"Label4", "毫米"}, {"TipTitle", "提示："}, {"TipLabel", "使用此功能，需开启[设置中心]中第[C]项"},
          {"XButton1", "确定"}, {"XRadioButton1", "单份打印[适用于针式打印机+复写纸]"},
          {"XRadioButton2", "多份打印[适用于激光、喷墨打印机+可撕断A4纸]"}, {"Label5", "打印份数"}}},
        {[] { return new TFrmPrintSettings; }, QStringLiteral("打印布局设置"),
         {{"Label1", "此功能必须使用<快速连续打印>时才生效"}, {"CBBoUserPrintSetting", "使用打印布局"},
          {"Label2", "每份宽度[毫米]"}, {"EdPrintXWidth", ""}, {"Label3", "每份长度[毫米]"}, {"EdPrintYWidth", ""},
          {"Label4", "水平份数"}, {"EdPrintXCount", ""}, {"Label5", "垂直份数"}, {"EdPrintYCount", ""},
          {"StringGrid1", ""}, {"XMemo1", ""}, {"XButton1", "确定"}}},
        {[] { return new TFrmPrintType; }, QStringLiteral("打印范围"),
         {{"XRadioButton1", "从第一条数据开始打印"}, {"XRadioButton2", "从选择的数据开始打印"}, {"XButton1", "确定"}}},
        {[] { return new TFrmRePrintComm; }, QStringLiteral("重复打印"),
         {{"Label1", "打印次数"}, {"RP_edit1", ""}, {"Label2", "打印间隔"}, {"RP_edit2", ""}, {"Label3", "秒"},
          {"Label4", "提示: 只打印前次内容"}, {"Label5", "提示: 只使用默认打印机打印"}, {"XOk1", "确定"}}},
        {[] { return new TFrmAutoPrints; }, QStringLiteral("自动打印等待窗口"),
         {{"Label1", ""}, {"Label3", ""}, {"Label2", ""}, {"cyBitBtn1", "终止打印(按Esc键)"}}},
    };
    // Each dialog is deleted by the unique_ptr at the end of its loop pass.
    for (const TRow &row : Rows) {
        std::unique_ptr<QDialog> form(row.Make());
        form->show();
        // The TFrmPrint row expects an empty caption.
        EXPECT_EQ(form->windowTitle(), row.Caption);
        for (const auto &[name, text] : row.Children) {
            EXPECT_NE(form->findChild<QWidget *>(name), nullptr) << row.Caption.toStdString() << ": " << name.toStdString();
            if (!text.isEmpty()) {
                EXPECT_EQ(ChildText(form.get(), name), text) << row.Caption.toStdString() << ": " << name.toStdString();
            }
        }
    }
    SetPrinter(nullptr);
}

TEST_F(PrintDialogsTest, HintsAsQuoted)
{
    TFrmPrint print;
    EXPECT_EQ(print.XListBox1->toolTip(), QStringLiteral("鼠标双击选择打印机"));
    EXPECT_EQ(print.printOffSetBtn->toolTip(), QStringLiteral("设置打印偏移"));
    EXPECT_EQ(print.XOk1->toolTip(), QStringLiteral("选择打印机并打印"));
    TFrmPrintOffSet offsets;
    EXPECT_EQ(offsets.XEdit3->toolTip(), QStringLiteral("例如: -10 向左偏移 10 向右偏移 "));
    EXPECT_EQ(offsets.Label2->toolTip(), QStringLiteral("例如: -10 向左偏移 10 向右偏移 "));
    EXPECT_EQ(offsets.XEdit4->toolTip(), QStringLiteral("例如: -10 向上偏移 10 向下偏移 "));
    EXPECT_EQ(offsets.Label3->toolTip(), QStringLiteral("例如: -10 向上偏移 10 向下偏移 "));
    TFrmRePrintComm repeat;
    EXPECT_EQ(repeat.XOk1->toolTip(), QStringLiteral("保存并关闭"));
}

TEST_F(PrintDialogsTest, PrinterDialogConfirmsOnlyASelectedPrinter)
{
    // Set to true first, so the check below proves that the constructor clears it.
    PrinterChosen = true;
    TFrmPrint form;
    EXPECT_FALSE(PrinterChosen) << "false when the dialog opens";
    form.XListBox1->addItems({QStringLiteral("HP"), QStringLiteral("Epson")});
    form.show();
    EXPECT_TRUE(form.printOffSetBtn->isVisible());

    // No list entry has been selected yet.
    form.XOk1->click();
    EXPECT_FALSE(PrinterChosen) << "nothing selected: 确定 does nothing";
    EXPECT_TRUE(form.isVisible());

    form.XListBox1->SetItemIndex(1);
    form.XOk1->click();
    EXPECT_TRUE(PrinterChosen);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.XListBox1->ItemIndex(), 1);

    // A double click on a printer confirms it too.
    TFrmPrint second;
    second.XListBox1->addItems({QStringLiteral("HP")});
    second.XListBox1->SetItemIndex(0);
    // The signal is emitted directly, as a real double click on the entry would emit it.
    emit second.XListBox1->itemDoubleClicked(second.XListBox1->item(0));
    EXPECT_TRUE(PrinterChosen);

    // The close box cancels.
    TFrmPrint closed;
    closed.XListBox1->addItems({QStringLiteral("HP")});
    closed.XListBox1->SetItemIndex(0);
    closed.show();
    // Closing with an entry selected still leaves PrinterChosen false.
    closed.close();
    EXPECT_FALSE(PrinterChosen);

    closed.SetOffsetButtonVisible(false);
    EXPECT_TRUE(closed.printOffSetBtn->isHidden());
    EXPECT_FALSE(closed.OffsetButtonVisible());
}

class TFakeMainWindow : public IMainWindowOffsets {
public:
    // The start values the offset dialog must show when it opens: the pixel option off, the
    // millimetre option on, and offsets of -10 and 25. The two click handlers record the caption
    // of the main-window button each stands for, so the order of the calls can be checked.
    bool Rd1 = false, Rd2 = true;
    int Edit3 = -10, Edit4 = 25;
    QStringList Calls;
    bool OffSetRd1Checked() const override { return Rd1; }
    void SetOffSetRd1Checked(bool value) override { Rd1 = value; }
    bool OffSetRd2Checked() const override { return Rd2; }
    void SetOffSetRd2Checked(bool value) override { Rd2 = value; }
    int XEdit3Value() const override { return Edit3; }
    void SetXEdit3Value(int value) override { Edit3 = value; }
    int XEdit4Value() const override { return Edit4; }
    void SetXEdit4Value(int value) override { Edit4 = value; }
    void cySpeedButton3Click(QObject *) override { Calls << QStringLiteral("保存设置"); }
    void cySpeedButton6Click(QObject *) override { Calls << QStringLiteral("换算"); }
};

TEST_F(PrintDialogsTest, OffsetDialogCopiesTheMainWindowsFieldsInAndOut)
{
    TFakeMainWindow main;
    SetMainWindowOffsets(&main);
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    bool shown = false;
    // The print dialog runs the offset dialog modally. The sink hands the dialog to this handler,
    // which plays the user's part and returns the dialog's result as the modal result.
    sink.DialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TFrmPrintOffSet *>(dialog);
        EXPECT_NE(form, nullptr);
        if (!form)
            return 0;
        shown = true;
        EXPECT_FALSE(form->OffSetRd1->isChecked());
        EXPECT_TRUE(form->OffSetRd2->isChecked());
        EXPECT_EQ(form->XEdit3->Value(), -10);
        EXPECT_EQ(form->XEdit4->Value(), 25);
        // 换算 is forwarded to the main window's cySpeedButton6Click straight away.
        form->cySpeedButton1->click();
        EXPECT_EQ(main.Calls, QStringList{QStringLiteral("换算")});
        form->OffSetRd1->setChecked(true);
        form->XEdit3->SetValue(7);
        form->XEdit4->SetValue(-3);
        EXPECT_EQ(main.Edit3, -10) << "nothing goes back before 确定";
        // Only 确定 copies the fields back, and it then calls the main window's save handler, after
        // the earlier 换算.
        form->XOk1->click();
        return form->result();
    };
    TFrmPrint print;
    print.printOffSetBtn->click();
    EXPECT_TRUE(shown) << "the offset button shows the offset dialog";
    EXPECT_TRUE(main.Rd1);
    EXPECT_FALSE(main.Rd2);
    EXPECT_EQ(main.Edit3, 7);
    EXPECT_EQ(main.Edit4, -3);
    EXPECT_EQ(main.Calls, (QStringList{QStringLiteral("换算"), QStringLiteral("保存设置")}));
}

TEST_F(PrintDialogsTest, DefaultPrinterDialogListsPrintersAndMarksTheChosenOne)
{
    // Two of the names differ only in case, so the matching rule can be told apart.
    ImagePrinterDevice printer({QStringLiteral("HP"), QStringLiteral("Epson LQ"), QStringLiteral("hp")});
    TDefaultPrintFrm form(nullptr, &printer);
    ASSERT_EQ(form.PrintList->count(), 3);
    EXPECT_EQ(form.PrintList->itemText(1), QStringLiteral("Epson LQ")) << "system order";
    // No printer is current until one is selected, and every entry starts with image 0.
    EXPECT_EQ(form.PrintList->currentIndex(), -1);
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(form.ImageIndex(index), 0);

    // Matching is case-sensitive: "EPSON LQ" selects nothing, and "hp" selects the third entry
    // rather than "HP".
    form.SelectPrinter(QStringLiteral("EPSON LQ"));
    EXPECT_EQ(form.PrintList->currentIndex(), -1) << "differs in case only: nothing selected";
    form.SelectPrinter(QStringLiteral("hp"));
    EXPECT_EQ(form.PrintList->currentIndex(), 2);
    // The chosen entry is marked with image 1; the others keep 0.
    EXPECT_EQ(form.ImageIndex(2), 1);
    EXPECT_EQ(form.ImageIndex(0), 0);
    form.XButton1->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// A printer list that did not come says why above its (empty) entries, in both printer dialogs; a
// list that came shows no such words.
TEST_F(PrintDialogsTest, AnEmptyPrinterListSaysWhy)
{
    // An empty printer list that reports its reason through ListError.
    struct TUnlisted : ImagePrinterDevice {
        explicit TUnlisted(QString why) : ImagePrinterDevice(QStringList{}), Why(std::move(why)) {}
        QString ListError() const override { return Why; }
        QString Why;
    };
    // The same reason text is expected in both dialogs.
    const QString why = SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, QString(), QString());
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    struct TShown {
        bool Visible = false;
        QString Text;
        int Entries = -1;
        bool Above = false;
    };
    // Reads the PrinterListError label, if there is one, and whether it lies wholly above the
    // entries.
    const auto label = [](QWidget *form, QWidget *entries) {
        TShown shown;
        auto *error = form->findChild<QLabel *>(QStringLiteral("PrinterListError"));
        if (!error)
            return shown;
        shown.Visible = error->isVisible();
        shown.Text = error->text();
        shown.Above = error->geometry().bottom() < entries->geometry().top();
        return shown;
    };
    ImagePrinterDevice listed({QStringLiteral("HP")});
    TUnlisted unlisted(why);
    // The printer whose list failed comes first, then the one with a list.
    for (PrinterDevice *printer : std::initializer_list<PrinterDevice *>{&unlisted, &listed}) {
        const bool came = printer == &listed;
        SCOPED_TRACE(came ? "the list came" : "the list did not come");
        TShown list;
        // ChoosePrinter runs TFrmPrint modally. The handler shows it, records the label and the
        // entry count, and returns 0, so ChoosePrinter reports no choice.
        sink.DialogHandler = [&](QDialog *dialog) {
            auto *form = qobject_cast<TFrmPrint *>(dialog);
            form->show();
            list = label(form, form->XListBox1);
            list.Entries = form->XListBox1->count();
            return 0;
        };
        TFrmPrint print;
        EXPECT_FALSE(ChoosePrinter(print, printer));
        EXPECT_EQ(list.Visible, !came);
        EXPECT_EQ(list.Text, came ? QString() : why);
        EXPECT_EQ(list.Entries, came ? 1 : 0);
        EXPECT_TRUE(came || list.Above) << "the words stand above the entries";

        TDefaultPrintFrm form(nullptr, printer);
        form.show();
        const TShown combo = label(&form, form.PrintList);
        EXPECT_EQ(combo.Visible, !came);
        EXPECT_EQ(combo.Text, came ? QString() : why);
        EXPECT_TRUE(came || combo.Above) << "the words stand above the entries";
        // The 确定 button must also stay below the list when the words are shown.
        EXPECT_TRUE(came || form.XButton1->geometry().top() > form.PrintList->geometry().bottom());
    }
}

// The dialogs' labels show their text as written: the print service's words in them may carry
// markup, which shows as its characters and loads nothing it names.
TEST_F(PrintDialogsTest, ListErrorsShowMarkupAsWritten)
{
    struct TUnlisted : ImagePrinterDevice {
        explicit TUnlisted(QString why) : ImagePrinterDevice(QStringList{}), Why(std::move(why)) {}
        QString ListError() const override { return Why; }
        QString Why;
    };
    // The probe gives a markup text that names a picture, and Opened reports whether anything
    // loaded it.
    TMarkupProbe probe;
    ASSERT_TRUE(probe.Ready());
    const QString bold = QStringLiteral("<b>x</b>");
    for (const QString &why : {bold, probe.MarkupText()}) {
        TUnlisted unlisted(why);
        TFrmPrint print;
        // TFrmPrint takes the reason through SetListError, while TDefaultPrintFrm reads it from
        // the device.
        print.SetListError(why);
        TDefaultPrintFrm form(nullptr, &unlisted);
        for (QDialog *dialog : std::initializer_list<QDialog *>{&print, &form}) {
            SCOPED_TRACE(dialog->windowTitle().toStdString());
            dialog->show();
            dialog->grab();   // laid out and painted: a picture in rich text loads now
            auto *label = dialog->findChild<QLabel *>(QStringLiteral("PrinterListError"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), why);
            // Every character takes its room: read as markup, only a bold "x" would.
            if (why == bold) {
                // The size hint must be at least as wide as all eight characters drawn plainly.
                EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(bold))
                    << "\"<b>x</b>\" shows as a bold x";
            }
        }
    }
    EXPECT_FALSE(probe.Opened()) << "a label loaded the picture its text names";
}

TEST_F(PrintDialogsTest, PaperSizeDialogForFeedAndRange)
{
    TFrmPrintAutoPaperSetting form;
    form.show();
    // The height may vary between 200 and 300, while the width is fixed at 399.
    EXPECT_EQ(form.minimumSize(), QSize(399, 200));
    EXPECT_EQ(form.maximumSize(), QSize(399, 300));
    // The copies controls stay hidden in this use of the dialog.
    for (QWidget *hidden : std::initializer_list<QWidget *>{form.XRadioButton1, form.XRadioButton2, form.Label5,
                                                            form.CopiesEdit})
        EXPECT_FALSE(hidden->isVisible());
    // Rounded to two decimals for display: 210.456 shows as 210.46.
    form.Fedit_1->SetAsFloat(210.456);
    EXPECT_EQ(form.Fedit_1->text(), QStringLiteral("210.46")) << "two decimals";
    // The print-range use: whole numbers, the tip and caption changed by the caller.
    form.UseWholeNumbers();
    form.Fedit_2->SetAsInteger(297);
    EXPECT_EQ(form.Fedit_2->DisplayFormat(), dfInteger);
    EXPECT_EQ(form.Fedit_2->AsInteger(), 297);
    form.XButton1->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(PrintDialogsTest, TilingGridFollowsTheCounts)
{
    TFrmPrintSettings form;
    form.show();
    EXPECT_EQ(form.maximumSize(), QSize(698, 606));
    // The horizontal count runs from 1 to 30, and the vertical count goes up to 99.
    EXPECT_EQ(form.EdPrintXCount->minimum(), 1);
    EXPECT_EQ(form.EdPrintXCount->maximum(), 30);
    EXPECT_EQ(form.EdPrintYCount->maximum(), 99);
    EXPECT_EQ(form.XMemo1->toPlainText().split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("如开启平铺打印，则忽略Excel中设置的打印份数"),
                           QStringLiteral("可在Excel中设置固定列名  打印份数  ，程序将打印多份")}));
    // The grid follows the counts: one column per horizontal copy and one row per vertical copy.
    form.EdPrintXCount->setValue(3);
    form.EdPrintYCount->setValue(2);
    EXPECT_EQ(form.StringGrid1->columnCount(), 3);
    EXPECT_EQ(form.StringGrid1->rowCount(), 2);
    EXPECT_EQ(form.StringGrid1->columnWidth(0), 37) << "32-pixel cell and 5-pixel line";

    // A selected cell looks like every other: white.
    form.StringGrid1->setCurrentCell(1, 1);
    // Lets the selection repaint before the viewport is grabbed.
    QApplication::processEvents();
    const QImage grid = form.StringGrid1->viewport()->grab().toImage();
    const QRect selected = form.StringGrid1->visualRect(form.StringGrid1->model()->index(1, 1));
    const QRect plain = form.StringGrid1->visualRect(form.StringGrid1->model()->index(0, 0));
    // (16, 16) is the middle of a 32-pixel cell. x = 34 falls inside the 5-pixel line to its
    // right, which covers 32 to 36.
    EXPECT_EQ(grid.pixel(selected.topLeft() + QPoint(16, 16)), qRgb(255, 255, 255));
    EXPECT_EQ(grid.pixel(plain.topLeft() + QPoint(16, 16)), qRgb(255, 255, 255));
    EXPECT_NE(grid.pixel(plain.topLeft() + QPoint(34, 16)), qRgb(255, 255, 255)) << "the grid line";
}

TEST_F(PrintDialogsTest, PrintRangeDialogHasNoTitleBarButtons)
{
    TFrmPrintType form;
    // A fixed size and no close button or system menu, with the first option preselected.
    EXPECT_EQ(form.size(), QSize(428, 162));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(form.XRadioButton1->isChecked());
    EXPECT_FALSE(form.XRadioButton2->isChecked());
}

TEST_F(PrintDialogsTest, RepeatDialogKeepsTheIntervalInConfigIni)
{
    {
        TFrmRePrintComm form;
        // The defaults are one print and an interval of 10 when Animal/RePrintTick is absent.
        EXPECT_EQ(form.RP_edit1->AsInteger(), 1);
        EXPECT_EQ(form.RP_edit2->AsInteger(), 10) << "no RePrintTick yet";
        form.RP_edit2->SetAsInteger(25);
        // Rejecting writes nothing, so the read below gets its "none" default back.
        form.reject();
    }
    EXPECT_EQ(GetConfigIni()->ReadString(QStringLiteral("Animal"), QStringLiteral("RePrintTick"), QStringLiteral("none")),
              QStringLiteral("none")) << "written on 确定 only";
    {
        TFrmRePrintComm form;
        form.RP_edit2->SetAsInteger(25);
        // 5000 is clamped to the maximum of 999.
        form.RP_edit1->SetAsInteger(5000);
        EXPECT_EQ(form.RP_edit1->AsInteger(), 999) << "at most 999";
        form.XOk1->click();
    }
    // 确定 stored 25, and a new dialog starts with that value.
    EXPECT_EQ(GetConfigIni()->ReadInteger(QStringLiteral("Animal"), QStringLiteral("RePrintTick"), 0), 25);
    TFrmRePrintComm again;
    EXPECT_EQ(again.RP_edit2->AsInteger(), 25);
}

TEST_F(PrintDialogsTest, CountdownInMillisecondsUpToFiveSecondsThenInSeconds)
{
    qint64 now = 1000000;
    // The dialog reads the time through this function, so moving now moves its clock exactly.
    SetProgramTickCountForTest([&now] { return now; });
    static const struct {
        int Wait;
        QList<std::pair<int, const char *>> Ticks;   // elapsed ms at a tick, Label1 after it
    } Rows[] = {
        {5000, {{0, "5000毫秒"}, {100, "4900毫秒"}, {4999, "1毫秒"}}},
        {5001, {{0, "5秒"}, {600, "5秒"}, {1001, "4秒"}, {1500, "4秒"}, {2100, "2秒"}}},
        {30000, {{0, "30秒"}, {1200, "28秒"}}},
    };
    for (const auto &row : Rows) {
        AutoPrintWaitMs = row.Wait;
        const qint64 start = now;
        TFrmAutoPrints form;
        EXPECT_EQ(form.WaitMs, row.Wait);
        EXPECT_EQ(form.StartTime, start);
        EXPECT_EQ(form.Timer1->interval(), 100);
        form.show();
        for (const auto &[elapsed, text] : row.Ticks) {
            now = start + elapsed;
            // Ticks are delivered by calling Timer1Timer directly. The first expected text is the
            // one the dialog shows on opening.
            if (elapsed > 0)
                form.Timer1Timer();
            EXPECT_EQ(form.Label1->text(), QString::fromUtf8(text)) << row.Wait << " after " << elapsed;
        }
        EXPECT_TRUE(form.isVisible());
        // At exactly the end of the wait, the next tick closes the dialog without marking it
        // aborted.
        now = start + row.Wait;
        form.Timer1Timer();
        EXPECT_FALSE(form.isVisible()) << "closes when the wait has passed";
        EXPECT_FALSE(form.Aborted);
        // Moves the clock on so the next row starts at a new time.
        now += 10000;
    }
}

TEST_F(PrintDialogsTest, ModalCountdownClosesOnItsTimer)
{
    qint64 now = 0;
    SetProgramTickCountForTest([&now] { return now; });
    AutoPrintWaitMs = 0;
    TFrmAutoPrints form;
    // A guard against a window that never closes; the countdown's own 100 ms timer should win.
    QTimer::singleShot(5000, &form, [&form] { form.cyBitBtn1Click(); });
    // With no wait, the first 100 ms tick closes the dialog and exec returns Accepted. Had the
    // guard fired instead, Aborted would be true.
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_FALSE(form.Aborted);
    // A wait of zero is at most 5000, so the text is in milliseconds.
    EXPECT_EQ(form.Label1->text(), QStringLiteral("0毫秒"));
}

TEST_F(PrintDialogsTest, EscapeOrTheButtonAbortsTheCountdown)
{
    qint64 now = 0;
    SetProgramTickCountForTest([&now] { return now; });
    AutoPrintWaitMs = 30000;
    TFrmAutoPrints byKey;
    byKey.show();
    // Escape aborts the countdown: the dialog hides and its timer stops.
    QTest::keyClick(&byKey, Qt::Key_Escape);
    EXPECT_TRUE(byKey.Aborted);
    EXPECT_FALSE(byKey.isVisible());
    EXPECT_FALSE(byKey.Timer1->isActive());

    TFrmAutoPrints onButton;
    onButton.show();
    onButton.cyBitBtn1->setFocus();
    // The key is sent to the focused button rather than to the form.
    QTest::keyClick(onButton.cyBitBtn1, Qt::Key_Escape);
    EXPECT_TRUE(onButton.Aborted) << "Esc while the button has the focus";

    TFrmAutoPrints byClick;
    byClick.show();
    byClick.cyBitBtn1->click();
    EXPECT_TRUE(byClick.Aborted);
    EXPECT_FALSE(byClick.isVisible());

    // The caller's own texts for the paper-return wait.
    TFrmAutoPrints paper;
    // The label shows a WaitMs that is set after construction once the dialog is shown.
    paper.WaitMs = 30000;
    paper.Label3->setText(QStringLiteral("为了安全，请勿将手放入打印机"));
    paper.cyBitBtn1->setText(QStringLiteral("终止等待(按Esc键)"));
    paper.show();
    EXPECT_EQ(paper.Label1->text(), QStringLiteral("30秒"));
}

} // namespace
