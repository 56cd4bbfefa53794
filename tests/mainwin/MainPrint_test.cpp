#include "PrintFixture.h"

#include "AutoPrintDialogs.h"
#include "IniFile.h"
#include "PSerialStore.h"
#include "PrintDialogs.h"
#include "PrintPackage.h"
#include "PrintPageHeader.h"
#include "PrintRecords.h"
#include "PrintRender.h"
#include "ValidateEdit.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryFile>
#include <QTextStream>

namespace {

QString LastPrintInfoFile() { return ProgramFolder() + QLatin1String(LastPrintInfoFileName); }

// The first column and row of ink (not white) on a page, -1 for a blank page.
QPoint FirstInk(const QImage &page)
{
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    int left = -1, top = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xffffff) != 0xffffff) {
                if (top < 0)
                    top = y;
                if (left < 0 || x < left)
                    left = x;
                break;
            }
        }
    }
    return QPoint(left, top);
}

} // namespace

using PrintTemplateTest = PrintFixture;

// Offsets in millimetres (unit 1) or printer pixels (unit 0) move the drawing on a 600-dpi page;
// the global offsets move it only when switched on. The last job keeps the same offsets.
TEST_F(PrintTemplateTest, OffsetsMoveTheDrawingAndTheLastJob)
{
    AddEdit(QStringLiteral("ABC"), 100, 100);
    struct Row {
        int unit, left, top;
        bool global;
        int expectedDx, expectedDy;   // printer pixels against the unshifted page
        const char *rule;
    };
    static const Row rows[] = {
        {0, 0, 0, false, 0, 0, "reference"},
        {1, 5, 3, false, 118, 71, "millimetres converted at 600 dpi"},
        {0, 50, 20, false, 50, 20, "pixels taken as they are"},
        {0, 50, 20, true, 50 + 10, 20 + 5, "global offsets added when switched on, as pixels in unit 0"},
        {1, 5, 3, true, 118 + 236, 71 + 118, "global offsets in millimetres with unit 1"},
    };
    GlobalOffsetX = 10;
    GlobalOffsetY = 5;
    int baseX = -1, baseY = -1;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.rule);
        Page->OffsetUnit = row.unit;
        Page->PrintLeft = row.left;
        Page->PrintTop = row.top;
        BoGlobalOffset = row.global;
        ASSERT_TRUE(PrintOwn());
        ASSERT_EQ(Device.Pages.size(), 1);
        const QPoint ink = FirstInk(Device.Pages.first());
        const int x = ink.x();
        const int y = ink.y();
        ASSERT_GE(x, 0);
        if (baseX < 0) {
            baseX = x;
            baseY = y;
        }
        EXPECT_EQ(x - baseX, row.expectedDx);
        EXPECT_EQ(y - baseY, row.expectedDy);
        TIniFile ini(ProgramFolder() + "Config.ini");
        EXPECT_EQ(ini.ReadInteger("LastPrintInfo", "nLeft", -1), row.expectedDx);
        EXPECT_EQ(ini.ReadInteger("LastPrintInfo", "nTop", -1), row.expectedDy);
    }
}

// The paper the program feeds: the form's size, the top offset added to the length and, with
// compensation, the left offset to the width. The last job keeps the paper asked for, none when the
// print kept the printer's own, so that its reprint asks for the same.
TEST_F(PrintTemplateTest, PaperFeedSizeAndLastPaper)
{
    AddEdit(QStringLiteral("纸"), 40, 40);
    Page->OffsetUnit = 1;
    Page->PrintLeft = 5;
    Page->PrintTop = 3;
    struct Row {
        bool autoFeed, compensation;
        QSizeF paper;       // on the printer after the print
        double lastWidth, lastHeight;
    };
    static const Row rows[] = {
        {true, true, {235, 130}, 235, 130},
        {true, false, {230, 130}, 230, 130},
        {false, false, {230, 130}, 0, 0},   // the printer's paper stays as it was
    };
    for (const Row &row : rows) {
        BoAutoPaperFeed = row.autoFeed;
        BoPaperWidthCompensation = row.compensation;
        ASSERT_TRUE(PrintOwn());
        EXPECT_EQ(Device.PaperSizeMm(), row.paper);
        TIniFile ini(ProgramFolder() + "Config.ini");
        EXPECT_EQ(ini.ReadFloat("LastPrintInfo", "LastPaperWidth", -1), row.lastWidth);
        EXPECT_EQ(ini.ReadFloat("LastPrintInfo", "LastPaperHeigth", -1), row.lastHeight);
    }
}

