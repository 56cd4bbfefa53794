#pragma once
#include "Colors.h"
#include "DataSetModel.h"

#include <QFont>
#include <QImage>
#include <QTableView>
#include <functional>

class QPainter;
class TCustomWEnkDbGrid;
class TCustomWenkMemoryData;
class TWenkGridCorner;
class TWenkGridFooter;

// The colour with its HLS lightness (0-240 scale) moved by luminance, clamped to the scale.
QColor ColorShadow(const QColor &color, int luminance);
QColor ColorShadow(TColor color, int luminance);

// Grid options, as the forms set and test them.
enum TDBGridOption : unsigned {
    dgEditing = 0x1,
    dgAlwaysShowEditor = 0x2,
    dgTitles = 0x4,
    dgIndicator = 0x8,
    dgColumnResize = 0x10,
    dgColLines = 0x20,
    dgRowLines = 0x40,
    dgTabs = 0x80,
    dgRowSelect = 0x100,
    dgAlwaysShowSelection = 0x200,
    dgConfirmDelete = 0x400,
    dgCancelOnExit = 0x800,
    dgMultiSelect = 0x1000,
    dgTitleClick = 0x2000,
    dgTitleHotTrack = 0x4000,
};
enum TGridDrawingStyle { gdsClassic, gdsThemed, gdsGradient };

// A field's footer total: the text shown under its column.
struct TFooterItem {
    QString FieldName;
    QString TotalText;
};

using TBoShowFooter = std::function<bool(const QString &fieldName)>;
using TOnGetCalcHelpField = std::function<QString(const QString &fieldName)>;
// Called before each total is drawn; boDoDraw set: the handler drew it and nothing more is drawn.
using TOnDrawFooter = std::function<void(QPainter *canvas, const QRect &rect, const QString &footerStr,
                                         bool &boCanvasChange, bool &boDoDraw)>;
// The clicked column (index into the grid's columns).
using TDBGridClickEvent = std::function<void(int column)>;
// After a data cell is drawn: the painter, the cell, the column, its field (may be null), selected.
using TDrawColumnCellEvent = std::function<void(QPainter *canvas, const QRect &rect, int column, TField *field,
                                                bool selected)>;

// The grid's link to its dataset: passes each data event on to the grid, marked busy meanwhile.
class TWenkGridDataLink : public TDataLink {
public:
    explicit TWenkGridDataLink(TCustomWEnkDbGrid *grid) : FGrid(grid) {}
    ~TWenkGridDataLink() override;
    TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *dataSet);
    bool Busy() const { return FBusy; }

    void DataEvent(TDataEvent event, int info) override;
    void DataSetDestroyed(TDataSet *dataSet) override;

private:
    TCustomWEnkDbGrid *FGrid;
    TDataSet *FDataSet = nullptr;
    bool FBusy = false;
};

