#include "Design.h"
#include "EditPanels.h"
#include "Main.h"
#include "RoadSteps.h"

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

} // namespace

// A template made with a background picture chosen in "新建模版" is the picture's size in the
// main window and the designer; "更换背景图片" in the designer puts another picture under it.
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
        Settle();
        ASSERT_TRUE(file->Answered());
        EXPECT_EQ(area->size(), QSize(700, 400));
        ASSERT_TRUE(ClickCaption(designer, QStringLiteral("保存模板")));
    }));
    ASSERT_NE(program.Window()->CurrentPage, nullptr);
    EXPECT_EQ(program.Window()->CurrentPage->DesignPanel->size(), QSize(700, 400)) << "the main window shows the new picture";
    program.Close();
}