// One table of what each mode leaves: pages, last job, serials, history rows, cache, preview pages.
TEST_F(PrintTemplateTest, PreviewRecordingAndPrintLeaveWhatTheyShould)
{
    AddEdit(QStringLiteral("张三"), 40, 40, 2);
    TStubStoreControl *serial = AddText(4, QStringLiteral("北京路1号"));
    struct Row {
        const char *mode;
        bool preview, record;
        int pages, previewPages;
        bool lastJob;
        int advanced, waybills, extId;
    };
    static const Row rows[] = {
        {"preview", true, false, 0, 1, false, 0, 0, 0},
        {"recording without printing", true, true, 0, 0, false, 1, 1, 1},
        {"print", false, false, 1, 0, true, 2, 2, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mode);
        Device.Pages.clear();
        TPrintControlDef control;
        control.BoOwnPrinter = true;
        control.BoPreview = row.preview;
        control.BoRecordInPreview = row.record;
        ASSERT_TRUE(Print(control));
        EXPECT_EQ(Device.Pages.size(), row.pages);
        EXPECT_EQ(control.PreviewPages.size(), row.previewPages);
        EXPECT_EQ(QFile::exists(LastPrintInfoFile()), row.lastJob);
        EXPECT_EQ(serial->Design.Advanced, row.advanced);
        EXPECT_EQ(Count("PP_EXT_LETTER", "ITYPE = 1"), row.waybills);
        EXPECT_EQ(Count("PP_EXT_LETTER", "ITYPE = 1 and EXTID = 1"), row.extId);
        EXPECT_EQ(Count("PP_PRINTDATACHACHE"), 1) << "the page picture is cached once, preview included";
        if (row.previewPages) {
            TPrintPageHeader header;
            ASSERT_TRUE(ReadPrintPageHeader(control.PreviewPages.first(), header));
            EXPECT_EQ(header.BackgroundWidth, 869);
            EXPECT_EQ(header.BackgroundHeight, 480);
        }
    }
    // The recipient row is stored once per key; each waybill row links its history row.
    const QString out = Isql("select count(*) from PP_PRINTHISTORY h join PP_EXT_LETTER l on l.ID = h.LINKID "
                             "where l.ITYPE = 1;\n"
                             "select VALUE_2 from PP_EXT_LETTER where ITYPE = 1 and EXTID = 0;\n");
    EXPECT_TRUE(out.contains(QRegularExpression("\\n\\s*2\\s*\\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains("张三")) << out.toStdString();
    EXPECT_EQ(Count("PP_EXT_LETTER", "ITYPE = 0"), 1);
    EXPECT_EQ(Count("PP_PRINTHISTORY"), 2);
}

// A history blob read by an outside zlib: 314-byte header with the title and paper, then the
// package, whose first item is the page background holding the picture's key.
TEST_F(PrintTemplateTest, HistoryBlobInflatesWithPythonZlib)
{
    AddEdit(QStringLiteral("李四"), 40, 40, 2);
    ASSERT_TRUE(PrintOwn());
    TFireBirdQuery *query = NewQuery();
    ASSERT_TRUE(OpenSql(query, "select PRINTDATA, TITLE, ISGZIP from PP_PRINTHISTORY", false));
    const QString text = query->FieldByName("PRINTDATA")->AsString();
    EXPECT_EQ(query->FieldByName("ISGZIP")->AsInteger(), 1);
    FreeQuery(query);
    QFile file(Folder.File("blob.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toLatin1());
    file.close();
    const QString script = QStringLiteral(
        "import base64, struct, sys, zlib\n"
        "raw = open(sys.argv[1], 'rb').read().replace(b'\\r\\n', b'').replace(b'_', b'/')\n"
        "rec = zlib.decompress(base64.b64decode(raw))\n"
        "size, w1, w2 = struct.unpack_from('<IHH', rec, 0)\n"
        "title = rec[78:78 + rec[77]].decode('gbk')\n"
        "pw, ph = struct.unpack_from('<dd', rec, 170)\n"
        "plen = struct.unpack_from('<I', rec, 314)[0]\n"
        "print(size, w1, w2, title, pw, ph, len(rec) == 314 + plen)\n");
    QByteArray output;
    ASSERT_EQ(RunProgram("python3", {"-c", script, Folder.File("blob.txt")}, QByteArray(), &output), 0);
    EXPECT_EQ(QString::fromUtf8(output).trimmed(), QStringLiteral("314 1 1 测试运单 230.0 127.0 True"));

    QByteArray record;
    ASSERT_TRUE(DecodeHistoryRecord(true, text, record));
    const PrintPackage package = PrintPackage::FromBytes(record.mid(TPrintPageHeader::Size));
    ASSERT_GE(package.Count(), 2);
    const PrintItem background = package.Item(0);
    EXPECT_EQ(background.Kind(), pikPageBackground);
    EXPECT_EQ(PageBackgroundKey(background), Md5LowerOfText(Page->GetImageData()));
    EXPECT_EQ(background.Rect(), (TRect{0, 0, 869, 480}));
}

// A printer that does not begin or end the job makes the print fail without traces.
TEST_F(PrintTemplateTest, FailedDeviceLeavesNoTraces)
{
    TStubStoreControl *serial = AddText(2, QStringLiteral("王五"));
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode == 0 ? "begin fails" : "end fails");
        Device.FailBegin = mode == 0;
        Device.FailEnd = mode == 1;
        Sink.Requests.clear();
        EXPECT_FALSE(PrintOwn());
        EXPECT_EQ(serial->Design.Advanced, 0);
        EXPECT_EQ(Count("PP_EXT_LETTER"), 0);
        EXPECT_EQ(Count("PP_PRINTHISTORY"), 0);
        EXPECT_FALSE(QFile::exists(LastPrintInfoFile()));
        ASSERT_NE(Sink.LastBox(), nullptr);
        EXPECT_TRUE(Sink.LastBox()->Text.startsWith("打印失败!\r\n打印失败:\r\n"));
        EXPECT_EQ(Sink.LastBox()->Caption, "错误!");
    }
}

// A page whose drawing fails part-way reaches no printer: its job is discarded unsent, its numbers
// are given back, no row, no last job; the user is told. The next page prints whole.
TEST_F(PrintTemplateTest, APageThatFailsWhileDrawnNeverReachesThePrinter)
{
    AddEdit(QStringLiteral("半页"), 40, 40, 2);
    TStubStoreControl *serial = AddText(3, QStringLiteral("序号"));
    PrintPageRenderer = [](const PrintPackage &package, QPainter *canvas, int x, int y) {
        RenderPrintPackage(package, canvas, x, y, rlAll);
        canvas->fillRect(0, 0, 400, 400, Qt::black);
        throw std::runtime_error("画布失败");
    };
    EXPECT_FALSE(PrintOwn());
    PrintPageRenderer = [](const PrintPackage &package, QPainter *canvas, int x, int y) {
        RenderPrintPackage(package, canvas, x, y, rlAll);
    };
    EXPECT_EQ(Device.AbortedJobs, 1) << "the job was not discarded";
    EXPECT_TRUE(Device.Pages.isEmpty()) << "a page was left on the printer";
    EXPECT_EQ(serial->Design.Advanced, 0);
    EXPECT_EQ(Count("PP_EXT_LETTER", "ITYPE = 1"), 0);
    EXPECT_FALSE(QFile::exists(LastPrintInfoFile()));
    ASSERT_NE(Sink.LastBox(), nullptr);
    EXPECT_TRUE(Sink.LastBox()->Text.endsWith("画布失败")) << Sink.LastBox()->Text.toStdString();

    ASSERT_TRUE(PrintOwn());
    ASSERT_EQ(Device.Pages.size(), 1);
    EXPECT_EQ(FirstInk(Device.Pages.first()).x() > 0, true) << "the page printed whole";
    EXPECT_EQ(serial->Design.Advanced, 1);
    EXPECT_EQ(Count("PP_EXT_LETTER", "ITYPE = 1"), 1);
}

// Refusals before printing: no page, a page without size, a counter that ran out, a cancelled
// printer dialog (the command adds its own box).
TEST_F(PrintTemplateTest, RefusalsShowTheirBoxes)
{
    TStubStoreControl *serial = AddText(2, QStringLiteral("赵六"));
    serial->Design.RefuseCounter = true;
    EXPECT_FALSE(PrintOwn());
    ASSERT_NE(Sink.LastBox(), nullptr);
    EXPECT_EQ(Sink.LastBox()->Text, "提示:无法打印数据  \r\n计数器已用完\r\n");
    serial->Design.RefuseCounter = false;

    Sink.DialogHandler = [](QDialog *) { return 0; };   // the printer dialog closed without a choice
    Main->PNGButton1Click();
    ASSERT_NE(Sink.LastBox(), nullptr);
    EXPECT_EQ(Sink.LastBox()->Text, "打印数据未保存");
    EXPECT_EQ(Device.Pages.size(), 0);

    Page->RealWidth = 0;
    EXPECT_FALSE(PrintOwn());
    EXPECT_EQ(Sink.LastBox()->Text, "请设置模板的真实长宽");
    Main->CurrentPage = nullptr;
    EXPECT_FALSE(PrintOwn());
    EXPECT_EQ(Sink.LastBox()->Text, "请先选择一个模板");
}

// With no printer installed the print goes to a PDF under print/; two jobs in one millisecond
// get two files, and the user is told each.
TEST_F(PrintTemplateTest, PdfJobsInOneMillisecondKeepTheirFiles)
{
    auto pdf = std::make_shared<QtPrinterDevice>();
    OwnDevice = nullptr;
    SetOwnPrinterFactory([] { return std::make_shared<QtPrinterDevice>(); });
    SetProgramNowForTest([] { return QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0, 123)); });
    AddEdit(QStringLiteral("PDF"), 40, 40);
    Sink.DialogHandler = [](QDialog *) {
        PrinterChosen = true;
        return 1;
    };
    Main->PNGButton1Click();
    Main->PNGButton1Click();
    const QStringList files = QDir(Folder.File("print")).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({"20260305100000123.pdf", "20260305100000123_1.pdf"}));
    // The status bar names the last file.
    EXPECT_EQ(Main->HintLabel->text(), PdfJobNoticePrefix + Folder.File("print/" + files.value(1)));
    QByteArray text;
    ASSERT_EQ(RunProgram("pdftotext", {Folder.File("print/" + files.value(0)), "-"}, QByteArray(), &text), 0);
    EXPECT_TRUE(text.contains("PDF"));
}

