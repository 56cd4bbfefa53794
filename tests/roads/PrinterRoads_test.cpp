#include "CodePage.h"
#include "Design.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "FrmConfig.h"
#include "Main.h"
#include "NumEdit.h"
#include "PEdit.h"
#include "PrinterDevice.h"
#include "PrintDialogs.h"
#include "PrintPreview.h"
#include "PrivateCups.h"
#include "RoadSteps.h"
#include "SystemInfo.h"
#include "XAdditional.h"
#include "XBitBtn.h"
#include "XStandard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

// Every road here prints to the queues of a private CUPS scheduler, chosen as a user chooses them,
// and reads back what the queue's device received.

namespace {

constexpr double PointsPerMm = 72 / 25.4;
const QString Recipient = QStringLiteral("张三");

// The visible text field of the main window's page, once the page has loaded.
QWidget *PageEdit(TRoadProgram &program)
{
    return RoadPageEdits(program).value(0);
}

// A template of the dialog's own size (231 x 127 mm) with a text field, a barcode and a QR code,
// the recipient typed into the field.
bool RoadWaybill(TRoadProgram &program)
{
    if (!RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("中通运单")))
        return false;
    bool designed = false;
    RoadDesign(program, [&](TFrmDesign *designer) {
        if (!RoadAddControl(designer, QStringLiteral("编辑框"), QPoint(60, 80)) ||
            !RoadAddControl(designer, QStringLiteral("1维条码"), QPoint(400, 60)) ||
            !RoadSetProperty(designer, QStringLiteral("BarCodeText"), QStringLiteral("6901234567892")) ||
            !RoadAddControl(designer, QStringLiteral("2维条码"), QPoint(400, 250)) ||
            !RoadSetProperty(designer, QStringLiteral("QRText"), QStringLiteral("ZT1234567890")))
            return;
        auto saved = AnswerNextBox(QMessageBox::Ok);
        designed = ClickCaption(designer, QStringLiteral("保存模板"));
    });
    QWidget *edit = PageEdit(program);
    return designed && edit && TypeInto(edit, Recipient);
}

// The template's offsets in millimetres, typed into "设置打印偏移" of the printer list.
struct TOffsets {
    QString Across;   // "打印偏移左右"
    QString Down;     // "打印偏移上下"
};

// In the printer list: "设置打印偏移", the offsets typed beside their captions, "确定"; then the
// queue and "确定".
std::unique_ptr<TModalAnswer> AnswerPrinterListWithOffsets(const TOffsets &offsets, const QString &queue)
{
    return AnswerNextModal([offsets, queue](QWidget *dialog) {
        auto typed = AnswerNextModal([&offsets](QWidget *window) {
            auto *offsetDialog = dynamic_cast<TFrmPrintOffSet *>(window);
            if (!offsetDialog) {
                ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" opened";
                window->close();
                return;
            }
            EXPECT_EQ(VisibleCaption(offsetDialog->Label2), QStringLiteral("打印偏移左右"));
            EXPECT_EQ(VisibleCaption(offsetDialog->Label3), QStringLiteral("打印偏移上下"));
            TypeInto(offsetDialog->XEdit3, offsets.Across);
            TypeInto(offsetDialog->XEdit4, offsets.Down);
            ClickWidget(offsetDialog->XOk1);
        });
        ClickCaption(dialog, QStringLiteral("设置打印偏移"));
        EXPECT_TRUE(typed->Wait(QStringLiteral("\"设置打印偏移\"")));
        if (auto *list = dialog->findChild<QListWidget *>(); list && ClickItem(list, queue))
            ClickCaption(dialog, QStringLiteral("确定"));
    });
}

// "打印" with the queue chosen in "请选择打印机" (the template's offsets set there first when given);
// the job the PDF queue's device received, once the scheduler has completed it (empty, with a
// failure, when none came).
QString RoadPrintToQueue(TRoadProgram &program, const TPrivateCups &cups, QStringList *listed = nullptr,
                         const TOffsets *offsets = nullptr)
{
    const int before = cups.CompletedJobs(TPrivateCups::PdfQueue);
    QStringList shown;
    {
        auto printer = offsets ? AnswerPrinterListWithOffsets(*offsets, TPrivateCups::PdfQueue)
                               : AnswerPrinterList(&shown, TPrivateCups::PdfQueue);
        if (!RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("打印")))
            return QString();
        printer->Wait(QStringLiteral("the printer list"));
    }
    if (listed)
        *listed = shown;
    if (!cups.WaitForCompletedJobs(TPrivateCups::PdfQueue, before + 1))
        return QString();
    return cups.DevicePdf();
}

