/*
 * Loads the rows of a template's bound data source into an in-memory dataset and shows them in a
 * grid with a print check box per row. The source is an Excel workbook, a CSV file or a connection
 * string. OpenBoundData reads the binding row from PP_DataBind and opens the source. It copies the
 * rows into ExcelTabel2 while that dataset's scroll and open handlers are detached, then runs
 * ExcelTabel2AfterOpen, which builds the columns and marks every row for printing. Scrolling fills
 * the page through ExcelTabel2AfterScroll unless ExcelRowFill is off; TExcelRowWalkGuard turns it
 * off while code walks the rows. SetUpExcelGrid must create the grid, connection and query before
 * anything else runs, and OpenBoundData calls it first.
 */
#include "MainExcelRows.h"
#include "Main.h"

#include "AdoConnection.h"
#include "AppFolder.h"
#include "Colors.h"
#include "DialogUi.h"
#include "QELVControlComm.h"
#include "Base64.h"
#include "DesignedControls.h"
#include "ExcelHelp.h"
#include "FireBirdDb.h"
#include "FrmDataBind.h"
#include "HintEdit.h"
#include "MessageBoxes.h"
#include "MessageSink.h"
#include "PlainText.h"
#include "ProcessValues.h"
#include "ProgramOptions.h"
#include "SettingsXml.h"
#include "SystemFunctions.h"
#include "TemplateXml.h"
#include "WaitFrmUtils.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeWidget>
#include <QWheelEvent>

// Read by ExcelTabel2AfterScroll: while false, moving between rows does not fill the page.
// TExcelRowWalkGuard clears it for the length of a walk and puts the previous value back.
bool ExcelRowFill = true;

namespace {

// The print selection field. RowPrintField falls back to the double-quoted form when the plain
// name is absent.
const QString kPrintField = QStringLiteral("BoPrint");
const QString kQuotedPrintField = QStringLiteral("\"BoPrint\"");

// Runs the function when it goes out of scope, on every path.
template <class F>
struct TOnExit {
    // The action is held in the object and called from the destructor, so early returns and
    // exceptions both run it.
    F Action;
    ~TOnExit() { Action(); }
};
// Deduction guide, so that `TOnExit x{lambda}` works without naming the lambda's type.
template <class F>
TOnExit(F) -> TOnExit<F>;

// Result of a binding lookup. When no row is found, Found stays false, Kind stays 0 and Value
// stays empty, so a caller that ignores Found sees kind 0 with an empty path.
struct TSourceRow {
    bool Found = false;
    int Kind = 0;
    QString Value;
};

// Matches the trimmed id against the trimmed innerid column and reads only the current (first) row
// of the result.
TSourceRow ReadSourceRow(const QString &source)
{
    TSourceRow row;
    TFireBirdQuery *query = NewQuery();
    if (OpenSql(query, QStringLiteral("select * from PP_DataBind where Trim(innerid) = ?"), false, {source.trimmed()})
        && !query->IsEmpty()) {
        row.Found = true;
        row.Kind = query->FieldByName(QStringLiteral("BindType"))->AsInteger();
        row.Value = query->FieldByName(QStringLiteral("BindValue"))->AsString();
    }
    FreeQuery(query);
    return row;
}

// Returns the inner id only when the current tree item's data has Kind 2. Any other item, or none
// at all, gives an empty string, and callers then skip saving.
QString SelectedTemplateInnerId(QTreeWidget *tree)
{
    if (!tree || !tree->currentItem())
        return QString();
    const TRPItem *item = TFrmMain::NodeData(tree->currentItem());
    return item && item->Kind == 2 ? item->InnerId : QString();
}

} // namespace

// ---- guards and the grid

TExcelRowWalkGuard::TExcelRowWalkGuard() : FRowFill(ExcelRowFill), FPause(BoundValuePause)
{
    // The initializers saved both flags before they are cleared here. The destructor restores the
    // saved values, so nested guards unwind back to the outer state.
    ExcelRowFill = false;
    BoundValuePause = false;
}

TExcelRowWalkGuard::~TExcelRowWalkGuard()
{
    ExcelRowFill = FRowFill;
    BoundValuePause = FPause;
}

