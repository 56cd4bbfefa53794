// The print routine on a 230 × 127 mm waybill with a background JPEG and 30 controls, on a
// 600-dpi image printer, against the same page drawn with plain QPainter calls; and storing one
// print in the history, on an empty table and with 100,000 waybill rows stored.
// Median of 20 runs after 2 warm-ups; bars: print ≤ 1.5× the baseline, history ≤ 1.0× the
// baseline, and ≤ 1.5× the empty-table time with the full table.
#include "BenchSupport.h"
#include "PrintRunSupport.h"
#include "AppFolder.h"
#include "Base64.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "FireBirdDb.h"
#include "MessageSink.h"
#include "Main.h"
#include "PrintControls.h"
#include "PrintPackage.h"
#include "PrintPageHeader.h"
#include "PrintRecords.h"
#include "PrintRender.h"
#include "PrinterDevice.h"
#include "PrinterHelpers.h"
#include "ProgramOptions.h"
#include "QELVInterface.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Counts the checks that missed their bar or gave a wrong result; main turns any nonzero count
// into exit code 1.
int failures = 0;

// Two untimed warm-up runs, then 20 timed runs. The median of the 20 sorted times is the mean of
// the 10th and 11th, indices 9 and 10.
double MedianMs(const std::function<void()> &run)
{
    for (int i = 0; i < 2; ++i)
        run();
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < 20; ++i) {
        timer.start();
        run();
        // nsecsElapsed divided by 1e6 keeps the fractions of a millisecond that elapsed() would
        // drop.
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return (times[9] + times[10]) / 2;
}

// Compares a time with a reference time. For example, 3.0 ms against a 2.5 ms reference gives
// ratio 1.2, which passes a bar of 1.5. A slow or wrong result adds to failures.
void Ratio(const char *what, double ms, double baseMs, double bar, bool correct)
{
    const double ratio = ms / baseMs;
    const bool fast = ratio <= bar;
    std::printf("%-58s %8.2f ms  ratio %.2f (bar %.1f)  %s%s\n", what, ms, ratio, bar, fast ? "ok" : "TOO SLOW",
                correct ? "" : "  WRONG RESULT");
    if (!fast || !correct)
        ++failures;
}

// Paints a tinted form with eight red ruled rows and saves it as a JPEG at quality 85 into an
// in-memory buffer. The buffer is then handed to EncodeStreamEx, and its result is returned.
QString JpegText(int width, int height)
{
    QImage form(width, height, QImage::Format_RGB32);
    form.fill(QColor(240, 232, 220));
    QPainter painter(&form);
    painter.setPen(QPen(QColor(200, 30, 30), 2));
    for (int row = 0; row < 8; ++row)
        painter.drawRect(10, 10 + row * 55, width - 20, 55);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    form.save(&buffer, "JPG", 85);
    // The buffer is closed and reopened read-only, so EncodeStreamEx reads the written bytes from
    // their start.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    return EncodeStreamEx(&buffer);
}

// Returns null when the widget is not an IQELVElment or its design does not support IQELVDBStore.
IQELVDBStore *StoreOf(QWidget *control)
{
    auto *element = dynamic_cast<IQELVElment *>(control);
    return element ? Supports<IQELVDBStore>(element->GetDesign()) : nullptr;
}

// Controls without a store are left as they are. This includes a null control, since dynamic_cast
// of null gives null.
void SetText(QWidget *control, const QString &text, int flag)
{
    if (IQELVDBStore *store = StoreOf(control)) {
        store->SetDbStoreFlag(flag);
        TDataStoreValue value;
        value.ValueType = svtText;
        value.TextValue = text;
        store->SetStoreValue(value);
    }
}

