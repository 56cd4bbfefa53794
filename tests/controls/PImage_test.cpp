/*
 * Tests the picture control's sources: base64 ImageData, a bound file path, a default file, or a
 * file picked by double-click. Each picture is cached as a JPEG under Cache/Image, named from the
 * control's ID. The tests also check how turning and moving change the control's single print
 * item, and when that item's base64 text is made again. The fixture copies the shipped databases
 * into the test folder, turns BoundValuePause off and collects the control's messages in Messages;
 * TearDown undoes these in reverse order and closes the main database. Helpers make marked JPEGs,
 * test for the red mark and decode an item's text back into a picture.
 */
#include "ControlsFixture.h"

#include "AppGlobals.h"
#include "CodePage.h"
#include "FireBirdDb.h"
#include "PImage.h"
#include "PictureTexts.h"
#include "PrintItem.h"
#include "ProcessValues.h"
#include "MessageSink.h"
#include "PublishedProps.h"
#include "TemplateTwoPassLoad.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QMouseEvent>
#include <QRegularExpression>

namespace {
// A white picture with a red block in its top-left corner, as JPEG bytes.
QByteArray MarkedJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The block is 16 pixels square, or the whole picture when that is smaller.
    for (int y = 0; y < qMin(16, height); ++y)
        for (int x = 0; x < qMin(16, width); ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 100);
    return bytes;
}

bool IsRed(QRgb pixel)
{
    // JPEG compression shifts colours slightly, so red is judged by thresholds rather than by an
    // exact value.
    return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

QImage ItemPicture(const PrintItem &item)
{
    JpegImage jpeg;
    // The item's text is the picture as base64, so decoding it gives the picture that would be
    // printed.
    Base64ToGraphic(&jpeg, PrintItemText(item));
    return jpeg.Image();
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // True only when the file opened and every byte was written; a missing parent folder is made
    // first.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

class ImageControl : public ControlsFixture {
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        QDir().mkpath(Folder.File("db"));
        for (const char *name : {"QELV_DATA3.FDB", "QELV_AREA.FDB"})
            QFile::copy(ShippedFile(QStringLiteral("db/") + name), Folder.File(QStringLiteral("db/") + name));
        SavedPause = BoundValuePause;
        // Bound values are applied without the pause while the tests run; the previous setting is
        // restored in TearDown.
        BoundValuePause = false;
        // Every message the image code reports is appended to Messages, which the tests read
        // through last().
        ImageMessageSink = [this](const QString &text) { Messages << text; };
    }
    void TearDown() override
    {
        ImageMessageSink = nullptr;
        BoundValuePause = SavedPause;
        CloseMainDatabase();
        ControlsFixture::TearDown();
    }
    static TPImageDesigned *DesignOf(TPCostomImage *image) { return image->ImageDesign(); }

    bool SavedPause = true;
    QStringList Messages;
};

TEST_F(ImageControl, ImageDataFillsTheCacheAndPrintsTheJpeg)
{
    auto *image = Make<TQELVImage>("TQELVImage");
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->HasPicture()) << "no res/Default.jpg in this folder";
    image->setGeometry(10, 20, 64, 48);
    const QByteArray jpeg = MarkedJpeg(64, 48);
    TPImageDesigned *design = DesignOf(image);
    // Writing ImageData decodes the base64, sets the picture and writes the cache file.
    EXPECT_TRUE(SetPublishedValue(design, "ImageData", BufferToBase64(jpeg.constData(), jpeg.size())));
    ASSERT_TRUE(image->HasPicture());
    EXPECT_EQ(image->Graphic()->Width(), 64);
    // The screen shows the picture once drawn (it is decoded then), and again after a new one.
    image->SetStretch(true);
    // grab draws the control, which is when the picture is decoded, so the red corner shows at
    // 2,2.
    EXPECT_TRUE(IsRed(image->grab().toImage().pixel(2, 2)));
    const QByteArray other = MarkedJpeg(8, 8);
    DesignOf(image)->SetImageBase64(BufferToBase64(other.constData(), other.size()));
    // The 8 by 8 picture is all red, since the 16 pixel block covers it whole, so stretched it is
    // red at 40,40. The 64 by 48 picture that follows is red only in its corner.
    EXPECT_TRUE(IsRed(image->grab().toImage().pixel(40, 40)));
    DesignOf(image)->SetImageBase64(BufferToBase64(jpeg.constData(), jpeg.size()));
    EXPECT_FALSE(IsRed(image->grab().toImage().pixel(40, 40)));

    const QString cache = Folder.File("Cache/Image/Image_JPG_" + image->GetID() + ".jpg");
    // PictureFile names the cache file, which is built from the control's ID.
    EXPECT_EQ(image->PictureFile, cache);
    QFile cached(cache);
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    // The cache file holds exactly the bytes that were given, not a re-encoded picture.
    EXPECT_EQ(cached.readAll(), jpeg);
    QFile note(Folder.File("Cache/Image/目录说明.txt"));
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    // The note file written beside the cache is decoded from the code page before comparing.
    EXPECT_EQ(FromCodePage(note.readAll()),
              QStringLiteral("此目录为程序运行时的图片缓存目录\r\n程序运行时，不可删除文件\r\n"));

    IQELVPrintData *print = image->GetPrintData();
    ASSERT_EQ(print->GetPrintItemCount(), 1);
    PrintItem item = print->GetPrintItem(0);
    ASSERT_FALSE(item.IsNull());
    EXPECT_EQ(item.Kind(), 1);
    EXPECT_FALSE(item.Rotatable());
    EXPECT_TRUE(item.Stretch());
    EXPECT_EQ(item.FontName(), QString());
    // The print rectangle is the geometry 10,20 sized 64 by 48, given as left, top, right, bottom.
    EXPECT_EQ(item.Rect(), (TRect{10, 20, 74, 68}));
    // The length is 213 plus two bytes for each UTF-16 code unit of the item's text.
    EXPECT_EQ(item.Length(), 213 + 2 * qint64(PrintItemText(item).size()));
    EXPECT_EQ(ItemPicture(item).size(), QSize(64, 48));
    EXPECT_TRUE(Messages.last().contains(QStringLiteral("图片数据长度--> "))) << Messages.join('\n').toStdString();

    image->BoPrintImage = false;
    // With BoPrintImage off the control gives no item.
    EXPECT_EQ(print->GetPrintItemCount(), 0);
}

