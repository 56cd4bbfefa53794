/*
 * Checks that text in an edit control reaches paper where the field sits: the typed text's print
 * item is drawn inside the field's rectangle, and a wrapped field previews later lines below
 * itself in the highlight colour and prints one item per line. CountPixels sorts pixels that pass
 * a test into inside and outside a rectangle.
 */
#include "ControlsFixture.h"

#include "Colors.h"
#include "PEditDesigned.h"
#include "PrintItem.h"
#include "PrintPackage.h"
#include "PrintRender.h"

#include <QImage>
#include <QPainter>

namespace {
bool IsInk(QRgb pixel)
{
    // Grey below 160 of 255 counts as ink, so white paper and faint edges are left out.
    return qGray(pixel) < 160;
}

// Pixels of the image inside and outside the rectangle that the test counts.
struct TInkCount {
    int Inside = 0;
    int Outside = 0;
};

template <class Pred>
TInkCount CountPixels(const QImage &image, const QRect &rect, Pred pred)
{
    TInkCount count;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pred(image.pixel(x, y)))
                ++(rect.contains(x, y) ? count.Inside : count.Outside);
    return count;
}
} // namespace

using ValueToPaper = ControlsFixture;

TEST_F(ValueToPaper, TypedTextIsDrawnInsideTheFieldsRectangle)
{
    Host.resize(500, 400);
    Host.show();
    QWidget *control = CreatePrintControl("TQELVEdit", Panel());
    auto *edit = dynamic_cast<TQELVEdit *>(control);
    ASSERT_NE(edit, nullptr);
    edit->setGeometry(60, 80, 220, 30);
    edit->setFocus();
    const QString typed = QStringLiteral("收件人ABC 123");
    TypeText(edit, typed);
    ASSERT_EQ(edit->Text(), typed);

    IQELVPrintData *print = Supports<IQELVElment>(AsInterface(control))->GetPrintData();
    QList<PrintItem> items;
    for (int i = 0; i < print->GetPrintItemCount(); ++i)
        items << print->GetPrintItem(i);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(PrintItemText(items[0]), typed);
    const PrintPackage package = BuildPrintPackage(items);
    ASSERT_EQ(package.Count(), 1);

    QImage paper(500, 400, QImage::Format_RGB32);
    paper.fill(Qt::white);
    paper.setDotsPerMeterX(3780);
    paper.setDotsPerMeterY(3780);
    {
        QPainter painter(&paper);
        // Drawn with no offset, so ink lands in the field's rectangle only if the print item keeps
        // the field's own position.
        RenderPrintPackage(package, &painter, 0, 0, rlAll);
    }
    const TInkCount ink = CountPixels(paper, QRect(60, 80, 220, 30), IsInk);
    EXPECT_GT(ink.Inside, 30);
    EXPECT_EQ(ink.Outside, 0);
}

TEST_F(ValueToPaper, WrappedFieldPreviewsLaterLinesUnderItAndPrintsOneItemPerLine)
{
    Host.resize(500, 400);
    Panel()->resize(500, 400);
    Host.show();
    auto *edit = Make<TQELVEdit>("TQELVEdit");
    edit->setGeometry(20, 20, 100, 22);
    edit->SetText(QString(60, u'8'));
    // The band starts one pixel below the field's bottom edge at 20 + 22.
    const QRect below(0, 20 + 22 + 1, 500, 120);
    const QColor hot = TColorToQColor(clHotLight);
    auto isHot = [hot](QRgb pixel) {
        const QColor c(pixel);
        return qAbs(c.red() - hot.red()) < 40 && qAbs(c.green() - hot.green()) < 40 && qAbs(c.blue() - hot.blue()) < 40;
    };
    EXPECT_EQ(CountPixels(Panel()->grab().toImage(), below, isHot).Inside, 0);

    edit->AutoWrapble = true;
    const int lines = edit->GetPrintData()->GetPrintItemCount();
    // Sixty digits in a field 100 pixels wide must wrap to at least three lines.
    ASSERT_GE(lines, 3);
    const QImage shot = Panel()->grab().toImage();
    const TInkCount hotPixels = CountPixels(shot, below, isHot);
    EXPECT_GT(hotPixels.Inside, 20);
    EXPECT_EQ(hotPixels.Outside, 0);
    // The preview starts 5 pixels under the field and is drawn from the field's left edge.
    for (int y = 0; y < 20 + 22 + 5; ++y)
        for (int x = 0; x < shot.width(); ++x)
            ASSERT_FALSE(isHot(shot.pixel(x, y))) << x << "," << y;

    QStringList printed;
    for (int i = 0; i < lines; ++i)
        printed << PrintItemText(edit->GetPrintData()->GetPrintItem(i));
    // Joined in order, the lines give back all 60 digits, so wrapping loses and repeats none.
    EXPECT_EQ(printed.join(QString()), QString(60, u'8'));
}
