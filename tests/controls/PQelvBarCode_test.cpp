/*
 * Tests the one-dimensional barcode control TQelv1dCode: its defaults and tooltip, its height
 * rule, the print item it builds, whether rendered items decode with ZXing, the pre-print check,
 * template save and load, font-change prompts, and how it takes text from a linked control or a
 * bound value. Each test builds controls with the fixture's Make on the shared page. Rendering
 * tests pack print items with BuildPrintPackage and draw them into a white QImage with
 * RenderPrintPackage. ReadArea then decodes a margin-padded rectangle of that page.
 * TFollowedControl counts as a product serial only while SetUp's hook is installed, so TearDown
 * must restore the class-name test before the base fixture tears down.
 */
#include "ControlsFixture.h"
#include "ZXingReader.h"

#include "CodePage.h"
#include "MessageSink.h"
#include "PrintItem.h"
#include "PrintRender.h"
#include "TemplateTwoPassLoad.h"

#include <QPainter>
#include <QRegularExpression>

// A stand-in product serial: it keeps a follower list and pushes its text into the followers'
// published Text.
class TFollowedControl;

// Design object whose only real state is the list of follower IDs; the name and help getters and
// setters do nothing, and both design accessors return the object itself.
class TFollowedDesigned : public TQelvBaseDesigned, public IQELVDesign, public IQELVEvent {
    Q_OBJECT
public:
    QStringList Followers;
    QObject *GetDesignInstance() override { return this; }
    int GetTextStyle() override { return 0; }
    void GetName(QString &) override {}
    void GetHelpText(QString &) override {}
    void SetName(const QString &) override {}
    QObject *GetDesignObject() override { return this; }
    // No duplicate check: linking the same ID twice lists it twice. The result is the list size
    // after the append, e.g. 1 for the first follower.
    int AddLinkedId(const QString &id) override
    {
        Followers << id;
        return int(Followers.size());
    }
    // removeAll drops every copy, so one call fully releases an ID that was added twice.
    void RemoveLinkedId(const QString &id) override { Followers.removeAll(id); }
};

// Printable widget whose design is a TFollowedDesigned; PushText writes one text into the
// published Text of every follower it can still find.
class TFollowedControl : public TQelvPrintableControl<QWidget> {
    Q_OBJECT
public:
    explicit TFollowedControl(QWidget *owner) : TQelvPrintableControl<QWidget>(owner) { RegisterDesignedControl(); }
    // The static_cast holds only because NewDesign below always creates a TFollowedDesigned.
    TFollowedDesigned *Designed() { return static_cast<TFollowedDesigned *>(GetDesign()->GetDesignInstance()); }
    void PushText(const QString &text)
    {
        // IDs that no longer resolve are skipped, but they stay in the list.
        for (const QString &id : Designed()->Followers)
            if (QWidget *follower = FindControlById(id))
                SetPublishedValue(follower, "Text", text);
    }

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override { return std::make_unique<TFollowedDesigned>(); }
    // No print data: in these tests the control is only a link source and is never printed.
    std::unique_ptr<TQelvBasePrint> NewPrintData() override { return nullptr; }
};

namespace {

// Shared helpers for the barcode tests: building sized barcodes, a white page, rendering print
// items onto it, decoding a region, and testing a region for pure white.
class BarcodeControl : public ControlsFixture {
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        RegisterPublishedProperties(&TFollowedControl::staticMetaObject, {IdPublished<TFollowedControl>()});
        // Widens product-serial detection to TFollowedControl and keeps the class-name test for
        // every other control; the lambda captures nothing, so TearDown can reassign the plain
        // function.
        IsProductSerialControl = [](const QObject *control) {
            return dynamic_cast<const TFollowedControl *>(control) != nullptr || IsProductSerialByClassName(control);
        };
    }
    void TearDown() override
    {
        // Restored before the base TearDown so later tests see the default detection.
        IsProductSerialControl = IsProductSerialByClassName;
        ControlsFixture::TearDown();
    }

    // A barcode of that type and text on the page, sized at a whole number of pixels per module.
    TQelv1dCode *MakeBarcode(TQelvBarcodeType type, const QByteArray &text, int left, int top, int pixelsPerModule)
    {
        auto *barcode = Make<TQelv1dCode>("TQelv1dCode");
        barcode->CodeType = type;
        barcode->SetText(text);
        // Width is DataWidth times the pixels per module, e.g. 100 × 2 = 200 px, so module edges
        // fall on whole pixels for the reader; the height is always 80.
        const int width = barcode->DataWidth() * pixelsPerModule;
        barcode->setGeometry(left, top, width, 80);
        return barcode;
    }

    // IsBlank compares against exact white, so the fill must be pure Qt::white in a format without
    // alpha.
    static QImage WhitePage(int width = 900, int height = 700)
    {
        QImage page(width, height, QImage::Format_RGB32);
        page.fill(Qt::white);
        return page;
    }

