/*
 * Drives the designer's background picture button and shrink button through a test sink that
 * answers file dialogs and records message boxes, then inspects the saved templates. A chosen
 * picture is stored base64 in the page's ImageData, decoded here and checked with djpeg as an
 * outside reader. The first test covers which files are taken or refused, the second how shrinking
 * moves and sizes controls, the page and the stored picture.
 */
#include "DesignFixture.h"

#include "DamagedPictures.h"
#include "PictureFile.h"
#include "PictureTexts.h"

#include <QFile>
#include <QImage>

using DesignBackground = DesignFixture;

namespace {

// The page's ImageData of a saved template, decoded.
QByteArray SavedImageBytes(const QString &xml)
{
    const TQELVXMLDocument document = NewXmlDocumentFromText(xml);
    const QString text = document.documentElement().firstChildElement().firstChildElement("ImageData").attribute("VALUE");
    QByteArray bytes;
    qint64 size = 0;
    // The decoded length written to size is not used; only the byte array is returned.
    Base64ToBuffer(text, bytes, size);
    return bytes;
}

// Width and height as Debian's djpeg reads the JPEG; an empty size when it cannot.
QSize OutsideJpegSize(const QString &file)
{
    QByteArray output;
    // A nonzero exit gives an empty size, which never equals an expected picture size.
    if (RunProgram("djpeg", {"-pnm", file}, {}, &output) != 0)
        return {};
    // "P6\n<width> <height>\n255\n" and the pixels.
    const QList<QByteArray> header = output.left(64).split('\n');
    if (header.size() < 3 || !header.at(0).startsWith("P"))
        return {};
    const QList<QByteArray> dims = header.at(1).split(' ');
    return dims.size() == 2 ? QSize(dims.at(0).toInt(), dims.at(1).toInt()) : QSize();
}

QImage Picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(230, 240, 255));
    // A red column every tenth pixel from x = 0, on a pale fill.
    for (int x = 0; x < width; x += 10)
        for (int y = 0; y < height; ++y)
            image.setPixel(x, y, qRgb(200, 0, 0));
    return image;
}

}  // namespace