// A print moves the bound rows on to the next row when "打印后数据自动移向下一行" is ticked, and only
// then; a print asked not to move (the loops of continuous printing) stays on its row.
TEST_F(PrintTemplateTest, PrintMovesTheBoundRowsOnWhenAsked)
{
    AddEdit(QStringLiteral("行"), 100, 100);
    auto rows = std::make_shared<TWenkMemoryDataSet>();
    rows->FieldDefs().Add("NAME", ftString, 20);
    rows->Open();
    for (const char *name : {"甲", "乙", "丙"})
        rows->AppendRecord({QString::fromUtf8(name)});
    rows->First();
    Main->ExcelRowsOwner = rows;
    Main->ExcelTabel2 = rows.get();
    const struct {
        bool Ticked;
        bool NoNextRecord;
        int RecNo;
    } cases[] = {{false, false, 1}, {true, false, 2}, {true, true, 2}, {true, false, 3}};
    for (const auto &c : cases) {
        Main->NextRecordCheck->setChecked(c.Ticked);
        TPrintControlDef control;
        control.BoOwnPrinter = true;
        control.BoNoNextRecord = c.NoNextRecord;
        ASSERT_TRUE(Print(control));
        EXPECT_EQ(rows->RecNo(), c.RecNo) << c.Ticked << c.NoNextRecord;
    }
    Main->ExcelTabel2 = nullptr;
    Main->ExcelRowsOwner.reset();
}

