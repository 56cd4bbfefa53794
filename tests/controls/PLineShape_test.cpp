/*
 * Tests for the line, shape and grid controls, which are drawn rather than written as text. Most
 * cases draw a control twice, once with its own widget painting (Screen) and once by running its
 * print items through the print-package renderer (Paper), and require the two images to match
 * pixel for pixel. InkBox and InkCount measure the non-white pixels to pin down where the drawing
 * lands. Other cases read the raw bytes of a print item at fixed offsets, and the last case saves
 * a page holding all three controls as template XML, reloads it and saves it again.
 */
#include "ControlsFixture.h"

#include "GdiCanvas.h"
#include "PGrid.h"
#include "PLine.h"
#include "PShape.h"
#include "PrintItem.h"
#include "PrintPackage.h"
#include "PrintRender.h"
#include "PublishedProps.h"
#include "TemplateTwoPassLoad.h"

#include <QPainter>

namespace {
// The control's own painting, without any background, on white.
QImage Screen(QWidget *control)
{
    QImage image(control->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    // Leaving out DrawWindowBackground keeps the white fill, so only the control's own strokes
    // count as ink.
    control->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The renderer's drawing of the control's items, moved so the control's corner is at (0, 0).
QImage Paper(QWidget *control)
{
    // Null items are left out so that a control which prints nothing renders a blank page.
    IQELVPrintData *print = Supports<IQELVElment>(AsInterface(control))->GetPrintData();
    QList<PrintItem> items;
    for (int i = 0; i < print->GetPrintItemCount(); ++i)
        if (PrintItem item = print->GetPrintItem(i); !item.IsNull())
            items.append(item);
    QImage image(control->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Offsetting by minus the control's position places its corner at (0, 0); a line at (10, 20)
    // thus draws in the same pixels as Screen.
    RenderPrintPackage(BuildPrintPackage(items), &painter, -control->x(), -control->y(), rlAll);
    return image;
}

// The box holding every pixel that is not white; empty when there is none.
QRect InkBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

int InkCount(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != qRgb(255, 255, 255);
    return count;
}
} // namespace

using LineControl = ControlsFixture;
using ShapeControl = ControlsFixture;
using GridControl = ControlsFixture;
using DrawnKindsTemplate = ControlsFixture;

TEST_F(LineControl, NewLinePrintsAHorizontalHairlineThroughTheMiddle)
{
    auto *line = Make<TQelvLine>("TQelvLine");
    ASSERT_NE(line, nullptr);
    line->move(10, 20);
    // A new line is 120 x 30, and the rects below follow from that.
    EXPECT_EQ(line->size(), QSize(120, 30));
    IQELVDesign *design = line->GetDesign();
    EXPECT_EQ(Supports<IQELVTextDesign>(design), nullptr);
    EXPECT_EQ(Supports<IQELVFontDesign>(design), nullptr);
    ASSERT_NE(Supports<IQelvLineDesign>(design), nullptr);
    QString help;
    design->GetHelpText(help);
    EXPECT_TRUE(help.startsWith(QStringLiteral("直线控件")));

    PrintItem item = line->GetPrintData()->GetPrintItem(0);
    // The sub-record starts at offset 213 and holds 25 bytes, so the item is 213 + 25 = 238 bytes
    // long.
    ASSERT_EQ(item.Length(), 238);
    EXPECT_EQ(item.Kind(), 5);
    EXPECT_EQ(item.DataSize(), 25u);
    EXPECT_EQ(item.FontName(), QString());
    EXPECT_EQ(item.FontSize(), 0);
    EXPECT_EQ(item.Rotation(), 0);
    EXPECT_EQ(item.U8(96), 1);
    EXPECT_EQ(item.U8(91), 1);
    EXPECT_EQ(item.I32(92), 1);
    EXPECT_EQ(item.Rect(), (TRect{10, 20, 130, 50}));
    EXPECT_EQ(item.UnrotatedRect(), (TRect{10, 20, 130, 50}));
    // The sub-record's first field repeats its own size, the same value as DataSize.
    EXPECT_EQ(item.U32(213), 25u);
    // The field at 217 is 1 for a line and 2 for a shape.
    EXPECT_EQ(item.U16(217), 1);
    EXPECT_EQ(item.U16(219), 0);

    const QImage paper = Paper(line);
    // A hairline runs through the middle row: 30 / 2 = 15, across the full width of 120.
    EXPECT_EQ(InkBox(paper), QRect(0, 15, 120, 1));
    EXPECT_EQ(Screen(line), paper);
}

TEST_F(LineControl, SubRecordCarriesThePenAndTheLineType)
{
    TQelvLine line(Panel());
    auto *design = Supports<IQelvLineDesign>(line.GetDesign());
    design->SetPenStyle(3);
    design->SetlineType(2);
    design->SetAntiAliasing(true);
    design->SetPenWidth(4);
    design->SetPenColor(0x123456);
    PrintItem item = line.GetPrintData()->GetPrintItem(0);
    // Sub-record layout: style at 221, type at 225, anti-aliasing byte at 229, width at 230,
    // colour at 234, which ends at 238.
    EXPECT_EQ(item.I32(221), 3);
    EXPECT_EQ(item.I32(225), 2);
    EXPECT_EQ(item.U8(229), 1);
    EXPECT_EQ(item.I32(230), 4);
    EXPECT_EQ(item.I32(234), 0x123456);
    EXPECT_EQ(design->GetlineType(), 2);
    EXPECT_TRUE(design->GetAntiAliasing());

    SetPublishedValue(line.GetDesign()->GetDesignInstance(), "BoPrintLabel", 0);
    EXPECT_EQ(line.GetPrintData()->GetPrintItemCount(), 0);
    EXPECT_TRUE(line.GetPrintData()->GetPrintItem(0).IsNull());
}

TEST_F(LineControl, ScreenAndPaperAgreeForEveryTypeAndPen)
{
    struct Case {
        int Type, Style, Width;
        QRect Ink;   // empty: nothing drawn
    };
    // Each case is a line type, pen style and pen width, plus the ink box expected when it is not
    // empty.
    const Case cases[] = {
        {0, 0, 0, QRect(0, 15, 120, 1)},
        {1, 0, 0, QRect(60, 0, 1, 30)},
        {2, 0, 0, QRect()},   // top-right to bottom-left: corners checked below
        {3, 0, 0, QRect()},   // top-left to bottom-right
        {4, 0, 0, QRect()},
        {-1, 0, 0, QRect()},
        {0, 9, 0, QRect(0, 15, 120, 1)},    // unknown style codes draw solid
        {0, -1, 0, QRect(0, 15, 120, 1)},
        {0, 1, 0, QRect()},                 // dashed: only the agreement is checked
        {1, 8, 0, QRect()},
        {3, 0, 5, QRect()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.Type << " style " << c.Style << " width " << c.Width);
        TQelvLine line(Panel());
        // Placing the line away from the origin checks that Paper's offset brings it back into the
        // image.
        line.move(7, 9);
        line.SetlineType(c.Type);
        line.SetPenStyle(c.Style);
        line.SetPenWidth(c.Width);
        const QImage paper = Paper(&line);
        // Every type, including unknown codes, still yields exactly one print item.
        EXPECT_EQ(line.GetPrintData()->GetPrintItemCount(), 1);
        EXPECT_EQ(Screen(&line), paper);
        if (!c.Ink.isEmpty()) {
            EXPECT_EQ(InkBox(paper), c.Ink);
        }
        if (c.Type == 2) {
            EXPECT_NE(paper.pixel(119, 0), qRgb(255, 255, 255)) << "starts at the top-right corner";
            EXPECT_EQ(paper.pixel(0, 0), qRgb(255, 255, 255));
        }
        // The top-left corner check is only made for the hairline case.
        if (c.Type == 3 && c.Width == 0) {
            EXPECT_NE(paper.pixel(0, 0), qRgb(255, 255, 255)) << "starts at the top-left corner";
            EXPECT_EQ(paper.pixel(119, 0), qRgb(255, 255, 255));
        }
        if (c.Style == 8) {
            // Type 1 with style 8 is a 30-pixel vertical line; setting every other pixel gives
            // about 15, which is below 20.
            EXPECT_LT(InkCount(paper), 20) << "alternate sets every other pixel";
        }
    }
}

TEST_F(ShapeControl, NewShapeShowsAndPrintsACircle)
{
    auto *shape = Make<TQelvShape>("TQelvShape");
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->Figure(), TShapeType::stCircle);
    const QImage paper = Paper(shape);
    // The diameter is min(120, 30) = 30, and centring places it at (120 - 30) / 2 = 45.
    EXPECT_EQ(InkBox(paper), QRect(45, 0, 30, 30)) << "diameter the shorter side, centred";
    EXPECT_EQ(Screen(shape), paper);
    QString help;
    shape->GetDesign()->GetHelpText(help);
    EXPECT_TRUE(help.startsWith(QStringLiteral("多边型控件")));
}

TEST_F(ShapeControl, SubRecordBytes)
{
    TQelvShape shape(Panel());
    shape.setGeometry(5, 6, 50, 40);
    auto *design = Supports<IQelvShapeDesign>(shape.GetDesign());
    ASSERT_NE(design, nullptr);
    design->SetpenStyle(2);
    design->SetShapeType(3);
    design->SetAntiAliasing(true);
    design->SetpenWidth(2);
    design->SetpenColor(0xFF);
    design->SetFullFill(true);
    PrintItem item = shape.GetPrintData()->GetPrintItem(0);
    // A shape's sub-record is one byte longer than a line's, 26 bytes, so the item is 213 + 26 =
    // 239 bytes.
    ASSERT_EQ(item.Length(), 239);
    EXPECT_EQ(item.Kind(), 6);
    EXPECT_EQ(item.DataSize(), 26u);
    EXPECT_EQ(item.U32(213), 26u);
    EXPECT_EQ(item.U16(217), 2);
    EXPECT_EQ(item.I32(221), 2);
    EXPECT_EQ(item.I32(225), 3);
    EXPECT_EQ(item.U8(229), 1);
    EXPECT_EQ(item.I32(230), 2);
    EXPECT_EQ(item.I32(234), 0xFF);
    // The extra byte at 238 is the fill flag set through SetFullFill.
    EXPECT_EQ(item.U8(238), 1);
    // Geometry (5, 6, 50, 40) gives right 55 and bottom 46.
    EXPECT_EQ(item.Rect(), (TRect{5, 6, 55, 46}));
    EXPECT_EQ(item.FontSize(), 0);
    // Clearing PrintFlag directly removes the item, just as BoPrintLabel 0 does for a line.
    shape.PrintFlag = false;
    EXPECT_EQ(shape.GetPrintData()->GetPrintItemCount(), 0);
    EXPECT_TRUE(shape.GetPrintData()->GetPrintItem(0).IsNull());
}

TEST_F(ShapeControl, ScreenAndPaperAgreeForEveryFigure)
{
    struct Case {
        int Type, Width;
        bool Filled;
        QRect Ink;   // checked when not empty
    };
    // Types 0, 6, -1 and 4 all give the centred 30 x 30 box; type 1 inks the whole 120 x 30
    // control; for type 2, any ink past the control's edge is clipped, so the box is 120 x 30.
    const Case cases[] = {
        {0, 0, false, QRect(45, 0, 30, 30)}, {6, 0, true, QRect(45, 0, 30, 30)}, {-1, 0, false, QRect(45, 0, 30, 30)},
        {1, 0, false, QRect(0, 0, 120, 30)}, {1, 3, true, QRect()},
        {2, 0, false, QRect(0, 0, 121, 31).intersected(QRect(0, 0, 120, 30))}, {2, 0, true, QRect()},
        {3, 0, false, QRect()}, {3, 4, true, QRect()},
        {4, 0, true, QRect(45, 0, 30, 30)}, {4, 0, false, QRect(45, 0, 30, 30)},
        {5, 0, false, QRect()}, {5, 2, true, QRect()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.Type << " width " << c.Width << " filled " << c.Filled);
        TQelvShape shape(Panel());
        shape.move(3, 4);
        shape.SetShapeType(c.Type);
        shape.SetpenWidth(c.Width);
        shape.SetFullFill(c.Filled);
        const QImage paper = Paper(&shape);
        EXPECT_EQ(Screen(&shape), paper);
        if (!c.Ink.isEmpty()) {
            EXPECT_EQ(InkBox(paper), c.Ink);
        }
        if (c.Type == 0 || c.Type == 6) {
            // Pixel (60, 15) is the centre of the circle, and it is inked only when the figure is
            // filled.
            EXPECT_EQ(paper.pixel(60, 15) != qRgb(255, 255, 255), c.Filled) << "only a filled figure is solid";
        }
    }
}

TEST_F(ShapeControl, RoundedSquareCornerIsAQuarterOfTheSide)
{
    TQelvShape shape(Panel());
    shape.SetShapeType(4);
    shape.SetFullFill(true);
    const QImage paper = Paper(&shape);
    // The corner size is a quarter of the 30-pixel side, 30 / 4 = 7 in integer division.
    EXPECT_EQ(InkBox(paper), QRect(45, 0, 30, 30));
    // A 7 x 7 corner ellipse leaves the very corner clear and reaches the edges 3 to 4 pixels in.
    EXPECT_EQ(paper.pixel(45, 0), qRgb(255, 255, 255));
    EXPECT_NE(paper.pixel(49, 0), qRgb(255, 255, 255));
    // (49, 0) and (45, 4) both lie 4 pixels in from the corner along an edge.
    EXPECT_NE(paper.pixel(45, 4), qRgb(255, 255, 255));
    EXPECT_NE(paper.pixel(60, 15), qRgb(255, 255, 255));
    EXPECT_EQ(Screen(&shape), paper);
}

TEST_F(GridControl, PaintsTheChosenBordersAndNeverPrints)
{
    auto *grid = Make<TQELVGrid>("TQELVGrid");
    ASSERT_NE(grid, nullptr);
    grid->resize(40, 20);
    QImage screen = Screen(grid);
    // A new grid has all four borders off.
    EXPECT_EQ(InkCount(screen), 0) << "a new grid shows no border";
    auto *design = static_cast<TPGridDesigned *>(grid->GetDesign()->GetDesignInstance());
    QString help;
    design->GetHelpText(help);
    EXPECT_TRUE(help.startsWith(QStringLiteral("表格")));
    // Borders can be set through published properties or, further down, through the design's
    // setters.
    EXPECT_TRUE(SetPublishedValue(design, "BoTop", 1));
    EXPECT_TRUE(SetPublishedValue(design, "BoBottom", 1));
    screen = Screen(grid);
    EXPECT_EQ(InkBox(screen), QRect(0, 0, 40, 20));
    // Columns 0 to 38 are checked on both the top row and the bottom row (19).
    for (int x = 0; x < 39; ++x) {
        EXPECT_NE(screen.pixel(x, 0), qRgb(255, 255, 255));
        EXPECT_NE(screen.pixel(x, 19), qRgb(255, 255, 255));
    }
    EXPECT_EQ(screen.pixel(0, 10), qRgb(255, 255, 255));
    design->SetBoLeft(true);
    design->SetBoRight(true);
    screen = Screen(grid);
    EXPECT_NE(screen.pixel(0, 10), qRgb(255, 255, 255));
    EXPECT_NE(screen.pixel(39, 10), qRgb(255, 255, 255));
    // The centre stays clear because a grid draws only its border lines.
    EXPECT_EQ(screen.pixel(20, 10), qRgb(255, 255, 255));

    IQELVPrintData *print = grid->GetPrintData();
    // The grid reports four print items, but every one is null, so the rendered paper is blank.
    EXPECT_EQ(print->GetPrintItemCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(print->GetPrintItem(i).IsNull());
    EXPECT_EQ(InkCount(Paper(grid)), 0);
}

TEST_F(DrawnKindsTemplate, PublishedPropertiesInOrderAndARoundTrip)
{
    // Collects published property names in their listed order, so the expected lists below check
    // order as well as content.
    auto names = [](QObject *object) {
        QStringList list;
        for (const TPublishedProperty *property : PublishedProperties(object))
            list << property->Name;
        return list;
    };
    auto *line = Make<TQelvLine>("TQelvLine");
    auto *shape = Make<TQelvShape>("TQelvShape");
    auto *grid = Make<TQELVGrid>("TQELVGrid");
    ASSERT_TRUE(line && shape && grid);
    // The line and shape designs share these sixteen; the grid design lists only geometry,
    // borders, ControlName and ControlId.
    const QStringList common = {"TextStyle", "FontName", "FontSize", "FontBold", "FontItalic", "FontUnderLine",
                                "FontStrikeOut", "Top", "Left", "Height", "Width", "FontExtStyle", "ControlName",
                                "ControlId", "FontColor", "BoPrintLabel"};
    EXPECT_EQ(names(line->GetDesign()->GetDesignInstance()),
              (common + QStringList{"PenColor", "PenStyle", "PenWidth", "lineType", "AntiAliasing", "DbStoreFlag"}));
    EXPECT_EQ(names(shape->GetDesign()->GetDesignInstance()),
              (common + QStringList{"penColor", "penStyle", "penWidth", "ShapeType", "AntiAliasing", "FullFill", "DbStoreFlag"}));
    EXPECT_EQ(names(grid->GetDesign()->GetDesignInstance()),
              (QStringList{"Top", "Left", "Height", "Width", "BoLeft", "BoTop", "BoRight", "BoBottom", "ControlName", "ControlId"}));
    // The controls themselves publish a separate list that includes ID and PaperIndex, which their
    // designs do not.
    const QStringList lineOwn = {"TextStyle", "ID", "PenColor", "PenStyle", "PenWidth", "lineType", "AntiAliasing", "PaperIndex"};
    EXPECT_EQ(names(line), lineOwn);
    const QStringList shapeOwn = {"TextStyle", "ID", "penColor", "penStyle", "penWidth", "ShapeType", "AntiAliasing",
                                  "FullFill", "PaperIndex"};
    EXPECT_EQ(names(shape), shapeOwn);

    // Named as the design surface names them: an empty name is "in use" once one control has it.
    line->setObjectName("QelvLine1");
    shape->setObjectName("QelvShape1");
    grid->setObjectName("QELVGrid1");
    line->setGeometry(10, 20, 200, 12);
    line->SetlineType(1);
    line->SetPenColor(0x0000FF);
    line->SetAntiAliasing(true);
    shape->setGeometry(50, 60, 80, 40);
    shape->SetShapeType(3);
    shape->SetFullFill(true);
    shape->SetpenWidth(2);
    auto *gridDesign = static_cast<TPGridDesigned *>(grid->GetDesign()->GetDesignInstance());
    gridDesign->SetBoLeft(true);
    gridDesign->SetBoBottom(true);
    QObject owner;
    const QString saved = SaveTemplateXml(Page.get(), &owner);
    const QString lineId = line->GetID(), shapeId = shape->GetID();
    // Destroying the page must empty the designer list, so anything found after loading came from
    // the XML.
    Page.reset();
    ASSERT_TRUE(DesignerControlList.isEmpty());

    auto loaded = LoadTemplateInTwoPasses(saved, &Host, CreatePrintControl);
    ASSERT_TRUE(loaded);
    // The IDs survive the round trip, so the saved IDs find the reloaded controls.
    auto *lineAgain = dynamic_cast<TQelvLine *>(FindControlById(lineId));
    auto *shapeAgain = dynamic_cast<TQelvShape *>(FindControlById(shapeId));
    ASSERT_TRUE(lineAgain && shapeAgain);
    EXPECT_EQ(lineAgain->geometry(), QRect(10, 20, 200, 12));
    EXPECT_EQ(lineAgain->lineType(), 1);
    EXPECT_TRUE(lineAgain->AntiAliasing());
    EXPECT_EQ(shapeAgain->ShapeType(), 3);
    // Shape type 3 maps to the rounded-rectangle figure.
    EXPECT_EQ(shapeAgain->Figure(), TShapeType::stRoundRect);
    EXPECT_TRUE(shapeAgain->FullFill());
    const QString again = SaveTemplateXml(loaded.get(), &owner);
    // The reloaded page must save to the same XML, character for character; comparing as
    // std::string makes a failure print readable text.
    EXPECT_EQ(again.toStdString(), saved.toStdString());
}
