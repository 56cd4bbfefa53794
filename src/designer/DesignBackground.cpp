// The page's background picture: replacing it and shrinking the whole template by 8 %.
#include "Design.h"

#include "DesignedControls.h"
#include "EditPanels.h"
#include "FileLog.h"
#include "MessageSink.h"
#include "PictureFile.h"
#include "PictureTexts.h"
#include "PrintGraphics.h"

#include <QFileInfo>
#include <QPainter>

namespace {

// Every position and size the shrink command touches is multiplied by this, so 8 % comes off: a
// control at x = 500 moves to 460.
constexpr double ShrinkFactor = 0.92;

int Shrunk(int value)
{
    // The conversion to int drops the fraction: 101 * 0.92 = 92.92 gives 92, so sizes never round
    // up.
    return int(value * ShrinkFactor);   // truncated toward zero, as positions always were
}

}  // namespace

void TFrmDesign::BKImgBtnClick()
{
    if (!CurrentDesignPage)
        return;
    // An empty name means the dialog was cancelled; a name that no longer exists on disk is also
    // ignored.
    const QString fileName = MessageSink()->OpenFileName(QStringLiteral("更换背景图片"), QString(),
                                                         QStringLiteral("图像文件(JPEG,BMP)|*.jpg;*.bmp"));
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    const QString extension = QFileInfo(fileName).suffix().toUpper();
    // The suffix is upper-cased first, so ".jpg" and ".JPG" both pass, while ".jpeg" is refused.
    if (extension != QLatin1String("BMP") && extension != QLatin1String("JPG")) {
        MessageSink()->MessageBox(QStringLiteral("不支持选择的文件类型\r\n请选择.JPG | .BMP 类型"), QStringLiteral("错误"),
                                  MB_OK | MB_ICONERROR);
        return;
    }
    JpegImage picture;
    QString failure;
    // The reader's own failure text goes only to the log; the user sees the generic refusal for
    // the file.
    if (!ReadPictureFile(fileName, extension, picture, failure)) {
        LogError(QStringLiteral("TFrmDesign.BKImgBtnClick: ") + failure);
        MessageSink()->MessageBox(RefusedPictureText(fileName), QStringLiteral("错误"), MB_OK | MB_ICONERROR);
        return;
    }
    // Takes the picture and applies it, which sizes the design panel to it.
    CurrentDesignPage->SetImageData(JpegToBase64(&picture));
}

void TFrmDesign::XSpeedButton2Click()
{
    if (!CurrentDesignPage)
        return;
    JpegImage current;
    SetBase64ToImg(&current, CurrentDesignPage->GetImageData());
    const QImage &source = current.Image();
    // A page without a readable picture changes nothing: neither the picture nor any control is
    // shrunk.
    if (source.width() <= 0 || source.height() <= 0)
        return;
    QImage shrunk(Shrunk(source.width()), Shrunk(source.height()), QImage::Format_RGB32);
    // The white fill means any transparent part of the source comes out white in the RGB32 copy.
    shrunk.fill(Qt::white);
    {
        // The painter lives in its own scope, so painting ends before the image is encoded again.
        QPainter painter(&shrunk);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(shrunk.rect(), source);
    }
    CurrentDesignPage->SetImageData(JpegTextOf(shrunk));
    // Heights and font sizes stay; a check box keeps its width.
    for (const QPointer<QWidget> &control : CurrentControlList()) {
        if (!control)
            continue;
        // Matched by class name; every other control, visible or hidden, shrinks its width too.
        const bool keepWidth = control->inherits("TQELVCheckBox");
        control->setGeometry(Shrunk(control->x()), Shrunk(control->y()),
                             keepWidth ? control->width() : Shrunk(control->width()), control->height());
    }
}
