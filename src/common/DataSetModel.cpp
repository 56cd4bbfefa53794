/*
 * Presents a TDataSet's view rows as a Qt table, one column per TDbGridColumn, and keeps the
 * dataset's current row and each bound view's current index in step in both directions. Dataset
 * events arrive through DataEvent. Single-row inserts and deletes, appended pages, row value
 * changes and scrolls are applied one by one while the cached FRowCount agrees with the dataset;
 * anything else resets the model. FSyncing is set while the model moves a view's current index
 * itself, so that ViewCurrentChanged does not send the move back to the dataset. Edits from a view
 * run as Edit, set value, Post on the dataset row that the view's index names.
 */
#include "DataSetModel.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>

TDataSetModel::TDataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

TDataSetModel::~TDataSetModel()
{
    // Unhooks from the dataset so it no longer sends events to a destroyed model.
    MoveLink(FDataSet, nullptr);
}

void TDataSetModel::SetDataSet(TDataSet *dataSet)
{
    // Setting the same dataset again does nothing; a real change is handled as a layout change,
    // which rebuilds default columns and resets the rows.
    if (!MoveLink(FDataSet, dataSet))
        return;
    DataEvent(deLayoutChange, 0);
}

void TDataSetModel::SetColumns(const QList<TDbGridColumn> &columns)
{
    // A reset drops each view's current index, so widths and hidden columns are applied again
    // afterwards and the views are put back on the dataset's row.
    beginResetModel();
    FColumns = columns;
    FOwnColumns = true;
    endResetModel();
    ApplyToViews();
    SyncViewsToDataSet();
}

void TDataSetModel::ClearColumns()
{
    beginResetModel();
    FOwnColumns = false;
    // Rebuilt inside the reset, so no view sees the column count change between begin and end.
    RebuildDefaultColumns();
    endResetModel();
    ApplyToViews();
    SyncViewsToDataSet();
}

void TDataSetModel::ColumnsChanged()
{
    // The column count has not changed, so refreshing the headers and reapplying widths is enough,
    // without a reset.
    emit headerDataChanged(Qt::Horizontal, 0, int(FColumns.size()) - 1);
    ApplyToViews();
}

void TDataSetModel::RebuildDefaultColumns()
{
    FColumns.clear();
    if (!FDataSet || !FDataSet->Active())
        return;
    for (int i = 0; i < FDataSet->FieldCount(); ++i) {
        const TField *field = FDataSet->Fields(i);
        TDbGridColumn column;
        column.FieldName = field->FieldName();
        column.Visible = field->Visible();
        // Roughly 8 pixels per character, clamped: a width of 10 gives 80, 2 gives 40 and 50 gives
        // 240.
        column.Width = qBound(40, field->DisplayWidth() * 8, 240);
        if (IsIntegerFieldType(field->DataType()) || IsFloatFieldType(field->DataType()))
            column.Alignment = Qt::AlignRight | Qt::AlignVCenter;
        FColumns.append(column);
    }
}

TField *TDataSetModel::ColumnField(int column) const
{
    if (!FDataSet || !FDataSet->Active() || column < 0 || column >= FColumns.size())
        return nullptr;
    // A missing field or a closed dataset gives nullptr; data, flags and setData then show, allow
    // or change nothing for that column.
    return FDataSet->FindField(FColumns[column].FieldName.trimmed());
}

void TDataSetModel::BindView(QAbstractItemView *view)
{
    // setModel creates the view's selection model, so the connection has to come after it.
    view->setModel(this);
    FViews.append(view);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { ViewCurrentChanged(current); });
    ApplyToViews();
    SyncViewsToDataSet();
}

