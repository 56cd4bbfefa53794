/*
 * Drives the print preview window through a recording message sink, so the dialog that
 * ShowPrintPreview opens is shown, laid out and inspected by a callback instead of running on its
 * own. The tests check the window size, the grey note label with white text, and one 30-pixel grey
 * bar above each page picture in list order. They also check that each picture is as wide as the
 * scroll box's viewport, that an empty list leaves only the note, and that wide pages are cut
 * while long jobs scroll vertically.
 */
#include "MessageSink.h"
#include "PrintPreview.h"
#include "XAdditional.h"
#include "XStandard.h"

#include <QApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

QImage Page(int width, int height, QColor color)
{
    // RGB32 lets a shown picture be compared pixel for pixel once it is converted back to the same
    // format.
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(color);
    return page;
}

// Shows the preview through the recording sink and hands the laid-out window to the check.
void ShowAndCheck(const QList<QImage> &pages, bool maximised, const std::function<void(TFrmPrintPreview *)> &check)
{
    TRecordingMessageSink sink;
    // The guard installs the sink for this scope, so the dialog reaches DialogHandler below.
    TMessageSinkGuard guard(&sink);
    bool checked = false;
    sink.DialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<TFrmPrintPreview *>(dialog);
        EXPECT_NE(form, nullptr);
        if (!form)
            return 0;
        // Showing the form and processing events lets layout run, so sizes and positions are final
        // before the check reads them.
        form->show();
        QApplication::processEvents();
        check(form);
        checked = true;
        return 0;
    };
    ShowPrintPreview(pages, maximised);
    // Fails when the handler never ran, for example when no dialog was shown.
    EXPECT_TRUE(checked);
}

TEST(PrintPreviewTest, PagesShowUnderGreyBarsInListOrder)
{
    QList<QImage> pages = {Page(300, 200, Qt::red), Page(300, 150, Qt::blue)};
    ShowAndCheck(pages, false, [&](TFrmPrintPreview *form) {
        EXPECT_TRUE(form->windowTitle().isEmpty());
        EXPECT_EQ(form->size(), QSize(800, 600));
        EXPECT_EQ(form->NoteLabel->height(), 35);
        EXPECT_EQ(form->NoteLabel->text(),
                  QStringLiteral(" 预览所显示的数据和打印出的数据会略有差异，如流水号...\r\n 调整位置请以打印机打印为准"));
        EXPECT_EQ(form->NoteLabel->palette().color(QPalette::Window), QColor(128, 128, 128));
        EXPECT_EQ(form->NoteLabel->palette().color(QPalette::WindowText), QColor(255, 255, 255));
        ASSERT_EQ(form->PageBars.size(), 2);
        ASSERT_EQ(form->PagePictures.size(), 2);
        // Starts above any real bar, so the first bar's y passes the strictly increasing check.
        int y = -1;
        for (int index = 0; index < 2; ++index) {
            TXLabel *bar = form->PageBars[index];
            TXImage *picture = form->PagePictures[index];
            EXPECT_EQ(bar->height(), 30);
            EXPECT_EQ(bar->palette().color(QPalette::Window), QColor(128, 128, 128));
            EXPECT_GT(bar->y(), y);
            EXPECT_EQ(picture->y(), bar->y() + 30) << "the page right under its bar";
            EXPECT_EQ(picture->height(), pages[index].height());
            // The picture takes the viewport's width, not the page's own width.
            EXPECT_EQ(picture->width(), form->ScrollBox->viewport()->width()) << "as wide as the box";
            EXPECT_EQ(picture->Picture().toImage().convertToFormat(QImage::Format_RGB32), pages[index]);
            // Each later bar must lie below the previous picture, which keeps the pages in list
            // order.
            y = picture->y();
        }
    });
    // The window showed copies: the caller's pages are untouched and still its own.
    EXPECT_EQ(pages[0].pixel(0, 0), qRgb(255, 0, 0));
}

TEST(PrintPreviewTest, EmptyListShowsOnlyTheNote)
{
    ShowAndCheck({}, true, [](TFrmPrintPreview *form) {
        // The true argument of ShowAndCheck asks for a maximised window.
        EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
        EXPECT_TRUE(form->PageBars.isEmpty());
        EXPECT_TRUE(form->findChildren<TXImage *>().isEmpty());
        EXPECT_TRUE(form->NoteLabel->isVisible());
    });
}

TEST(PrintPreviewTest, WidePagesAreCutAndLongJobsScroll)
{
    ShowAndCheck({Page(2000, 900, Qt::green), Page(2000, 900, Qt::green)}, false, [](TFrmPrintPreview *form) {
        EXPECT_FALSE(form->ScrollBox->horizontalScrollBar()->isVisible());
        // A 2000-pixel page is narrower on screen than its own width: it is cut rather than
        // scrolled sideways.
        EXPECT_LT(form->PagePictures[0]->width(), 2000);
        // Two 900-pixel pages plus their 30-pixel bars, less the 600-pixel window: 2 * 930 - 600 =
        // 1260 is the least the scroll range must cover.
        EXPECT_GE(form->ScrollBox->verticalScrollBar()->maximum(), 2 * (900 + 30) - 600);
    });
}

} // namespace
