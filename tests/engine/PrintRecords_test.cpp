/*
 * Tests the print history and last-job records. BuildHistoryRecord joins a page header and a
 * package; EncodeHistoryRecord turns the result into base64 text, deflated or not;
 * DecodeHistoryRecord, LoadHistoryRecord and ReprintHistoryRecord take it back, and the last one
 * prints it on a printer device. The deflate output is checked against zlib itself and against
 * Python's reader, and damaged text must be refused without starting a job. SaveLastPrintInfo and
 * QueueLastPrintInfo write the last package to a file and its offsets and paper size to the
 * config, and must leave one whole, matching job even when the writer is killed partway through.
 */
#include "ConfigIni.h"
#include "FileLog.h"
#include "PrintRecords.h"
#include "PrintRender.h"
#include "PrinterDevice.h"
#include "ProcessValues.h"
#include "QelvFont.h"
#include "RenderFixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#include <gtest/gtest.h>

namespace {

class PrintRecordsTest : public ::testing::Test {
protected:
    // Resets the global resolver and paper-feed flag that a test may set, and stops the log
    // writer, so nothing carries over into the next test.
    void TearDown() override
    {
        PageBackgroundResolver = nullptr;
        AutoPaperFeed = false;
        StopLogWriter();
    }
    // A fresh temporary program folder per test, so the last-job file and the config start empty.
    TTempProgramFolder Folder;
};

PrintPackage TwoItemPackage()
{
    TFont font;
    // A stretched 400 by 400 page background before a filled shape; the reprint tests use it to
    // check that the background is left off.
    PrintItem background = BuildPageBackgroundItem(font, 400, 400, QStringLiteral("page"));
    background.SetStretch(true);
    return BuildPrintPackage({background, MakeShapeItem({96, 96, 192, 192}, 2, 0, true)});
}

// Paper is 100 by 80 mm, with one scale for both axes and the given millimetre offsets.
TPrintPageHeader Header(double offsetXMm, double offsetYMm, float scale = 1)
{
    TPrintPageHeader header;
    header.Title = QStringLiteral("运单");
    header.ScaleX = scale;
    header.ScaleY = scale;
    header.OffsetXMm = offsetXMm;
    header.OffsetYMm = offsetYMm;
    header.PaperWidthMm = 100;
    header.PaperHeightMm = 80;
    return header;
}

// What Python's own base64 and zlib make of a stored text.
QByteArray OutsideDecode(const QString &text, bool isGZip)
{
    // The deflated form writes '_' for '/', so the script turns it back before standard base64
    // decoding; whitespace is joined out in both scripts, so line breaks in the text do not
    // matter.
    const QString script = isGZip
        ? QStringLiteral("import sys,base64,zlib;t=sys.stdin.read().replace('_','/');"
                         "sys.stdout.write(zlib.decompress(base64.b64decode(''.join(t.split()))).hex())")
        : QStringLiteral("import sys,base64;t=sys.stdin.read();sys.stdout.write(base64.b64decode(''.join(t.split())).hex())");
    QByteArray output;
    // Python writes hex so that binary bytes cross stdout unchanged; a non-zero exit fails the
    // test.
    EXPECT_EQ(RunProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script}, text.toLatin1(), &output), 0);
    return QByteArray::fromHex(output);
}

TEST_F(PrintRecordsTest, HistoryTextsDecodeWithAnOutsideReader)
{
    const QByteArray record = BuildHistoryRecord(Header(10, 5), TwoItemPackage());
    // The record is the 314-byte header followed by exactly the package's bytes.
    ASSERT_EQ(record.size(), 314 + int(TwoItemPackage().TotalSize()));
    for (bool isGZip : {true, false}) {
        const QString text = EncodeHistoryRecord(record, isGZip);
        EXPECT_EQ(OutsideDecode(text, isGZip), record) << isGZip;
        if (isGZip) {
            EXPECT_FALSE(text.contains(QLatin1Char('/'))) << "base64 \"_\" writes '_' for '/'";
        }
        QByteArray decoded;
        // The program's own decoder must agree with Python on both forms.
        EXPECT_TRUE(DecodeHistoryRecord(isGZip, text, decoded));
        EXPECT_EQ(decoded, record);
    }
    // LoadHistoryRecord undoes only the base64 and gives back the compressed stream, which must
    // match a fresh level 9 deflate byte for byte.
    EXPECT_EQ(LoadHistoryRecord(EncodeHistoryRecord(record, true)), DeflateZlib(record, 9));
}