    static void Render(QImage &page, const QList<PrintItem> &items, int dx = 0, int dy = 0)
    {
        // The painter is local, so it ends before the caller reads the page. The dx and dy offsets
        // shift every item, and callers must shift the rectangles they read back by the same
        // amount.
        const PrintPackage package = BuildPrintPackage(items);
        QPainter painter(&page);
        RenderPrintPackage(package, &painter, dx, dy, rlAll);
    }

    // The rectangle of the page (with a white margin around it) read back.
    static TDecoded ReadArea(const QImage &page, const TRect &rect, ZXing::BarcodeFormats formats, int margin = 30)
    {
        // TRect Right and Bottom act as exclusive edges here (width = Right − Left). The margin is
        // added on every side, e.g. Left 40, Right 240 with margin 30 gives x 10 and width 260.
        // The area is then clipped to the page so a symbol near an edge still reads.
        const QRect area = QRect(rect.Left - margin, rect.Top - margin, rect.Right - rect.Left + 2 * margin,
                                 rect.Bottom - rect.Top + 2 * margin)
                               .intersected(page.rect());
        // Restricting the formats keeps the reader from reporting a different symbology for the
        // same bars.
        ZXing::DecodeHints hints;
        hints.setFormats(formats);
        return ReadSymbol(page.copy(area), hints);
    }

    // QRect's right() and bottom() are inclusive, so the loops cover exactly the area. The first
    // non-white pixel returns false.
    static bool IsBlank(const QImage &page, const QRect &area)
    {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (page.pixel(x, y) != qRgb(255, 255, 255))
                    return false;
        return true;
    }
};

// A fresh control: default size and symbology, a 32-character uppercase hex ID that
// FindControlById resolves at once, and an EAN-13 tooltip with empty content.
TEST_F(BarcodeControl, NewControlShowsThirteenZerosAfterItsFirstPaint)
{
    auto *barcode = Make<TQelv1dCode>("TQelv1dCode");
    ASSERT_NE(barcode, nullptr);
    EXPECT_EQ(barcode->size(), QSize(50, 20));
    EXPECT_EQ(barcode->CodeType, bcCodeEAN13);
    EXPECT_TRUE(barcode->BoBaseRotate);
    EXPECT_EQ(barcode->TQelvControlCore::Font.Name(), QStringLiteral("Arial"));
    EXPECT_EQ(barcode->TQelvControlCore::Font.Color(), 0);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(barcode->GetID()).hasMatch());
    EXPECT_EQ(FindControlById(barcode->GetID()), barcode);
    const QString hint = QStringLiteral("条码类型:EAN13\r\n条码内容:");
    EXPECT_EQ(barcode->toolTip(), hint);
    // grab() forces a paint. Only then does the empty EAN-13 text become thirteen zeros.
    barcode->grab();
    EXPECT_EQ(barcode->Text(), QByteArray("0000000000000"));
    EXPECT_EQ(barcode->toolTip(), hint) << "painting does not renew the hint";

    // The design object answers the interfaces of its kind; its help text names the control.
    IQELVDesign *design = barcode->GetDesign();
    // Every interface the tests below reach through Supports must be present on the design object.
    for (bool answers : {Supports<IQELVDBStore>(design) != nullptr, Supports<IQELVSerialDataBind>(design) != nullptr,
                         Supports<IQelv1dBarCodeDesign>(design) != nullptr, Supports<IQELVDataBind>(design) != nullptr,
                         Supports<IQELVFontDesign>(design) != nullptr, Supports<IQELVTextDesign>(design) != nullptr,
                         Supports<IQelvQueryPrintInfo>(design) != nullptr})
        EXPECT_TRUE(answers);
    EXPECT_EQ(Supports<IQELVSerialDataBind>(design)->GetSerialBindId(), -1);
    EXPECT_FALSE(Supports<IQELVTextDesign>(design)->IsTextDesign());
    // The help text takes the numeric suffix of the object name, as the pre-print messages below
    // do.
    barcode->setObjectName("Qelv1dCode3");
    QString help;
    design->GetHelpText(help);
    EXPECT_EQ(help, QStringLiteral("一维条码组件3"));

    // The hint follows a new text and a new symbology.
    SetPublishedValue(design->GetDesignInstance(), "BarCode1DType", int(bcCode128B));
    SetPublishedValue(design->GetDesignInstance(), "BarCodeText", "AB-1");
    EXPECT_EQ(barcode->toolTip(), QStringLiteral("条码类型:Code128B\r\n条码内容:AB-1"));
}

// The height is raised to (width div 5) × 2 when it is lower, and is left alone when it is already
// at least that.
TEST_F(BarcodeControl, KeepsItsHeightAtLeastTwoFifthsOfItsWidth)
{
    // Size events reach a control that is on screen.
    TQelv1dCode shown;
    shown.show();
    auto *barcode = &shown;
    static const struct { QSize asked; QSize kept; } Rows[] = {
        {{200, 10}, {200, 80}},   // (200 div 5) × 2
        {{200, 90}, {200, 90}},   // high enough already
        {{3, 0}, {3, 2}},         // widths below 5 count as 5
    };
    for (const auto &row : Rows) {
        barcode->resize(row.asked);
        EXPECT_EQ(barcode->size(), row.kept);
    }
}

