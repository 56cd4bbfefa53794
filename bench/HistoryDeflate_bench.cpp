// The history record's compression on the batch's own records: the waybill page of WaybillPage.h
// recorded as the print routine records it (its items, the page background's key, the page
// header), 200 waybills with their own texts and symbols, and one record of several MB (the same
// page with a large photo). The program's encoder (DeflateZlib, level 9) against zlib's compress2
// at level 9, in alternating rounds on one processor: CPU and wall time per record, and the
// compressed size. Every output is inflated by zlib's uncompress and compared with its record.
// Bar: the program's CPU time per waybill record ≤ 0.5× zlib's.
// QELV_BENCH_PAGES sets the waybill count, QELV_BENCH_ROUNDS the rounds.
#include "EditPanels.h"
#include "PrintPackage.h"
#include "PrintPageHeader.h"
#include "PrintRecords.h"
#include "WaybillPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>
#include <zlib.h>

namespace {

QByteArray Compress2(const QByteArray &record)
{
    uLongf size = compressBound(uLong(record.size()));
    QByteArray compressed(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(compressed.data()), &size, reinterpret_cast<const Bytef *>(record.constData()),
                  uLong(record.size()), 9) != Z_OK)
        return QByteArray();
    compressed.truncate(qsizetype(size));
    return compressed;
}

// zlib's own inflate of a whole stream, the way an outside reader takes it.
bool UncompressesTo(const QByteArray &compressed, const QByteArray &record)
{
    QByteArray inflated(record.size() + 1, Qt::Uninitialized);
    uLongf size = uLongf(inflated.size());
    return uncompress(reinterpret_cast<Bytef *>(inflated.data()), &size, reinterpret_cast<const Bytef *>(compressed.constData()),
                      uLong(compressed.size())) == Z_OK
           && qsizetype(size) == record.size() && inflated.left(qsizetype(size)) == record;
}

// The photo of a large page: the benchmarks' noisy gradient at 2400 x 1800.
QByteArray LargePhotoBytes()
{
    QImage photo(2400, 1800, QImage::Format_RGB32);
    QRandomGenerator random(13);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            const int n = int(random.bounded(30));
            photo.setPixel(x, y, qRgb((x * 255 / photo.width() + n) & 255, (y * 255 / photo.height() + n) & 255, (128 + n) & 255));
        }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG", 85);
    return jpeg;
}

QByteArray PageRecord(const waybill::TWaybillPage &bill, int page)
{
    QList<PrintItem> items = bill.Items(page);
    items.prepend(BuildPageBackgroundItem(TFont(), 869, 480, QString()));
    TPrintPageHeader header;
    header.Title = QStringLiteral("快递运单");
    header.PaperWidthMm = 230;
    header.PaperHeightMm = 127;
    return BuildHistoryRecord(header, BuildPrintPackage(items));
}

struct TSide {
    const char *Name;
    std::function<QByteArray(const QByteArray &)> Encode;
    double CpuMs = 0;
    double WallMs = 0;
    double Bytes = 0;
    int Runs = 0;
    bool Correct = true;
};

// Each side encodes every record once per round, the sides taking turns to go first.
void Measure(std::vector<TSide> &sides, const std::vector<QByteArray> &records, int rounds)
{
    for (int round = 0; round < rounds; ++round)
        for (size_t turn = 0; turn < sides.size(); ++turn) {
            TSide &side = sides[(turn + size_t(round)) % sides.size()];
            for (const QByteArray &record : records) {
                const double cpu = waybill::ProcessCpuMs();
                QElapsedTimer wall;
                wall.start();
                const QByteArray compressed = side.Encode(record);
                side.WallMs += double(wall.nsecsElapsed()) / 1e6;
                side.CpuMs += waybill::ProcessCpuMs() - cpu;
                side.Bytes += double(compressed.size());
                ++side.Runs;
                if (round == 0 && !UncompressesTo(compressed, record)) {
                    std::printf("  WRONG: %s's stream does not inflate to its record (%lld bytes)\n", side.Name,
                                static_cast<long long>(record.size()));
                    side.Correct = false;
                }
            }
        }
}

void Print(const char *what, const std::vector<TSide> &sides, double recordBytes)
{
    std::printf("%s (%.0f bytes a record):\n", what, recordBytes);
    for (const TSide &side : sides)
        std::printf("  %-36s CPU %8.2f ms, wall %8.2f ms a record, %9.0f bytes (%.2f %%)%s\n", side.Name,
                    side.CpuMs / side.Runs, side.WallMs / side.Runs, side.Bytes / side.Runs,
                    100.0 * side.Bytes / side.Runs / recordBytes, side.Correct ? "" : "  WRONG");
}

std::vector<TSide> Sides()
{
    const auto program = [](const QByteArray &record) { return DeflateZlib(record, 9); };
    return {{"zlib compress2, level 9", Compress2}, {"the program's DeflateZlib, level 9", program}};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pages = qEnvironmentVariableIntValue("QELV_BENCH_PAGES") > 0 ? qEnvironmentVariableIntValue("QELV_BENCH_PAGES")
                                                                           : 200;
    const int rounds = qEnvironmentVariableIntValue("QELV_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("QELV_BENCH_ROUNDS")
                                                                             : 4;
    QTemporaryDir home;
    SetProgramFolderForTest(home.path());
    RegisterPrintControls();
    TJvDesignScrollBox host;
    TEditPanels panels(0, &host);
    panels.DesignPanel->resize(869, 480);
    const waybill::TWaybillPage bill(panels.DesignPanel);

    std::vector<QByteArray> records;
    double recordBytes = 0;
    for (int page = 0; page < pages; ++page) {
        records.push_back(PageRecord(bill, page));
        recordBytes += double(records.back().size());
    }
    const QByteArray photo = LargePhotoBytes();
    SetPublishedValue(bill.Photo->ImageDesign(), "ImageData", BufferToBase64(photo.constData(), photo.size()));
    const std::vector<QByteArray> large = {PageRecord(bill, 0)};

    const int processor = KeepToThisProcessor();
    std::printf("on processor %d, %d rounds, load average %s\n", processor, rounds, waybill::LoadAverage().constData());
    std::vector<TSide> waybills = Sides();
    Measure(waybills, records, rounds);
    Print("waybill records", waybills, recordBytes / pages);
    std::vector<TSide> several = Sides();
    Measure(several, large, rounds * 3);
    Print("a record of several MB", several, double(large.front().size()));

    const bool correct = waybills[0].Correct && waybills[1].Correct && several[0].Correct && several[1].Correct;
    const bool met = ReportRatio("history record compression, CPU a waybill record", waybills[1].CpuMs / waybills[1].Runs,
                                 waybills[0].CpuMs / waybills[0].Runs, "ms", 0.5);
    SetProgramFolderForTest(QString());
    return correct && met ? 0 : 1;
}