// A photo is decoded when first drawn, not when the template loads. One whose header reads but whose
// pixels do not decode is told before its first print, once; a sound photo is not.
TEST_F(PrintTemplateTest, ADamagedPhotoIsToldBeforeItsFirstPrint)
{
    QImage picture(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) & 255));
    QByteArray sound;
    QBuffer buffer(&sound);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 90);
    buffer.close();
    // The scan's data turned to noise after its first bytes: the header still gives the size.
    QByteArray damaged = sound;
    for (qsizetype at = sound.indexOf("\xff\xda") + 20; at < damaged.size() - 2; ++at)
        damaged[at] = char(at * 7);
    const auto textOf = [](const QByteArray &bytes) {
        QByteArray copy = bytes;
        QBuffer input(&copy);
        input.open(QIODevice::ReadOnly);
        return EncodeStreamEx(&input);
    };
    struct Row {
        const char *Rule;
        QByteArray Bytes;
        int Told;
    };
    const Row rows[] = {{"a sound photo", sound, 0}, {"a damaged photo", damaged, 1}};
    // The JPEG reader's own complaints about the noise are expected here.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio.jpeg.warning=false"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Rule);
        QWidget *control = CreatePrintControl(QStringLiteral("TQELVImage"), Page->DesignPanel);
        control->setObjectName(QStringLiteral("照片"));
        control->setGeometry(10, 10, 120, 80);
        auto *image = Supports<IQelvImageDesign>(dynamic_cast<IQELVElment *>(control)->GetDesign());
        ASSERT_NE(image, nullptr);
        image->SetImageBase64(textOf(row.Bytes));
        Sink.Requests.clear();
        for (int print = 0; print < 2; ++print)
            PrintOwn();
        const QStringList boxes = Sink.BoxTexts().filter(QStringLiteral("图片数据已损坏"));
        EXPECT_EQ(boxes.size(), row.Told) << Sink.BoxTexts().join('|').toStdString();
        if (row.Told) {
            EXPECT_TRUE(boxes[0].contains(QStringLiteral("照片"))) << boxes[0].toStdString();
        }
        delete control;
    }
    QLoggingCategory::setFilterRules(QString());
}