// A noisy gradient, the kind of photo a waybill carries.
QImage NoisyPhoto(int width, int height)
{
    QImage photo(width, height, QImage::Format_RGB32);
    // A fixed seed keeps the photo, and so every compressed size, the same from run to run.
    QRandomGenerator random(11);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int n = int(random.bounded(30));
            // Each channel is a gradient plus 0 to 29 of noise, masked into 0..255, so it wraps at
            // the bright end.
            photo.setPixel(x, y, qRgb((x * 255 / width + n) & 255, (y * 255 / height + n) & 255, (128 + n) & 255));
        }
    return photo;
}

// A waybill page as the print routine records it: the page background's key, thirty texts and a
// photo.
QByteArray WaybillRecord(const QImage &photo)
{
    QList<PrintItem> items{BuildPageBackgroundItem(TFont(), 869, 480, QStringLiteral("page"))};
    for (int field = 0; field < 30; ++field)
        items << MakeTextItem(QStringLiteral("北京市海淀区中关村大街%1号 收件人%2").arg(field * 7).arg(field),
                              {20 + field % 2 * 300, 20 + field / 2 * 30, 300 + field % 2 * 300, 46 + field / 2 * 30},
                              QStringLiteral("宋体"));
    // A stretched photo in a 120 by 90 rectangle at the lower right, stored as JPEG picture text.
    items << MakePictureItem(pikJpeg, {350, 360, 470, 450}, PictureText(photo, "JPG"), true);
    return BuildHistoryRecord(Header(0, 0), BuildPrintPackage(items));
}

// Whatever the record, the encoder writes one zlib stream marked as level 9 that zlib's own
// uncompress and the program's reader both give back as the record, no larger than compress2's.
TEST_F(PrintRecordsTest, RecordsDeflateToAZlibStreamThatZlibReads)
{
    QRandomGenerator random(7);
    QByteArray mixed;   // repeated item texts with noise between, as a page's record holds
    // About 3 MB, so the input spans many 32 KiB deflate windows.
    while (mixed.size() < 3 * 1024 * 1024) {
        mixed += QStringLiteral("收件人%1 北京市海淀区中关村大街%2号 ").arg(random.bounded(1000)).arg(random.bounded(50)).toUtf8();
        for (int i = 0; i < 40; ++i)
            mixed += char(random.bounded(256));
    }
    const QByteArray waybill = WaybillRecord(NoisyPhoto(400, 300));
    struct TCase {
        const char *Name;
        QByteArray Record;
    };
    // The cases run from empty input to one repeated byte, the two extremes of framing and
    // compression ratio.
    const TCase cases[] = {
        {"empty", QByteArray()},
        {"small", BuildHistoryRecord(Header(10, 5), TwoItemPackage())},
        {"a waybill's record", waybill},
        {"several MB of texts and noise", mixed},
        {"one byte repeated", QByteArray(500 * 1024, 'x')},
    };
    // Keeps the waybill above 64 KiB, so it is not one more small input.
    ASSERT_GT(waybill.size(), 64 * 1024);
    for (const TCase &test : cases) {
        const QByteArray compressed = DeflateZlib(test.Record, 9);
        // Six bytes is a two-byte zlib header plus the four-byte Adler-32 trailer, the least any
        // stream has, even for empty input.
        ASSERT_GE(compressed.size(), 6) << test.Name;
        // Deflate with a 32 KiB window, the best-compression class, check bits that make it a multiple of 31.
        EXPECT_EQ(quint8(compressed[0]), 0x78) << test.Name;
        EXPECT_EQ(quint8(compressed[1]), 0xDA) << test.Name;

        // Sized exactly to the record, so uncompress reports an error if the stream inflates to
        // more.
        QByteArray unpacked(test.Record.size(), Qt::Uninitialized);
        uLongf size = uLongf(unpacked.size());
        EXPECT_EQ(uncompress(reinterpret_cast<Bytef *>(unpacked.data()), &size,
                             reinterpret_cast<const Bytef *>(compressed.constData()), uLong(compressed.size())),
                  Z_OK)
            << test.Name;
        EXPECT_EQ(qsizetype(size), test.Record.size()) << test.Name;
        EXPECT_TRUE(unpacked == test.Record) << test.Name;
        QByteArray inflated;
        // The program's own reader must agree with zlib on every case.
        EXPECT_TRUE(InflateZlib(compressed, inflated)) << test.Name;
        EXPECT_TRUE(inflated == test.Record) << test.Name;

        // One compress2 call at level 9 is the reference; the encoder may exceed it by at most 1%
        // plus 16 bytes.
        uLongf whole = compressBound(uLong(test.Record.size()));
        QByteArray single(qsizetype(whole), Qt::Uninitialized);
        ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(single.data()), &whole,
                            reinterpret_cast<const Bytef *>(test.Record.constData()), uLong(test.Record.size()), 9),
                  Z_OK);
        EXPECT_LE(compressed.size(), qsizetype(whole) + qsizetype(whole) / 100 + 16) << test.Name;
    }
    // The large waybill also goes through Python, which catches a stream that only the program's
    // own reader would accept.
    EXPECT_EQ(OutsideDecode(EncodeHistoryRecord(waybill, true), true), waybill);
}

