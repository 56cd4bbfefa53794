/*
 * Tests the QR code control TQELVQRCode: its default "Test" symbol, the clamping of the quiet
 * zone, how texts encode, the bitmap print item, text too long for any version, bound values with
 * an optional pause, template save and load, and the 2D-code render hook. SetUp turns
 * BoundValuePause off so that binding returns at once, and TearDown turns it back on. SetUp also
 * enlarges the panel for turned rectangles. Decoding goes through ReadQr, which adds a white
 * margin and accepts QR only; ReadBitmap enlarges the control's symbol bitmap before decoding.
 */
#include "ControlsFixture.h"
#include "ZXingReader.h"

#include "PictureTexts.h"
#include "PrintItem.h"
#include "PrintRender.h"
#include "ProcessValues.h"
#include "TemplateTwoPassLoad.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QRegularExpression>

namespace {

class QrCodeControl : public ControlsFixture {
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        BoundValuePause = false;
        Panel()->resize(800, 700);
    }
    void TearDown() override
    {
        BoundValuePause = true;
        ControlsFixture::TearDown();
    }

    static TDecoded ReadQr(const QImage &image, int margin = 20)
    {
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        return ReadSymbol(WithMargin(image, margin), hints);
    }

    // The symbol bitmap scaled up, so the reader sees whole modules.
    static TDecoded ReadBitmap(const TPCostomQRCode *control)
    {
        const QImage image = control->SymbolBitmap().Image();
        // The bitmap has one pixel per module. Scaling by 4 with FastTransformation keeps module
        // edges sharp, e.g. 23 px becomes 92 px.
        return ReadQr(image.scaled(image.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }

    static QString StripByteOrderMark(const std::string &utf8)
    {
        QString text = QString::fromStdString(utf8);
        // Only a leading U+FEFF is dropped, so texts can be compared whether or not the encoder
        // added a byte order mark.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
};

TEST_F(QrCodeControl, NewControlShowsTheSymbolOfTest)
{
    auto *qr = Make<TQELVQRCode>("TQELVQRCode");
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->QRText(), "Test");
    EXPECT_EQ(qr->QuietZone(), 1);
    EXPECT_TRUE(qr->Stretch());
    EXPECT_EQ(qr->toolTip(), QStringLiteral("QRCode 二维码"));
    // 21 modules of a version 1 symbol plus one quiet module on each side: 21 + 2 = 23.
    EXPECT_EQ(qr->SymbolBitmap().Image().size(), QSize(23, 23));
    EXPECT_EQ(qr->Picture().size(), QSize(23, 23));
    EXPECT_EQ(ReadBitmap(qr).Text, "Test");
    // The margin module is white all round.
    const QImage bitmap = qr->SymbolBitmap().Image();
    // Every pixel on the four edges must be white, which is the quiet zone.
    for (int i = 0; i < 23; ++i)
        for (const QPoint &p : {QPoint(i, 0), QPoint(0, i), QPoint(i, 22), QPoint(22, i)})
            EXPECT_EQ(bitmap.pixelColor(p), QColor(Qt::white));
    EXPECT_EQ(bitmap.pixelColor(1, 1), QColor(Qt::black)) << "finder corner";

    IQELVDesign *design = qr->GetDesign();
    // The QR design has no text-design interface, unlike the barcode, and reports font design kind
    // 1.
    EXPECT_EQ(Supports<IQELVTextDesign>(design), nullptr);
    EXPECT_NE(Supports<IQELVDataBind>(design), nullptr);
    EXPECT_EQ(Supports<IQELVFontDesign>(design)->GetFontDesignKind(), 1);
    qr->setObjectName("QELVQRCode4");
    QString help;
    design->GetHelpText(help);
    EXPECT_EQ(help, QStringLiteral("图片显示控件4"));
}

TEST_F(QrCodeControl, QuietZoneIsHeldWithinItsBounds)
{
    auto *qr = Make<TQELVQRCode>("TQELVQRCode");
    QObject *design = qr->GetDesign()->GetDesignInstance();
    // Written values are clamped to 0..100; the width is 21 + 2 × quiet zone, e.g. 150 → 100 → 221
    // and −5 → 0 → 21.
    static const struct { int written; int kept; int size; } Rows[] = {
        {150, 100, 221}, {-5, 0, 21}, {4, 4, 29},
    };
    for (const auto &row : Rows) {
        SetPublishedValue(design, "QuietZone", row.written);
        EXPECT_EQ(GetPublishedValue(design, "QuietZone").toInt(), row.kept);
        EXPECT_EQ(qr->SymbolBitmap().Image().width(), row.size);
    }
    EXPECT_EQ(ReadBitmap(qr).Text, "Test");
}

TEST_F(QrCodeControl, TextsDecodeAndChineseCarriesTheByteOrderMark)
{
    auto *qr = Make<TQELVQRCode>("TQELVQRCode");
    QObject *design = qr->GetDesign()->GetDesignInstance();
    static const char *const Texts[] = {"顺丰速运 SF1234567890", "1234567890", "HTTP://QELV.CN/A1", ""};
    for (const char *text : Texts) {
        SetPublishedValue(design, "QRText", QString::fromUtf8(text));
        const TDecoded decoded = ReadBitmap(qr);
        ASSERT_TRUE(decoded.Valid) << text;
        EXPECT_EQ(StripByteOrderMark(decoded.Text), QString::fromUtf8(text));
        // The decoded bytes start with the UTF-8 byte order mark exactly when the text is empty or
        // its first character lies above U+00FF.
        const bool byteOrderMark = decoded.Bytes.rfind("\xEF\xBB\xBF", 0) == 0;
        EXPECT_EQ(byteOrderMark, QString::fromUtf8(text).isEmpty() || QString::fromUtf8(text).at(0).unicode() > 0xFF)
            << text;
    }
}

// Checks the print item of a 92 × 92 QR control: kind, flags, rectangles and the Base64 bitmap
// text. It then checks rendering, a 90-degree turn, and turning stretch off.
TEST_F(QrCodeControl, PrintItemIsTheBitmapAndDecodesOnThePage)
{
    auto *qr = Make<TQELVQRCode>("TQELVQRCode");
    qr->setGeometry(100, 80, 92, 92);
    QObject *design = qr->GetDesign()->GetDesignInstance();
    SetPublishedValue(design, "QRText", QStringLiteral("运单 SF1234567890"));
    IQELVPrintData *print = qr->GetPrintData();
    ASSERT_EQ(print->GetPrintItemCount(), 1);
    PrintItem item = print->GetPrintItem(0);
    ASSERT_FALSE(item.IsNull());
    EXPECT_EQ(item.Kind(), pikBitmapOrLine);
    EXPECT_FALSE(item.Rotatable());
    EXPECT_EQ(item.Rotation(), 0);
    EXPECT_TRUE(item.Stretch());
    EXPECT_FALSE(item.HasHAlign());
    EXPECT_EQ(item.FontName(), QString()) << "no font for a QR item";
    // Right and Bottom are exclusive: 100 + 92 = 192 and 80 + 92 = 172.
    EXPECT_EQ(item.UnrotatedRect(), (TRect{100, 80, 192, 172}));
    EXPECT_EQ(item.Rect(), (TRect{100, 80, 192, 172}));
    // The item's text is the Base64 of the symbol bitmap, and decoding it restores the same size.
    const QString base64 = PrintItemText(item);
    EXPECT_EQ(base64, BitmapToBase64(&qr->SymbolBitmap()));
    BitmapImage bitmap;
    Base64ToGraphic(&bitmap, base64);
    EXPECT_EQ(bitmap.Image().size(), qr->SymbolBitmap().Image().size());

    QImage page(600, 500, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        RenderPrintPackage(BuildPrintPackage({item}), &painter, 10, 20, rlAll);
    }
    // Drawn at offset (10, 20), the symbol covers x 110..202 and y 100..192; the copied region
    // 90..222 by 80..212 includes it with a margin.
    EXPECT_EQ(StripByteOrderMark(ReadQr(page.copy(90, 80, 132, 132)).Text), QStringLiteral("运单 SF1234567890"));

    // Turned: the rectangle moves within the page, the picture stays upright.
    SetPublishedValue(design, "FontExtStyle", 900);
    // After FontExtStyle 900 (previous line), Rotation stays 0 while Rect becomes the turned
    // rectangle.
    item = print->GetPrintItem(0);
    EXPECT_EQ(item.Rotation(), 0);
    EXPECT_EQ(item.Rect(), GetRotatedPrintRect(qr, false, 0, 0));
    EXPECT_NE(item.Rect(), item.UnrotatedRect());
    EXPECT_EQ(GetPublishedValue(design, "FontExtStyle").toInt(), 900);

    // Not stretched: one pixel per module in the corner, stretch flag 0.
    SetPublishedValue(design, "PAutoSize", 0);
    // PAutoSize 0 (previous line) turns stretch off for the control and for its print item.
    EXPECT_FALSE(qr->Stretch());
    EXPECT_FALSE(qr->isHidden());
    const QImage shown = qr->grab().toImage();
    // Unstretched, pixel (1, 1) is the first finder module and (0, 0) is the quiet zone.
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(Qt::black)) << "one pixel per module from the corner";
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_FALSE(print->GetPrintItem(0).Stretch());
}

TEST_F(QrCodeControl, TextBeyondVersion40HasNoSymbolAndStopsPrinting)
{
    auto *qr = Make<TQELVQRCode>("TQELVQRCode");
    qr->setObjectName("QELVQRCode2");
    // 3000 CJK characters exceed version 40, so the encoder fails and leaves an empty bitmap and
    // picture.
    qr->SetQRText(QString(3000, QChar(0x4E2D)));
    EXPECT_TRUE(qr->Encoder().Failed());
    EXPECT_TRUE(qr->SymbolBitmap().IsEmpty());
    EXPECT_TRUE(qr->Picture().isNull());
    // A failed symbol yields no item at all, and asking for item 0 gives a null item.
    EXPECT_EQ(qr->GetPrintData()->GetPrintItemCount(), 0);
    EXPECT_TRUE(qr->GetPrintData()->GetPrintItem(0).IsNull());
    QString messages;
    EXPECT_FALSE(Supports<IQelvQueryPrintInfo>(qr->GetDesign())->CheckPrintCounters(messages));
    // The failure message starts with CRLF and the control's help-style name with its number.
    EXPECT_TRUE(messages.startsWith(QStringLiteral("\r\n图片显示控件2："))) << messages.toStdString();

    // A text that fits again brings the symbol back, and the check passes.
    qr->SetQRText("OK");
    // A text that fits again (previous line) restores the symbol, and the cleared message buffer
    // stays empty.
    messages.clear();
    EXPECT_TRUE(Supports<IQelvQueryPrintInfo>(qr->GetDesign())->CheckPrintCounters(messages));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(qr->GetPrintData()->GetPrintItemCount(), 1);
}

// Binding with type 2 sets the QR text and tooltip directly; with BoundValuePause on, setting a
// value is delayed.
TEST_F(QrCodeControl, BoundValueShowsTheTextAndPausesWhenAsked)
{
    auto *qr = Make<TQELVQRCode>("TQELVQRCode");
    auto *bind = Supports<IQELVDataBind>(qr->GetDesign());
    bind->SetBindType(2);
    bind->SetBindField("WAYBILL");
    bind->SetBindValue("SF0001");
    EXPECT_EQ(bind->GetBindValue(), "SF0001");
    EXPECT_EQ(qr->QRText(), "SF0001");
    EXPECT_EQ(qr->toolTip(), "SF0001");
    EXPECT_EQ(ReadBitmap(qr).Text, "SF0001");
    EXPECT_EQ(bind->GetBindType(), 2);
    EXPECT_EQ(bind->GetBindField(), "WAYBILL");

    // With the pause on, SetBindValue takes at least about 600 ms; 590 leaves room for timer
    // jitter.
    BoundValuePause = true;
    QElapsedTimer timer;
    timer.start();
    bind->SetBindValue("SF0002");
    EXPECT_GE(timer.elapsed(), 590);
}

// Saves a QR control with every property set, checks the element order, reloads it, compares
// values and bitmap pixels, and resaves to compare the XML.
TEST_F(QrCodeControl, TemplateRoundTripKeepsPropertiesInOrderAndTheSymbol)
{
    QObject owner;
    QString saved;
    QString id;
    QImage symbol;
    {
        auto *qr = Make<TQELVQRCode>("TQELVQRCode");
        qr->setObjectName("QELVQRCode1");
        qr->setGeometry(10, 20, 120, 120);
        QObject *design = qr->GetDesign()->GetDesignInstance();
        SetPublishedValue(design, "QRText", QStringLiteral("中通 ZT778899"));
        SetPublishedValue(design, "QuietZone", 3);
        SetPublishedValue(design, "FontExtStyle", 2700);
        SetPublishedValue(design, "PAutoSize", 0);
        id = qr->GetID();
        // Captured before saving, so the reloaded bitmap can be compared pixel for pixel.
        symbol = qr->SymbolBitmap().Image();
        saved = SaveTemplateXml(Page.get(), &owner);
    }
    const QDomElement element = NewXmlDocumentFromText(saved).documentElement().firstChildElement()
                                    .firstChildElement("TQELVQRCode");
    ASSERT_FALSE(element.isNull());
    QStringList names;
    for (const QDomElement &child : ChildElements(element))
        names << child.tagName();
    // The element order is fixed, like the barcode's; a reordering fails this test.
    EXPECT_EQ(names, (QStringList{"Top", "Left", "Height", "Width", "ControlName", "ControlId", "PAutoSize",
                                  "FontExtStyle", "QRText", "QuietZone"}));

    Page.reset();
    DesignerControlList.clear();
    auto loaded = LoadTemplateInTwoPasses(saved, &Host, CreatePrintControl);
    ASSERT_TRUE(loaded);
    auto *qr = dynamic_cast<TQELVQRCode *>(FindControlById(id));
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->QRText(), QStringLiteral("中通 ZT778899"));
    EXPECT_EQ(qr->QuietZone(), 3);
    EXPECT_FALSE(qr->Stretch());
    EXPECT_EQ(qr->geometry(), QRect(10, 20, 120, 120));
    EXPECT_EQ(Supports<IQELVFontDesign>(qr->GetDesign())->GetFontExtStyle(), 2700);
    // The reloaded text and quiet zone give the identical bitmap.
    EXPECT_EQ(qr->SymbolBitmap().Image(), symbol);
    QString again = SaveTemplateXml(loaded.get(), &owner);
    // The resaved name carries an underscore and the 32-hex ID; stripping it lets the XML compare
    // equal.
    again.replace(QRegularExpression("QELVQRCode1_[0-9A-F]{32}"), "QELVQRCode1");
    EXPECT_EQ(again, saved);
    Page.reset(loaded.release());
}

// An item turned into a 2D-code item is drawn by the rlCodes hook into its rectangle, scaled from
// the 23-px bitmap.
TEST_F(QrCodeControl, Code2dHookDrawsAReadyBitmapIntoItsRectangle)
{
    auto *qr = Make<TQELVQRCode>("TQELVQRCode");
    PrintItem item = qr->GetPrintData()->GetPrintItem(0);
    // The item is switched to pik2DCode and given a 92-px rectangle, so the hook scales 23 px to 4
    // px per module.
    item.SetKind(pik2DCode);
    item.SetRect(TRect{50, 50, 142, 142});
    QImage page(300, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        RenderPrintPackage(BuildPrintPackage({item}), &painter, 4, 4, rlCodes);
    }
    EXPECT_EQ(ReadQr(page).Text, "Test");
    // With offset 4 the rectangle starts at 54. Module 1 covers 58..61, so (59, 59) lies in the
    // finder's dark corner.
    EXPECT_EQ(page.pixelColor(54 + 5, 54 + 5), QColor(Qt::black)) << "the finder's corner at 4 px per module";
}

} // namespace