// Non-null print items of every listed control that has print data, in ControlList order. The same
// list feeds the baseline, the items timing and the history record.
QList<PrintItem> PageItems()
{
    QList<PrintItem> items;
    for (const QPointer<QWidget> &entry : ControlList()) {
        auto *element = dynamic_cast<IQELVElment *>(entry.data());
        IQELVPrintData *print = element ? element->GetPrintData() : nullptr;
        // Entries whose widget is gone, or that are not print elements, are skipped.
        if (!print)
            continue;
        for (int i = 0; i < print->GetPrintItemCount(); ++i) {
            PrintItem item = print->GetPrintItem(i);
            if (!item.IsNull())
                items << item;
        }
    }
    return items;
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen platform unless the caller chose one, so the run needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Questions of the main window's timers are answered without a screen.
    TRecordingMessageSink sink;
    // The guard keeps the recording sink installed until the end of main.
    TMessageSinkGuard sinkGuard(&sink);
    // Line-buffered stdout, so each result line appears as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // A program folder of its own with a copy of the built main database.
    QTemporaryDir folder;
    // Exit code 2 tells a setup failure apart from a missed bar, which gives 1.
    if (!StageProgramFolder(folder, {"db/QELV_DATA3.FDB", "qelv.xml"}))
        return 2;
    RegisterPrintControls();
    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));

    int result = 0;
    {
        TFrmMain main;
        // false: no rows grid, so each print is a single page.
        PrepareMainForPrints(main, false);

        ImagePrinterDevice device({QStringLiteral("Image Printer")}, 600, 600);
        device.SetUserPaperSize(2300, 1270);
        SetPrinter(&device);
        // The factory wraps the stack device in a shared_ptr with a no-op deleter, so the
        // routine's own printer is this device and is never deleted through the pointer. The
        // factory is cleared before the device leaves scope.
        SetOwnPrinterFactory([&device] { return std::shared_ptr<PrinterDevice>(&device, [](PrinterDevice *) {}); });

        TEditPanels *page = AddWaybillPage(main);
        page->SetImageData(JpegText(869, 480));

        // 30 controls: text fields, a date, an amount in figures and in capitals, zip-code cells,
        // a waybill number, a Code 128 barcode, a QR code, a check box, a line and a shape.
        const auto make = [page](const char *className, int x, int y, int w, int h) {
            // CreatePrintControl may return null. Geometry is then skipped, and the null passes on
            // to SetText, which ignores it.
            QWidget *control = CreatePrintControl(QString::fromLatin1(className), page->DesignPanel);
            if (control)
                control->setGeometry(x, y, w, h);
            return control;
        };
        // Store flags of the edits, taken by their index.
        static const int flags[] = {2, 3, 4, 7, 1, 15, 101, 102, 103, 104, 105, 22, 23, 8, 36, 37, 38, 60, 64, 66, 70, 71};
        QWidget *recipientName = nullptr;
        for (int i = 0; i < 20; ++i) {
            // Two columns 420 pixels apart and rows 38 pixels apart. For example, edit 5 lands at
            // x = 20 + 420 = 440, y = 20 + 2 × 38 = 96.
            QWidget *edit = make("TQELVEdit", 20 + (i % 2) * 420, 20 + (i / 2) * 38, 380, 26);
            SetText(edit, QStringLiteral("北京市海淀区中关村大街%1号 收件人%2").arg(i).arg(i), flags[i]);
            // Kept so storeOnePrint can give the first edit a new recipient text on each run.
            if (i == 0)
                recipientName = edit;
        }
        make("TQELVDateEdit", 20, 440, 160, 26);
        SetText(make("TQELVCurrencyEdit", 200, 440, 160, 26), QStringLiteral("128.50"), 1100);
        make("TQelvCnMoneyEdit", 380, 440, 200, 26);
        SetText(make("TQELVZipCodeEdit", 600, 440, 160, 26), QStringLiteral("100080"), 0);
        SetText(make("TQelvLetterSN", 600, 400, 200, 26), QStringLiteral("SF1234567890"), 31);
        SetText(make("TQelv1dCode", 640, 300, 200, 60), QStringLiteral("6901234567892"), 0);
        SetText(make("TQELVQRCode", 760, 20, 90, 90), QStringLiteral("https://example.com/waybill/SF1234567890"), 0);
        make("TQELVCheckBox", 780, 120, 60, 24);
        make("TQelvLine", 20, 430, 800, 4);
        make("TQelvShape", 600, 290, 250, 100);
        std::printf("controls on the page: %lld\n", static_cast<long long>(ControlList().size()));

        // Baseline: the same texts and rectangles with plain QPainter calls on a white page of the
        // printed size; bars and QR modules laid out before timing.
        const QList<PrintItem> items = PageItems();
        // Scaled once here. The rendering timing reuses this package, and the baseline is built
        // from its items.
        PrintPackage scaledPackage = BuildPrintPackage(items);
        // Design pixels to printer pixels: 600/96 times the paper's 23.0 cm in screen pixels
        // divided by the background's width. If CmToPixelsX gave exactly the background width, the
        // factor would be 6.25.
        const double scaleX = 600.0 / 96 * (CmToPixelsX(&ScreenCanvas(), 23.0) / double(page->GetBackgroundWidth()));
        const double scaleY = 600.0 / 96 * (CmToPixelsY(&ScreenCanvas(), 12.7) / double(page->GetBackgroundHeight()));
        ScalePrintPackage(scaledPackage, scaleX, scaleY);
        // One precomputed drawing per item for the baseline: its rectangle, its text or its black
        // module rectangles, and its font.
        struct TPlain {
            QRect Rect;
            QString Text;
            QFont Font;
            std::vector<QRect> Modules;
        };
        std::vector<TPlain> plain;
        for (int i = 0; i < scaledPackage.Count(); ++i) {
            const PrintItem item = scaledPackage.Item(i);
            const TRect r = item.Rect();
            TPlain entry;
            // QRect built from two corner points, so the Right and Bottom coordinates are included
            // in the rectangle.
            entry.Rect = QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom));
            entry.Font = QFont(item.FontName());
            // qMax keeps the point size at least 1, because setPointSize needs a positive size.
            entry.Font.setPointSize(qMax(1, item.FontSize()));
            if (item.Kind() == pikText) {
                entry.Text = PrintItemText(item);
            } else if (item.Kind() == pikBarCode1D) {
                // 35 bars, one per even slot of 70, each a 70th of the width and at least 1 pixel.
                // For example, a 1250-pixel rectangle gives 17-pixel bars at offsets 0, 35, 71 and
                // so on.
                for (int bar = 0; bar < 70; bar += 2)
                    entry.Modules.emplace_back(entry.Rect.left() + bar * entry.Rect.width() / 70, entry.Rect.top(),
                                               qMax(1, entry.Rect.width() / 70), entry.Rect.height());
            } else if (item.Kind() == pik2DCode || item.Kind() == pikBitmapOrLine) {
                // 29 × 29 grid. Cells where 7x + 13y is divisible by 3, about a third of the 841
                // cells, become black modules. This applies to 2D codes and to bitmap-or-line
                // items.
                const int n = 29;
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x)
                        if ((x * 7 + y * 13) % 3 == 0)
                            entry.Modules.emplace_back(entry.Rect.left() + x * entry.Rect.width() / n,
                                                       entry.Rect.top() + y * entry.Rect.height() / n,
                                                       qMax(1, entry.Rect.width() / n), qMax(1, entry.Rect.height() / n));
            }
            plain.push_back(entry);
        }
        // The baseline draws on the device's own page size, so both sides fill the same number of
        // pixels.
        const QSize sheet = device.PagePixelSize();
        const double baseline = MedianMs([&] {
            // Allocation and the white fill are inside the timed run, as each printed page also
            // needs them.
            QImage image(sheet, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            for (const TPlain &entry : plain) {
                if (!entry.Text.isEmpty()) {
                    painter.setFont(entry.Font);
                    painter.drawText(entry.Rect, Qt::AlignLeft | Qt::AlignVCenter, entry.Text);
                } else if (!entry.Modules.empty()) {
                    for (const QRect &module : entry.Modules)
                        painter.fillRect(module, Qt::black);
                } else {
                    // Items with neither text nor modules are drawn as outlines.
                    painter.drawRect(entry.Rect);
                }
            }
        });
        std::printf("%-58s %8.2f ms\n", "baseline: plain QPainter page, 600 dpi", baseline);

        // The print path, records off.
        BoNoPrintRecords = true;
        // Accumulated over all 22 print runs, so one failed print fails the check.
        bool printed = true;
        // Times only gathering the items and building the package.
        const double itemsMs = MedianMs([&] { BuildPrintPackage(PageItems()); });
        // Times rendering the already scaled package onto the device, between BeginDoc and EndDoc.
        const double renderMs = MedianMs([&] {
            QPainter *canvas = device.BeginDoc();
            RenderPrintPackage(scaledPackage, canvas, 0, 0, rlAll);
            device.EndDoc();
        });
        // The whole print routine, with the own printer that the factory above supplies.
        const double printMs = MedianMs([&] {
            TPrintControlDef control;
            control.BoOwnPrinter = true;
            printed = main.PrintTemplate(1, control) && printed;
        });
        // Message box texts collected by the sink are printed, to show why a print may have
        // failed.
        if (!sink.BoxTexts().isEmpty())
            std::printf("boxes: %s\n", qPrintable(sink.BoxTexts().join(QStringLiteral(" | "))));
        std::printf("%-58s %8.2f ms\n", "  of which items + packages", itemsMs);
        std::printf("%-58s %8.2f ms\n", "  of which rendering", renderMs);
        // Passes only if every print succeeded and the device holds exactly one page after the
        // last run.
        Ratio("PrintTemplate, records off", printMs, baseline, 1.5, printed && device.Pages.size() == 1);

        // History: one print's rows with new keys each time.
        BoNoPrintRecords = false;
        // The history record is built once, outside the timings: a header with the page title,
        // then the page's items after a background item of 869 × 480.
        TPrintPageHeader header;
        header.Title = page->Title;
        QList<PrintItem> recordItems = items;
        recordItems.prepend(BuildPageBackgroundItem(TFont(), 869, 480, page->GetImageData()));
        const QByteArray record = BuildHistoryRecord(header, BuildPrintPackage(recordItems));
        // Size at zlib level 9; it is only printed.
        const qsizetype compressed = DeflateZlib(record, 9).size();
        int run = 0;
        bool stored = true;
        // Each run numbers the recipient anew, so its key is new. It saves a type 0 row when
        // ExtLetterIsNew says so and always saves a type 1 row carrying the record. It also saves
        // a type 2 sender row when the sender key plus the run number is new.
        const auto storeOnePrint = [&] {
            SetText(recipientName, QStringLiteral("收件人%1").arg(++run), 2);
            const TStoredValueTexts texts = main.CollectStoredValues();
            if (main.ExtLetterIsNew(texts.RecipientKey, 0))
                stored = main.SaveExtLetter(page->Title, texts.ColumnsA, texts.ColumnsB, texts.ValuesA, texts.ValuesB, 0,
                                            0, QByteArray(), false) && stored;
            stored = main.SaveExtLetter(page->Title, texts.ColumnsA, texts.ColumnsB, texts.ValuesA, texts.ValuesB, 0, 1,
                                        record, false) && stored;
            if (main.ExtLetterIsNew(texts.SenderKey + QString::number(run), 2))
                stored = main.SaveExtLetter(page->Title, texts.SenderColumns, QStringList(), texts.SenderValues,
                                            QVariantList(), 0, 2, QByteArray(), false) && stored;
        };
        std::printf("history record: %lld bytes, %lld compressed\n", static_cast<long long>(record.size()),
                    static_cast<long long>(compressed));
        // Empty-table time against the plain page baseline, with a bar of 1.0.
        const double emptyMs = MedianMs(storeOnePrint);
        Ratio("storing one print, empty table", emptyMs, baseline, 1.0, stored);

        // 100,000 waybill rows, each with its own key.
        QElapsedTimer fill;
        fill.start();
        // A PSQL block: its variables are no statement parameters.
        TFireBirdQuery *filler = NewQuery();
        // Off so that :i inside the PSQL block is not taken as a statement parameter.
        filler->ParamCheck = false;
        bool filled = true;
        try {
            // 100,000 type 1 rows, each with a generator id, a numbered recipient and a VALUE_29
            // made from the hash of its number.
            filler->SetSQLText(QStringLiteral(
                "execute block as declare i integer = 0; begin while (i < 100000) do begin "
                "insert into PP_EXT_LETTER (ID, ITYPE, VALUE_2, VALUE_29) values (gen_id(GEN_PP_EXTDATA_ID, 1), 1, "
                "'收件人' || :i, lower(hash('k' || :i) || 'abcdef0123456789')); i = i + 1; end end"));
            filler->ExecSQL();
            // Committed, so the saves timed next run against the full table.
            filler->Transaction->Commit();
        } catch (const std::exception &error) {
            filled = false;
            // The error text is kept in LastSqlError and printed in the summary line; the fill
            // then counts as failed.
            LastSqlError = QString::fromUtf8(error.what());
        }
        // Freed whether the block succeeded or threw.
        FreeQuery(filler);
        std::printf("stored 100,000 waybill rows in %lld ms (%s)\n", static_cast<long long>(fill.elapsed()),
                    filled ? "ok" : qPrintable(LastSqlError));
        const double fullMs = MedianMs(storeOnePrint);
        // Compared with the empty-table time rather than the baseline, with a bar of 1.5.
        Ratio("storing one print, 100,000 rows stored (against empty)", fullMs, emptyMs, 1.5, stored && filled);

        // Factory and printer are cleared before the stack device is destroyed at the end of this
        // block.
        SetOwnPrinterFactory(nullptr);
        SetPrinter(nullptr);
        main.CurrentPage = nullptr;
        result = failures == 0 ? 0 : 1;
    }
    // Closed only after the main window has been destroyed with its block.
    CloseMainDatabase();
    SetProgramFolderForTest(QString());
    return result;
}