QStringList Symbols(const QString &pdf)
{
    QStringList symbols;
    for (const TDecoded &symbol : ReadSymbols(PdfPage(pdf, 1, 300)))
        symbols << QString::fromStdString(symbol.Text);
    symbols.sort();
    return symbols;
}

// The dark pixels' bounding box of an image.
QRect InkBox(const QImage &image)
{
    QRect box;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (row[x] < 128)
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

} // namespace

// A waybill printed on the queue chosen in "请选择打印机": the list shows the scheduler's queues
// (no PDF entry), the job holds the typed text and both symbols, and its page is the template's
// size with "(C).自动走纸" on, the printer's own paper (the driver's Letter) with it off.
TEST(PrinterRoads, WaybillReachesTheChosenQueue)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TRoadProgram program;
    ASSERT_TRUE(RoadWaybill(program));
    static const struct {
        bool AutoFeed;
        QSizeF PageMm;
    } cases[] = {
        {true, {231, 127}},       // the paper fed is the template's
        {false, {215.9, 279.4}},  // the queue's default paper
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.AutoFeed ? "automatic paper feed" : "the printer's paper");
        ASSERT_TRUE(RoadSettingsCentre(program, [&](TFrmConfig *settings) {
            EXPECT_TRUE(SetChecked(settings->CheckAutoPaperFeed, test.AutoFeed));
        }));
        QStringList listed;
        const QString job = RoadPrintToQueue(program, cups, &listed);
        ASSERT_FALSE(job.isEmpty());
        EXPECT_EQ(listed, (QStringList{TPrivateCups::PdfQueue, TPrivateCups::RawQueue}));
        EXPECT_EQ(PdfPageCount(job), 1);
        EXPECT_TRUE(PdfText(job).contains(Recipient)) << PdfText(job).toStdString();
        EXPECT_EQ(Symbols(job), (QStringList{QStringLiteral("6901234567892"), QStringLiteral("ZT1234567890")}));
        const QSizeF page = PdfPageSizeMm(job);
        EXPECT_NEAR(page.width(), test.PageMm.width(), 1);
        EXPECT_NEAR(page.height(), test.PageMm.height(), 1);
    }
    program.Close();
}

// The template's offsets ("打印偏移左右/上下" of "设置打印偏移" in the printer list) and the global
// ones of "设置中心" move every text of the job on the queue by 12 mm across and 6 mm down.
TEST(PrinterRoads, OffsetsMoveTheJobOnTheQueue)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TRoadProgram program;
    ASSERT_TRUE(RoadWaybill(program));
    const QString first = RoadPrintToQueue(program, cups);
    ASSERT_FALSE(first.isEmpty());
    const QRectF unmoved = PdfWordBox(first, Recipient);
    ASSERT_FALSE(unmoved.isNull());

    const auto globalOffsets = [&](bool used, const QString &across, const QString &down) {
        EXPECT_TRUE(RoadSettingsCentre(program, [&](TFrmConfig *settings) {
            EXPECT_TRUE(SetChecked(settings->CheckGlobalOffset, used));
            EXPECT_TRUE(TypeInto(settings->EditOffsetX, across));
            EXPECT_TRUE(TypeInto(settings->EditOffsetY, down));
        }));
    };
    static const struct {
        const char *Name;
        TOffsets Template;
        bool Global;
    } cases[] = {
        {"the template's offsets", {"12", "6"}, false},
        {"the global offsets", {"0", "0"}, true},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Name);
        if (test.Global)
            globalOffsets(true, QStringLiteral("12"), QStringLiteral("6"));
        const QString job = RoadPrintToQueue(program, cups, nullptr, &test.Template);
        ASSERT_FALSE(job.isEmpty());
        const QRectF moved = PdfWordBox(job, Recipient);
        ASSERT_FALSE(moved.isNull()) << PdfText(job).toStdString();
        EXPECT_NEAR(moved.left() - unmoved.left(), 12 * PointsPerMm, 0.5 * PointsPerMm);
        EXPECT_NEAR(moved.top() - unmoved.top(), 6 * PointsPerMm, 0.5 * PointsPerMm);
        // The symbols move with the texts and still read.
        EXPECT_EQ(Symbols(job), (QStringList{QStringLiteral("6901234567892"), QStringLiteral("ZT1234567890")}));
    }
    program.Close();
}