// Checks the fields of the single print item for a Code 128B barcode with TextStyle 2 and font
// size 12.
TEST_F(BarcodeControl, PrintItemCarriesTextAndOptions)
{
    auto *barcode = MakeBarcode(bcCode128B, "SF1234567890", 40, 50, 2);
    barcode->TextStyle = 2;
    Supports<IQELVTextDesign>(barcode->GetDesign())->SetFontSize(12);
    IQELVPrintData *print = barcode->GetPrintData();
    ASSERT_EQ(print->GetPrintItemCount(), 1);
    const PrintItem item = print->GetPrintItem(0);
    ASSERT_FALSE(item.IsNull());
    EXPECT_EQ(item.Kind(), pikBarCode1D);
    // The 12 added here is the data length, the same value as TextCount.
    EXPECT_EQ(item.Length(), 213 + 12);
    EXPECT_EQ(item.Data(), QByteArray("SF1234567890"));
    EXPECT_EQ(item.TextCount(), 12);
    EXPECT_EQ(item.BarCodeType(), quint8(bcCode128B));
    EXPECT_EQ(item.BarCodeChecksum(), 0);
    EXPECT_EQ(item.BarCodeCheckMethod(), 1);
    EXPECT_EQ(item.BarCodeTextType(), 0);
    EXPECT_TRUE(item.Rotatable());
    // HAlign carries the TextStyle value 2 set above.
    EXPECT_EQ(item.HAlign(), 2);
    EXPECT_EQ(item.FontName(), QStringLiteral("Arial"));
    EXPECT_EQ(item.FontSize(), 12);
    // At angle 0 the turned and unturned rectangles are both the control's print rectangle.
    EXPECT_EQ(item.UnrotatedRect(), GetPrintRect(barcode));
    EXPECT_EQ(item.Rect(), GetPrintRect(barcode));

    // An empty text with BoPrintEmpty: one item announced, none given.
    barcode->SetText("");
    barcode->BoPrintEmpty = true;
    // The count stays 1 even though the item is null, so callers must test IsNull rather than
    // trust the count.
    EXPECT_EQ(print->GetPrintItemCount(), 1);
    EXPECT_TRUE(print->GetPrintItem(0).IsNull());
}

// Four items are rendered onto one page with offset (5, 7) and read back one by one. The empty
// EAN-13 prints as thirteen zeros, and the EAN128C data decodes as Code 128.
TEST_F(BarcodeControl, PrintedSymbolsDecodeThroughTheRenderersHook)
{
    // Code 128 with its text line, EAN-13 with a check digit, and EAN-13 printed from an empty text.
    auto *code128 = MakeBarcode(bcCode128B, "SF1234567890", 40, 40, 2);
    auto *ean = MakeBarcode(bcCodeEAN13, "6901234567892", 40, 200, 3);
    auto *empty = MakeBarcode(bcCodeEAN13, "", 40, 380, 3);
    auto *bare = MakeBarcode(bcCodeEAN128C, "0112345678901231", 420, 40, 2);
    // BarCodeTextType 1 drops the human-readable line; the bottom-row check below relies on this.
    SetPublishedValue(bare->GetDesign()->GetDesignInstance(), "BarCodeTextType", 1);

    QList<PrintItem> items;
    // The cast to the common base lets one initializer list hold the two control types.
    for (TPCostomBarCode *barcode : {static_cast<TPCostomBarCode *>(code128), static_cast<TPCostomBarCode *>(ean),
                                     static_cast<TPCostomBarCode *>(empty), static_cast<TPCostomBarCode *>(bare)})
        items << barcode->GetPrintData()->GetPrintItem(0);
    QImage page = WhitePage();
    Render(page, items, 5, 7);

    static const struct {
        int index;
        ZXing::BarcodeFormat format;
        const char *text;
    } Rows[] = {
        {0, ZXing::BarcodeFormat::Code128, "SF1234567890"},
        {1, ZXing::BarcodeFormat::EAN13, "6901234567892"},
        {2, ZXing::BarcodeFormat::EAN13, "0000000000000"},
        {3, ZXing::BarcodeFormat::Code128, "0112345678901231"},
    };
    for (const auto &row : Rows) {
        TRect rect = items[row.index].Rect();
        // The rectangles are shifted by the same (5, 7) offset that Render applied.
        rect = {rect.Left + 5, rect.Top + 7, rect.Right + 5, rect.Bottom + 7};
        const TDecoded decoded = ReadArea(page, rect, row.format);
        EXPECT_TRUE(decoded.Valid) << row.text;
        EXPECT_EQ(decoded.Text, row.text);
    }
    // Without its text line the bars take the whole height: the bottom row of the item is bars.
    const TRect bareRect = items[3].Rect();
    bool barAtBottom = false;
    // Bottom is exclusive, so Bottom + 7 − 1 is the last drawn row. Any black pixel on it counts
    // as a bar.
    for (int x = bareRect.Left + 5; x < bareRect.Right + 5; ++x)
        barAtBottom = barAtBottom || page.pixel(x, bareRect.Bottom + 7 - 1) == qRgb(0, 0, 0);
    EXPECT_TRUE(barAtBottom);
}

