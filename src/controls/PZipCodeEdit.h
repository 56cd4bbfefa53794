#pragma once
#include "QelvDataBind.h"
#include "QelvControlBase.h"
#include "XStandard.h"

#include <QList>
#include <QToolButton>
#include <functional>

class QRegularExpressionValidator;
class TPZipCodeEditDesigned;

// A row of one-character cells on a panel, each printed into its own box: the zip code control and
// the framework of the currency, ID-card, password and cash-on-delivery kinds, which override the
// virtual slots below.
class TPCustomZipCodeEdit : public TQelvPrintableControl<QWidget> {
    Q_OBJECT
public:
    // The cells take font and colours from the control, so a new cell needs no writes of its own; a
    // kind with other visible parts (the cash-on-delivery edit's input box) gives each cell its own.
    explicit TPCustomZipCodeEdit(QWidget *owner = nullptr, bool cellsShareLook = true);
    ~TPCustomZipCodeEdit() override;

    // The virtual slots of the family, with the zip code control's behaviour.
    virtual void AllocCells();
    virtual int CellCount() const { return 6; }
    virtual QString ButtonHint() const { return QStringLiteral("选择邮政编码"); }
    virtual void InitCell(TXEdit *) {}
    virtual void SetValueText(const QString &text) { SetZipCodeStr(text); }
    virtual int DefaultStoreFlag() const { return AsAddrPaser ? 15 : 106; }
    virtual void SetStoreFlag(int flag) { FStoreFlag = flag; }
    virtual QString GetValueText() const;
    virtual int CellsAreaWidth() const { return width() - 1; }
    virtual void BuildCells();
    virtual void FreeCells();

    void Refresh() override { RefreshView(); }

    int CellsLength() const { return int(FCells.size()); }
    TXEdit *Cells(int index) const { return FCells.value(index); }
    int FirstNonZeroCell() const;
    void GetCellText(QString &text) const;
    void SetOnBtnClick(std::function<void()> handler);
    void SetZipCodeStr(const QString &value);
    QString ZipCodeStr() const { return FZipCodeStr; }
    void HideButton() { FButton->hide(); }
    qint64 CellsAmount() const;
    void SetLettersAllowed(bool value);
    void SetFlatStyle(bool value);
    bool FlatStyle() const { return FFlatStyle; }
    void ArrangeCells();
    void RefreshView();
    bool Updating() const { return FUpdating; }

    int TextStyle() const { return FTextStyle; }
    void SetTextStyle(int value) { FTextStyle = value; }
    int ZipCodeEditWidth() const { return FZipCodeEditWidth; }
    void SetZipCodeEditWidth(int value);

    bool AsAddrPaser = false;
    int PrintCellOffSetX = 0;
    // The print rules the currency edit switches on.
    bool DecimalPoint = false;   // BoPrintDot
    bool CurrencySign = false;   // BoPrintMoney
    bool ZeroFill = false;       // BoPrintZero2

    static void RegisterPublished();

protected:
    std::unique_ptr<TQelvBaseDesigned> NewDesign() override;
    std::unique_ptr<TQelvBasePrint> NewPrintData() override;
    void FontChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Called once the subclass is fully built: the first cells and their layout.
    void RebuildCells();
    // Gives empty cells of the right number the state new ones start with; false (nothing done)
    // when the number differs or a cell holds text.
    bool RenewCells();
    // Handles a key pressed in cell k; true when the key is cancelled.
    bool CellKeyPress(int k, QKeyEvent *key);

    QList<TXEdit *> FCells;
    bool FCellsAtTop = false;
    int FLeftMargin = 4;
    int FMinimumSlots = 6;
    std::function<void()> FCellChangeHandler;
    bool FMarkFractionCells = false;
    // Cell 18 holds the check character of an ID number (ID-card edit only).
    bool FCheckDigitCell = false;
    int FStoreFlag = -1;
    QToolButton *FButton = nullptr;

private:
    void CellEdited();
    void SetUpCell(TXEdit *cell, int index);
    void SetDigitsOnly(TXEdit *cell, bool digitsOnly);
    TColor NewCellColor(int index) const;
    // The background of the cells without a colour of their own.
    TColor SharedCellColor() const;
    // The control's font, font colour and shared background, when its cells share its look.
    void ApplySharedLook();
    void SetCellLook(TXEdit *cell, int index);
    void ApplyCellLook();
    const bool FCellsShareLook;
    QRegularExpressionValidator *FDigitValidator = nullptr;
    int FTextStyle = 0;
    int FZipCodeEditWidth = 12;
    QString FZipCodeStr;
    bool FUpdating = false;
    bool FFlatStyle = false;
    bool FLettersAllowed = false;
};

class TQELVZipCodeEdit : public TPCustomZipCodeEdit {
    Q_OBJECT
public:
    explicit TQELVZipCodeEdit(QWidget *owner = nullptr) : TPCustomZipCodeEdit(owner) { RebuildCells(); }
};

// The design object of every cell kind: the font rows, the bounds, the address flag, the print
// offset and the store flag (the control's DefaultStoreFlag / SetStoreFlag).
class TPZipCodeEditDesigned : public TQelvFontDesigned, public IQELVDBStore, public TQelvDataBindFields {
    Q_OBJECT
public:
    explicit TPZipCodeEditDesigned(TPCustomZipCodeEdit *control) : TQelvFontDesigned(control), FControl(control) {}
    TPCustomZipCodeEdit *Control() const { return FControl; }

    // IQELVDesign / IQELVTextDesign
    int GetTextStyle() override { return FControl->TextStyle(); }
    void GetHelpText(QString &text) override;
    bool IsTextDesign() override { return false; }
    void SetTextStyle(int style) override { FControl->SetTextStyle(style); }
    void SetFontName(const QString &name) override;
    void SetFontSize(int size) override;
    void SetFontBold(bool value) override;
    void SetFontItalic(bool value) override;
    void SetFontUnderLine(bool value) override;
    void SetFontStrikeOut(bool value) override;
    void SetFontColor(TColor color) override;
    void SetFontExtStyle(int value) override;

    // IQELVDBStore
    int GetStoreValueType() override { return svtText; }
    void GetStoreValue(TDataStoreValue &value) override;
    int GetDbStoreFlag() override { return FControl->DefaultStoreFlag(); }
    void SetDbStoreFlag(int value) override { FControl->SetStoreFlag(value); }
    bool CanStore() override { return true; }
    void SetStoreValue(const TDataStoreValue &value) override { FControl->SetZipCodeStr(value.TextValue); }

    // IQELVDataBind
    void SetBindValue(const QString &value) override;

    // The bounds rows: writing ATop or AHeight also re-arranges the cells.
    void WriteBounds(TBoundsEdge edge, int value);

    static void RegisterPublished();

protected:

private:
    TPCustomZipCodeEdit *FControl;
};

// One text item per cell.
class TPZipCodeEditPrintData : public TQelvBasePrint, public IQELVPrintData {
public:
    explicit TPZipCodeEditPrintData(TPCustomZipCodeEdit *control) : FControl(control) {}
    int GetPrintItemCount() override { return FControl->CellsLength(); }
    PrintItem GetPrintItem(int index) override { return CellPrintItem(index); }
    // The cell-edit item of cell k, with the decimal point, zero fill and currency sign rules.
    PrintItem CellPrintItem(int k);

protected:
    TPCustomZipCodeEdit *FControl;
};

// The kind caption of a cell control's design object, chosen by its class name.
QString CellKindCaption(const QWidget *control);
// The joined cell text read as a number: optional leading blanks then digits only (64-bit).
bool IsCellNumberText(const QString &text);