// The numbers of a page move on, with their stores, before the page reaches the printer: a kill once
// it printed finds no store still holding a number on paper. A page that does not print gives its
// numbers back and keeps them: the waybill number in Config.ini and the goods serial's counter.
TEST_F(PrintTemplateTest, NumbersAreStoredBeforeThePrinterAndGivenBackByAFailedPage)
{
    class TWatchedPrinter : public TFailingPrinter {
    public:
        using TFailingPrinter::TFailingPrinter;
        std::function<void()> Ending;
        bool EndDoc() override
        {
            Ending();
            return TFailingPrinter::EndDoc();
        }
    } printer{{QStringLiteral("Image Printer")}, 600, 600};
    printer.SetUserPaperSize(2300, 1270);
    OwnDevice = &printer;
    auto *number = dynamic_cast<TQelvLetterSN *>(CreatePrintControl(QStringLiteral("TQelvLetterSN"), Page->DesignPanel));
    auto *serial = dynamic_cast<TQelvGoodsSN *>(CreatePrintControl(QStringLiteral("TQelvGoodsSN"), Page->DesignPanel));
    ASSERT_TRUE(number && serial);
    number->SetID(QStringLiteral("SN1"));
    number->setText(QStringLiteral("ZT000041"));
    serial->SetSNIdIndex(4);
    serial->BoPrintDate = false;
    SerialStore::RestartCounter(4, 16);
    const auto storedNumber = [] { return TIniFile(ProgramFolder() + "Config.ini").ReadString("LetterSN", "SN1", "-"); };

    // The page's numbers as its history row keeps them (the waybill number, the goods serial).
    const auto lastRow = [] {
        TFireBirdQuery *query = NewQuery();
        QStringList row;
        if (OpenSql(query, "select first 1 trim(VALUE_31), trim(VALUE_1) from PP_EXT_LETTER where ITYPE = 1 order by ID desc", false)
            && !query->Eof())
            row << query->Fields(0)->AsString() << query->Fields(1)->AsString();
        FreeQuery(query);
        return row.join(' ');
    };

    static const struct {
        bool fails;
        const char *page;           // the page's waybill number and goods serial
        const char *storedAtEnd;    // Config.ini while the document ends
        int counterAtEnd;
        const char *numberAfter;    // the waybill number after the print, shown and stored
        int counterAfter;
        const char *serialAfter;
    } cases[] = {
        {false, "ZT000041 000017", "ZT000042", 18, "ZT000042", 18, "000018"},
        {true, "ZT000042 000018", "ZT000043", 19, "ZT000042", 18, "000018"},   // the failed page keeps its numbers
        {false, "ZT000042 000018", "ZT000043", 19, "ZT000043", 19, "000019"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page + std::string(c.fails ? " fails" : " prints"));
        QString storedAtEnd;
        int counterAtEnd = -1;
        printer.FailEnd = c.fails;
        printer.Ending = [&] {
            storedAtEnd = storedNumber();
            counterAtEnd = SerialStore::ReadCounter(4);
        };
        const qint64 rowsBefore = Count("PP_EXT_LETTER", "ITYPE = 1");
        EXPECT_EQ(PrintOwn(), !c.fails);
        EXPECT_EQ(storedAtEnd, c.storedAtEnd);
        EXPECT_EQ(counterAtEnd, c.counterAtEnd);
        EXPECT_EQ(number->text(), c.numberAfter);
        EXPECT_EQ(storedNumber(), c.numberAfter);
        EXPECT_EQ(SerialStore::ReadCounter(4), c.counterAfter);
        EXPECT_EQ(serial->text(), c.serialAfter);
        EXPECT_EQ(Count("PP_EXT_LETTER", "ITYPE = 1"), rowsBefore + (c.fails ? 0 : 1));
        if (!c.fails) {
            EXPECT_EQ(lastRow(), c.page);
        }
    }
    OwnDevice = &Device;
}