TEST_F(PrintRecordsTest, CorruptHistoryDataIsRefused)
{
    // 5000 identical bytes compress to a short stream, so the output cap, not the input size, is
    // what stops inflation.
    const QByteArray record(5000, 'x');
    const QByteArray compressed = DeflateZlib(record);
    QByteArray inflated;
    QString error;
    // The cap is inclusive: exactly 5000 bytes of output passes.
    EXPECT_TRUE(InflateZlib(compressed, inflated, &error, 5000));
    EXPECT_EQ(inflated, record);
    EXPECT_FALSE(InflateZlib(compressed, inflated, &error, 4999)) << "one byte past the cap";
    EXPECT_TRUE(error.contains(QStringLiteral("limit")));
    // A refused inflate leaves the output empty rather than partly filled.
    EXPECT_TRUE(inflated.isEmpty());
    // Dropping the last six bytes removes the Adler-32 trailer and the end of the deflate data.
    EXPECT_FALSE(InflateZlib(compressed.left(compressed.size() - 6), inflated, &error)) << "cut short";
    EXPECT_FALSE(InflateZlib(QByteArray("not zlib at all"), inflated, &error));
    EXPECT_FALSE(InflateZlib(QByteArray(), inflated, &error));

    // Starts non-empty to show that a failed decode clears what was there.
    QByteArray decoded("old");
    EXPECT_FALSE(DecodeHistoryRecord(true, QStringLiteral("!!!"), decoded, &error));
    EXPECT_TRUE(decoded.isEmpty());
    // Text that is only whitespace loads to nothing.
    EXPECT_TRUE(LoadHistoryRecord(QStringLiteral("  ")).isEmpty());
}

