// One control of each kind of this group on a template page: saved and reloaded to the same text,
// and its items drawn by the renderer where the design page shows the controls.
#include "ControlsFixture.h"

#include "PCheckBox.h"
#include "PGrid.h"
#include "PImage.h"
#include "PLine.h"
#include "PShape.h"
#include "PictureTexts.h"
#include "PrintPackage.h"
#include "PrintRender.h"
#include "TemplateTwoPassLoad.h"

#include <QBuffer>
#include <QPainter>

namespace {
// A solid blue JPEG at quality 100 for the image control; the page check at (40, 30) looks for
// this blue.
QByteArray BlueJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 100);
    return bytes;
}

// Counts non-white pixels. The rectangle is clipped to the image first, so a control partly off
// the page is not read out of bounds. QRect's right and bottom are inclusive, hence the <= bounds.
int InkIn(const QImage &image, const QRect &wanted)
{
    const QRect area = wanted.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) != qRgb(255, 255, 255);
    return count;
}

// The renderer's page: every item of every control in the list.
QImage RenderPage(const QSize &size)
{
    QList<PrintItem> items;
    // Controls without the element interface are skipped, as are null print items, so the package
    // holds only drawable items.
    for (const QPointer<QWidget> &control : DesignerControlList) {
        IQELVElment *element = Supports<IQELVElment>(AsInterface(control.data()));
        if (!element)
            continue;
        IQELVPrintData *print = element->GetPrintData();
        for (int i = 0; i < print->GetPrintItemCount(); ++i)
            if (PrintItem item = print->GetPrintItem(i); !item.IsNull())
                items.append(item);
    }
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    RenderPrintPackage(BuildPrintPackage(items), &painter, 0, 0, rlAll);
    return page;
}
} // namespace

using DrawnKindsPage = ControlsFixture;

TEST_F(DrawnKindsPage, OneOfEachReloadsToTheSameTextAndPrintsWhereItShows)
{
    QString saved;
    QObject owner;
    QString imageId, boxId, lineId, shapeId, gridId;
    {
        auto *image = Make<TQELVImage>("TQELVImage");
        auto *box = Make<TQELVCheckBox>("TQELVCheckBox");
        auto *line = Make<TQelvLine>("TQelvLine");
        auto *shape = Make<TQelvShape>("TQelvShape");
        auto *grid = Make<TQELVGrid>("TQELVGrid");
        ASSERT_TRUE(image && box && line && shape && grid);
        int number = 1;
        // Names such as QELVImage1 drop the leading letter of the class name and count up from 1.
        for (QWidget *control : {static_cast<QWidget *>(image), static_cast<QWidget *>(box), static_cast<QWidget *>(line),
                                 static_cast<QWidget *>(shape), static_cast<QWidget *>(grid)})
            control->setObjectName(QString::fromLatin1(control->metaObject()->className()).mid(1) + QString::number(number++));
        image->setGeometry(10, 10, 60, 40);
        const QByteArray jpeg = BlueJpeg(60, 40);
        image->ImageDesign()->SetImageBase64(BufferToBase64(jpeg.constData(), jpeg.size()));
        box->setGeometry(100, 10, 20, 20);
        box->setChecked(true);
        line->setGeometry(10, 80, 120, 30);
        shape->setGeometry(150, 80, 120, 30);
        shape->SetFullFill(true);
        grid->setGeometry(10, 130, 100, 40);
        static_cast<TPGridDesigned *>(grid->GetDesign()->GetDesignInstance())->SetBoTop(true);
        // IDs are kept because the reloaded controls are new objects and are found again by these
        // IDs.
        imageId = image->GetID();
        boxId = box->GetID();
        lineId = line->GetID();
        shapeId = shape->GetID();
        gridId = grid->GetID();
        saved = SaveTemplateXml(Page.get(), &owner);
    }
    Page.reset();
    auto loaded = LoadTemplateInTwoPasses(saved, &Host, CreatePrintControl);
    ASSERT_TRUE(loaded);
    // Five controls, one per kind; anything else would mean the reload lost or duplicated one.
    ASSERT_EQ(DesignerControlList.size(), 5);
    EXPECT_EQ(SaveTemplateXml(loaded.get(), &owner).toStdString(), saved.toStdString());

    // The preview page, through a PNG file.
    const QString png = Folder.File("preview.png");
    ASSERT_TRUE(RenderPage(QSize(300, 200)).save(png, "PNG"));
    QImage page(png);
    ASSERT_EQ(page.size(), QSize(300, 200));
    // The loaded PNG may come back in another format; converting it to RGB32 makes pixel
    // comparisons with qRgb values and with the RGB32 screen images below valid.
    page = page.convertToFormat(QImage::Format_RGB32);

    QWidget *image = FindControlById(imageId);
    QWidget *box = FindControlById(boxId);
    QWidget *line = FindControlById(lineId);
    QWidget *shape = FindControlById(shapeId);
    QWidget *grid = FindControlById(gridId);
    ASSERT_TRUE(image && box && line && shape && grid);
    // 60 by 40 is 2400 pixels, so every pixel where the picture sits must be non-white.
    EXPECT_EQ(InkIn(page, image->geometry()), 60 * 40) << "the picture fills its place";
    EXPECT_GT(qBlue(page.pixel(40, 30)), 200);
    EXPECT_GT(InkIn(page, box->geometry()), 0) << "the tick of the checked box";
    EXPECT_EQ(InkIn(page, grid->geometry()), 0) << "a grid prints nothing";
    const int total = InkIn(page, page.rect());
    // The box's rectangle is widened by 20 on each side so ink drawn around the tick still counts.
    // The grid adds nothing, since it prints nothing.
    EXPECT_EQ(total, InkIn(page, image->geometry()) + InkIn(page, box->geometry().adjusted(-20, -20, 20, 20)) +
                         InkIn(page, line->geometry()) + InkIn(page, shape->geometry()))
        << "nothing prints outside the controls";
    // Line and figure: exactly the pixels the design page shows.
    for (QWidget *drawn : {line, shape}) {
        QImage screen(drawn->size(), QImage::Format_RGB32);
        screen.fill(Qt::white);
        // The widget is drawn as the design page shows it, into a white image of its size, so the
        // printed region must match it pixel for pixel.
        drawn->render(&screen, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(page.copy(drawn->geometry()), screen);
    }
}