TExcelDbGrid::TExcelDbGrid(QWidget *owner) : TWenkDbGrid(owner)
{
    setObjectName(QStringLiteral("ExcelGrid"));
    // Together with wheelEvent, which swallows wheel events, this keeps the wheel from scrolling
    // the grid.
    SetMouseWheelEnabled(false);
    // The print column shows only its check box.
    OnDrawColumnCell = [this](QPainter *painter, const QRect &cell, int column, TField *, bool) {
        if (column != CheckBoxColumn())
            return;
        const int row = rowAt(cell.center().y());
        painter->fillRect(cell, palette().base());
        QStyleOptionButton box;
        box.rect = QRect(cell.left() + 4, cell.top() + (cell.height() - 13) / 2, 13, 13);
        box.state = QStyle::State_Enabled
                    | (OnDrawCheckBox && OnDrawCheckBox(this, row) ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
    };
}

// Returns -1 when the check box is hidden or has no field, otherwise the first column whose field
// name matches case-insensitively. Since -1 never equals a real column, mousePressEvent then
// passes every click on.
int TExcelDbGrid::CheckBoxColumn() const
{
    if (!CheckBoxVisible || CheckBoxField.isEmpty())
        return -1;
    for (int c = 0; c < Model()->Columns().size(); ++c)
        if (Model()->Columns()[c].FieldName.compare(CheckBoxField, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// row is zero-based but SetRecNo is one-based, so grid row 0 becomes record 1. The move makes that
// row current before OnCheckBoxClick, which edits the current record, and the repaint shows the
// new state.
void TExcelDbGrid::ClickCheckBox(int row)
{
    TDataSet *dataSet = DataSet();
    if (!dataSet || !dataSet->Active() || row < 0 || row >= dataSet->RecordCount())
        return;
    dataSet->SetRecNo(row + 1);
    if (OnCheckBoxClick)
        OnCheckBoxClick();
    viewport()->update();
}

void TExcelDbGrid::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

// A left click in the print column toggles that row and stops there, so the base grid does not
// handle it. Every other click goes to the base grid.
void TExcelDbGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.column() == CheckBoxColumn() && event->button() == Qt::LeftButton) {
        ClickCheckBox(index.row());
        event->accept();
        return;
    }
    TWenkDbGrid::mousePressEvent(event);
}

// ---- TFrmMain

void TFrmMain::SetUpExcelGrid()
{
    // Runs only once: it returns as soon as ExcelGrid exists.
    if (ExcelGrid)
        return;
    ConnectExcelCommands();
    // Briefly points at DBGrid1's model; it is replaced by ExcelGrid's model further down.
    DataSource1 = DBGrid1 ? qobject_cast<TDataSetModel *>(DBGrid1->model()) : nullptr;
    // Hidden spare grid that shares DBGrid1's model, added to the panel only when the panel has a
    // layout.
    if (!WenkDbGrid1) {
        WenkDbGrid1 = new TWenkDbGrid(DbPanel);
        WenkDbGrid1->setObjectName(QStringLiteral("WenkDbGrid1"));
        WenkDbGrid1->hide();
        if (DbPanel && DbPanel->layout())
            DbPanel->layout()->addWidget(WenkDbGrid1);
        if (DBGrid1)
            WenkDbGrid1->setModel(DBGrid1->model());
    }
    ExcelGrid = new TExcelDbGrid(DbPanel);
    if (DbPanel && DbPanel->layout())
        DbPanel->layout()->addWidget(ExcelGrid);
    DataSource1 = ExcelGrid->Model();
    // Check box painting reads RowCheckState, and a click toggles the print flag of the current
    // record.
    ExcelGrid->OnDrawCheckBox = [this](TExcelDbGrid *grid, int row) { return RowCheckState(grid, row); };
    ExcelGrid->OnCheckBoxClick = [this] { ToggleRowPrintFlag(); };
    ExcelGrid->hide();

    if (!XComboBox1) {
        XComboBox1 = new TXComboBox(DbPanel);
        XComboBox1->setObjectName(QStringLiteral("XComboBox1"));
        XComboBox1->hide();
    }
    if (!ExcelImage) {
        ExcelImage = new QLabel(DbPanel);
        ExcelImage->setObjectName(QStringLiteral("ExcelImage"));
        ExcelImage->hide();
    }
    // AdoTabel keeps a raw pointer into ExcelConn. Both shared pointers are held by the frame, so
    // the connection outlives the query.
    ExcelConn = std::make_shared<TAdoConnection>();
    ExcelConn->LoginPrompt = false;
    AdoTabel = std::make_shared<TAdoQuery>();
    AdoTabel->Connection = ExcelConn.get();
}

void TFrmMain::ConnectExcelCommands()
{
    // Connecting twice would attach duplicate lambdas and run each handler twice per signal, so
    // the flag is set before connecting.
    if (ExcelCommandsConnected)
        return;
    ExcelCommandsConnected = true;
    connect(BitBtn1, &QAbstractButton::clicked, this, [this] { ExcelFindClick(); });
    connect(ReplaceExcelBtn, &QAbstractButton::clicked, this, [this] { ReplaceExcelBtnClick(); });
    connect(CbAddrparser, &QAbstractButton::clicked, this, [this] { CbAddrparserClick(); });
    connect(CbRoatePrint, &QAbstractButton::clicked, this, [this] { CbRoatePrintClick(); });
    connect(EdExcelFind, &QLineEdit::textChanged, this, [this] { EdExcelFindChange(); });
}

// Null when no rows are open. Otherwise returns the plain-named field, or else the quoted one.
TField *TFrmMain::RowPrintField() const
{
    if (!ExcelTabel2 || !ExcelTabel2->Active())
        return nullptr;
    if (TField *field = ExcelTabel2->FindField(kPrintField))
        return field;
    return ExcelTabel2->FindField(kQuotedPrintField);
}

void TFrmMain::SetupExcelRows()
{
    OpenBoundData();
}

bool TFrmMain::ExcelRowsBound() const
{
    for (QWidget *control : CurrentControlList()) {
        // A control counts when its design instance supports IQELVDataBind with bind type 2 and a
        // source that is not blank.
        auto *bind = control ? Supports<IQELVDataBind>(AsInterface(DesignInstanceOf(control))) : nullptr;
        if (bind && bind->GetBindType() == 2 && !bind->GetBindSource().trimmed().isEmpty())
            return true;
    }
    return false;
}

void TFrmMain::OpenBoundData()
{
    SetUpExcelGrid();
    ShowWaitWindow(QStringLiteral("打开绑定的数据 ..."));
    // Runs on every exit, including the early returns and after the catch block: it closes the
    // connection and hides the wait window.
    TOnExit hideWait{[this] {
        if (ExcelConn)
            ExcelConn->Close();
        HideWaitWindow();
    }};

    const QString source = GetBoundSourceName();
    const QString table = GetBoundTableName().toUpper();
    // Nothing to open when no source is set or the source name equals the table name, ignoring
    // case.
    if (source.trimmed().isEmpty() || source.compare(table, Qt::CaseInsensitive) == 0)
        return;

    int kind = 0;
    QString file;
    QStringList tables;
    try {
        // Kind and path come from the binding row. A missing row leaves kind 0 and an empty path.
        const TSourceRow row = ReadSourceRow(source);
        kind = row.Kind;
        file = row.Value;
        ExcelBoundFile = file;
        // Kinds 0 and 2 are files (the button text calls them Excel and CSV). The path goes
        // through LocateBoundWorkbook and the replace button is shown. A missing file logs three
        // lines and returns before the current rows are touched.
        if (kind == 0 || kind == 2) {
            ReplaceExcelBtn->setToolTip(PlainToolTip(QStringLiteral("当前绑定文件位置: \r\n") + file.trimmed()));
            file = LocateBoundWorkbook(file);
            ExcelBoundFile = file;
            ReplaceExcelBtn->setText(kind == 0 ? QStringLiteral("替换Excel文件") : QStringLiteral("替换CSV文件"));
            ReplaceExcelBtn->show();
            cySpeedButton9->show();
            if (!QFileInfo(file).isFile()) {
                const QString what = kind == 0 ? QStringLiteral("Excel") : QStringLiteral("CSV");
                XMemo1->appendPlainText(QStringLiteral("打开模板数据绑定中设置的%1文件错误:").arg(what));
                XMemo1->appendPlainText(what + QStringLiteral("文件:[") + file + u']');
                XMemo1->appendPlainText(QStringLiteral("不存在 "));
                return;
            }
        } else {
            ReplaceExcelBtn->hide();
            cySpeedButton9->hide();
        }

        // A new rows dataset in place of the old one.
        auto rows = std::make_shared<TWenkMemoryDataSet>();
        // The grid moves to the new dataset first. Closing the old one still runs its AfterClose,
        // which hides the grid and clears the labels. That handler is then dropped before
        // ExcelRowsOwner gives up the frame's reference to the old dataset.
        ExcelGrid->SetDataSet(rows.get());
        if (ExcelTabel2 && ExcelTabel2->Active())
            ExcelTabel2->Close();
        if (ExcelTabel2)
            ExcelTabel2->AfterClose = nullptr;
        ExcelRowsOwner = rows;
        ExcelTabel2 = rows.get();
        ExcelTabel2->AfterClose = [this](TDataSet *d) { ExcelTabel2AfterClose(d); };
        ExcelConn->Close();
        ExcelImage->setToolTip(QString());

        // Fills the rows with the controls suspended and no row handlers; both come back on every path.
        const auto fill = [this](const std::function<void()> &read) {
            ExcelTabel2->DisableControls();
            TOnExit restore{[this] {
                ExcelTabel2->AfterScroll = [this](TDataSet *d) { ExcelTabel2AfterScroll(d); };
                ExcelTabel2->AfterOpen = [this](TDataSet *d) { ExcelTabel2AfterOpen(d); };
                ExcelTabel2->EnableControls();
            }};
            ExcelTabel2->AfterScroll = nullptr;
            ExcelTabel2->AfterOpen = nullptr;
            read();
        };

        // Kinds 0 and 1 go through ExcelConn. For kind 1 the stored value is used as the
        // connection string as it is.
        if (kind == 0 || kind == 1) {
            QString connection;
            if (kind == 0) {
                // Picks the connection string: a DSN file written under the program folder when
                // IsWindows8, otherwise a string chosen by ExcelProviderType.
                if (IsWindows8()) {
                    const QString dsn = WriteExcelDsnFile(file, ProgramFolder() + QStringLiteral("dsn"));
                    connection = QStringLiteral(
                                     "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DBQ=%1;%2;"
                                     "Driver={Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)};DriverId=1046;"
                                     "FIL=excel 12.0;FILEDSN=%3;MaxBufferSize=2048;MaxScanRows=8;PageTimeout=5;ReadOnly=1;"
                                     "SafeTransactions=0;Threads=3;UID=admin;UserCommitSync=Yes;\"")
                                     .arg(file, QFileInfo(file).absolutePath(), dsn);
                } else if (ExcelProviderType == 2) {
                    connection = JetExcelConnectionString(file, true);
                } else if (ExcelProviderType == 3) {
                    connection = OdbcExcelConnectionString(file);
                } else {
                    connection = JetExcelConnectionString(file, false);
                }
                ExcelImage->setToolTip(PlainToolTip(file));
            } else {
                connection = file;
            }
            ExcelConn->ConnectionString = connection;
            ExcelConn->LoginPrompt = false;
            ExcelConn->Open();
            tables = ExcelConn->GetTableNames(kind == 0);
            // With no tables it returns quietly; the new empty dataset stays attached to the grid.
            if (tables.isEmpty())
                return;
            // The table name was already upper-cased, so this check ignores case. An unknown table
            // throws, and the catch block lists the tables it did find.
            QStringList upper;
            for (const QString &name : tables)
                upper << name.toUpper();
            if (!upper.contains(table))
                throw EDatabaseError(QStringLiteral("找不到表: ") + table);
            AdoTabel->Close();
            // SqlText is set even when the sheet is later read without it, so the error log can
            // show it. Excel uses a bracketed name, with alias a unless IsWindows8.
            AdoTabel->SqlText = kind == 1 ? QStringLiteral("select * from %1 ").arg(table)
                                : IsWindows8() ? QStringLiteral("select  * from [%1] ").arg(table)
                                               : QStringLiteral("select  a.* from [%1] a").arg(table);
            // When Excel is preferred and installed, the sheet is read directly and the connection
            // is closed first. The read must leave the dataset active or it counts as an error.
            if (kind == 0 && BoPreferExcel && IsExcelInstalled()) {
                ExcelConn->Close();
                fill([&] { ExcelSheetToDataSet(file, table, ExcelTabel2, kPrintField); });
                if (!ExcelTabel2->Active())
                    throw EDatabaseError(QStringLiteral("无法读取工作表: ") + table);
            } else {
                fill([&] {
                    AdoTabel->Open();
                    CopyDataSetToMemData(AdoTabel.get(), ExcelTabel2, {QStringLiteral("Boprint")});
                    AdoTabel->Close();
                });
            }
            // Called by hand because fill detached AfterOpen during the read.
            ExcelTabel2AfterOpen(ExcelTabel2);
        } else {
            // CSV and every other kind that is not 0 or 1.
            if (BoPreferExcel && IsExcelInstalled()) {
                fill([&] { ExcelSheetToDataSet(file, QString(), ExcelTabel2, kPrintField); });
                if (!ExcelTabel2->Active())
                    throw EDatabaseError(QStringLiteral("无法读取文件: ") + file);
            } else {
                // Created once on first use and reused. It is closed after each copy.
                if (!CsvDataSet)
                    CsvDataSet = NewCsvDataSet();
                fill([&] {
                    CsvDataSet->Close();
                    CsvDataSet->FileName = file;
                    CsvDataSet->Open();
                    CopyDataSetToMemData(CsvDataSet, ExcelTabel2, {QStringLiteral("Boprint")});
                    CsvDataSet->Close();
                });
            }
            // The modified address replaces the source address where one was typed.
            const auto findField = [this](const QString &name, const QString &fallback) {
                const QString wanted = name.trimmed().isEmpty() ? fallback : name;
                QString found;
                if (FindFieldIgnoringSpaces(wanted, ExcelTabel2, found))
                    return found;
                if (FindFieldIgnoringSpaces(u'"' + wanted + u'"', ExcelTabel2, found))
                    return found;
                return QString();
            };
            const QString sourceField = findField(SourceAddressField, QStringLiteral("收货地址"));
            const QString modifiedField = findField(ModifiedAddressField, QStringLiteral("修改后的收货地址"));
            // Only rows with a modified address that is not blank are changed. The walk runs
            // inside fill, so no scroll handler fires for each row.
            if (BoUseModifiedAddress && !sourceField.isEmpty() && !modifiedField.isEmpty()) {
                fill([&] {
                    for (ExcelTabel2->First(); !ExcelTabel2->Eof(); ExcelTabel2->Next()) {
                        const QString modified = ExcelTabel2->FieldByName(modifiedField)->AsString().trimmed();
                        if (modified.isEmpty())
                            continue;
                        ExcelTabel2->Edit();
                        ExcelTabel2->FieldByName(sourceField)->SetAsString(modified);
                        ExcelTabel2->Post();
                    }
                });
            }
            // Starts from the first record. AfterOpen's SelectAllRows returns to its remembered
            // bookmark, and the second First leaves the cursor on the first row again.
            ExcelTabel2->First();
            ExcelTabel2AfterOpen(ExcelTabel2);
            ExcelTabel2->First();
        }

        // The search fields, every field but the print selection.
        ExcelTabel2->SetFiltered(true);
        // The search field list that FindRow uses: every field except Boprint, compared after
        // trimming and ignoring case.
        XComboBox1->clear();
        for (const QString &name : ExcelTabel2->FieldNames())
            if (name.trimmed().compare(QStringLiteral("Boprint"), Qt::CaseInsensitive) != 0)
                XComboBox1->addItem(name);

        // Column widths from the current row's texts, at least 120; the print column 60.
        const QFontMetrics metrics(ExcelGrid->font());
        // With rows, the width is at least 120 and otherwise the current row's text width: 80 px
        // gives 120, 200 px gives 200. Without rows, it is 50 per title character capped at 120: 2
        // characters give 100, and 3 give 150, which is capped to 120. The print column always
        // gets 60.
        for (int c = 0; c < ExcelGrid->ColumnCount(); ++c) {
            TDbGridColumn &column = ExcelGrid->Columns(c);
            const QString title = column.Title.isEmpty() ? column.FieldName : column.Title;
            int width;
            if (ExcelTabel2->Active() && ExcelTabel2->RecordCount() > 0) {
                const TField *field = ExcelGrid->ColumnField(c);
                width = std::max(120, metrics.horizontalAdvance(field ? field->AsString().trimmed() : QString()));
            } else {
                width = 50 * int(title.size());
                if (width >= 119)
                    width = 120;
            }
            if (title.toUpper() == QStringLiteral("<打印>"))
                width = 60;
            column.Width = width;
        }
        ExcelGrid->ColumnsChanged();
        ExcelGrid->ShowSetWidths();
    } catch (const std::exception &error) {
        const QString message = QString::fromUtf8(error.what());
        if (ExcelTabel2 && ExcelTabel2->Active())
            ExcelTabel2->Close();
        // For a connection-string source, only the table and the message are logged, with
        // passwords masked. File sources log the full connection state below.
        if (kind == 1) {
            XMemo1->appendPlainText(QStringLiteral("打开模板数据绑定中设置的数据库连接错误:"));
            XMemo1->appendPlainText(QStringLiteral("表:") + table);
            XMemo1->appendPlainText(QStringLiteral("错误明细:") + MaskConnectionPasswords(message));
            return;
        }
        XMemo1->appendPlainText(QStringLiteral("打开模板数据绑定中设置的Excel文件错误:"));
        XMemo1->appendPlainText(QStringLiteral("Excel文件:[") + file + u']');
        XMemo1->appendPlainText(QStringLiteral("工作区:") + table);
        XMemo1->appendPlainText(QStringLiteral("错误明细:") + message);
        XMemo1->appendPlainText(QStringLiteral("Mdac版本:") + ExcelConn->Version());
        XMemo1->appendPlainText(QStringLiteral("Sql:") + AdoTabel->SqlText);
        XMemo1->appendPlainText(QStringLiteral("TableList:"));
        for (const QString &name : tables)
            XMemo1->appendPlainText(name);
        XMemo1->appendPlainText(QStringLiteral("连接状态:")
                                + (ExcelConn->Connected() ? QStringLiteral("True") : QStringLiteral("False")));
        XMemo1->appendPlainText(QStringLiteral("连接字符串:") + MaskConnectionPasswords(ExcelConn->ConnectionString));
        // Adds a note when the driver message contains this text.
        if (message.contains(QStringLiteral("Temporary (volatile)"))) {
            XMemo1->appendPlainText(QStringLiteral("--"));
            XMemo1->appendPlainText(QStringLiteral("产生此错误的原因可能是excel文件已被其它程序打开"));
            XMemo1->appendPlainText(QStringLiteral("--"));
        }
        if (IsWindows8())
            ShowLinkMessage(QStringLiteral("需安装补丁"),
                            QStringLiteral("在Win8下绑定Excel，需安装补丁\r\n并且不能安装64位版本的Office/Excel\r\n"
                                           "如果您已安装，请替换成32位版本"),
                            QStringLiteral("点此下载补丁，补丁安装后，请重启电脑"), clBlue, clBlack,
                            WebLinkAddress(QStringLiteral("ExcelPatchPage")));
    }
}

// Builds one column per field. The print field, plain or quoted and in any case, becomes the check
// box column titled <打印>; the width rule later gives that title 60. SelectAllRows then sets the
// flag of every row to 1. Exceptions leave the panel as far as it got.
void TFrmMain::ExcelTabel2AfterOpen(TDataSet *dataSet)
{
    try {
        if (!dataSet || !dataSet->Active())
            return;
        LbRecordCount->setText(QString::number(dataSet->RecordCount()) + QStringLiteral("行 "));
        DbPanelCaption->setText(QString());
        ExcelGrid->show();
        QList<TDbGridColumn> columns;
        // Reset first, so a dataset without a print field shows no check box.
        ExcelGrid->CheckBoxVisible = false;
        for (const QString &name : dataSet->FieldNames()) {
            TDbGridColumn column;
            column.FieldName = name;
            column.TitleAlignment = Qt::AlignCenter;
            column.Alignment = Qt::AlignLeft | Qt::AlignVCenter;
            if (name.compare(QStringLiteral("Boprint"), Qt::CaseInsensitive) == 0
                || name.compare(QStringLiteral("\"Boprint\""), Qt::CaseInsensitive) == 0) {
                column.Title = QStringLiteral("<打印>");
                column.TitleColor = Qt::black;
                column.Alignment = Qt::AlignRight | Qt::AlignVCenter;
                ExcelGrid->CheckBoxField = name;
                ExcelGrid->CheckBoxVisible = true;
            }
            columns.append(column);
        }
        ExcelGrid->SetColumns(columns);
        SelectAllRows();
    } catch (const std::exception &) {
        // The panel stays as far as it got.
    }
}

// Does nothing during guarded walks. Otherwise it fills the bound values, with passwords masked in
// the file name. When the address parser is on, it reads the parser text as described at 511.
void TFrmMain::ExcelTabel2AfterScroll(TDataSet *dataSet)
{
    if (!ExcelRowFill || !dataSet || !dataSet->Active())
        return;
    ShowBoundValues(dataSet, MaskConnectionPasswords(ExcelBoundFile));   // hints never show a password
    if (!CbAddrparser || !CbAddrparser->isChecked())
        return;
    QString text;
    bool found = false;
    const TDesignedControlList list = MainControlList;
    // Walks from the end, so the last control with store flag 4 whose bound field exists supplies
    // the text. Without such a control, RecordToText builds the text from the whole record. The
    // hook sees the text before ParseAddressText does.
    for (qsizetype i = list.size() - 1; i >= 0 && !found; --i) {
        IQELVElment *element = Supports<IQELVElment>(AsInterface(list[i].data()));
        IQELVDesign *design = element ? element->GetDesign() : nullptr;
        IQELVDBStore *store = Supports<IQELVDBStore>(design);
        IQELVDataBind *bind = Supports<IQELVDataBind>(design);
        if (store && bind && store->GetDbStoreFlag() == 4 && dataSet->FindField(bind->GetBindField())) {
            text = dataSet->FindField(bind->GetBindField())->AsString();
            found = true;
        }
    }
    if (!found)
        RecordToText(dataSet, text);
    if (ExcelRowsHook)
        ExcelRowsHook(QStringLiteral("ParseAddressText"), text);
    ParseAddressText(text);
}

// Resets the count and the caption and hides the grid.
void TFrmMain::ExcelTabel2AfterClose(TDataSet *)
{
    LbRecordCount->setText(QString());
    DbPanelCaption->setText(QStringLiteral("未打开Excel"));
    if (ExcelGrid)
        ExcelGrid->hide();
}

// Needs the plain-named field; a quoted-only field leaves the flags as they are. Locals unwind in
// reverse order: restore reattaches AfterScroll, returns to the remembered row and re-enables
// controls, and only then does walk turn filling back on. The return move therefore never fills
// the page.
void TFrmMain::SelectAllRows()
{
    if (!ExcelTabel2 || !ExcelTabel2->Active() || !ExcelTabel2->FindField(kPrintField))
        return;
    ExcelGrid->SelectedRows.clear();
    const TBookmark remembered = ExcelTabel2->GetBookmark();
    const TExcelRowWalkGuard walk;
    ExcelTabel2->DisableControls();
    const TDataSetNotifyEvent afterScroll = ExcelTabel2->AfterScroll;
    ExcelTabel2->AfterScroll = nullptr;
    TOnExit restore{[&] {
        ExcelTabel2->AfterScroll = afterScroll;
        if (!remembered.isEmpty() && ExcelTabel2->BookmarkValid(remembered))
            ExcelTabel2->GotoBookmark(remembered);
        ExcelTabel2->EnableControls();
    }};
    TField *field = ExcelTabel2->FieldByName(kPrintField);
    for (ExcelTabel2->First(); !ExcelTabel2->Eof(); ExcelTabel2->Next()) {
        ExcelTabel2->Edit();
        field->SetAsInteger(1);
        ExcelTabel2->Post();
        ExcelGrid->SelectedRows.append(ExcelTabel2->GetBookmark());
    }
}

// Row -1 reads the current record. Other rows are read by index without moving the cursor, so
// painting never scrolls the dataset. Rows outside the range read as unchecked.
bool TFrmMain::RowCheckState(TExcelDbGrid *, int row)
{
    const TField *field = RowPrintField();
    if (!field || ExcelTabel2->RecordCount() < 1)
        return false;
    if (row < 0)
        return field->AsInteger() != 0;
    if (row >= ExcelTabel2->RecordCount())
        return false;
    return ExcelTabel2->ValueAt(row, field->Index()).toInt() != 0;
}

// Matching ignores case and surrounding spaces, and looks for the search text inside the value. An
// empty search text is contained in every value, so the first row matches. With no match, or on an
// error, the cursor goes back to where it was.
bool TFrmMain::FindRow()
{
    if (!ExcelTabel2 || !ExcelTabel2->Active() || !XComboBox1 || XComboBox1->currentText().isEmpty())
        return false;
    TField *field = ExcelTabel2->FindField(XComboBox1->currentText());
    if (!field)
        return false;
    const QString wanted = EdExcelFind->text().trimmed().toUpper();
    const TBookmark remembered = ExcelTabel2->GetBookmark();
    bool found = false;
    {
        // The walk fills nothing and leaves the grid alone; the row it ends on fills the page once
        // afterwards.
        const TExcelRowWalkGuard walk;
        ExcelTabel2->DisableControls();
        TOnExit resume{[this] { ExcelTabel2->EnableControls(); }};
        try {
            for (ExcelTabel2->First(); !ExcelTabel2->Eof(); ExcelTabel2->Next()) {
                const QString value = field->AsString().trimmed().toUpper();
                if (value == wanted || value.contains(wanted)) {
                    found = true;
                    break;
                }
            }
            if (!found && !remembered.isEmpty() && ExcelTabel2->BookmarkValid(remembered))
                ExcelTabel2->GotoBookmark(remembered);
        } catch (const std::exception &) {
            if (!remembered.isEmpty() && ExcelTabel2->BookmarkValid(remembered))
                ExcelTabel2->GotoBookmark(remembered);
            found = false;
        }
    }
    // Runs after the guard's block has ended, so the page is filled once for the row the search
    // ended on.
    ExcelTabel2AfterScroll(ExcelTabel2);
    return found;
}

void TFrmMain::ExcelFindClick()
{
    FindRow();
}

// Only bindings found with kind 0 or 2 can be replaced. The chosen path is written to BindValue,
// and ReloadRequest is set on success.
void TFrmMain::ReplaceExcelBtnClick()
{
    const QString source = GetBoundSourceName();
    if (source.trimmed().isEmpty())
        return;
    const TSourceRow row = ReadSourceRow(source);
    if (!row.Found || (row.Kind != 0 && row.Kind != 2))
        return;
    const QString file = MessageSink()->OpenFileName(
        QString(), QString(), row.Kind == 0 ? QStringLiteral("Excel文件|*.xls;*.xlsx") : QStringLiteral("CSV文件|*.csv"));
    if (file.isEmpty())
        return;
    // Marks how long LastSqlError was before the update, so only new text is shown. For example,
    // 40 characters before and 75 after shows characters from 40 onward. The min keeps the start
    // in range if the log got shorter.
    const int mark = int(LastSqlError.size());
    TFireBirdQuery *query = NewQuery();
    const bool done = ExecSql(query, QStringLiteral("update PP_DataBind  Set  BindValue = ? where InnerId = ? "), true,
                              {file, source});
    FreeQuery(query);
    if (!done) {
        ShowError(QStringLiteral("更新绑定文件失败:") + LastSqlError.mid(std::min<qsizetype>(mark, LastSqlError.size())),
                  true, false);
        return;
    }
    ReloadRequest = true;
}

void TFrmMain::CbAddrparserClick()
{
    const QString innerId = SelectedTemplateInnerId(QelvDocTreeView);
    // A nonzero Tag makes the handler return at once. It is raised around the programmatic uncheck
    // when the user declines.
    if (innerId.isEmpty() || CbAddrparser->property("Tag").toInt() != 0)
        return;
    const bool checked = CbAddrparser->isChecked();
    if (checked
        && !AskYesNo(QStringLiteral("仅当Excel中只有1列的情况下，启用此项\r\n将自动分析文字中的地址、电话等部分\r\n将增大失误率"),
                     true)) {
        CbAddrparser->setProperty("Tag", 1);
        CbAddrparser->setChecked(false);
        CbAddrparser->setProperty("Tag", 0);
        return;
    }
    // Stores the flag in the template's TEditPanels element. The hook gets the plain XML, and the
    // saved copy is encoded.
    const QString xml = XmlSetElementProp(CurrentTemplateXml, QStringLiteral("TEditPanels"),
                                          QStringLiteral("BoExcelAddrParser"), QStringLiteral("ENUM"),
                                          checked ? QStringLiteral("True") : QStringLiteral("False"), this);
    ShowWaitWindow(QStringLiteral("保存模板设置..."));
    if (ExcelRowsHook)
        ExcelRowsHook(QStringLiteral("SaveTemplateData"), xml);
    SaveTemplateData(EncodeStringEx(xml), innerId);
    HideWaitWindow();
}

void TFrmMain::CbRoatePrintClick()
{
    const QString innerId = SelectedTemplateInnerId(QelvDocTreeView);
    if (innerId.isEmpty())
        return;
    const bool checked = CbRoatePrint->isChecked();
    // A nonzero Tag skips the save, but rotation below still happens on every call.
    if (CbRoatePrint->property("Tag").toInt() == 0) {
        const QString xml = XmlSetElementProp(CurrentTemplateXml, QStringLiteral("TEditPanels"),
                                              QStringLiteral("BoRoatePrint"), QStringLiteral("ENUM"),
                                              checked ? QStringLiteral("True") : QStringLiteral("False"), this);
        ShowWaitWindow(QStringLiteral("保存模板设置..."));
        if (ExcelRowsHook)
            ExcelRowsHook(QStringLiteral("SaveTemplateData"), xml);
        SaveTemplateData(EncodeStringEx(xml), innerId);
        HideWaitWindow();
    }
    if (ExcelRowsHook)
        ExcelRowsHook(QStringLiteral("RotateAllControls"), checked);
    RotateAllControls(checked);
}

void TFrmMain::EdExcelFindChange() {}

void TFrmMain::EdExcelFindKeyDown() {}

// Works on the current record, which ClickCheckBox has just set. A value of 1 becomes 0 and any
// other value becomes 1: 0 gives 1, 2 gives 1, 1 gives 0.
void TFrmMain::ToggleRowPrintFlag()
{
    if (!ExcelTabel2 || !ExcelTabel2->Active() || ExcelTabel2->IsEmpty())
        return;
    TField *field = ExcelTabel2->FindField(kPrintField);
    if (!field)
        return;
    ExcelTabel2->Edit();
    field->SetAsInteger(field->AsInteger() != 1 ? 1 : 0);
    ExcelTabel2->Post();
}