// The rendered page is saved as PNG and loaded back, so the decode test runs on the file, not on
// the page in memory.
TEST_F(BarcodeControl, PackageOfThreeSymbolsRendersToAPngThatDecodes)
{
    auto *code128 = MakeBarcode(bcCode128B, "SF1234567890", 40, 40, 2);
    auto *ean = MakeBarcode(bcCodeEAN13, "6901234567892", 40, 220, 3);
    auto *qr = Make<TQELVQRCode>("TQELVQRCode");
    qr->setGeometry(500, 60, 150, 150);
    SetPublishedValue(qr->GetDesign()->GetDesignInstance(), "QRText", QStringLiteral("YT9876543210"));
    const QList<PrintItem> items = {code128->GetPrintData()->GetPrintItem(0), ean->GetPrintData()->GetPrintItem(0),
                                    qr->GetPrintData()->GetPrintItem(0)};
    QImage page = WhitePage();
    // No offset, so the item rectangles can be read back as they are.
    Render(page, items);
    const QString file = Folder.File("page.png");
    ASSERT_TRUE(page.save(file, "PNG"));
    const QImage png(file);
    ASSERT_FALSE(png.isNull());
    static const struct { ZXing::BarcodeFormat format; const char *text; } Rows[] = {
        {ZXing::BarcodeFormat::Code128, "SF1234567890"},
        {ZXing::BarcodeFormat::EAN13, "6901234567892"},
        {ZXing::BarcodeFormat::QRCode, "YT9876543210"},
    };
    // Rows and items share indices, so the two lists must stay in the same order.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadArea(png, items[i].Rect(), Rows[i].format).Text, Rows[i].text);
}

// Runs twice, once with the base kept in place and once turned, at 90 degrees written as
// FontExtStyle 900.
TEST_F(BarcodeControl, TurnedItemsFillTheirRectangle)
{
    // The panel is enlarged so that the turned rectangle still fits on it.
    Panel()->resize(800, 700);
    for (const bool keepBase : {true, false}) {
        SCOPED_TRACE(keepBase);
        auto *barcode = MakeBarcode(bcCode128B, "TURN-90", 100, 60, 3);
        // Kept in place, the control already stands upright; otherwise its rectangle is turned.
        if (keepBase)
            barcode->setGeometry(100, 60, 80, barcode->width());
        barcode->BoBaseRotate = keepBase;
        // FontExtStyle is in tenths of a degree: 900 becomes Angle 90, while the item keeps
        // Rotation 900.
        SetPublishedValue(barcode->GetDesign()->GetDesignInstance(), "FontExtStyle", 900);
        EXPECT_EQ(barcode->Angle, 90);
        const PrintItem item = barcode->GetPrintData()->GetPrintItem(0);
        EXPECT_EQ(item.Rotation(), 900);
        EXPECT_EQ(item.UnrotatedRect(), GetPrintRect(barcode));
        // Rect is the turned rectangle from GetRotatedPrintRect; UnrotatedRect stays the control's
        // own.
        EXPECT_EQ(item.Rect(), GetRotatedPrintRect(barcode, keepBase, 0, 0));
        const TRect rect = item.Rect();
        // A larger page than the default, so the turned rectangle is not clipped.
        QImage page = WhitePage(1200, 1200);
        Render(page, {item});
        const TDecoded decoded = ReadArea(page, rect, ZXing::BarcodeFormat::Code128);
        EXPECT_TRUE(decoded.Valid);
        EXPECT_EQ(decoded.Text, "TURN-90");
        // Turned counter-clockwise: the text line, and so the widest white band, is on the right.
        const QRect drawn(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
        // A 3-pixel strip at the left edge must contain ink, because the bars sit on the side
        // opposite the text line.
        EXPECT_FALSE(IsBlank(page, QRect(drawn.left(), drawn.top(), 3, drawn.height())));
        // Deleted each pass so that only one test barcode exists on the panel at a time.
        delete barcode;
    }
}

TEST_F(BarcodeControl, HookFailureLeavesTheBarcodeOutAndTheRestOfThePage)
{
    // Created with valid text so that it is sized, then given lowercase "a", which the pre-print
    // check below rejects for Code 93.
    auto *bad = MakeBarcode(bcCode93, "AB", 40, 40, 2);
    bad->SetText("a");
    auto *good = MakeBarcode(bcCode128B, "NEXT-1", 40, 300, 2);
    const PrintItem badItem = bad->GetPrintData()->GetPrintItem(0);
    // An item is still built; the failure only shows when the render hook draws it.
    ASSERT_FALSE(badItem.IsNull());
    QImage page = WhitePage();
    Render(page, {badItem, good->GetPrintData()->GetPrintItem(0)});
    const TRect rect = badItem.Rect();
    // The failed symbol leaves its whole rectangle white.
    EXPECT_TRUE(IsBlank(page, QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top)));
    // The item after the failure is still drawn and decodes.
    EXPECT_EQ(ReadArea(page, good->GetPrintData()->GetPrintItem(0).Rect(), ZXing::BarcodeFormat::Code128).Text,
              "NEXT-1");
    // The control itself paints nothing for it.
    bad->resize(200, 80);
    const QImage shown = bad->grab().toImage();
    bool anyBar = false;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            anyBar = anyBar || shown.pixel(x, y) == qRgb(0, 0, 0);
    EXPECT_FALSE(anyBar);
    // A null canvas is no failure.
    DrawBarcode1dItem(nullptr, TRect(), badItem, 0, 0);
}