// The in-house data grid over any dataset of the framework. Over a memory dataset it sorts on
// title clicks, shows the record count in the corner, marks the sorted column and the search
// column, and can show a footer of column totals.
class TCustomWEnkDbGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int FooterClientReduction = 26;
    static constexpr int FooterHeight = 33;
    static constexpr TColor SearchColumnColor = 16703187;   // RGB 211, 222, 254
    static constexpr TColor SortMarkColor = 6777684;        // RGB 84, 107, 103

    explicit TCustomWEnkDbGrid(QWidget *owner = nullptr);
    ~TCustomWEnkDbGrid() override;

    // The data source: any dataset; the grid's special looks need a TCustomWenkMemoryData.
    TDataSet *DataSet() const { return FDataLink.DataSet(); }
    void SetDataSet(TDataSet *dataSet);
    TDataSetModel *Model() const { return FModel; }
    // The dataset as an open memory dataset, else nullptr.
    TCustomWenkMemoryData *OpenMemoryData() const;
    TWenkGridDataLink &DataLink() { return FDataLink; }

    // Columns: without a list of its own the grid shows every field.
    int ColumnCount() const { return int(FModel->Columns().size()); }
    TDbGridColumn &Columns(int index) { return FModel->Column(index); }
    void SetColumns(const QList<TDbGridColumn> &columns) { FModel->SetColumns(columns); AutoSize(); }
    void ColumnsChanged() { FModel->ColumnsChanged(); AutoSize(); }
    // Every column back at its set width; with auto-sized columns the grid's next resize shares
    // the width out again.
    void ShowSetWidths();
    TField *ColumnField(int column) const { return FModel->ColumnField(column); }

    unsigned Options() const { return FOptions; }
    void SetOptions(unsigned options);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly);
    int IndicatorWidth() const { return 90; }
    // What a layout change re-applies: the indicator's width and the title row's least height.
    void ApplyLayoutRules();
    bool ShowSearch() const { return FShowSearch; }
    void SetShowSearch(bool show);
    bool AutoSizeColumns() const { return FAutoSizeColumns; }
    void SetAutoSizeColumns(bool on);
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int height);
    TGridDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TGridDrawingStyle style);
    TColor GradientStartColor() const { return FGradientStartColor; }
    void SetGradientStartColor(TColor color);
    TColor GradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor color);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor color) { FFixedColor = color; }
    QFont TitleFont() const { return FTitleFont; }
    void SetTitleFont(const QFont &font);

    bool ShowFooter() const { return FShowFooter; }
    void SetShowFooter(bool show);
    TColor FooterShadowStartColor = 14606046;
    TColor FooterShadowEndColor = 14606046;
    int FooterShadowStartLuminance = 10;
    int FooterShadowEndLuminance = -20;
    QString ShowTotalInfoFieldName;
    QImage ArrowImage;          // kept for the forms that set it; nothing draws it
    QString GridId;
    TBoShowFooter BoShowFooter;
    TOnGetCalcHelpField OnGetCalcHelpField;
    TOnGetCalcHelpField OnGetFooterHelpString;
    TOnDrawFooter OnDrawFooter;
    TDrawColumnCellEvent OnDrawColumnCell;

    // Reading gives the grid's own sort handler; a handler written is kept but title clicks sort.
    TDBGridClickEvent OnTitleClick() const;
    void SetOnTitleClick(const TDBGridClickEvent &handler) { FStoredTitleClick = handler; }

    // The mouse wheel scrolls only with this flag (the lookup pop-up sets it).
    bool MouseWheelEnabled() const { return FMouseWheel; }
    void SetMouseWheelEnabled(bool on) { FMouseWheel = on; }

    // Empty without the footer; else below the client area, as wide as the grid, 33 pixels high
    // (grid coordinates).
    virtual QRect FooterRect() const;
    // The area the rows and the indicator use (grid coordinates): 26 pixels lower with the footer.
    QRect ClientRect() const;
    void CalcFooterTotals();
    void UpdateFooter() { CalcFooterTotals(); UpdateFooterArea(); }
    const QList<TFooterItem> &FooterList() const { return FFooterList; }
    // The total text of a field; empty when it has none.
    QString FooterText(const QString &fieldName) const;

    // The title-click sort: ascending first, then alternating; the current row stays.
    void SortClick(int column);
    // What the form loader calls once the properties are read.
    void Loaded();
    // The corner text ("%d 条记录"); empty when the grid shows none.
    QString CornerText() const;
    // The search field of an open memory dataset ("" otherwise).
    QString CurrentSearchField() const;

    // Called by the data link for every data event.
    void LinkDataEvent(TDataEvent event, int info);
    void LinkDataSetDestroyed();

protected:
    void updateGeometries() override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    friend class TWenkGridFooter;
    friend class TWenkGridCorner;
    void PaintFooter(QPainter &painter, const QRect &footer);
    void UpdateFooterArea();
    void ApplyOptions();
    void AutoSize();

    TWenkGridDataLink FDataLink;
    TDataSetModel *FModel;
    TWenkGridCorner *FCorner = nullptr;
    TWenkGridFooter *FFooter = nullptr;
    unsigned FOptions = 0;
    bool FReadOnly = false;
    bool FShowSearch = false;
    bool FShowFooter = false;
    bool FAutoSizeColumns = false;
    bool FMouseWheel = false;
    bool FCalculating = false;
    bool FAutoSizing = false;
    TGridDrawingStyle FDrawingStyle = gdsClassic;
    TColor FGradientStartColor = clWhite;
    TColor FGradientEndColor = 0x00BCB9B3;
    TColor FColor = clWindow;
    TColor FFixedColor = clBtnFace;
    QFont FTitleFont;
    QList<TFooterItem> FFooterList;
    TDBGridClickEvent FStoredTitleClick;
};

// The grid the forms place; the lookup combobox makes one for its pop-up.
class TWenkDbGrid : public TCustomWEnkDbGrid {
    Q_OBJECT
public:
    using TCustomWEnkDbGrid::TCustomWEnkDbGrid;
};
