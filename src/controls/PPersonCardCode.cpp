/*
 * Sets up two cell-edit controls built on the zip-code cell edit. The ID-card edit turns on its
 * check-digit cell and allows letters once the base has built the cells. The password edit removes
 * each cell's validator and masks the cell, and rebuilds the cells when EditLen changes outside
 * the designer. Its designed object stores nothing, and its print items are marked secret.
 */
#include "PPersonCardCode.h"

#include "PrintItem.h"
#include "SecretPrintItems.h"

TCustomPersonCardCodeEdit::TCustomPersonCardCodeEdit(QWidget *owner) : TPCustomZipCodeEdit(owner)
{
    // Set before RebuildCells, so the cells are built with the check-digit cell included.
    FCheckDigitCell = true;
    RebuildCells();
}

void TCustomPersonCardCodeEdit::BuildCells()
{
    TPCustomZipCodeEdit::BuildCells();
    // Called after the base has created the cells, so the setting applies to the new cells.
    SetLettersAllowed(true);
}

TCustomPassWordEdit::TCustomPassWordEdit(QWidget *owner) : TPCustomZipCodeEdit(owner)
{
    // EditLen is 0 while the cells are first built: a new password edit has no cells.
    RebuildCells();
}

void TCustomPassWordEdit::InitCell(TXEdit *cell)
{
    // With no validator, any character can be typed into the cell.
    cell->setValidator(nullptr);
    cell->setEchoMode(QLineEdit::Password);
}

void TCustomPassWordEdit::SetEditLen(int value)
{
    // Only the upper bound is applied: 40 is held as 32.
    FEditLen = qMin(value, MaxEditLen);
    // In the designer only the length is recorded; the existing cells are left as they are.
    if (!DesignerOpen) {
        FreeCells();
        BuildCells();
        ArrangeCells();
    }
}

std::unique_ptr<TQelvBaseDesigned> TCustomPassWordEdit::NewDesign()
{
    return std::make_unique<TPPassWordEditDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TCustomPassWordEdit::NewPrintData()
{
    return std::make_unique<TPPassWordEditPrintData>(this);
}

void TPPassWordEditDesigned::GetStoreValue(TDataStoreValue &value)
{
    // A cleared value of text type, so a store reads empty text and never the password.
    value.Clear();
    value.ValueType = svtText;
}

void TPPassWordEditDesigned::RegisterPublished()
{
    using D = TPPassWordEditDesigned;
    RegisterPublishedProperties(&staticMetaObject, {
        NumProperty<D>("EditLen", [](const D *d) { return d->PasswordControl()->EditLen(); },
                       [](D *d, qint64 v) { d->PasswordControl()->SetEditLen(int(v)); }),
    });
}

PrintItem TPPassWordEditPrintData::GetPrintItem(int index)
{
    PrintItem item = CellPrintItem(index);
    // A null item passes through unmarked.
    if (!item.IsNull())
        MarkSecretPrintItem(item);
    return item;
}