// Each row sets a symbology and text and checks that CheckPrintCounters returns the expected
// result, appends a message only on failure, and leaves the text as it was.
TEST_F(BarcodeControl, PrePrintCheckNamesTheControlAndTheReason)
{
    static const struct {
        TQelvBarcodeType type;
        const char *text;
        bool printable;
        const char *rule;
    } Rows[] = {
        {bcCode93, "a", false, "lower case is no Code 93 character"},
        {bcCode128C, "12A4", false, "a pair that is not two digits becomes 00"},
        {bcCodeEAN13, "6901234567891", false, "wrong check digit"},
        {bcCodeEAN13, "6901234567892", true, "right check digit"},
        {bcCode39, "AB-12", true, "all in the set"},
    };
    for (const auto &row : Rows) {
        auto *barcode = Make<TQelv1dCode>("TQelv1dCode");
        // The row index plus one becomes the name's number, e.g. the second row gives Qelv1dCode2,
        // which the failure message quotes.
        barcode->setObjectName(QStringLiteral("Qelv1dCode%1").arg(int(&row - Rows) + 1));
        barcode->CodeType = row.type;
        barcode->SetText(row.text);
        IQelvQueryPrintInfo *check = Supports<IQelvQueryPrintInfo>(barcode->GetDesign());
        // Pre-filled with "before" to show that the check appends to the messages and never clears
        // them.
        QString messages = QStringLiteral("before");
        EXPECT_EQ(check->CheckPrintCounters(messages), row.printable) << row.rule;
        if (row.printable) {
            EXPECT_EQ(messages, QStringLiteral("before")) << row.rule;
        } else {
            // Expected start: the earlier text, CRLF, the control's help-style name with its
            // number, a full-width colon, then at least one character of reason.
            const QString start = QStringLiteral("before\r\n一维条码组件%1：").arg(int(&row - Rows) + 1);
            EXPECT_TRUE(messages.startsWith(start) && messages.size() > start.size()) << messages.toStdString();
        }
        EXPECT_EQ(barcode->Text(), QByteArray(row.text)) << "the check changes nothing";
    }
    // An empty text that is not printed needs no check.
    auto *empty = Make<TQelv1dCode>("TQelv1dCode");
    // Empty text with BoPrintEmpty set is accepted even for Code 93, whose check rejected "a".
    empty->CodeType = bcCode93;
    empty->BoPrintEmpty = true;
    QString messages;
    EXPECT_TRUE(Supports<IQelvQueryPrintInfo>(empty->GetDesign())->CheckPrintCounters(messages));
}