TEST_F(PrintRecordsTest, ReprintDrawsAtTheStoredOffsetsAndScale)
{
    const QString gray = PictureText(SolidImage(20, 20, Qt::gray), "JPG");
    // Every background key resolves to a gray JPEG, so any background that got drawn would show up
    // as ink.
    PageBackgroundResolver = [gray](const QString &) { return gray; };
    // Record coordinates are in this 96-dpi device's pixels and scale to the printer's 300 dpi.
    const TFixedDpiDevice screen(96, 96);
    // Screen to 300 dpi is 3.125: the 96-pixel square becomes 300; 10 mm is 118 pixels, 5 mm 59.
    static const struct {
        bool OldHeader;
        float Scale;
        bool PaperFeed;
        QRect Ink;
        QSizeF Paper;
        const char *Rule;
    } Rows[] = {
        {false, 1, false, QRect(418, 359, 300, 300), QSizeF(210, 297), "offsets in millimetres, paper kept"},
        {false, 0.5f, true, QRect(268, 209, 150, 150), QSizeF(100, 80), "stored scale, paper fed"},
        {true, 1, true, QRect(300, 300, 300, 300), QSizeF(210, 297), "158-byte header: no offsets, no paper"},
    };
    // With the new header the square lands at 300 + 118 = 418 across and 300 + 59 = 359 down; at
    // scale 0.5 it shrinks to 150 and starts at 150 + 118 = 268, 150 + 59 = 209; the old header
    // has no offsets, leaving 300, 300.
    for (const auto &row : Rows) {
        // With paper feed on, the printer takes the header's 100 by 80 mm; otherwise it keeps 210
        // by 297, as it also does for the old header, which has no paper size.
        AutoPaperFeed = row.PaperFeed;
        TPrintPageHeader header = Header(10, 5, row.Scale);
        if (row.OldHeader) {
            header.FormatWord1 = 0;
            header.FormatWord2 = 0;
        }
        const QByteArray stored = BuildHistoryRecord(header, TwoItemPackage());
        const QString text = EncodeHistoryRecord(stored, true);
        ImagePrinterDevice printer({QStringLiteral("Image Printer")}, 300, 300);
        // Starts non-empty to show that the call replaces it with the decoded record.
        QByteArray record("previous");
        ASSERT_TRUE(ReprintHistoryRecord(true, text, QStringLiteral("运单_7"), &printer, &screen, record)) << row.Rule;
        EXPECT_EQ(record, stored) << row.Rule;
        // The job carries the title passed in, not the header's title.
        EXPECT_EQ(printer.Titles, QStringList{QStringLiteral("运单_7")});
        EXPECT_FALSE(printer.Printing()) << "the job is ended";
        ASSERT_EQ(printer.Pages.size(), 1);
        EXPECT_EQ(printer.PaperSizeMm(), row.Paper) << row.Rule;
        EXPECT_EQ(InkBounds(printer.Pages[0]), row.Ink) << row.Rule << ": and no page background";
    }
}

TEST_F(PrintRecordsTest, ReprintOfUnusableDataBeginsNoJob)
{
    const TFixedDpiDevice screen(96, 96);
    QByteArray tooLong = BuildHistoryRecord(Header(0, 0), TwoItemPackage());
    tooLong.chop(1);   // the package's size now passes the record's end
    const struct { bool Compressed; QString Text; const char *Rule; } Rows[] = {
        {true, QStringLiteral("****"), "decodes to nothing"},
        {true, EncodeHistoryRecord(QByteArray(1000, 'a'), false), "not a zlib stream"},
        {false, EncodeHistoryRecord(QByteArray(100, 'a'), false), "shorter than its header"},
        {true, EncodeHistoryRecord(tooLong, true), "package past the record"},
    };
    for (const auto &row : Rows) {
        ImagePrinterDevice printer;
        // The record must come back changed on failure, so a caller cannot print the previous one
        // by mistake.
        QByteArray record("previous record");
        EXPECT_FALSE(ReprintHistoryRecord(row.Compressed, row.Text, QStringLiteral("t"), &printer, &screen, record))
            << row.Rule;
        // An empty title list shows that no job was begun.
        EXPECT_TRUE(printer.Titles.isEmpty()) << row.Rule;
        EXPECT_NE(record, QByteArray("previous record")) << row.Rule << ": the old record is never reprinted";
    }
}

TEST_F(PrintRecordsTest, SaveLastPrintInfoWritesThePackageAndItsValues)
{
    const PrintPackage package = BuildPrintPackage({MakeTextItem(QStringLiteral("ab"), {0, 0, 10, 10})});
    // 289 bytes is the whole package for one two-character text item; only that much of its buffer
    // is written.
    ASSERT_EQ(package.TotalSize(), 289u);
    ASSERT_TRUE(SaveLastPrintInfo(package, 12, -7, 210.5, 99.25));
    QFile file(Folder.File(QLatin1String(LastPrintInfoFileName)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), package.Bytes().left(289));
    TIniFile *ini = GetConfigIni();
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("LastPrintInfo"), QStringLiteral("nLeft"), 0), 12);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("LastPrintInfo"), QStringLiteral("nTop"), 0), -7);
    EXPECT_DOUBLE_EQ(ini->ReadFloat(QStringLiteral("LastPrintInfo"), QStringLiteral("LastPaperWidth"), 0), 210.5);
    EXPECT_DOUBLE_EQ(ini->ReadFloat(QStringLiteral("LastPrintInfo"), QStringLiteral("LastPaperHeigth"), 0), 99.25);
    // An empty package writes nothing and reports failure.
    EXPECT_FALSE(SaveLastPrintInfo(PrintPackage(), 1, 1, 1, 1));
}

