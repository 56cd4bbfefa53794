#include "PrintFixture.h"

#include "PrintPreview.h"
#include "XAdditional.h"

namespace {

// The first column and row of ink (not white), -1 for a blank picture.
QPoint FirstInk(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int left = -1, top = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xffffff) == 0xffffff)
                continue;
            if (top < 0)
                top = y;
            if (left < 0 || x < left)
                left = x;
            break;
        }
    }
    return QPoint(left, top);
}

using MainPreview = PrintFixture;

} // namespace

// The preview draws the page at its background picture's size with a field's text at its design
// position, shows it maximised, and prints, records and advances nothing.
TEST_F(MainPreview, ShowsThePageAtItsBackgroundSize)
{
    AddEdit(QStringLiteral("预览"), 100, 60, 2);
    TStubStoreControl *serial = AddText(3, QStringLiteral("序号"));
    QList<QImage> shown;
    bool maximised = false;
    Sink.DialogHandler = [&](QDialog *dialog) {
        if (auto *preview = qobject_cast<TFrmPrintPreview *>(dialog)) {
            maximised = preview->windowState() & Qt::WindowMaximized;
            for (TXImage *picture : preview->PagePictures)
                shown << picture->Picture().toImage();
        }
        return 1;
    };
    Main->PNGButton23Click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(maximised);
    EXPECT_EQ(shown.first().size(), QSize(869, 480));
    const QPoint ink = FirstInk(shown.first());
    EXPECT_GE(ink.x(), 100);
    EXPECT_LT(ink.x(), 110);
    EXPECT_GE(ink.y(), 60);
    EXPECT_LT(ink.y(), 84);
    EXPECT_EQ(Device.Titles.size(), 0);
    EXPECT_EQ(serial->Design.Advanced, 0);
    EXPECT_EQ(Count("PP_EXT_LETTER"), 0);
    EXPECT_TRUE(Sink.BoxTexts().isEmpty());
}

// Without any printer the preview says so and builds nothing.
TEST_F(MainPreview, NoPrinterNoPreview)
{
    ImagePrinterDevice none(QStringList{});
    SetPrinter(&none);
    AddEdit(QStringLiteral("预览"), 100, 60, 2);
    Main->PNGButton23Click();
    ASSERT_NE(Sink.LastBox(), nullptr);
    EXPECT_EQ(Sink.LastBox()->Text, "未发现打印机!\r\n无法生成预览");
    EXPECT_EQ(Sink.LastBox()->Caption, "提示");
    EXPECT_EQ(Count("PP_PRINTDATACHACHE"), 0);
    SetPrinter(&Device);
}