// Sets every published barcode property, saves, checks the order and form of the XML elements,
// reloads into a fresh page, checks the values, and saves again to compare with the first save.
TEST_F(BarcodeControl, TemplateRoundTripKeepsPropertiesInOrderAndTheSymbol)
{
    QObject owner;
    QString saved;
    QString id;
    {
        auto *barcode = Make<TQelv1dCode>("TQelv1dCode");
        barcode->setObjectName("Qelv1dCode1");
        barcode->setGeometry(30, 40, 180, 72);
        QObject *design = barcode->GetDesign()->GetDesignInstance();
        SetPublishedValue(design, "BarCode1DType", int(bcCode128B));
        // Text "T" with prefix "P" and suffix "S" reads back as "PTS"; only "T" is written to
        // BarCodeText.
        SetPublishedValue(design, "BarCodeText", "T");
        SetPublishedValue(design, "StarStr", "P");
        SetPublishedValue(design, "EndStr", "S");
        SetPublishedValue(design, "BarCode1DCheckSum", 1);
        SetPublishedValue(design, "BarCodeTextType", 1);
        SetPublishedValue(design, "BarCodeSubTextMax", 9);
        SetPublishedValue(design, "BoBaseRotate", 0);
        SetPublishedValue(design, "DbStoreFlag", 4);
        SetPublishedValue(design, "BoPrintEmpty", 1);
        // 1800 tenths of a degree gives Angle 180 after the reload.
        SetPublishedValue(design, "FontExtStyle", 1800);
        EXPECT_EQ(barcode->Text(), QByteArray("PTS"));
        id = barcode->GetID();
        // Saving happens inside the block, while the control's page still exists.
        saved = SaveTemplateXml(Page.get(), &owner);
    }
    // Path: document element, then its first child element, then the first TQelv1dCode under it.
    const QDomElement element = NewXmlDocumentFromText(saved).documentElement().firstChildElement()
                                    .firstChildElement("TQelv1dCode");
    ASSERT_FALSE(element.isNull());
    QStringList names;
    for (const QDomElement &child : ChildElements(element))
        names << child.tagName();
    // The element order is fixed; a change of order fails here even when every value is kept.
    EXPECT_EQ(names, (QStringList{"Top", "Left", "Height", "Width", "ImageData", "ControlName", "ControlId",
                                  "FontExtStyle", "BarCodeText", "DateLinkId", "BarCode1DType", "BarCode1DCheckSum",
                                  "BarCodeTextType", "BarCodeSubTextType", "BarCodeSubTextMax", "BarCodeSubTextMin",
                                  "BoBaseRotate", "StarStr", "EndStr", "DbStoreFlag", "BoPrintEmpty"}));
    EXPECT_EQ(element.firstChildElement("BarCodeText").attribute("VALUE"), "T");
    // Enumerated properties carry TYPE ENUM instead of a plain value type.
    EXPECT_EQ(element.firstChildElement("BarCode1DCheckSum").attribute("TYPE"), "ENUM");
    EXPECT_TRUE(element.firstChildElement("FontName").isNull()) << "the font is not stored";

    // The old page is destroyed and the designer list cleared, so FindControlById can only find
    // the loaded control.
    Page.reset();
    DesignerControlList.clear();
    auto loaded = LoadTemplateInTwoPasses(saved, &Host, CreatePrintControl);
    ASSERT_TRUE(loaded);
    auto *barcode = dynamic_cast<TQelv1dCode *>(FindControlById(id));
    ASSERT_NE(barcode, nullptr);
    // Loading applies the prefix and suffix exactly once.
    EXPECT_EQ(barcode->Text(), QByteArray("PTS")) << "not PPTS or PPPTSS";
    EXPECT_EQ(barcode->CodeType, bcCode128B);
    EXPECT_TRUE(barcode->Checksum);
    EXPECT_EQ(barcode->BarCodeTextType, 1);
    EXPECT_EQ(barcode->BarCodeSubTextMax, 9);
    EXPECT_FALSE(barcode->BoBaseRotate);
    EXPECT_TRUE(barcode->BoPrintEmpty);
    EXPECT_EQ(barcode->Angle, 180);
    EXPECT_EQ(barcode->geometry(), QRect(30, 40, 180, 72));
    EXPECT_EQ(Supports<IQELVDBStore>(barcode->GetDesign())->GetDbStoreFlag(), 4);
    // Saved again, the same elements carry the same values (the control's name aside).
    QString again = SaveTemplateXml(loaded.get(), &owner);
    // A resave writes the name with an underscore and the 32-hex ID appended; the regex strips
    // that suffix before the text comparison.
    again.replace(QRegularExpression("Qelv1dCode1_[0-9A-F]{32}"), "Qelv1dCode1");
    EXPECT_EQ(again, saved);
    // The loaded page is handed to the fixture so that TearDown disposes of it.
    Page.reset(loaded.release());
}

// Painting normalises the data StarStr + text + EndStr as the symbology asks (blanks trimmed, zeros or
// a check digit added); saving and loading again, painted each time, neither loses the prefix or the
// suffix nor repeats them, and the saved text reads back normalised where they still frame the data.
TEST_F(BarcodeControl, SavedTextLoadsBetweenPrefixAndSuffixWhateverPaintingNormalised)
{
    // Each row gives symbology, checksum flag, prefix, suffix and typed text, plus the BarCodeText
    // expected in every save and the data expected after every load and paint. Example: EAN-13
    // with prefix "69" and text "12345" paints as 7 digits padded in front to 13, giving
    // 0000006912345, while the save keeps "12345".
    static const struct {
        TQelvBarcodeType type;
        bool checksum;
        const char *star;
        const char *end;
        const char *text;
        const char *saved;   // BarCodeText in every save
        const char *data;    // the data after every load and paint
    } Rows[] = {
        {bcCode_2_5_interleaved, false, "", "2 ", "1", "1", "12"},          // the suffix's blank trimmed
        {bcCode_2_5_interleaved, false, " 9", "", "12", "12", "912"},       // the prefix's blank trimmed
        {bcCode_2_5_interleaved, false, " 1", "2 ", "34", "34", "1342"},
        {bcCode_2_5_interleaved, true, "", "", " 123 ", "1236", "1236"},   // normalised, no prefix or suffix
        {bcCodeEAN13, false, "69", "", "12345", "12345", "0000006912345"},  // zeros put before the prefix
        {bcCodeEAN13, false, "", "", "123", "0000000000123", "0000000000123"},
        {bcCodeEAN13, false, "1 ", "", "5", "5", "00000000001 5"},          // padded, then refused
        {bcCodeUPC_A, true, "0", "", "3600029145", "03600029143", "003600029143"},   // check digit 3
        {bcCodeUPC_E0, false, "", "7", "1", "000001", "0000017"},
        {bcCode128C, false, "1", "", "23", "23", "0123"},                   // a "0" before the prefix
        {bcCode128B, false, "P ", " S", "T", "T", "P T S"},
    };
    QObject owner;
    for (const auto &row : Rows) {
        SCOPED_TRACE(QStringLiteral("%1 \"%2\" \"%3\" \"%4\"").arg(int(row.type)).arg(row.star, row.end, row.text)
                         .toStdString());
        // A fresh page per row, so rows never see each other's controls.
        Page = std::make_unique<TEditPanels>(0, &Host);
        DesignerControlList.clear();
        auto *made = Make<TQelv1dCode>("TQelv1dCode");
        made->setGeometry(10, 10, 300, 120);
        QObject *design = made->GetDesign()->GetDesignInstance();
        SetPublishedValue(design, "BarCode1DType", int(row.type));
        SetPublishedValue(design, "BarCode1DCheckSum", row.checksum ? 1 : 0);
        SetPublishedValue(design, "BarCodeText", row.text);
        SetPublishedValue(design, "StarStr", row.star);
        SetPublishedValue(design, "EndStr", row.end);
        const QString id = made->GetID();
        // The paint normalises the data before the first save, as the rows' saved column expects.
        made->grab();
        QString saved = SaveTemplateXml(Page.get(), &owner);
        // Three rounds show that repeated save and load neither drops nor repeats the prefix and
        // suffix.
        for (int round = 1; round <= 3; ++round) {
            const QDomElement element = NewXmlDocumentFromText(saved).documentElement().firstChildElement()
                                            .firstChildElement("TQelv1dCode");
            EXPECT_EQ(element.firstChildElement("BarCodeText").attribute("VALUE"), QString::fromLatin1(row.saved))
                << "save " << round;
            Page.reset();
            DesignerControlList.clear();
            Page = LoadTemplateInTwoPasses(saved, &Host, CreatePrintControl);
            ASSERT_TRUE(Page);
            auto *barcode = dynamic_cast<TQelv1dCode *>(FindControlById(id));
            ASSERT_NE(barcode, nullptr);
            barcode->grab();
            EXPECT_EQ(barcode->Text(), QByteArray(row.data)) << "load " << round;
            // The next round loads what this round saved.
            saved = SaveTemplateXml(Page.get(), &owner);
        }
    }
}