TEST_F(PrintRecordsTest, SaveLastPrintInfoThatCannotWriteLeavesConfigAlone)
{
    // A directory where the file should be makes the write fail; the config must then stay
    // unwritten, so the file and the values never disagree.
    QDir().mkpath(Folder.File(QLatin1String(LastPrintInfoFileName)));
    const PrintPackage package = BuildPrintPackage({MakeTextItem(QStringLiteral("ab"), {0, 0, 10, 10})});
    EXPECT_FALSE(SaveLastPrintInfo(package, 12, 7, 210, 99));
    EXPECT_EQ(GetConfigIni()->ReadInteger(QStringLiteral("LastPrintInfo"), QStringLiteral("nLeft"), -1), -1);
}

TEST_F(PrintRecordsTest, KilledWhileWritingTheLastJobLeavesAWholeOne)
{
    // Two jobs of different lengths, written by turns until the writer is killed.
    const PrintPackage jobs[] = {
        BuildPrintPackage({MakeTextItem(QStringLiteral("ab"), {0, 0, 10, 10})}),
        BuildPrintPackage({MakeTextItem(QString(30000, QLatin1Char('x')), {0, 0, 10, 10}),
                           MakeShapeItem({96, 96, 192, 192}, 2, 0, true)})};
    const QString fileName = Folder.File(QLatin1String(LastPrintInfoFileName));
    // A whole first job is on disk before any writer is killed, so a missing file cannot pass for
    // a torn write.
    ASSERT_TRUE(SaveLastPrintInfo(jobs[0], 0, 0, 230, 127));
    // A fixed seed gives the same kill delays on every run.
    QRandomGenerator random(20261214);
    for (int run = 0; run < 12; ++run) {
        const pid_t child = fork();
        if (child == 0) {
            // The child loops until it is killed, writing the two jobs in turn with a left offset
            // equal to the loop count.
            for (int index = 0;; ++index)
                SaveLastPrintInfo(jobs[index % 2], index, 0, 230, 127);
        }
        // 2 to 20 ms, so the kill lands at varying points inside a write.
        usleep(random.bounded(2000, 20000));
        kill(child, SIGKILL);
        // Reaping the child makes sure it has stopped before the file is read.
        waitpid(child, nullptr, 0);
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file must equal one of the two packages exactly; a mix of the two or a cut-off file
        // gives -1.
        const int job = bytes == jobs[0].Bytes().left(qsizetype(jobs[0].TotalSize()))   ? 0
                        : bytes == jobs[1].Bytes().left(qsizetype(jobs[1].TotalSize())) ? 1
                                                                                          : -1;
        ASSERT_GE(job, 0) << "run " << run << ": " << bytes.size() << " bytes";
        // Job n was written at left offset n: an even offset belongs to the first package.
        const TLastPrintValues values = LastPrintValuesOf(bytes, *GetConfigIni());
        EXPECT_EQ(values.Left % 2, job) << "run " << run << ": the job is read with another job's offsets";
    }
}

