#include "Base64.h"
#include "DamagedPictures.h"
#include "PrintGraphics.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <jpeglib.h>

namespace {
QByteArray PictureBytes(const char *format)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

QString UnderscoreBase64(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return EncodeStreamEx(&buffer);
}
} // namespace

TEST(PrintGraphics, JpegKeepsTheBytesItLoaded)
{
    const QByteArray jpeg = PictureBytes("JPEG");
    JpegImage image;
    Base64ToGraphic(&image, UnderscoreBase64(jpeg));
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_EQ(image.Width(), 40);
    EXPECT_EQ(image.Height(), 20);
    EXPECT_EQ(image.SaveToBytes(), jpeg);   // unchanged, so a stored picture keeps its key
    // Measured on load, decoded when first asked for: the pixels are those of a plain decode.
    EXPECT_EQ(image.Image(), QImage::fromData(jpeg, "JPEG"));
    EXPECT_EQ(image.Width(), 40);

    // Nothing decodable, or bytes of another kind: the picture stays as it was.
    const QString broken[] = {QString(), QStringLiteral("===="), UnderscoreBase64(QByteArray("not a picture")),
                              UnderscoreBase64(PictureBytes("BMP"))};
    for (const QString &text : broken) {
        Base64ToGraphic(&image, text);
        EXPECT_EQ(image.SaveToBytes(), jpeg);
    }
    Base64ToGraphic(nullptr, UnderscoreBase64(jpeg));

    JpegImage assigned;
    assigned.SetQuality(100);
    assigned.Assign(image.Image());
    EXPECT_TRUE(assigned.SaveToBytes().startsWith("\xFF\xD8"));
}

TEST(PrintGraphics, BitmapLoadsBmpBytes)
{
    BitmapImage bitmap;
    Base64ToGraphic(&bitmap, UnderscoreBase64(PictureBytes("BMP")));
    ASSERT_FALSE(bitmap.IsEmpty());
    EXPECT_EQ(bitmap.Image().pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_TRUE(bitmap.SaveToBytes().startsWith("BM"));
}

// A JPEG file whose scan cannot hold the picture its frame header declares is damaged: a whole
// picture of plain white still loads; a small one whose header says 496 x 64,784 does not.
TEST(PrintGraphics, JpegTooShortForItsPictureIsRefused)
{
    QImage white(2000, 2000, QImage::Format_RGB32);
    white.fill(Qt::white);
    QByteArray plain;
    QBuffer buffer(&plain);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(white.save(&buffer, "JPEG", 75));
    JpegImage whole;
    ASSERT_TRUE(whole.LoadFromBytes(plain));
    EXPECT_EQ(whole.Width(), 2000);

    QByteArray small;
    QBuffer smallBuffer(&small);
    smallBuffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImage(16, 16, QImage::Format_RGB32).save(&smallBuffer, "JPEG", 75));
    const qsizetype frame = small.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    EXPECT_TRUE(JpegImage().LoadFromBytes(small));
    QByteArray tall = small;
    tall[frame + 5] = char(64784 >> 8);     // the frame header's height
    tall[frame + 6] = char(64784 & 0xFF);
    tall[frame + 7] = char(496 >> 8);       // and its width
    tall[frame + 8] = char(496 & 0xFF);
    EXPECT_FALSE(JpegImage().LoadFromBytes(tall));
}

