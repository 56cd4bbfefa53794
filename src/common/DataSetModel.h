#pragma once
#include "DataSet.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>

class QAbstractItemView;
class QHeaderView;
class QItemSelectionModel;

// One column of a DB grid: which field it shows and how.
struct TDbGridColumn {
    QString FieldName;
    QString Title;          // title caption; empty: the field's display label
    bool Visible = true;
    int Width = 64;         // pixels
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment TitleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The title's own font and colour; without them the grid's title font in black.
    bool TitleFontSet = false;
    QFont TitleFont{};
    QColor TitleColor = Qt::black;
};

// The Qt model over any dataset, with a DB grid's column list. It follows the dataset (edits,
// inserts, deletes, the current row) and moves the dataset when a bound view's current row
// changes. It stays silent while the dataset's controls are disabled and catches up after.
class TDataSetModel : public QAbstractTableModel, private TDataLink {
    Q_OBJECT
public:
    explicit TDataSetModel(QObject *parent = nullptr);
    ~TDataSetModel() override;

    TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *dataSet);

    // Columns: without a list of its own the grid shows every field of the open dataset.
    const QList<TDbGridColumn> &Columns() const { return FColumns; }
    void SetColumns(const QList<TDbGridColumn> &columns);   // persistent columns
    void ClearColumns();                                    // back to one column per field
    bool HasOwnColumns() const { return FOwnColumns; }
    TDbGridColumn &Column(int index) { return FColumns[index]; }
    void ColumnsChanged();                                  // after editing Column(i) in place
    TField *ColumnField(int column) const;                  // nullptr when the field is missing

    // Shows the model in a view, applies widths and hidden columns, and keeps the view's
    // current row and the dataset's current row together.
    void BindView(QAbstractItemView *view);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // A dataset that fetches page by page gets its next rows when a view reaches its last row.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void CurrentRowChanged(int row);        // the dataset's current row (0-based, -1 none)

private:
    void DataEvent(TDataEvent event, int info) override;
    void DataSetDestroyed(TDataSet *dataSet) override;
    void RebuildDefaultColumns();
    void ApplyToViews();
    void SyncViewsToDataSet();
    void ViewCurrentChanged(const QModelIndex &current);

    TDataSet *FDataSet = nullptr;
    QList<TDbGridColumn> FColumns;
    bool FOwnColumns = false;
    int FRowCount = 0;
    bool FSyncing = false;
    QList<QPointer<QAbstractItemView>> FViews;
};

// While it lives, a header takes section sizes and hidden sections without showing them, and shows
// them all when it ends. A header that shows each resize works out every section's position again,
// so sizing a wide grid column by column would cost the square of its column count.
class THeaderSizing {
public:
    explicit THeaderSizing(QHeaderView *header);
    ~THeaderSizing();
    THeaderSizing(const THeaderSizing &) = delete;
    THeaderSizing &operator=(const THeaderSizing &) = delete;

private:
    QPointer<QHeaderView> FHeader;
    bool FShowing = false;
};

// The model behind a view (also through proxy models); nullptr when it has none.
TDataSetModel *DataSetModelOf(const QAbstractItemView *view);
