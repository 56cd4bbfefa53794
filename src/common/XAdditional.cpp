/*
 * Adds behaviour to standard widgets. An edit keeps a caption label as a sibling above it,
 * following the edit's moves, shows and hides. A panel fills its background from a colour, draws
 * up to two bevels and then runs OnPaint with the same painter. An image paints a stretched
 * picture itself.
 */
#include "XAdditional.h"

#include "PlainText.h"

#include <QPainter>
#include <QPaintEvent>

// The label is made in the owner so it can sit outside the edit's own rectangle; with no owner it
// becomes a child of the edit and is never placed or shown.
TXLabeledEdit::TXLabeledEdit(QWidget *owner) : QLineEdit(owner), FEditLabel(NewPlainLabel(QString(), owner ? owner : this))
{
    FEditLabel->setObjectName(QStringLiteral("SubLabel"));
    FEditLabel->hide();
}

void TXLabeledEdit::PlaceLabel()
{
    if (FEditLabel->parentWidget() == this)
        return;
    FEditLabel->adjustSize();
    // Example: an edit at (10, 50) with a label 13 pixels high puts the label at (10, 34).
    FEditLabel->move(x(), y() - FEditLabel->height() - 3);
}

void TXLabeledEdit::moveEvent(QMoveEvent *event)
{
    PlaceLabel();
    QLineEdit::moveEvent(event);
}

void TXLabeledEdit::showEvent(QShowEvent *event)
{
    if (FEditLabel->parentWidget() != this) {
        PlaceLabel();
        FEditLabel->show();
    }
    QLineEdit::showEvent(event);
}

void TXLabeledEdit::hideEvent(QHideEvent *event)
{
    FEditLabel->hide();
    QLineEdit::hideEvent(event);
}

TXPanel::TXPanel(QWidget *owner) : QFrame(owner)
{
    setAutoFillBackground(true);
    SetColor(clBtnFace);
}

void TXPanel::SetColor(TColor color)
{
    FColor = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, TColorToQColor(color));
    setPalette(p);
}

void TXPanel::SetBevelInner(TBevelCut cut)
{
    FBevelInner = cut;
    update();
}

void TXPanel::SetBevelOuter(TBevelCut cut)
{
    FBevelOuter = cut;
    update();
}

void TXPanel::SetDisableAll(bool disable)
{
    static const char *const inputClasses[] = {"THintEdit", "TEdit", "TXEdit", "TXMemo", "TXRadioButton", "TXRadioGroup"};
    FDisableAll = disable;
    // Each direct child's runtime class name is matched against the list, ignoring case; a
    // subclass whose class name is different is left as it is.
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        const QString name = QString::fromLatin1(widget->metaObject()->className());
        for (const char *inputClass : inputClasses)
            if (name.compare(QLatin1String(inputClass), Qt::CaseInsensitive) == 0)
                widget->setEnabled(!disable);
    }
}

void TXPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QColor highlight = TColorToQColor(clBtnHighlight);
    const QColor shadow = TColorToQColor(clBtnShadow);
    QRect r = rect().adjusted(0, 0, -1, -1);
    // The outer bevel is drawn first, then the inner one, each a pixel further in; bvSpace only
    // takes up that pixel. Example: on a 100 x 50 panel the outer bevel covers pixels 0 to 99 by 0
    // to 49, and the inner one covers 1 to 98 by 1 to 48.
    for (TBevelCut cut : {FBevelOuter, FBevelInner}) {
        if (cut == bvNone)
            continue;
        if (cut != bvSpace) {
            const QColor topLeft = cut == bvRaised ? highlight : shadow;
            const QColor bottomRight = cut == bvRaised ? shadow : highlight;
            painter.setPen(topLeft);
            painter.drawLine(r.topLeft(), r.topRight());
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.setPen(bottomRight);
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomRight());
        }
        r.adjust(1, 1, -1, -1);
    }
    if (OnPaint)
        OnPaint(this, painter);
}

void TXImage::paintEvent(QPaintEvent *event)
{
    const QPixmap picture = pixmap();
    // Unstretched or empty pictures go to QLabel unchanged. Otherwise the frame is drawn first,
    // and the painter is clipped to the region being repainted.
    if (!hasScaledContents() || picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRegion(event->region());
    painter.drawPixmap(contentsRect(), picture);
}