// What came of the sheet is the print's result: printed, not printed, or sent whole with no answer.
// A page whose answer never came keeps its row and its number like a printed one, and the bound
// rows move on as after a printed page, so that "打印" again prints the next row under the next
// number; its box says the outcome is unknown, never that it failed.
TEST_F(PrintTemplateTest, WhatCameOfTheSheetIsThePrintsResult)
{
    AddEdit(QStringLiteral("行"), 100, 100);
    TStubStoreControl *serial = AddText(3, QStringLiteral("序号"));
    TAnswerLosingPrinter printer{{QStringLiteral("Image Printer")}, 600, 600};
    printer.SetUserPaperSize(2300, 1270);
    OwnDevice = &printer;
    auto rows = std::make_shared<TWenkMemoryDataSet>();
    rows->FieldDefs().Add("NAME", ftString, 20);
    rows->Open();
    for (const char *name : {"甲", "乙", "丙", "丁"})
        rows->AppendRecord({QString::fromUtf8(name)});
    rows->First();
    Main->ExcelRowsOwner = rows;
    Main->ExcelTabel2 = rows.get();
    Main->NextRecordCheck->setChecked(true);
    const QString lost = JobAnswerLostText.arg(QStringLiteral("Image Printer"));
    using TKind = TPrintOutcome::TKind;
    const struct {
        const char *rule;
        QString refusal;             // the spooler's words for a job it did not take
        bool lose;                   // the job went out whole and got no answer
        TKind kind;
        int recNo;                   // where the bound rows stand after it
        qint64 waybills;             // waybill rows kept so far
        int advanced;                // numbers kept so far
        QStringList boxes;
        QString caption;
    } cases[] = {
        {"printed", QString(), false, TKind::Printed, 2, 1, 1, {}, QString()},
        {"refused", QStringLiteral("队列拒绝"), false, TKind::NotPrinted, 2, 1, 1,
         {QStringLiteral("打印失败!\r\n打印失败:\r\n队列拒绝")}, QStringLiteral("错误!")},
        {"answer lost", lost, true, TKind::AnswerLost, 3, 2, 2,
         {AnswerLostFirstLine + QStringLiteral("\r\n") + AnswerLostText(lost, {QStringLiteral("序号")}, QStringLiteral("Image Printer"))},
         AnswerLostCaption},
        {"printed after the lost one", QString(), false, TKind::Printed, 4, 3, 3, {}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        printer.RefuseJobs = c.refusal;
        printer.Lose = c.lose;
        Sink.Requests.clear();
        TPrintControlDef control;
        control.BoOwnPrinter = true;
        const TPrintOutcome outcome = Main->PrintTemplate(1, control);
        WaitForLastPrintInfo();
        EXPECT_EQ(outcome.Kind(), c.kind);
        EXPECT_EQ(bool(outcome), c.kind == TKind::Printed);
        EXPECT_EQ(rows->RecNo(), c.recNo);
        EXPECT_EQ(Count("PP_EXT_LETTER", "ITYPE = 1"), c.waybills);
        EXPECT_EQ(serial->Design.Advanced, c.advanced);
        EXPECT_EQ(Sink.BoxTexts(), c.boxes);
        if (!c.boxes.isEmpty()) {
            EXPECT_EQ(Sink.LastBox()->Caption, c.caption);
        }
    }

    // "打印" whose answer never came tells its one box: the page was kept, so nothing says its data
    // was not saved.
    printer.RefuseJobs = lost;
    printer.Lose = true;
    Sink.DialogHandler = [](QDialog *) {
        PrinterChosen = true;
        return 1;
    };
    Sink.Requests.clear();
    Main->PNGButton1Click();
    EXPECT_EQ(rows->RecNo(), 4) << "the last row stays the last";
    ASSERT_EQ(Sink.BoxTexts().size(), 1) << Sink.BoxTexts().join('|').toStdString();
    EXPECT_EQ(Sink.LastBox()->Caption, AnswerLostCaption);
    Main->ExcelTabel2 = nullptr;
    Main->ExcelRowsOwner.reset();
    OwnDevice = &Device;
}

// Where the printer list did not come, every command that needs a printer says why (the list's own
// words), never "未发现打印机!"; a list that came empty still says there is no printer. Nothing prints.
TEST_F(PrintTemplateTest, APrinterListThatDidNotComeSaysWhy)
{
    AddEdit(QStringLiteral("上次"), 40, 40);
    ASSERT_TRUE(PrintOwn());   // a last job for the reprint commands
    const QString why = SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, QString(), QString());
    Sink.DialogHandler = [](QDialog *dialog) {
        if (auto *repeat = dynamic_cast<TFrmRePrintComm *>(dialog))
            repeat->RP_edit1->SetAsInteger(2);
        PrinterChosen = true;
        return 1;
    };
    const QString noPrinter = QStringLiteral("未发现打印机!");
    const struct {
        const char *command;
        std::function<void()> run;
        QString told;                // where the list did not come
        QString empty;               // where it came empty
    } commands[] = {
        {"打印", [&] { Main->PNGButton1Click(); }, QStringLiteral("打印失败!\r\n打印失败:\r\n") + why, noPrinter},
        {"重复打印", [&] { Main->N28Click(); }, why, noPrinter},
        {"打印上次", [&] { Main->N3Click(); }, why, noPrinter},
        {"预览", [&] { Main->PNGButton23Click(); }, why + QStringLiteral("\r\n无法生成预览"),
         noPrinter + QStringLiteral("\r\n无法生成预览")},
        {"像素毫米换算", [&] { Main->cySpeedButton6Click(nullptr); }, why, noPrinter},
    };
    for (const bool cameEmpty : {false, true}) {
        for (const auto &c : commands) {
            SCOPED_TRACE(std::string(c.command) + (cameEmpty ? ", the list came empty" : ", the list did not come"));
            TUnlistedPrinter unlisted(cameEmpty ? QString() : why);
            OwnDevice = &unlisted;
            SetPrinter(&unlisted);
            Sink.Requests.clear();
            c.run();
            const QStringList boxes = Sink.BoxTexts();
            EXPECT_TRUE(boxes.contains(cameEmpty ? c.empty : c.told)) << boxes.join('|').toStdString();
            if (!cameEmpty) {
                EXPECT_TRUE(boxes.filter(noPrinter).isEmpty()) << boxes.join('|').toStdString();
            }
            EXPECT_TRUE(unlisted.Titles.isEmpty());
            SetPrinter(&Device);
            OwnDevice = &Device;
        }
    }
}