// A bitmap file cut before the rows its header declares is refused, however few bytes declare
// however many pixels; a whole file, also without the last row's padding, loads.
TEST(PrintGraphics, BitmapCutShortIsRefused)
{
    const QByteArray whole = PictureBytes("BMP");
    const qint32 width = qFromLittleEndian<qint32>(whole.constData() + 18);
    const qint32 bits = qFromLittleEndian<quint16>(whole.constData() + 28);
    const qsizetype padding = (width * bits + 31) / 32 * 4 - (width * bits + 7) / 8;
    BitmapImage bitmap;
    EXPECT_TRUE(bitmap.LoadFromBytes(whole.left(whole.size() - padding)));
    EXPECT_FALSE(BitmapImage().LoadFromBytes(whole.left(whole.size() - padding - 1)));
    // 4000 x 4000 one-bit pixels declared by a 126-byte file: a header, two colours, 64 bytes.
    QByteArray cut(126, '\0');
    const auto put = [&cut](int at, quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            cut[at + i] = char(value >> (8 * i));
    };
    cut[0] = 'B';
    cut[1] = 'M';
    put(2, 126, 4);
    put(10, 62, 4);                        // the pixels' offset
    put(14, 40, 4);                        // the info header's size
    put(18, 4000, 4);
    put(22, 4000, 4);
    put(26, 1, 2);                         // planes
    put(28, 1, 2);                         // bits per pixel
    put(46, 2, 4);                         // colours used
    put(58, 0xFFFFFF, 4);                  // the second colour: white
    EXPECT_FALSE(BitmapImage().LoadFromBytes(cut));
}

namespace {

// A JPEG as libjpeg-turbo writes it with arithmetic or Huffman coding (its tables made for the
// picture, the fewest bits), sequential or progressive, with a restart marker every so many rows.
QByteArray LibjpegFile(const QImage &image, bool arithmetic, bool progressive, int restartRows = 0)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compress, &out, &size);
    compress.image_width = JDIMENSION(rgb.width());
    compress.image_height = JDIMENSION(rgb.height());
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 75, TRUE);
    compress.arith_code = arithmetic ? TRUE : FALSE;
    compress.optimize_coding = arithmetic ? FALSE : TRUE;
    if (progressive)
        jpeg_simple_progression(&compress);
    compress.restart_in_rows = restartRows;
    jpeg_start_compress(&compress, TRUE);
    while (compress.next_scanline < compress.image_height) {
        JSAMPROW row = const_cast<uchar *>(rgb.constScanLine(int(compress.next_scanline)));
        jpeg_write_scanlines(&compress, &row, 1);
    }
    jpeg_finish_compress(&compress);
    QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(size));
    jpeg_destroy_compress(&compress);
    std::free(out);
    return bytes;
}

// A bitmap of the picture's first 16 (RLE4) or 256 (RLE8) grey levels, every row coded as an
// encoder writes it: runs of at most 255 equal pixels, an end of line, an end of bitmap at the end.
QByteArray RleBitmap(const QImage &picture, int bitsPerPixel)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const int colours = 1 << bitsPerPixel;
    QByteArray data;
    for (int y = grey.height() - 1; y >= 0; --y) {   // bottom row first
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width();) {
            const uchar level = line[x] * colours / 256;
            int run = 1;
            while (run < 255 && x + run < grey.width() && line[x + run] * colours / 256 == level)
                ++run;
            data.append(char(run));
            data.append(char(bitsPerPixel == 4 ? level << 4 | level : level));
            x += run;
        }
        data.append("\0\0", 2);
    }
    data.append("\0\1", 2);
    QByteArray bytes(54 + 4 * colours, '\0');
    const auto put = [&bytes](int at, quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, quint32(bytes.size() + data.size()), 4);
    put(10, quint32(bytes.size()), 4);
    put(14, 40, 4);
    put(18, quint32(grey.width()), 4);
    put(22, quint32(grey.height()), 4);
    put(26, 1, 2);
    put(28, quint32(bitsPerPixel), 2);
    put(30, bitsPerPixel == 8 ? 1 : 2, 4);
    put(34, quint32(data.size()), 4);
    for (int colour = 0; colour < colours; ++colour)
        put(54 + 4 * colour, (255 * colour / (colours - 1)) * 0x010101u, 4);
    return bytes + data;
}

// Shades that change along and down the picture, as a scan of a form does, with some noise.
QImage Scanned(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245 + 12345;
            const int grain = int(noise >> 28);
            image.setPixel(x, y, qRgb((x * 3 + grain) % 256, (y * 5 + grain) % 256, ((x + y) + grain) % 256));
        }
    return image;
}

