/*
 * Hosts a design surface on a frame and paints the page under the designed controls. It draws the
 * background picture or plain white first. Only while the surface is active does it then add the
 * dotted rules and call the OnPaint handler. Last come the visible children that implement
 * IQELVPanelPainter. The change and selection events live on the surface, so the panel's accessors
 * only forward to it.
 */
#include "PDesignPanel.h"
#include "PDesignPaint.h"

#include <QPainter>

TQELVDesignPanel::TQELVDesignPanel(QWidget *owner) : QFrame(owner)
{
    // The surface comes first among the panel's children, so it goes first when the panel dies.
    FSurface = new TJvDesignSurface(this);
    FSurface->setObjectName(QStringLiteral("Surface"));
    FSurface->SetContainer(this);
    SetAcceptsChildControls(this, true);
    setAutoFillBackground(true);
}

// The surface is deleted here, before QObject deletes the panel's children, so it unhooks while
// the designed controls still exist.
TQELVDesignPanel::~TQELVDesignPanel()
{
    // Goes quietly while the controls on the panel still stand.
    delete FSurface;
    FSurface = nullptr;
}

// The forwarding accessors rely on the surface, which is null only after destruction.
bool TQELVDesignPanel::Active() const
{
    return FSurface->Active();
}

void TQELVDesignPanel::SetActive(bool value)
{
    FSurface->SetActive(value);
}

void TQELVDesignPanel::SetDrawRules(bool value)
{
    FDrawRules = value;
    update();
}

TDesignNotifyEvent TQELVDesignPanel::OnChange() const
{
    return FSurface->OnChange;
}

void TQELVDesignPanel::SetOnChange(TDesignNotifyEvent value)
{
    FSurface->OnChange = std::move(value);
}

TJvDesignGetAddClassEvent TQELVDesignPanel::OnGetAddClass() const
{
    return FSurface->OnGetAddClass;
}

void TQELVDesignPanel::SetOnGetAddClass(TJvDesignGetAddClassEvent value)
{
    FSurface->OnGetAddClass = std::move(value);
}

TDesignNotifyEvent TQELVDesignPanel::OnSelectionChange() const
{
    return FSurface->OnSelectionChange;
}

void TQELVDesignPanel::SetOnSelectionChange(TDesignNotifyEvent value)
{
    FSurface->OnSelectionChange = std::move(value);
}

void TQELVDesignPanel::SetBackgroundJpeg(const QImage &image)
{
    FBackgroundJpeg = image;
    update();
}

bool TQELVDesignPanel::LoadBackgroundJpeg(const QByteArray &bytes)
{
    QImage image;
    // Decoding into a local image leaves the current background untouched when the bytes are not a
    // valid JPEG.
    if (!image.loadFromData(bytes, "JPEG"))
        return false;
    SetBackgroundJpeg(image);
    return true;
}

void TQELVDesignPanel::DoPaintEvent()
{
    if (OnPaint)
        OnPaint(this);
}

void TQELVDesignPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // A page without a picture is blank paper.
    if (FBackgroundJpeg.isNull())
        painter.fillRect(rect(), Qt::white);
    else
        painter.drawImage(0, 0, FBackgroundJpeg);
    if (FSurface && FSurface->Active()) {
        if (FDrawRules)
            PaintRules(painter, rect(), 32, true);
        if (OnPaint)
            OnPaint(this);
    }
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Only children that are QWidgets and not explicitly hidden get to paint, and save and
        // restore stop one child's pen or transform from reaching the next.
        if (auto *overlay = dynamic_cast<IQELVPanelPainter *>(child); overlay && widget && !widget->isHidden()) {
            painter.save();
            overlay->PaintOnPanel(painter);
            painter.restore();
        }
    }
}

TJvDesignScrollBox::TJvDesignScrollBox(QWidget *owner) : QScrollArea(owner)
{
}

bool TJvDesignScrollBox::focusNextPrevChild(bool next)
{
    // The standard box would call ensureWidgetVisible on the new focus widget here.
    return QWidget::focusNextPrevChild(next);
}