TEST_F(DesignBackground, BmpAndJpgReplaceThePictureOtherTypesAreRefused)
{
    Open();
    ASSERT_TRUE(Picture(321, 123).save(Folder.File("form.bmp"), "BMP"));
    ASSERT_TRUE(Picture(200, 90).save(Folder.File("form.jpg"), "JPEG", 80));
    ASSERT_TRUE(Picture(50, 50).save(Folder.File("form.jpeg"), "JPEG"));

    // The sink answers the next open dialog with this path.
    Sink.TextAnswers.push_back(Folder.File("form.bmp"));
    Form->BKImgBtn->click();
    ASSERT_EQ(Sink.Requests.size(), 1u);
    EXPECT_EQ(Sink.Requests.front().Kind, "open");
    Form->SaveDesign();
    const QByteArray fromBmp = SavedImageBytes(Saved.front().Xml);
    // The bitmap is stored re-encoded: JPEG data begins with the bytes FF D8.
    ASSERT_TRUE(fromBmp.startsWith("\xFF\xD8"));   // stored as JPEG
    QFile out(Folder.File("saved-from-bmp.jpg"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(fromBmp);
    out.close();
    EXPECT_EQ(OutsideJpegSize(out.fileName()), QSize(321, 123));
    // The design panel takes the picture's size.
    EXPECT_EQ(Panel()->size(), QSize(321, 123));

    // A JPG keeps its own bytes.
    Saved.clear();
    Sink.TextAnswers.push_back(Folder.File("form.jpg"));
    Form->BKImgBtn->click();
    Form->SaveDesign();
    QFile jpg(Folder.File("form.jpg"));
    ASSERT_TRUE(jpg.open(QIODevice::ReadOnly));
    // The stored bytes equal the file byte for byte, so a JPG is not re-encoded.
    EXPECT_EQ(SavedImageBytes(Saved.front().Xml), jpg.readAll());
    EXPECT_EQ(Panel()->size(), QSize(200, 90));

    // ".jpeg" and a missing file change nothing; only the type gets a message.
    Saved.clear();
    Sink.TextAnswers.push_back(Folder.File("form.jpeg"));
    Form->BKImgBtn->click();
    EXPECT_EQ(Sink.BoxTexts(), QStringList{"不支持选择的文件类型\r\n请选择.JPG | .BMP 类型"});
    EXPECT_EQ(Sink.LastBox()->Caption, "错误");
    Sink.TextAnswers.push_back(Folder.File("missing.bmp"));
    Form->BKImgBtn->click();
    // A missing file adds no second message box.
    EXPECT_EQ(Sink.BoxTexts().size(), 1);
    EXPECT_EQ(Panel()->size(), QSize(200, 90));

    // A picture the reader refuses is told, naming the file, and the page keeps its picture.
    QFile damaged(Folder.File("damaged.bmp"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(Rle4BitmapEndingAtOnce());
    damaged.close();
    Sink.TextAnswers.push_back(damaged.fileName());
    Form->BKImgBtn->click();
    ASSERT_EQ(Sink.BoxTexts().size(), 2);
    EXPECT_EQ(Sink.BoxTexts().back(), RefusedPictureText(damaged.fileName()));
    EXPECT_EQ(Sink.LastBox()->Caption, "错误");
    EXPECT_EQ(Panel()->size(), QSize(200, 90));
}

TEST_F(DesignBackground, ShrinkTruncatesPositionsTwiceAndKeepsHeights)
{
    Open();
    Panel()->resize(1000, 800);
    // A page without a picture is left alone.
    QWidget *probe = Place("EditBtn", QPoint(100, 100));
    probe->setGeometry(100, 100, 100, 20);
    Form->XSpeedButton2->click();
    EXPECT_EQ(probe->geometry(), QRect(100, 100, 100, 20));

    ASSERT_TRUE(Picture(500, 333).save(Folder.File("form.bmp"), "BMP"));
    Sink.TextAnswers.push_back(Folder.File("form.bmp"));
    Form->BKImgBtn->click();
    // Each expected geometry follows a factor of 0.92 truncated at every step: for the label, left
    // 13 gives 11.96 then 11, and 11 gives 10.12 then 10, widths 37, 34, 31 go the same way, and
    // heights never change.
    const struct {
        const char *Button;
        QRect Start;
        QRect Once;
        QRect Twice;
        const char *Why;
    } rows[] = {
        {"EditBtn", QRect(100, 100, 100, 20), QRect(92, 92, 92, 20), QRect(84, 84, 84, 20), "exact products"},
        {"LabelBtn", QRect(13, 7, 37, 30), QRect(11, 6, 34, 30), QRect(10, 5, 31, 30), "each step truncated"},
        {"CheckBoxBtn", QRect(200, 50, 77, 20), QRect(184, 46, 77, 20), QRect(169, 42, 77, 20), "check boxes keep width"},
    };
    QList<QWidget *> controls;
    for (const auto &row : rows) {
        QWidget *control = Place(row.Button, QPoint(300, 300));
        control->setGeometry(row.Start);
        controls << control;
    }
    probe->hide();   // a deleted control still shrinks with the page
    Form->XSpeedButton2->click();
    for (int i = 0; i < controls.size(); ++i)
        EXPECT_EQ(controls.at(i)->geometry(), rows[i].Once) << rows[i].Why;
    // The 500 by 333 page: 500 × 0.92 = 460 and 333 × 0.92 = 306.36, truncated to 306; the next
    // click gives 423 and 281.
    EXPECT_EQ(Panel()->size(), QSize(460, 306));
    Form->XSpeedButton2->click();
    for (int i = 0; i < controls.size(); ++i)
        EXPECT_EQ(controls.at(i)->geometry(), rows[i].Twice) << rows[i].Why;
    EXPECT_EQ(Panel()->size(), QSize(423, 281));
    // Hidden before the first shrink, the probe still moved twice like the EditBtn row.
    EXPECT_EQ(probe->geometry(), QRect(84, 84, 84, 20));

    Form->SaveDesign();
    QFile out(Folder.File("shrunk.jpg"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(SavedImageBytes(Saved.front().Xml));
    out.close();
    // The stored picture shrinks with the page, to the same 423 by 281.
    EXPECT_EQ(OutsideJpegSize(out.fileName()), QSize(423, 281));
    EXPECT_FALSE(Form->XSpeedButton1->isVisibleTo(Form.get()));
    EXPECT_TRUE(Form->XSpeedButton2->isVisibleTo(Form.get()));
}