// "设置模板默认打印机" with its box ticked and the queue chosen: "打印" goes straight to that queue
// without the printer list, and after a restart the choice is still shown and still used.
TEST(PrinterRoads, TemplateDefaultPrinterSurvivesARestart)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TRoadProgram program;
    ASSERT_TRUE(RoadWaybill(program));
    // The dialog as it opens: the box and the chosen entry; then `change` and "确定".
    const auto defaultPrinter = [&](const std::function<void(TDefaultPrintFrm *)> &change) {
        std::pair<bool, QString> shown;
        auto answer = AnswerNextModal([&](QWidget *window) {
            auto *dialog = dynamic_cast<TDefaultPrintFrm *>(window);
            if (!dialog) {
                ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" opened";
                window->close();
                return;
            }
            shown = {dialog->XCheckBox1->isChecked(), dialog->PrintList->currentText()};
            change(dialog);
            ClickCaption(dialog, QStringLiteral("确定"));
        });
        EXPECT_TRUE(ClickCaption(program.Window(), QStringLiteral("设置模板默认打印机")));
        EXPECT_TRUE(answer->Wait());
        return shown;
    };
    // The raw queue is the second entry: choosing it cannot pass for the list's first choice.
    defaultPrinter([](TDefaultPrintFrm *dialog) {
        EXPECT_TRUE(SetChecked(dialog->XCheckBox1));
        EXPECT_TRUE(ChooseInCombo(dialog->PrintList, TPrivateCups::RawQueue));
    });
    const auto printStraight = [&](int jobs) {
        // Any window that opens (the printer list among them) fails the road.
        ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("打印")));
        ASSERT_TRUE(cups.WaitForCompletedJobs(TPrivateCups::RawQueue, jobs));
        EXPECT_EQ(cups.CompletedJobs(TPrivateCups::PdfQueue), 0);
        // The queue without a driver passed the program's document to its device byte for byte.
        const QStringList sent = cups.SentDocuments(TPrivateCups::RawQueue);
        ASSERT_EQ(sent.size(), jobs);
        QFile document(sent.last());
        ASSERT_TRUE(document.open(QIODevice::ReadOnly));
        const QByteArray bytes = document.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF-"));
        EXPECT_EQ(cups.DeviceBytes(TPrivateCups::RawQueue), bytes);
    };
    printStraight(1);
    program.Close();

    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(RoadSelectNode(program, QStringLiteral("中通运单")));
    ASSERT_NE(PageEdit(program), nullptr);
    const auto shown = defaultPrinter([](TDefaultPrintFrm *) {});
    EXPECT_TRUE(shown.first);
    EXPECT_EQ(shown.second, TPrivateCups::RawQueue);
    printStraight(2);
    program.Close();
}

namespace {
// "按模板大小创建纸张" in the library tree's pop-up menu on the current template, "是(Y)" to the
// question; the question's text (empty, with a failure, when none came).
QString RoadCreateCustomPaper(TRoadProgram &program)
{
    TFrmMain *main = program.Window();
    QTreeWidgetItem *node = main->QelvDocTreeView->currentItem();
    if (!node) {
        ADD_FAILURE() << "no template chosen";
        return QString();
    }
    const QRect place = main->QelvDocTreeView->visualItemRect(node);
    auto question = AnswerNextBox(QMessageBox::Yes);
    QWidget *viewport = main->QelvDocTreeView->viewport();
    EXPECT_TRUE(ClickWidget(viewport, place.center(), Qt::RightButton));
    EXPECT_TRUE(WaitFor([main] { return main->ItemOpt->isVisible(); }, QStringLiteral("the library's pop-up menu")));
    if (!ClickCaption(main->ItemOpt, QStringLiteral("按模板大小创建纸张")) || !question->Wait())
        return QString();
    return question->Text();
}

QString RegistryText()
{
    QFile registry(QString::fromLocal8Bit(qgetenv("QELV_REGISTRY")));
    // The stand-in's file is in the system code page, as the registry's texts were.
    return registry.open(QIODevice::ReadOnly) ? FromCodePage(registry.readAll()) : QString();
}

const QString FormsRoot = QStringLiteral("Software\\QelvLetter\\PrinterForms");
const QString FormText = QStringLiteral("231000,127000,0,0,231000,127000");
} // namespace

// "按模板大小创建纸张" with a printer present: the question names the template's paper and the
// form, and "是(Y)" keeps the form of that size for the printer.
TEST(PrinterRoads, CustomPaperIsKeptForThePrinter)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("中通运单")));
    // The form goes to the printer the process-wide printer object has chosen.
    const QString printer = Printer()->PrinterName();
    ASSERT_TRUE(printer == TPrivateCups::PdfQueue || printer == TPrivateCups::RawQueue) << printer.toStdString();
    const QString question = RoadCreateCustomPaper(program);
    EXPECT_TRUE(question.startsWith(QStringLiteral("创建自定义纸张\r\n     水平[231.00]毫米 垂直[127.00]毫米 \r\n名称: 中通运单_")))
        << question.toStdString();
    const QString form = question.section(QStringLiteral("名称: "), 1);
    program.Close();

    // The registry stand-in's file keeps the form under the printer, in thousandths of a millimetre.
    const QString text = RegistryText();
    const qsizetype section = text.indexOf(QLatin1Char('[') + FormsRoot + QLatin1Char('\\') + printer + QLatin1Char(']'));
    ASSERT_GE(section, 0) << text.toStdString();
    EXPECT_GT(text.indexOf(form + QStringLiteral("=\"") + FormText + QLatin1Char('"'), section), section) << text.toStdString();
}

