#include "Main.h"

#include "CommFun.h"
#include "FileLog.h"
#include "MessageSink.h"
#include "PrintPackage.h"
#include "PrintPageHeader.h"
#include "PrintPreview.h"
#include "PrintRender.h"
#include "PrinterDevice.h"

#include <QImage>
#include <QPainter>

namespace {

// A background picture larger than this on either side is damaged data, not a form.
constexpr int MaxPreviewSide = 16384;

// The picture of one preview page record: white, as large as the page's background picture, the
// package drawn from its top-left corner. A null image when the record cannot be read.
QImage PreviewPicture(const QByteArray &record, int autoSpaceLine)
{
    TPrintPageHeader header;
    int packageOffset = 0;
    QString error;
    if (!ReadPrintPageHeader(record, header, &packageOffset, &error)) {
        LogError(QStringLiteral("preview page: ") + error);
        return QImage();
    }
    if (header.BackgroundWidth <= 0 || header.BackgroundHeight <= 0 || header.BackgroundWidth > MaxPreviewSide
        || header.BackgroundHeight > MaxPreviewSide) {
        LogError(QStringLiteral("preview page: background size %1 x %2 refused")
                     .arg(header.BackgroundWidth)
                     .arg(header.BackgroundHeight));
        return QImage();
    }
    PrintPackage package = PrintPackage::FromBytes(record.mid(packageOffset), &error);
    if (package.IsNull()) {
        LogError(QStringLiteral("preview page: ") + error);
        return QImage();
    }
    QImage picture(header.BackgroundWidth, header.BackgroundHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    PrepareSearchHighlight(package, false, QString());
    QPainter canvas(&picture);
    RenderPrintPackage(package, &canvas, 0, 0, rlAll, autoSpaceLine);
    canvas.end();
    return picture;
}

} // namespace

void TFrmMain::PNGButton23Click()
{
    if (const PrinterDevice *printer = Printer(); printer->Printers().isEmpty()) {
        MessageSink()->MessageBox(NoPreviewText(NoPrinterText(printer)), QStringLiteral("提示"), MB_ICONWARNING);
        return;
    }
    TPrintControlDef control;
    control.BoOwnPrinter = true;
    control.BoPreview = true;
    GetCommFun()->ShowWait(QStringLiteral("生成预览..."));
    try {
        // A page that was not made was told by its own box: no empty preview follows it.
        if (!PrintTemplate(1, control)) {
            GetCommFun()->HideWait();
            return;
        }
        const int autoSpaceLine = CurrentPage && CurrentPage->AutoSpaceLine ? 1 : 0;
        QList<QImage> pictures;
        for (const QByteArray &record : std::as_const(control.PreviewPages)) {
            const QImage picture = PreviewPicture(record, autoSpaceLine);
            if (!picture.isNull())
                pictures.append(picture);
        }
        control.PreviewPages.clear();
        ShowPrintPreview(pictures, true);
    } catch (const std::exception &error) {
        GetCommFun()->HideWait();
        XApplicationEvents1Exception(this, QString::fromUtf8(error.what()));
        return;
    }
    GetCommFun()->HideWait();
}