void TDataSetModel::ApplyToViews()
{
    // A view that has been destroyed leaves a null QPointer, which neither cast accepts, so it is
    // skipped.
    for (const QPointer<QAbstractItemView> &view : FViews) {
        if (auto *table = qobject_cast<QTableView *>(view.data())) {
            const THeaderSizing sizing(table->horizontalHeader());
            for (int i = 0; i < FColumns.size(); ++i) {
                table->setColumnHidden(i, !FColumns[i].Visible);
                table->setColumnWidth(i, FColumns[i].Width);
            }
        } else if (auto *tree = qobject_cast<QTreeView *>(view.data())) {
            const THeaderSizing sizing(tree->header());
            for (int i = 0; i < FColumns.size(); ++i) {
                tree->setColumnHidden(i, !FColumns[i].Visible);
                tree->setColumnWidth(i, FColumns[i].Width);
            }
        }
    }
}

void TDataSetModel::SyncViewsToDataSet()
{
    // ActiveRow also covers a row being inserted, so the view marks it too.
    const int row = (FDataSet && FDataSet->Active()) ? FDataSet->ActiveRow() : -1;
    FSyncing = true;
    for (const QPointer<QAbstractItemView> &view : FViews) {
        if (!view || !view->selectionModel())
            continue;
        QItemSelectionModel *selection = view->selectionModel();
        // No current row, or a row the model does not yet count: the view's current index is
        // cleared.
        if (row < 0 || row >= FRowCount) {
            selection->clearCurrentIndex();
            continue;
        }
        // Already on the row: the view keeps its column and selection untouched.
        if (selection->currentIndex().row() == row)
            continue;
        // Keeps the view's column but steps right past hidden ones, stopping at the last column
        // even if it is hidden; for example, column 0 hidden and 1 visible gives 1.
        int column = qMax(0, selection->currentIndex().column());
        while (column < FColumns.size() - 1 && !FColumns[column].Visible)
            ++column;
        selection->setCurrentIndex(index(row, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    FSyncing = false;
}

void TDataSetModel::ViewCurrentChanged(const QModelIndex &current)
{
    // A cleared current index (invalid) never moves the dataset.
    if (FSyncing || !FDataSet || !FDataSet->Active() || !current.isValid())
        return;
    if (current.row() == FDataSet->ActiveRow())
        return;
    // SetRecNo is 1-based; the scroll it causes comes back as deDataSetScroll and syncs every
    // view.
    FDataSet->SetRecNo(current.row() + 1);
}

void TDataSetModel::DataSetDestroyed(TDataSet *)
{
    beginResetModel();
    FDataSet = nullptr;
    FRowCount = 0;
    // Persistent columns survive the dataset going away; default ones describe its fields, so they
    // go with it.
    if (!FOwnColumns)
        FColumns.clear();
    endResetModel();
}

void TDataSetModel::DataEvent(TDataEvent event, int info)
{
    const int rows = (FDataSet && FDataSet->Active()) ? FDataSet->ViewRowCount() : 0;
    switch (event) {
    case deRowInserted:
        // Applied one row at a time only when the counts agree, e.g. FRowCount 5, rows 6, info 0
        // to 5; any other case falls through to a reset.
        if (rows == FRowCount + 1 && info >= 0 && info <= FRowCount) {
            beginInsertRows(QModelIndex(), info, info);
            FRowCount = rows;
            endInsertRows();
            SyncViewsToDataSet();
            return;
        }
        break;
    case deRowDeleted:
        if (rows == FRowCount - 1 && info >= 0 && info < FRowCount) {
            beginRemoveRows(QModelIndex(), info, info);
            FRowCount = rows;
            endRemoveRows();
            SyncViewsToDataSet();
            return;
        }
        break;
    case deRowsAppended:
        // The new rows must start right after the cached last row, or the model resets.
        if (rows > FRowCount && info == FRowCount) {
            beginInsertRows(QModelIndex(), FRowCount, rows - 1);
            FRowCount = rows;
            endInsertRows();
            SyncViewsToDataSet();
            return;
        }
        break;
    case deFieldChange: case deRecordChange: case deUpdateState: {
        // A count mismatch means the model is out of step, so it resets instead of signalling one
        // row.
        if (rows != FRowCount)
            break;
        const int row = FDataSet ? FDataSet->ActiveRow() : -1;
        if (row >= 0 && row < FRowCount && !FColumns.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(FColumns.size()) - 1));
        // A field change leaves the position alone; the other events can come with a different
        // active row, so the views follow it.
        if (event != deFieldChange)
            SyncViewsToDataSet();
        return;
    }
    case deDataSetScroll:
        if (rows != FRowCount)
            break;
        SyncViewsToDataSet();
        emit CurrentRowChanged(FDataSet ? FDataSet->ActiveRow() : -1);
        return;
    default:
        break;
    }
    // Layout, whole-set changes and anything out of step: start over.
    beginResetModel();
    // Persistent columns are kept; default ones are rebuilt on a layout change or when none exist
    // yet.
    if (!FOwnColumns && (event == deLayoutChange || FColumns.isEmpty()))
        RebuildDefaultColumns();
    FRowCount = rows;
    endResetModel();
    ApplyToViews();
    SyncViewsToDataSet();
    emit CurrentRowChanged(FDataSet && FDataSet->Active() ? FDataSet->ActiveRow() : -1);
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FRowCount;
}

bool TDataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && FDataSet && FDataSet->CanFetchMore();
}

void TDataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && FDataSet)
        FDataSet->FetchMore();
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= FRowCount)
        return QVariant();
    const TDbGridColumn &column = FColumns.at(index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column.Alignment);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const TField *field = ColumnField(index.column());
    if (!field)
        return QVariant();
    const QVariant value = FDataSet->ValueAt(index.row(), field->Index());
    // Display shows the field's formatted text; Edit gives editors the stored value.
    return role == Qt::DisplayRole ? QVariant(field->DisplayTextOf(value)) : value;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= FColumns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role != Qt::DisplayRole)
        return QVariant();
    const TDbGridColumn &column = FColumns[section];
    if (!column.Title.isEmpty())
        return column.Title;
    const TField *field = ColumnField(section);
    // Title wins, then the field's display label, then the bare field name when the field is
    // missing.
    return field ? field->DisplayLabel() : column.FieldName;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const TField *field = ColumnField(index.column());
    // Editable only with a found, writable field on a dataset that can be modified.
    if (field && !field->ReadOnly() && FDataSet->CanModify())
        result |= Qt::ItemIsEditable;
    return result;
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    TField *field = ColumnField(index.column());
    if (!field)
        return false;
    try {
        // Moves the dataset first, so Edit and Post act on the row the view edited.
        if (FDataSet->ActiveRow() != index.row())
            FDataSet->SetRecNo(index.row() + 1);
        FDataSet->Edit();
        // Text goes through SetAsString so the field converts it to its own type.
        if (value.typeId() == QMetaType::QString)
            field->SetAsString(value.toString());
        else
            field->SetValue(value);
        FDataSet->Post();
        return true;
    } catch (const std::exception &) {
        // A failure raised as std::exception while moving, editing, setting or posting cancels the
        // edit, and the view is told the edit did not take.
        FDataSet->Cancel();
        return false;
    }
}

THeaderSizing::THeaderSizing(QHeaderView *header) : FHeader(header)
{
    // A header whose updates are off only records a resize; one already off is left as it is.
    FShowing = header && header->updatesEnabled();
    if (FShowing)
        header->setUpdatesEnabled(false);
}

THeaderSizing::~THeaderSizing()
{
    // Only turns updates back on if this object turned them off, and not for a header that has
    // since been deleted.
    if (FShowing && FHeader)
        FHeader->setUpdatesEnabled(true);
}

TDataSetModel *DataSetModelOf(const QAbstractItemView *view)
{
    if (!view)
        return nullptr;
    QAbstractItemModel *model = view->model();
    // Unwraps any chain of proxy models down to the source model.
    while (auto *proxy = qobject_cast<QAbstractProxyModel *>(model))
        model = proxy->sourceModel();
    return qobject_cast<TDataSetModel *>(model);
}
