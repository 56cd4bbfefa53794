#include "PComboBox.h"

#include "PrintItem.h"

#include <QStyleOption>
#include <QStylePainter>

namespace {
// Styles may paint a combo box through a picture of its whole size, made again on every paint once
// it is too large to keep (Fusion does: a box at the largest size cost seconds and half a gigabyte a
// paint). Past this many pixels the box is drawn from primitives that paint straight to the screen.
constexpr qint64 MaxStyledPixels = 1 << 20;
} // namespace

TPCostomComboBox::TPCostomComboBox(QWidget *owner) : TQelvPrintableControl<TXComboBox>(owner)
{
    // A drop-down list: the user can only pick, not type.
    setEditable(false);
    Font.SetColor(0);
    RefreshFont();
    RegisterDesignedControl();
}

void TPCostomComboBox::paintEvent(QPaintEvent *event)
{
    if (qint64(width()) * height() <= MaxStyledPixels) {
        TXComboBox::paintEvent(event);
        return;
    }
    // The same parts, each costing what the paint's region holds: the panel flat in the button
    // colour inside the style's frame, the arrow in a square around its place, the text as ever.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.fillRect(rect().adjusted(1, 1, -1, -1), option.palette.button());
    QStyleOptionFrame frame;
    frame.QStyleOption::operator=(option);
    frame.lineWidth = 1;
    frame.state &= ~QStyle::State_HasFocus;
    painter.drawPrimitive(QStyle::PE_FrameLineEdit, frame);
    const QRect arrowPlace = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    QStyleOption arrow = option;
    arrow.rect = QRect(0, 0, arrowPlace.width(), qMin(arrowPlace.width(), arrowPlace.height()));
    arrow.rect.moveCenter(arrowPlace.center());
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

std::unique_ptr<TQelvBaseDesigned> TPCostomComboBox::NewDesign()
{
    return std::make_unique<TPComboBoxDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCostomComboBox::NewPrintData()
{
    return std::make_unique<TPComboBoxPrintData>(this);
}

void TPCostomComboBox::RegisterPublished()
{
    using C = TPCostomComboBox;
    RegisterPublishedProperties(&staticMetaObject, {
        NumProperty<C>("TextStyle", [](const C *c) { return c->TextStyle; }, [](C *c, qint64 v) { c->TextStyle = int(v); }),
        IdPublished<C>(),
        PaperIndexPublished<C>(),
    });
}

void TPComboBoxDesigned::GetHelpText(QString &text)
{
    text = QStringLiteral("列表框") + ControlNameTail(FControl);
}

void TPComboBoxDesigned::RegisterPublished()
{
    using D = TPComboBoxDesigned;
    QList<TPublishedProperty> rows;
    rows << NumProperty<D>("TextStyle", [](const D *d) { return d->Control()->TextStyle; },
                           [](D *d, qint64 v) { d->Control()->TextStyle = int(v); });
    rows << FontStylePublished<D>();
    rows << BoundsPublished<D>("Top", TBoundsEdge::Top) << BoundsPublished<D>("Left", TBoundsEdge::Left)
         << BoundsPublished<D>("Height", TBoundsEdge::Height) << BoundsPublished<D>("Width", TBoundsEdge::Width)
         << FontExtStylePublished<D>() << ControlNamePublished<D>() << ControlIdPublished<D>() << FontColorPublished<D>();
    RegisterPublishedProperties(&staticMetaObject, rows);
}

PrintItem TPComboBoxPrintData::GetPrintItem(int)
{
    const QString text = FControl->currentText();
    // Kept as stored templates print it: no alignment and no rotation, while the rectangle still
    // turns with the kept rotation.
    TPrintItemRecipe recipe;
    recipe.Rotatable = false;
    recipe.WithHAlign = false;
    recipe.DataSize = int(PrintTextByteSize(text));
    PrintItem item = NewControlPrintItem(FControl, FControl->GetDesign(), recipe);
    item.SetRotation(0);
    SetPrintItemText(item, text);
    return item;
}