// Bold, font name and italic changes each ask first, and a Cancel answer leaves the font
// unchanged.
TEST_F(BarcodeControl, FontChangesAskFirst)
{
    auto *barcode = Make<TQelv1dCode>("TQelv1dCode");
    auto *text = Supports<IQELVTextDesign>(barcode->GetDesign());
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    // The answers are taken in order: Cancel for bold, Cancel for the font name, OK for italic.
    sink.BoxAnswers = {IDCANCEL, IDCANCEL, IDOK};
    text->SetFontBold(true);
    EXPECT_FALSE(barcode->TQelvControlCore::Font.HasStyle(fsBold));
    text->SetFontName("SimSun");
    EXPECT_EQ(barcode->TQelvControlCore::Font.Name(), QStringLiteral("Arial"));
    text->SetFontItalic(true);
    EXPECT_TRUE(barcode->TQelvControlCore::Font.HasStyle(fsItalic));
    ASSERT_EQ(sink.Requests.size(), 3u);
    EXPECT_EQ(sink.Requests[0].Text, QStringLiteral("确定要更改文字属性么？\r\n　　更改文字属性可能会造成条码无法识别"));
    EXPECT_EQ(sink.Requests[1].Text, QStringLiteral("确定要更改字体么？\r\n　　更改字体可能会造成条码无法识别"));
    EXPECT_EQ(sink.Requests[0].Caption, QStringLiteral("提示："));
    // The flags combine OK/Cancel buttons, the second button as default, and the information icon.
    EXPECT_EQ(sink.Requests[0].Flags, unsigned(MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONINFORMATION));
    // Switching a style off asks nothing; the size reaches the drawing font.
    text->SetFontItalic(false);
    // Switching italic off (previous line) and changing the size ask nothing.
    text->SetFontSize(14);
    EXPECT_EQ(sink.Requests.size(), 3u);
    EXPECT_FALSE(barcode->TQelvControlCore::Font.HasStyle(fsItalic));
    // The size reaches TQelvBarcode::Font, a separate member from the TQelvControlCore::Font
    // checked above.
    EXPECT_EQ(barcode->TQelvBarcode::Font.pointSize(), 14);
}

