#include "Design.h"
#include "EditPanels.h"
#include "Main.h"
#include "RoadSteps.h"
#include "TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A scanned form: a light ground with a dark frame, saved as a JPEG.
QString FormPicture(const QTemporaryDir &folder, const QString &name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(250, 240, 220));
    QPainter painter(&image);
    painter.setPen(QPen(Qt::darkRed, 4));
    painter.drawRect(image.rect().adjusted(10, 10, -10, -10));
    painter.end();
    const QString file = folder.filePath(name);
    image.save(file, "JPG", 90);
    return file;
}

// The sizes ("700x400") of the page pictures the print cache holds: Firebird's isql-fb reads their
// stored text (base64 with "_" for "/"), Python decodes it and reads the JPEG's frame header.
QStringList StoredPictureSizes(const QString &database)
{
    // isql gives a text column of up to 8191 characters on one line: the stored text comes in
    // pieces, without its line breaks.
    const QString text = QStringLiteral("replace(replace(CHACHEDATA, ascii_char(13), ''), ascii_char(10), '')");
    QString select = QStringLiteral("select char_length(%1) as LEN").arg(text);
    for (int piece = 0; piece < 6; ++piece)
        select += QStringLiteral(", cast(substring(%1 from %2 for 8000) as varchar(8000)) as P%3")
                      .arg(text)
                      .arg(piece * 8000 + 1)
                      .arg(piece);
    const TIsqlRows rows = IsqlSelect(database, select + QStringLiteral(" from PP_PRINTDATACHACHE order by ID"));
    EXPECT_TRUE(rows.Ok) << rows.Output.left(500).toStdString();
    static const QString script = QStringLiteral(
        "import sys, base64, struct\n"
        "text = sys.stdin.read().strip().replace('_', '/')\n"
        "data = base64.b64decode(text + '=' * (-len(text) % 4))\n"
        "i = 2\n"
        "while i + 9 < len(data):\n"
        "    marker, length = data[i + 1], struct.unpack('>H', data[i + 2:i + 4])[0]\n"
        "    if marker in (0xC0, 0xC1, 0xC2):\n"
        "        height, width = struct.unpack('>HH', data[i + 5:i + 9])\n"
        "        print('%dx%d' % (width, height))\n"
        "        break\n"
        "    i += 2 + length\n");
    QStringList sizes;
    for (const auto &row : rows.Rows) {
        QString text;
        for (int piece = 0; piece < 6; ++piece)
            if (const QString part = row.value(QStringLiteral("P%1").arg(piece)); part != QLatin1String("<null>"))
                text += part;
        EXPECT_EQ(text.size(), row.value(QStringLiteral("LEN")).toInt()) << "the picture's text came whole";
        QByteArray out;
        RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script}, text.toLatin1(), &out);
        sizes << QString::fromLatin1(out).trimmed();
    }
    return sizes;
}

} // namespace

// A template made with a background picture chosen in "新建模版" is the picture's size in the
// main window and the designer; "更换背景图片" in the designer puts another picture under it, and the
// print stores that picture with the job (the form is pre-printed: the picture itself is not printed).
TEST(Roads, TemplateWithPictureTakesAnotherPicture)
{
    QTemporaryDir pictures;
    const QString first = FormPicture(pictures, QStringLiteral("运单.jpg"), QSize(800, 450));
    const QString second = FormPicture(pictures, QStringLiteral("新运单.jpg"), QSize(700, 400));
    TRoadProgram program;
    ASSERT_TRUE(RoadStartWithTemplate(program, QStringLiteral("快递单"), QStringLiteral("圆通运单"), first));
    ASSERT_NE(program.Window()->CurrentPage, nullptr);
    EXPECT_TRUE(program.Window()->CurrentPage->HasBackgroundPicture());
    EXPECT_EQ(program.Window()->CurrentPage->DesignPanel->size(), QSize(800, 450));

    ASSERT_TRUE(RoadDesign(program, [&](TFrmDesign *designer) {
        QWidget *area = designer->DesignScrollBox->widget();
        EXPECT_EQ(area->size(), QSize(800, 450));
        EXPECT_LT(area->grab().toImage().pixelColor(10, 200).green(), 100) << "the picture's frame shows";
        auto file = AnswerNextFileDialog(second);
        ASSERT_TRUE(RevealInTabs(designer->BKImgBtn));
        ASSERT_TRUE(ClickWidget(designer->BKImgBtn));
        ASSERT_TRUE(file->Wait(QStringLiteral("the picture's file dialog")));
        EXPECT_EQ(area->size(), QSize(700, 400));
        ASSERT_NE(RoadAddControl(designer, QStringLiteral("编辑框"), QPoint(100, 100)), nullptr);
        auto saved = AnswerNextBox(QMessageBox::Ok);
        ASSERT_TRUE(ClickCaption(designer, QStringLiteral("保存模板")));
    }));
    ASSERT_NE(program.Window()->CurrentPage, nullptr);
    EXPECT_EQ(program.Window()->CurrentPage->DesignPanel->size(), QSize(700, 400)) << "the main window shows the new picture";
    const QString pdf = RoadTypeAndPrint(program, QStringLiteral("钱七 南京"));
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(PdfText(pdf).simplified(), QStringLiteral("钱七 南京"));
    program.Close();
    // The page's picture goes with the print to the cache: the second picture, whole.
    EXPECT_EQ(StoredPictureSizes(program.File(QStringLiteral("db/QELV_DATA3.FDB"))), QStringList{QStringLiteral("700x400")});
}