// A new picture replaces the cache file whole: a print reading the old file meanwhile reads it to
// its end, never a file cut short or half of the new one.
TEST_F(ImageControl, ANewPictureNeverCutsTheCacheFileAReaderHolds)
{
    auto *image = Make<TQELVImage>("TQELVImage");
    const QByteArray first = MarkedJpeg(64, 48);
    const QByteArray second = MarkedJpeg(8, 8);
    DesignOf(image)->SetImageBase64(BufferToBase64(first.constData(), first.size()));
    // The reader opens the first picture's cache file before the second picture is set.
    QFile reader(image->PictureFile);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    DesignOf(image)->SetImageBase64(BufferToBase64(second.constData(), second.size()));
    // The reader still gets every byte of the first picture, so the cache file is replaced as a
    // whole rather than rewritten in place.
    EXPECT_EQ(reader.readAll(), first);
    QFile cached(image->PictureFile);
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_EQ(cached.readAll(), second);
    // Only the cache file and the note file remain in the folder.
    EXPECT_EQ(QDir(QFileInfo(image->PictureFile).path()).entryList(QDir::Files).size(), 2) << "no temporary file left";
}

TEST_F(ImageControl, TurnedPicturesPrintTurnedCounterClockwise)
{
    TQELVImage image(Panel());
    image.setGeometry(0, 0, 64, 48);
    const QByteArray jpeg = MarkedJpeg(64, 48);
    DesignOf(&image)->SetImageBase64(BufferToBase64(jpeg.constData(), jpeg.size()));
    struct Case {
        int ExtStyle;
        QSize Size;
        QPoint RedAt;   // where the marked top-left corner ends up
    };
    // As the cases use it, 900 is a quarter turn and 3600 a whole turn back to the start.
    const Case cases[] = {
        {0, {64, 48}, {4, 4}},
        {900, {48, 64}, {4, 59}},    // a quarter counter-clockwise: top-left to bottom-left
        {1800, {64, 48}, {59, 43}},  // half a turn: bottom-right
        {2700, {48, 64}, {43, 4}},   // three quarters: top-right
        {3600, {64, 48}, {4, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ExtStyle);
        DesignOf(&image)->SetFontExtStyle(c.ExtStyle);
        PrintItem item = image.GetPrintData()->GetPrintItem(0);
        const QImage picture = ItemPicture(item);
        ASSERT_EQ(picture.size(), c.Size);
        EXPECT_TRUE(IsRed(picture.pixel(c.RedAt)));
        EXPECT_FALSE(IsRed(picture.pixel(picture.width() / 2, picture.height() / 2)));
        // The turn is baked into the picture, so the item itself reports no rotation.
        EXPECT_EQ(item.Rotation(), 0);
        const TRect rect = item.Rect();
        EXPECT_EQ(QSize(rect.Right - rect.Left, rect.Bottom - rect.Top), c.Size) << "the rectangle turns with the picture";
    }
}

TEST_F(ImageControl, ACraftedIdWritesNothingOutsideTheCache)
{
    TQELVImage image(Panel());
    for (const QString &id : {QStringLiteral("../x"), QStringLiteral("..\\..\\y"), QStringLiteral("/tmp/z")}) {
        SCOPED_TRACE(id.toStdString());
        DesignOf(&image)->SetControlId(id);
        ASSERT_EQ(image.GetID(), id);
        const QByteArray jpeg = MarkedJpeg(20, 20);
        DesignOf(&image)->SetImageBase64(BufferToBase64(jpeg.constData(), jpeg.size()));
        // IDs holding path parts are not used as they stand; the file name gets 32 lower-case
        // hexadecimal characters in their place, inside Cache/Image.
        EXPECT_TRUE(QRegularExpression("/Cache/Image/Image_JPG_[0-9a-f]{32}\\.jpg$").match(image.PictureFile).hasMatch())
            << image.PictureFile.toStdString();
        EXPECT_TRUE(QFile::exists(image.PictureFile));
    }
    EXPECT_FALSE(QFile::exists(Folder.File("Cache/x")));
    EXPECT_FALSE(QFile::exists(Folder.File("Cache/Image_JPG_.jpg")));
    // Every file under the test folder is walked to check that no JPEG was written outside
    // Cache/Image.
    QDirIterator files(Folder.Path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (file.endsWith(".jpg")) {
            EXPECT_TRUE(file.startsWith(Folder.File("Cache/Image/"))) << file.toStdString();
        }
    }
    // An ID made of letters, digits, hyphen and underscore is kept as it stands once the
    // surrounding spaces are trimmed.
    EXPECT_EQ(ImageCacheFileName(QStringLiteral(" AB-c_9 ")), ImageCacheFolder() + "Image_JPG_AB-c_9.jpg");
}

TEST_F(ImageControl, BoundPathsAbsoluteRelativeMissingAndOtherKinds)
{
    // The main database receives the log rows checked at the end.
    OpenMainDatabase("db\\QELV_DATA3.FDB");
    const QByteArray jpeg = MarkedJpeg(40, 30);
    ASSERT_TRUE(WriteFile(Folder.File("pics/a.jpg"), jpeg));
    ASSERT_TRUE(WriteFile(Folder.File("pics/b.png"), jpeg));
    TQELVImage image(Panel());
    IQELVDataBind *bind = Supports<IQELVDataBind>(image.GetDesign());
    ASSERT_NE(bind, nullptr);

    struct Case {
        QString Path;
        bool Loads;
        QString PictureFile;
    };
    // A leading backslash and a bare relative path both resolve under the program folder. A .png
    // path does not load even though its bytes are JPEG, and a missing file is logged.
    const Case cases[] = {
        {Folder.File("pics/a.jpg"), true, Folder.File("pics/a.jpg")},
        {QStringLiteral("\\pics\\a.jpg"), true, Folder.File("pics/a.jpg")},   // under the program folder
        {QStringLiteral("pics\\a.jpg"), true, Folder.File("pics/a.jpg")},
        {Folder.File("pics/b.png"), false, QString()},
        {QStringLiteral("\\pics\\missing_o'x.jpg"), false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        const QByteArray other = MarkedJpeg(10, 10);
        // A fresh picture is set before each case, so a failed load shows up as the control having
        // no picture at all.
        DesignOf(&image)->SetImageBase64(BufferToBase64(other.constData(), other.size()));
        // The bound value reads back as written, whether or not the file loaded.
        bind->SetBindValue(c.Path);
        EXPECT_EQ(bind->GetBindValue(), c.Path);
        EXPECT_EQ(image.HasPicture(), c.Loads);
        // FromFileFlag and PictureFile show whether the picture came from the bound file.
        EXPECT_EQ(image.FromFileFlag, c.Loads);
        EXPECT_EQ(image.PictureFile, c.PictureFile);
        if (c.Loads) {
            EXPECT_EQ(image.Graphic()->Image().size(), QSize(40, 30));
            EXPECT_TRUE(Messages.last().contains(QStringLiteral("重新生成打印图片--> A5"))) << "a small picture is read again";
            PrintItem item = image.GetPrintData()->GetPrintItem(0);
            EXPECT_EQ(ItemPicture(item).size(), QSize(40, 30));
        }
    }
    image.FromFileFlag = false;
    image.PictureFile.clear();
    // The flags are cleared and the database is closed before isql reads the log table.
    CloseMainDatabase();
    const QString out = RunIsql(Folder.File("db/QELV_DATA3.FDB"), "select APPID, OPNAME, IGROUP, MSG from PP_LOG where IGROUP = 17;\n");
    // The missing file is logged in group 17 with its path as written, while the loaded file never
    // is.
    EXPECT_TRUE(out.contains(QStringLiteral("图片不存在:\\pics\\missing_o'x.jpg"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("29\\s+admin\\s+17"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("图片不存在:") + Folder.File("pics/a.jpg")));
}

// A bound picture file is read for every page: its print text is made again only when the file's
// bytes change, and a picture of the same size made anew is not mistaken for the last one.
TEST_F(ImageControl, BoundFileMakesItsPrintTextAgainOnlyWhenItChanges)
{
    OpenMainDatabase("db\\QELV_DATA3.FDB");
    const QString path = Folder.File("pics/a.jpg");
    ASSERT_TRUE(WriteFile(path, MarkedJpeg(40, 30)));
    TQELVImage image(Panel());
    Supports<IQELVDataBind>(image.GetDesign())->SetBindValue(path);
    IQELVPrintData *print = image.GetPrintData();
    const PrintItem first = print->GetPrintItem(0);
    EXPECT_EQ(ItemPicture(first).size(), QSize(40, 30));
    // The file is unchanged, so the second item carries the same bytes as the first.
    EXPECT_EQ(print->GetPrintItem(0).Buffer(), first.Buffer());
    QImage flipped = ItemPicture(first).mirrored(true, true);
    QByteArray same;
    QBuffer buffer(&same);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && flipped.save(&buffer, "JPG"));
    // The new file has the same size but is turned half over, so only a change in its bytes can
    // reveal it.
    ASSERT_TRUE(WriteFile(path, same));
    const QImage changed = ItemPicture(print->GetPrintItem(0));
    EXPECT_EQ(changed.size(), QSize(40, 30));
    // The red corner now sits at bottom right, so the text was made again from the new file.
    EXPECT_TRUE(IsRed(changed.pixel(35, 25))) << "the marked corner moved with the new file";
    EXPECT_FALSE(IsRed(changed.pixel(4, 4)));
    CloseMainDatabase();
}

TEST_F(ImageControl, DefaultPictureAndATemplateRoundTrip)
{
    // With res/Default.jpg in the program folder, a new control starts with that picture and
    // stretched.
    ASSERT_TRUE(WriteFile(Folder.File("res/Default.jpg"), MarkedJpeg(32, 24)));
    auto *image = Make<TQELVImage>("TQELVImage");
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->HasPicture());
    EXPECT_EQ(image->Graphic()->Image().size(), QSize(32, 24));
    EXPECT_TRUE(image->Stretch());
    EXPECT_EQ(image->GetPrintData()->GetPrintItemCount(), 1);
    QString help;
    image->GetDesign()->GetHelpText(help);
    EXPECT_TRUE(help.startsWith(QStringLiteral("图片显示控件")));

    QStringList names;
    for (const TPublishedProperty *property : PublishedProperties(image->GetDesign()->GetDesignInstance()))
        names << property->Name;
    // These are the published properties, in the order the design registers them.
    EXPECT_EQ(names, (QStringList{"Top", "Left", "Height", "Width", "ImageData", "ControlName", "ControlId", "PAutoSize",
                                  "FontExtStyle", "BoPrintImage", "BoPrintLoadFromFile"}));
    image->setObjectName("QELVImage1");
    image->setGeometry(5, 6, 70, 50);
    const QByteArray jpeg = MarkedJpeg(70, 50);
    DesignOf(image)->SetImageBase64(BufferToBase64(jpeg.constData(), jpeg.size()));
    DesignOf(image)->SetFontExtStyle(900);
    const QString id = image->GetID();
    QObject owner;
    // The template is saved, the page dropped and the cache file removed, so the loaded control
    // must get its picture from the saved ImageData.
    const QString saved = SaveTemplateXml(Page.get(), &owner);
    Page.reset();
    QFile::remove(ImageCacheFileName(id));
    auto loaded = LoadTemplateInTwoPasses(saved, &Host, CreatePrintControl);
    ASSERT_TRUE(loaded);
    auto *again = dynamic_cast<TQELVImage *>(FindControlById(id));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Graphic()->Image().size(), QSize(70, 50));
    EXPECT_TRUE(QFile::exists(ImageCacheFileName(id))) << "loading the template caches the picture under its ID";
    // Saving the loaded template again gives the same XML, so loading loses nothing the save
    // wrote.
    EXPECT_EQ(SaveTemplateXml(loaded.get(), &owner).toStdString(), saved.toStdString());
}

TEST_F(ImageControl, DoubleClickPicksABitmapThatIsCachedAndPrintedAsJpeg)
{
    QImage bitmap(30, 20, QImage::Format_RGB32);
    bitmap.fill(qRgb(0, 128, 0));
    QDir().mkpath(Folder.File("pick"));
    ASSERT_TRUE(bitmap.save(Folder.File("pick/green.bmp"), "BMP"));
    // While the guard lives, dialog requests go to the recording sink, which answers them from
    // TextAnswers.
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    TQELVImage image(Panel());
    image.setGeometry(0, 0, 30, 20);

    // The first answer cancels the dialog, as the checks below show.
    sink.TextAnswers = {QString(QChar(0x1b))};
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&image, &click);
    ASSERT_EQ(sink.Requests.size(), 1u);
    EXPECT_EQ(sink.Requests[0].Kind, "open");
    // The open request's text ends with the filter for JPEG and BMP files.
    EXPECT_TRUE(sink.Requests[0].Text.endsWith(QStringLiteral("图像文件(JPEG,BMP)|*.jpg;*.bmp")));
    EXPECT_FALSE(image.HasPicture()) << "a cancelled dialog changes nothing";
    EXPECT_FALSE(image.FromFileFlag);

    sink.TextAnswers = {Folder.File("pick/green.bmp")};
    QApplication::sendEvent(&image, &click);
    ASSERT_TRUE(image.HasPicture());
    EXPECT_TRUE(image.FromFileFlag);
    // A picked file is cached under the control's ID like any other picture, and FromFileFlag is
    // set.
    EXPECT_EQ(image.PictureFile, ImageCacheFileName(image.GetID()));
    QFile cached(image.PictureFile);
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_TRUE(cached.readAll().startsWith("\xFF\xD8")) << "the cache file is a JPEG, whatever was picked";
    PrintItem item = image.GetPrintData()->GetPrintItem(0);
    const QImage printed = ItemPicture(item);
    ASSERT_EQ(printed.size(), QSize(30, 20));
    // The green survives the conversion to JPEG closely enough for these bounds.
    EXPECT_GT(qGreen(printed.pixel(15, 10)), 100);
    EXPECT_LT(qRed(printed.pixel(15, 10)), 60);

    // ImageData written over the picked bitmap: the picture becomes that JPEG, as the template stores it.
    const QByteArray jpeg = MarkedJpeg(24, 18);
    image.ImageDesign()->SetImageBase64(BufferToBase64(jpeg.constData(), jpeg.size()));
    // ImageData replaces the picked bitmap with a JpegImage, and reading ImageData gives back the
    // same base64.
    ASSERT_NE(dynamic_cast<JpegImage *>(image.Graphic()), nullptr);
    EXPECT_EQ(image.Graphic()->Image().size(), QSize(24, 18));
    EXPECT_EQ(image.ImageDesign()->GetImageData(), BufferToBase64(jpeg.constData(), jpeg.size()));
}

