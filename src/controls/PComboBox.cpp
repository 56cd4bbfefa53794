#include "PComboBox.h"

#include "PrintItem.h"

TPCostomComboBox::TPCostomComboBox(QWidget *owner) : TQelvPrintableControl<TXComboBox>(owner)
{
    // A drop-down list: the user can only pick, not type.
    setEditable(false);
    Font.SetColor(0);
    RefreshFont();
    RegisterDesignedControl();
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