// The last job written from the queue is the newest one, whole, with its own values; a job that
// waits while a newer one comes may be dropped.
TEST_F(PrintRecordsTest, QueuedLastJobsEndWithTheNewest)
{
    std::vector<PrintPackage> jobs;
    for (int index = 0; index < 20; ++index)
        jobs.push_back(BuildPrintPackage({MakeTextItem(QStringLiteral("job %1").arg(index), {0, 0, 10, 10})}));
    // Job n is queued with left n, top -n and paper width 230 + n, so the newest one carries 19,
    // -19 and 249.
    for (int index = 0; index < 20; ++index)
        QueueLastPrintInfo(jobs[size_t(index)], index, -index, 230 + index, 127);
    // Blocks until the queue has drained, so the file read below is final.
    WaitForLastPrintInfo();
    QFile file(Folder.File(QLatin1String(LastPrintInfoFileName)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes, jobs.back().Bytes().left(qsizetype(jobs.back().TotalSize())));
    const TLastPrintValues values = LastPrintValuesOf(bytes, *GetConfigIni());
    EXPECT_EQ(values.Left, 19);
    EXPECT_EQ(values.Top, -19);
    EXPECT_EQ(values.PaperWidth, 249);
    EXPECT_EQ(values.PaperHeight, 127);
}

} // namespace

namespace {

// Where pdftotext finds a word on the first page: its box in points.
QRectF WordBox(const QString &pdf, const QString &word)
{
    QByteArray output;
    // A null rectangle means pdftotext failed or the word was not found; the caller asserts
    // against that.
    if (RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}, QByteArray(),
                   &output) != 0)
        return QRectF();
    // pdftotext -bbox writes one word element per word, with corners in points; the first match is
    // taken.
    const QRegularExpression pattern(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                                    "yMax=\"([0-9.]+)\">%1</word>").arg(word));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(output));
    if (!match.hasMatch())
        return QRectF();
    return QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                  QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()));
}

TEST_F(PrintRecordsTest, ReprintToPdfMovesTheTextByTheStoredMillimetres)
{
    const QString gray = PictureText(SolidImage(20, 20, Qt::gray), "JPG");
    // A gray JPEG background would show up as an image object in the PDF.
    PageBackgroundResolver = [gray](const QString &) { return gray; };
    TFont font;
    PrintItem background = BuildPageBackgroundItem(font, 400, 400, QStringLiteral("page"));
    background.SetStretch(true);
    const PrintPackage package =
        BuildPrintPackage({background, MakeTextItem(QStringLiteral("OFFSET"), {96, 96, 400, 130}, QStringLiteral("Arial"), 12)});
    const TFixedDpiDevice screen(96, 96);
    auto reprint = [&](const QString &name, double xMm, double yMm) {
        // A fresh printer for each file, so each reprint writes its own PDF.
        QtPrinterDevice printer;
        const QString file = Folder.File(name);
        printer.SetPdfOutput(file);
        QByteArray record;
        EXPECT_TRUE(ReprintHistoryRecord(true, EncodeHistoryRecord(BuildHistoryRecord(Header(xMm, yMm), package), true),
                                         name, &printer, &screen, record));
        return file;
    };
    const QString plain = reprint(QStringLiteral("plain.pdf"), 0, 0);
    const QString moved = reprint(QStringLiteral("moved.pdf"), 10, 5);
    // Only the difference between the two boxes is compared to the millimetres, so the font's own
    // side bearings cancel out.
    const QRectF at = WordBox(plain, QStringLiteral("OFFSET"));
    const QRectF shifted = WordBox(moved, QStringLiteral("OFFSET"));
    ASSERT_FALSE(at.isNull()) << "pdftotext (poppler-utils) finds the text";
    ASSERT_FALSE(shifted.isNull());
    // One inch in from the page's corner, then 10 mm (28.35 pt) across and 5 mm (14.17 pt) down.
    EXPECT_NEAR(at.left(), 72, 3);
    EXPECT_NEAR(shifted.left() - at.left(), 10 / 25.4 * 72, 0.6);
    EXPECT_NEAR(shifted.top() - at.top(), 5 / 25.4 * 72, 0.6);
    QFile pdf(moved);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_FALSE(pdf.readAll().contains("/Subtype /Image")) << "no page background";

    // The same package drawn whole does put the background in, so the check above can fail.
    QtPrinterDevice printer;
    printer.SetPdfOutput(Folder.File(QStringLiteral("whole.pdf")));
    // Layer 0 draws every kind, the page background included.
    RenderPrintPackage(package, printer.BeginDoc(), 0, 0, 0);
    printer.EndDoc();
    QFile whole(Folder.File(QStringLiteral("whole.pdf")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_TRUE(whole.readAll().contains("/Subtype /Image"));
}

} // namespace