// A barcode linked through DateLinkId joins a serial's followers and takes its pushed text between
// prefix and suffix. Relinked to a text field, it leaves the serial. Linked to an unknown ID, it
// stays unlinked.
TEST_F(BarcodeControl, FollowsAProductSerialButNotATextField)
{
    auto *barcode = Make<TQelv1dCode>("TQelv1dCode");
    barcode->CodeType = bcCode128B;
    barcode->SetStarStr("P");
    barcode->SetEndStr("S");
    barcode->SetText("OWN");
    TPBarCodeDesigned *design = static_cast<TPBarCodeDesigned *>(barcode->GetDesign()->GetDesignInstance());
    TFollowedControl serial(Panel());
    auto *field = Make<TQELVEdit>("TQELVEdit");
    ASSERT_NE(field, nullptr);

    // Setting DateLinkId to the serial's ID adds the barcode's ID to the serial's follower list,
    // as the next lines check.
    SetPublishedValue(design, "DateLinkId", serial.GetID());
    EXPECT_EQ(GetPublishedValue(design, "DateLinkId").toString(), serial.GetID());
    EXPECT_EQ(serial.Designed()->Followers, QStringList{barcode->GetID()});
    // The pushed text is framed by prefix and suffix: P + 20260001 + S.
    serial.PushText("20260001");
    EXPECT_EQ(barcode->Text(), QByteArray("P20260001S"));

    // Linked to a text field, it leaves the serial and registers with the field.
    design->SetDateLinkId(field->GetID());
    // The serial's list is empty after the relink (previous line), so the old link is released,
    // not left dangling.
    EXPECT_TRUE(serial.Designed()->Followers.isEmpty());
    EXPECT_EQ(field->Followers(), QStringList{barcode->GetID()});

    // A fresh barcode linked to a text field reads back no link and keeps its text: the field's
    // push needs TryNum, which the barcode lacks.
    auto *fresh = Make<TQelv1dCode>("TQelv1dCode");
    auto *freshDesign = static_cast<TPBarCodeDesigned *>(fresh->GetDesign()->GetDesignInstance());
    fresh->CodeType = bcCode128B;
    fresh->SetText("KEEP");
    freshDesign->SetDateLinkId(field->GetID());
    // The link reads back empty, although the field lists the barcode as a follower.
    EXPECT_EQ(freshDesign->GetDateLinkId(), QString());
    EXPECT_TRUE(field->Followers().contains(fresh->GetID()));
    EXPECT_FALSE(PublishesProperty(fresh, "TryNum"));
    // The field's push does not reach a control without TryNum, so the text stays "KEEP".
    SetPublishedValue(field, "Text", "X");
    EXPECT_EQ(fresh->Text(), QByteArray("KEEP"));

    // An unknown ID leaves it unlinked; the field lets it go.
    freshDesign->SetDateLinkId("NO-SUCH-ID");
    // An unknown ID reads back as no link and also removes the barcode from the field's followers.
    EXPECT_EQ(freshDesign->GetDateLinkId(), QString());
    EXPECT_FALSE(field->Followers().contains(fresh->GetID()));
}

TEST_F(BarcodeControl, BoundValuesFollowTheBindType)
{
    TFollowedControl serial(Panel());
    // Bind types 0 and 2 take the value; type 3 takes it only when the bind source is a linked
    // serial; type −1 never takes it.
    static const struct {
        int bindType;
        bool linked;
        bool takes;
    } Rows[] = {
        {0, false, true}, {2, false, true}, {3, false, false}, {3, true, true}, {-1, false, false},
    };
    for (const auto &row : Rows) {
        auto *barcode = Make<TQelv1dCode>("TQelv1dCode");
        barcode->CodeType = bcCode128B;
        barcode->SetText("OLD");
        auto *bind = Supports<IQELVDataBind>(barcode->GetDesign());
        bind->SetBindType(row.bindType);
        if (row.linked)
            bind->SetBindSource(serial.GetID());
        bind->SetBindValue("NEW");
        EXPECT_EQ(barcode->Text(), QByteArray(row.takes ? "NEW" : "OLD")) << row.bindType << row.linked;
        // GetBindValue echoes the written value even when the text did not take it; the caption
        // stays empty.
        EXPECT_EQ(bind->GetBindValue(), "NEW");
        EXPECT_EQ(bind->GetBindCaption(), QString());
        // Another bind type unlinks.
        bind->SetBindType(0);
        // Setting bind type 0 (previous line) clears DateLinkId, whatever the row set.
        EXPECT_EQ(GetPublishedValue(barcode->GetDesign()->GetDesignInstance(), "DateLinkId").toString(), QString());
    }

    auto *barcode = Make<TQelv1dCode>("TQelv1dCode");
    auto *store = Supports<IQELVDBStore>(barcode->GetDesign());
    EXPECT_EQ(store->GetStoreValueType(), svtText);
    EXPECT_TRUE(store->CanStore());
    // A fresh control stores text, can store, and has flag −1 until one is set.
    EXPECT_EQ(store->GetDbStoreFlag(), -1);
    TDataStoreValue value;
    value.ValueType = svtText;
    value.TextValue = QStringLiteral("运单1");
    store->SetStoreValue(value);
    // The stored text is converted to code-page bytes with ToCodePage and held as the control's
    // text.
    EXPECT_EQ(barcode->Text(), ToCodePage(QStringLiteral("运单1")));
    TDataStoreValue back;
    // IntValue is preset to 7 to show that GetStoreValue resets it to 0 for a text value.
    back.IntValue = 7;
    store->GetStoreValue(back);
    EXPECT_EQ(back.ValueType, svtText);
    EXPECT_EQ(back.TextValue, QStringLiteral("运单1"));
    EXPECT_EQ(back.IntValue, 0);
}

} // namespace

#include "PQelvBarCode_test.moc"
