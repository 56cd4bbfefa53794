#include "ProgramStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>
#include <qdrawutil.h>

namespace {

// Fusion's group-box frame: nine parts around 6-pixel corners.
const QString FusionGroupBoxFrame = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
const QMargins FrameCorners(6, 6, 6, 6);
// Space between the box's top and its frame: above a title or a check box the frame starts below
// them, as Fusion lays it out.
constexpr int FrameTopGap = 3;

const QPixmap &GroupBoxFramePicture()
{
    static const QPixmap picture = [] {
        QImageReader reader(FusionGroupBoxFrame, "png");
        reader.setAutoDetectImageFormat(false);   // no plugin is asked: the PNG reader is Qt's own
        return QPixmap::fromImage(reader.read());
    }();
    return picture;
}

} // namespace

TProgramStyle::TProgramStyle(QStyle *base) : QProxyStyle(base)
{
    FDrawsGroupBoxFrames = baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

void TProgramStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (element != PE_FrameGroupBox || !FDrawsGroupBoxFrames || GroupBoxFramePicture().isNull()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const auto *box = qobject_cast<const QGroupBox *>(widget);
    int top = FrameTopGap;
    if (!box || box->isCheckable() || !box->title().isEmpty())
        top += qMax(proxy()->pixelMetric(PM_ExclusiveIndicatorHeight, option, widget), option->fontMetrics.height());
    qDrawBorderPixmap(painter, option->rect.adjusted(0, top, 0, 0), FrameCorners, GroupBoxFramePicture());
}

void InstallProgramStyle()
{
    if (qobject_cast<TProgramStyle *>(QApplication::style()))
        return;
    // Over the style the application chose (its -style argument or the platform's).
    QApplication::setStyle(new TProgramStyle(QStyleFactory::create(QApplication::style()->name())));
}