// The print text is kept between pages, but a new picture or changed file bytes are never stale.
TEST_F(ImageControl, PrintTextIsKeptUntilThePictureChanges)
{
    auto *image = Make<TQELVImage>("TQELVImage");
    image->setGeometry(10, 20, 64, 48);
    TPImageDesigned *design = DesignOf(image);
    const QByteArray first = MarkedJpeg(64, 48);
    ASSERT_TRUE(SetPublishedValue(design, "ImageData", BufferToBase64(first.constData(), first.size())));
    IQELVPrintData *print = image->GetPrintData();
    const QString once = PrintItemText(print->GetPrintItem(0));
    // A second call gives the same text, which is kept between pages.
    EXPECT_EQ(PrintItemText(print->GetPrintItem(0)), once);
    EXPECT_EQ(ItemPicture(print->GetPrintItem(0)).size(), QSize(64, 48));

    // Later pages share the item's bytes; a moved control gets its new place, and a caller changing
    // its copy changes no other page's.
    const PrintItem kept = print->GetPrintItem(0);
    // The kept item and a newly fetched one share the same bytes.
    EXPECT_EQ(print->GetPrintItem(0).Buffer().constData(), kept.Buffer().constData());
    image->move(30, 45);
    PrintItem moved = print->GetPrintItem(0);
    // Moving the control changes the item's place but not its text.
    EXPECT_NE(moved.Rect().Left, kept.Rect().Left);
    EXPECT_NE(moved.Rect().Top, kept.Rect().Top);
    EXPECT_EQ(PrintItemText(moved), once);
    const int movedLeft = moved.Rect().Left;
    moved.SetRect({0, 0, 1, 1});
    // SetRect changes only the caller's own copy; the next item still has the moved rectangle.
    EXPECT_EQ(print->GetPrintItem(0).Rect().Left, movedLeft);

    // The file printing reads is rewritten behind the control's back.
    const QByteArray rewritten = MarkedJpeg(80, 30);
    ASSERT_TRUE(WriteFile(image->PictureFile, rewritten));
    // The file's new bytes are noticed without any call on the control.
    EXPECT_EQ(ItemPicture(print->GetPrintItem(0)).size(), QSize(80, 30));

    // A new picture through the template's text.
    const QByteArray second = MarkedJpeg(32, 40);
    ASSERT_TRUE(SetPublishedValue(design, "ImageData", BufferToBase64(second.constData(), second.size())));
    EXPECT_EQ(ItemPicture(print->GetPrintItem(0)).size(), QSize(32, 40));
    SetPublishedValue(design, "FontExtStyle", 900);
    // Turning by a quarter swaps width and height, which needs a new text.
    EXPECT_EQ(ItemPicture(print->GetPrintItem(0)).size(), QSize(40, 32)) << "turned: a new text";
}