// A print meant for the default printer where there is none (the default the program knew is gone)
// stops before a number moves, with the printer object's words, and never goes to another queue:
// "打印" on the default printer and the reprints of the last job. Where the user chooses in the
// printer list, the list opens and what the user chooses prints.
TEST_F(PrintTemplateTest, APrintMeantForTheDefaultPrinterStopsWithoutIt)
{
    AddEdit(QStringLiteral("默认"), 40, 40);
    TStubStoreControl *serial = AddText(3, QStringLiteral("序号"));
    ASSERT_TRUE(PrintOwn());   // a last job for the reprint commands
    TNoDefaultPrinter printer;
    OwnDevice = &printer;
    Sink.DialogHandler = [](QDialog *dialog) {
        if (auto *repeat = dynamic_cast<TFrmRePrintComm *>(dialog))
            repeat->RP_edit1->SetAsInteger(2);
        PrinterChosen = true;
        return 1;
    };
    const QString failed = QStringLiteral("打印失败!\r\n打印失败:\r\n") + TNoDefaultPrinter::Refusal;
    const struct {
        const char *command;
        std::function<void()> run;
    } commands[] = {
        {"打印 on the default printer",
         [&] {
             TPrintControlDef control;
             control.BoOwnPrinter = true;
             EXPECT_EQ(Main->PrintTemplate(1, control).Kind(), TPrintOutcome::TKind::NotPrinted);
         }},
        {"重复打印", [&] { Main->N28Click(); }},
        {"打印上次", [&] { Main->N3Click(); }},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.command);
        Sink.Requests.clear();
        printer.DefaultAsked = 0;
        c.run();
        EXPECT_EQ(printer.DefaultAsked, 1);
        EXPECT_EQ(Sink.BoxTexts(), QStringList{failed});
        EXPECT_TRUE(printer.Titles.isEmpty()) << "a job went to another queue";
        EXPECT_EQ(serial->Design.Advanced, 1) << "a number moved";
        EXPECT_EQ(Count("PP_EXT_LETTER", "ITYPE = 1"), 1);
    }

    // "打印" with the printer list: the user's choice prints.
    Sink.Requests.clear();
    Main->PNGButton1Click();
    EXPECT_EQ(printer.Titles.size(), 1);
    EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << Sink.BoxTexts().join('|').toStdString();
    EXPECT_EQ(serial->Design.Advanced, 2);
    WaitForLastPrintInfo();
    OwnDevice = &Device;
}