// A form drawn on white: a frame and a few ruled lines, nothing else.
QImage DrawnForm(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 100; x < width - 100; ++x)
        for (const int y : {100, 101, height - 100, height - 99, 300, 450, 600})
            image.setPixel(x, y, qRgb(0, 0, 0));
    for (int y = 100; y < height - 99; ++y)
        for (const int x : {100, 101, width - 100, width - 99})
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

QImage Flat(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QByteArray QtFile(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 75);
    return bytes;
}

// The JPEG with an APP1 segment after its start marker holding a whole JPEG, as a camera's
// thumbnail is held: its markers are no markers of the file.
QByteArray WithThumbnail(const QByteArray &jpeg, const QByteArray &thumbnail)
{
    QByteArray segment("\xFF\xE1\0\0Exif\0\0", 10);
    segment.append(thumbnail);
    qToBigEndian<quint16>(quint16(segment.size() - 2), segment.data() + 2);
    return QByteArray(jpeg).insert(2, segment);
}

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

// A picture is taken only when its data can hold the pixels it declares, whatever the encoding:
// bitmaps by their rows or, run-length coded, by 255 pixels for every two bytes; JPEGs by the
// entropy-coded bytes of their scans alone, at one bit per block for Huffman coding and one bit per
// 64 blocks for arithmetic coding, for the frame the decoder reads: a frame header hidden behind
// 0xFF 0x00 between segments, which is no marker, does not count. A refused picture is refused
// before anything is decoded, at once; a taken one decodes whole at the size it declares.
TEST(PrintGraphics, PictureIsTakenOnlyWhenItsDataCanHoldIt)
{
    const QByteArray damagedJpeg = JpegDeclaringMoreThanItHolds();
    ASSERT_FALSE(damagedJpeg.isEmpty());
    // Bytes outside the scans hold no pixels: a comment of 4,000 bytes, more than the whole file would
    // need at one bit per 16 blocks (3,924 bytes for 496 x 64,784), leaves the file refused.
    const int longComment = 4000;
    const QByteArray scanJpeg = QtFile(Scanned(600, 400), "JPEG");
    // Every row ends at once: two bytes a row, no pixel coded.
    QByteArray endsEveryRow = RleBitmap(Flat(2, 1), 8);
    qToLittleEndian<qint32>(4000, endsEveryRow.data() + 18);
    qToLittleEndian<qint32>(1000, endsEveryRow.data() + 22);
    endsEveryRow.truncate(qFromLittleEndian<quint32>(endsEveryRow.constData() + 10));
    for (int row = 0; row < 1000; ++row)
        endsEveryRow.append("\0\0", 2);
    endsEveryRow.append("\0\1", 2);

    const struct {
        const char *Why;
        QByteArray Bytes;
        bool Bitmap;
        QSize Taken;   // empty: refused
    } rows[] = {
        {"RLE4 bitmap of 121 bytes declaring 496 x 64,784 that only ends its bitmap", Rle4BitmapEndingAtOnce(), true, {}},
        {"RLE8 bitmap of 4000 x 1000 whose rows all end at once", endsEveryRow, true, {}},
        {"JPEG of 465 bytes declaring 496 x 64,784", damagedJpeg, false, {}},
        {"the same marked arithmetic-coded", JpegRemarked(damagedJpeg, '\xC9'), false, {}},
        {"the same marked arithmetic-coded progressive", JpegRemarked(damagedJpeg, '\xCA'), false, {}},
        {"the same with a long comment", JpegWithComment(damagedJpeg, longComment), false, {}},
        {"arithmetic-coded, with a long comment", JpegWithComment(JpegRemarked(damagedJpeg, '\xC9'), longComment), false, {}},
        {"JPEG of 465 bytes behind a hidden frame of 496 x 16, which its data holds",
         JpegWithHiddenFrame(damagedJpeg, {496, 16}, 0), false, {}},
        {"the same with fill bytes before the hidden frame", JpegWithHiddenFrame(damagedJpeg, {496, 16}, 3), false, {}},
        // Arithmetic coding codes a blank page in a few bytes: below the program's floor.
        {"a blank page of 2000 x 2000 arithmetic-coded", LibjpegFile(Flat(2000, 2000), true, false), false, {}},

        {"RLE4 bitmap of a scan, as an encoder codes it", RleBitmap(Scanned(300, 200), 4), true, {300, 200}},
        {"RLE8 bitmap of a scan, as an encoder codes it", RleBitmap(Scanned(300, 200), 8), true, {300, 200}},
        {"RLE8 bitmap of one colour in runs of 255, the densest coding", RleBitmap(Flat(1020, 300), 8), true, {1020, 300}},
        {"RLE4 bitmap of one colour in runs of 255", RleBitmap(Flat(255, 300), 4), true, {255, 300}},
        {"uncompressed bitmap", QtFile(Scanned(300, 200), "BMP"), true, {300, 200}},
        {"Huffman-coded JPEG of a blank page, the densest it codes", LibjpegFile(Flat(2000, 2000), false, false), false,
         {2000, 2000}},
        {"JPEG of a scan as Qt writes it", scanJpeg, false, {600, 400}},
        {"the same behind a hidden frame of 496 x 64,784", JpegWithHiddenFrame(scanJpeg, {496, 64784}, 0), false, {600, 400}},
        {"the same with fill bytes before the hidden frame", JpegWithHiddenFrame(scanJpeg, {496, 64784}, 2), false, {600, 400}},
        {"JPEG of a blank page with restart markers and a thumbnail",
         WithThumbnail(LibjpegFile(Flat(2000, 2000), false, false, 1), damagedJpeg), false, {2000, 2000}},
        {"Huffman-coded progressive JPEG of a blank page", LibjpegFile(Flat(2000, 2000), false, true), false, {2000, 2000}},
        {"arithmetic-coded JPEG of a scan", LibjpegFile(Scanned(600, 400), true, false), false, {600, 400}},
        {"arithmetic-coded progressive JPEG of a scan", LibjpegFile(Scanned(600, 400), true, true), false, {600, 400}},
        {"arithmetic-coded JPEG of a form drawn on white", LibjpegFile(DrawnForm(1240, 1754), true, false), false, {1240, 1754}},
        {"arithmetic-coded progressive JPEG of a form drawn on white", LibjpegFile(DrawnForm(1240, 1754), true, true), false,
         {1240, 1754}},
    };
    // The reader warns of the stray bytes it skips before a hidden frame; nothing else is expected.
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (!text.contains(QLatin1String("extraneous bytes before marker")))
            previous(type, context, text);
    });
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Why);
        ASSERT_FALSE(row.Bytes.isEmpty());
        BitmapImage bitmap;
        JpegImage jpeg;
        TGraphic &graphic = row.Bitmap ? static_cast<TGraphic &>(bitmap) : jpeg;
        const double before = ThreadSeconds();
        const bool taken = graphic.LoadFromBytes(row.Bytes);
        const double seconds = ThreadSeconds() - before;
        if (taken != !row.Taken.isEmpty()) {
            ADD_FAILURE() << (taken ? "taken" : "refused") << ", declaring " << graphic.Width() << " x " << graphic.Height();
            continue;
        }
        if (!taken) {
            // Decoding what the refused pictures declare takes seconds and hundreds of megabytes.
            EXPECT_LT(seconds, 0.05);
            EXPECT_TRUE(graphic.IsEmpty());
            continue;
        }
        EXPECT_EQ(graphic.Image().width(), row.Taken.width());
        EXPECT_EQ(graphic.Image().height(), row.Taken.height());
        EXPECT_FALSE(graphic.Damaged());
    }
    qInstallMessageHandler(previous);
}
