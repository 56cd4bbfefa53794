/*
 * Shows rendered pages in a modal dialog: a fixed-height note at the top, then a scroll box
 * holding a bar and a picture for each page, stacked in one column. The constructor builds these
 * widgets and records each bar and picture in PageBars and PagePictures in page order.
 * ShowPrintPreview creates the dialog on the stack, runs it through MessageSink and lets it go on
 * return.
 */
#include "PrintPreview.h"

#include "Colors.h"
#include "FileLog.h"
#include "MessageSink.h"
#include "XAdditional.h"
#include "XStandard.h"

#include <QVBoxLayout>
#include <exception>

namespace {

// A label does not paint its Window colour by itself; setAutoFillBackground makes it fill its
// background with the grey.
void PaintGreyWithWhiteText(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, TColorToQColor(clGray));
    palette.setColor(QPalette::WindowText, TColorToQColor(clWhite));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

TFrmPrintPreview::TFrmPrintPreview(const QList<QImage> &pages, QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QString());
    resize(800, 600);
    auto *layout = new QVBoxLayout(this);
    // Zero margins and spacing put the note, the bars and the pictures edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    NoteLabel = new TXLabel(this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->setFixedHeight(35);
    NoteLabel->SetCaption(QStringLiteral(" 预览所显示的数据和打印出的数据会略有差异，如流水号...\r\n 调整位置请以打印机打印为准"));
    NoteLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PaintGreyWithWhiteText(NoteLabel);
    layout->addWidget(NoteLabel);

    ScrollBox = new TXScrollBox(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    // A resizable content widget takes the box's width, so the column follows the box as it is
    // resized.
    ScrollBox->setWidgetResizable(true);
    // Pages wider than the box are cut at its right edge; only a long job scrolls.
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(ScrollBox);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const QImage &page : pages) {
        auto *bar = new TXLabel(content);
        // Numbered from 1 by the count before appending: the first page's bar is PageBar1, the
        // second PageBar2.
        bar->setObjectName(QStringLiteral("PageBar%1").arg(PageBars.size() + 1));
        bar->setFixedHeight(30);
        PaintGreyWithWhiteText(bar);
        column->addWidget(bar);
        PageBars.append(bar);

        auto *picture = new TXImage(content);
        picture->setObjectName(QStringLiteral("PagePicture%1").arg(PagePictures.size() + 1));
        // The pixmap takes its own copy of the page; no second one is needed on the way.
        picture->SetPicture(QPixmap::fromImage(page));
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A fixed height equal to the page keeps every picture at full height; the Ignored
        // horizontal policy stops a wide page from widening the column, so it is cut at the right
        // edge.
        picture->setFixedHeight(page.height());
        picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        column->addWidget(picture);
        PagePictures.append(picture);
    }
    // The stretch takes any spare height below the last page, so a short job stays at the top.
    column->addStretch(1);
    ScrollBox->setWidget(content);
    // Stretch factor 1 gives the scroll box all the height that the 35-pixel note leaves.
    layout->addWidget(ScrollBox, 1);
}

void ShowPrintPreview(const QList<QImage> &pages, bool maximised)
{
    try {
        // The dialog lives on the stack, so it is destroyed when this block ends, whether it
        // closed normally or threw.
        TFrmPrintPreview form(pages);
        if (maximised)
            form.setWindowState(form.windowState() | Qt::WindowMaximized);
        MessageSink()->ExecDialog(&form);
    } catch (const std::exception &error) {
        LogErrorWithException(&error, QStringLiteral("ShowPrintPreview"));
    } catch (...) {
        LogError(QStringLiteral("ShowPrintPreview failed"));
    }
}
