#include "Design.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "Main.h"
#include "RoadSteps.h"

#include <QScrollArea>
#include <gtest/gtest.h>

namespace {

// 231 x 127 mm, the dialog's own size, at 96 pixels per inch.
const QSize TemplatePixels(873, 480);

QWidget *DesignArea(TFrmDesign *designer)
{
    return designer->DesignScrollBox->widget();
}

} // namespace

// A template made without a background picture is the template's size on white, in the main
// window and in the designer, and takes the controls the palette adds where the user clicks.
TEST(Roads, TemplateWithoutPictureIsDesigned)
{
    TRoadProgram program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(RoadNewCategory(program, QStringLiteral("快递单")));
    ASSERT_TRUE(RoadSelectNode(program, QStringLiteral("快递单")));
    ASSERT_TRUE(RoadNewTemplate(program, QStringLiteral("顺丰运单")));
    TEditPanels *page = program.Window()->CurrentPage;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->DesignPanel->size(), TemplatePixels) << "the main window's page";

    int added = -1;
    ASSERT_TRUE(RoadDesign(program, [&](TFrmDesign *designer) {
        QWidget *area = DesignArea(designer);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->size(), TemplatePixels);
        EXPECT_EQ(area->grab().toImage().pixelColor(area->width() - 5, area->height() - 5), QColor(Qt::white));
        ASSERT_TRUE(ClickCaption(designer, QStringLiteral("编辑框")));
        ASSERT_TRUE(ClickWidget(area, QPoint(60, 80)));
        added = int(CurrentControlList().size());
        auto save = AnswerNextBox(QStringLiteral("OK"));
        ASSERT_TRUE(ClickCaption(designer, QStringLiteral("保存模板")));
    }));
    EXPECT_EQ(added, 1);
}