// A template title with the signs of the INI lines ("[" first, "=") names a form that is found again:
// the second use keeps the one form instead of adding it again.
TEST(PrinterRoads, CustomPaperOfAnyTitleIsAddedOnce)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("[中通]=运单")));
    const QString printer = Printer()->PrinterName();
    const QString question = RoadCreateCustomPaper(program);
    const QString form = question.section(QStringLiteral("名称: "), 1);
    ASSERT_TRUE(form.startsWith(QStringLiteral("[中通]=运单_"))) << question.toStdString();
    EXPECT_EQ(RoadCreateCustomPaper(program), question);
    program.Close();

    EXPECT_EQ(Registry::ReadString(FormsRoot + QLatin1Char('\\') + printer, form), FormText);
    EXPECT_EQ(Registry::ReadString(FormsRoot, printer).split(QLatin1Char('\t')).count(form), 1);
    const QString text = RegistryText();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const QString &line) {
                                return line.contains(QStringLiteral("[中通]")) && line.endsWith(FormText + QLatin1Char('"'));
                            }),
              1)
        << text.toStdString();
}

// "预览" shows the page; the typed text stands in the preview where it stands on the printed job,
// within a millimetre.
TEST(PrinterRoads, PreviewMatchesThePrintedJob)
{
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("中通运单")));
    ASSERT_TRUE(RoadDesignEditBox(program));
    QWidget *edit = PageEdit(program);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(TypeInto(edit, Recipient));

    QImage shown;
    auto preview = AnswerNextModal([&](QWidget *window) {
        if (auto *dialog = dynamic_cast<TFrmPrintPreview *>(window); dialog && !dialog->PagePictures.isEmpty())
            shown = dialog->PagePictures.first()->grab().toImage();
        window->close();
    });
    ASSERT_TRUE(RoadRibbonCommand(program, QStringLiteral("打印"), QStringLiteral("预览")));
    ASSERT_TRUE(preview->Wait());
    ASSERT_FALSE(shown.isNull()) << "no page in the preview";
    // The preview draws the design page at 96 pixels per inch.
    const QRect inPreview = InkBox(shown);
    ASSERT_FALSE(inPreview.isEmpty()) << "the preview's page is blank";

    const QString job = RoadPrintToQueue(program, cups);
    ASSERT_FALSE(job.isEmpty());
    const QRectF word = PdfWordBox(job, Recipient);
    ASSERT_FALSE(word.isNull());
    const double mmPerPixel = 25.4 / 96;
    // The word's box begins where its first glyph's ink begins, give or take the glyph's bearing.
    EXPECT_NEAR(word.left() / PointsPerMm, inPreview.left() * mmPerPixel, 1);
    const QRect inJob = InkBox(PdfPage(job, 1, 96));
    EXPECT_NEAR(inJob.left() * mmPerPixel, inPreview.left() * mmPerPixel, 1);
    EXPECT_NEAR(inJob.top() * mmPerPixel, inPreview.top() * mmPerPixel, 1);
    program.Close();
}

// "打印机属性" in the status bar opens the printers page of the print service the program prints to:
// this machine's, or a named print server's own, on the port it is asked on.
TEST(PrinterRoads, PrinterPropertiesOpenTheServicesOwnPage)
{
    TRoadProgram program;
    ASSERT_TRUE(program.Start());
    const struct {
        const char *Server;   // the print service named (CUPS_SERVER), nullptr for this machine's
        const char *Page;
    } rows[] = {
        {nullptr, "http://localhost:631/printers/"},
        {"printhost.example:8631", "http://printhost.example:8631/printers/"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Page);
        if (row.Server)
            PointCupsAt(QString::fromUtf8(row.Server));
        program.Launcher.Urls.clear();
        EXPECT_TRUE(ClickCaption(program.Window(), QStringLiteral("打印机属性")));
        EXPECT_EQ(program.Launcher.Urls, QStringList{QString::fromUtf8(row.Page)});
    }
    UseNoPrinter();
    program.Close();
}
