/*
 * Browses the print history table in pages. OpenList reads the first ListPageRows rows of a paged
 * statement through FListQuery and copies them into FListData for the grid; the data set's
 * fetch-more hooks call FetchMoreRows to append later pages with the same columns, conditions and
 * parameters. Each move of the current row loads that record's print data through FRowQuery,
 * decodes it into FPage and shows it in Image1, with paper offset and size on the status bar.
 * Ticks for reprinting are kept by record ID in FTicked, not in the data set, and the tick column
 * is painted from that list.
 */
#include "FrmView.h"

#include "AppGlobals.h"
#include "DialogParts.h"
#include "FileLog.h"
#include "FormatSettings.h"
#include "MessageBoxes.h"
#include "NumEdit.h"
#include "PrintDialogs.h"
#include "PrintRecords.h"
#include "PrinterDevice.h"
#include "ProgramClock.h"
#include "WenkDbGrid.h"
#include "WenkSqlDb.h"
#include "XAdditional.h"
#include "XStandard.h"
#include "XWin32.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <limits>

namespace {

constexpr unsigned YesNo = MB_YESNO | MB_ICONQUESTION;

// Columns of the opening list: operator number and name are joined into one OPName text, and
// BoPrint and BoSearch are constant 0 columns that give the grid a tick column.
const QString ListColumns = QStringLiteral(
    "SELECT 0 as \"BoPrint\", 0 as \"BoSearch\",  PP_PrintHistory.id, PP_PrintHistory.innerid, "
    "PP_PrintHistory.title, PP_PrintHistory.isGZip, PP_PrintHistory.OpID||' / '||PP_PrintHistory.OPName as \"OPName\", "
    "PP_PrintHistory.CreateDate");
// Columns after a query or delete: OpID and OPName stay separate, so the grid's OPName column then
// shows the name alone.
const QString FilterColumns = QStringLiteral(
    "SELECT 0 as \"BoPrint\", 0 as \"BoSearch\",  PP_PrintHistory.id, PP_PrintHistory.innerid, "
    "PP_PrintHistory.title,PP_PrintHistory.isGZip, PP_PrintHistory.OpID, PP_PrintHistory.OPName, "
    "PP_PrintHistory.CreateDate");
// Newest first; used both inside the key subquery and on the outer join, since a join does not
// keep the inner order.
const QString ListOrder = QStringLiteral(" order by PP_PrintHistory.CreateDate Descending");
// Reads the stored print data of the record with the given innerid.
const QString RowSelect = QStringLiteral(
    "select PP_PrintHistory.PrintData FROM PP_PrintHistory where PP_PrintHistory.innerid = ? order by CreateDate Descending");
// Field of the tick column, compared without case in the painter and in click handling.
const QString TickField = QStringLiteral("BoPrint");

const QString NoCriterion = QStringLiteral("请选择至少一个查询项");

// Rows first to last (1-based, newest first) of the list with the columns and the conditions. Only
// each row's date and record key are sorted over the whole table, and the page's rows are then
// read by their keys: sorting every column of a long history took memory and time in proportion.
QString PagedSql(const QString &columns, const QString &where, qint64 first, qint64 last)
{
    // Example: with an empty where, first 1 and last 100, the inner select keeps the keys of the
    // 100 newest rows and the join reads their columns; the next page asks for rows 101 to 200.
    // The where text is placed inside the subquery, so its conditions limit which keys are paged.
    return columns + QStringLiteral(" FROM (select PP_PrintHistory.rdb$db_key as RowKey from PP_PrintHistory") + where
           + ListOrder
           + QStringLiteral(" rows %1 to %2) ListPage join PP_PrintHistory on PP_PrintHistory.rdb$db_key = ListPage.RowKey")
                 .arg(first)
                 .arg(last)
           + ListOrder;
}

// Shows only the date; BuildWhere uses only the date part.
TXDateTimePicker *NewDatePicker(QWidget *owner, const QString &name)
{
    auto *picker = new TXDateTimePicker(owner);
    picker->setObjectName(name);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return picker;
}

} // namespace

TFrmView::TFrmView(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("历史打印记录"));
    resize(1000, 700);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);

    auto *top = new QHBoxLayout;
    GroupBox1 = new TXGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setTitle(QStringLiteral("查询项"));
    auto *criteria = new QHBoxLayout(GroupBox1);
    CheckBox1 = NewCaptionedChild<TXCheckBox>(GroupBox1, QStringLiteral("CheckBox1"), QStringLiteral("标题"), QRect());
    Edit1 = new TXEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("请输入模板的标题"));
    CheckBox2 = NewCaptionedChild<TXCheckBox>(GroupBox1, QStringLiteral("CheckBox2"), QStringLiteral("日期"), QRect());
    DateTimePicker1 = NewDatePicker(GroupBox1, QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = NewDatePicker(GroupBox1, QStringLiteral("DateTimePicker2"));
    CheckBox3 = NewCaptionedChild<TXCheckBox>(GroupBox1, QStringLiteral("CheckBox3"), QStringLiteral("编号"), QRect());
    IntEdit1 = new TIntEdit(GroupBox1);
    IntEdit1->setObjectName(QStringLiteral("IntEdit1"));
    IntEdit2 = new TIntEdit(GroupBox1);
    IntEdit2->setObjectName(QStringLiteral("IntEdit2"));
    for (QWidget *child : std::initializer_list<QWidget *>{CheckBox1, Edit1, CheckBox2, DateTimePicker1,
                                                           DateTimePicker2, CheckBox3, IntEdit1, IntEdit2})
        criteria->addWidget(child);
    top->addWidget(GroupBox1, 1);

    BtnQuery = NewCaptionedChild<TXButton>(this, QStringLiteral("BtnQuery"), QStringLiteral("① 查询"), QRect());
    BtnDelete = NewCaptionedChild<TXButton>(this, QStringLiteral("BtnDelete"), QStringLiteral("删除"), QRect());
    BtnBatchDelete = NewCaptionedChild<TXButton>(this, QStringLiteral("BtnBatchDelete"),
                                                 QStringLiteral("批量删除"), QRect());
    BtnSelectAll = NewCaptionedChild<TXButton>(this, QStringLiteral("BtnSelectAll"), QStringLiteral("全部选择打印"), QRect());
    BtnSelectNone = NewCaptionedChild<TXButton>(this, QStringLiteral("BtnSelectNone"),
                                                QStringLiteral("全部取消打印"), QRect());
    BtnReprint = NewCaptionedChild<TXButton>(this, QStringLiteral("BtnReprint"), QStringLiteral("重新打印"), QRect());
    BtnPrior = new TXSpeedButton(this);
    BtnPrior->setObjectName(QStringLiteral("BtnPrior"));
    BtnPrior->SetCaption(QStringLiteral("<"));
    BtnPrior->setToolTip(QStringLiteral("前一条记录"));
    BtnNext = new TXSpeedButton(this);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    BtnNext->SetCaption(QStringLiteral(">"));
    BtnNext->setToolTip(QStringLiteral("后一条记录"));
    for (QWidget *child : std::initializer_list<QWidget *>{BtnQuery, BtnDelete, BtnBatchDelete, BtnSelectAll,
                                                           BtnSelectNone, BtnReprint, BtnPrior, BtnNext})
        top->addWidget(child);
    layout->addLayout(top);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    DBGrid1 = new TWenkDbGrid(Splitter1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetReadOnly(true);
    // Whole-row selection; the current row is what LoadCurrentRecord shows and what Delete
    // removes.
    DBGrid1->SetOptions(DBGrid1->Options() | dgRowSelect);
    ScrollBox1 = new QScrollArea(Splitter1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // Image1 and the hidden SearchPanel sit on a plain widget shown by the scroll area;
    // ShowPicture resizes that widget to the picture plus its border.
    auto *pictureArea = new QWidget;
    pictureArea->setAutoFillBackground(true);
    Image1 = new TPagePicture(pictureArea);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->move(5, 5);
    SearchPanel = new QWidget(pictureArea);
    SearchPanel->setObjectName(QStringLiteral("SearchPanel"));
    SearchPanel->hide();
    ScrollBox1->setWidget(pictureArea);
    Splitter1->addWidget(DBGrid1);
    Splitter1->addWidget(ScrollBox1);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({560, 440});
    layout->addWidget(Splitter1, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // Panel 0 keeps its natural width; panels 1 and 2, filled by LoadCurrentRecord with offsets
    // and paper size, share the rest.
    for (int i = 0; i < 3; ++i) {
        FStatusPanels[i] = new QLabel(StatusBar1);
        FStatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusBar1->addWidget(FStatusPanels[i], i == 0 ? 0 : 1);
    }
    layout->addWidget(StatusBar1);

    connect(BtnQuery, &QPushButton::clicked, this, [this] { BtnQueryClick(); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
    connect(BtnBatchDelete, &QPushButton::clicked, this, [this] { BtnBatchDeleteClick(); });
    connect(BtnSelectAll, &QPushButton::clicked, this, [this] { BtnSelectAllClick(); });
    connect(BtnSelectNone, &QPushButton::clicked, this, [this] { BtnSelectNoneClick(); });
    connect(BtnReprint, &QPushButton::clicked, this, [this] { BtnReprintClick(); });
    connect(BtnPrior, &QToolButton::clicked, this, [this] { BtnPriorClick(); });
    connect(BtnNext, &QToolButton::clicked, this, [this] { BtnNextClick(); });
    // Unticking the title or date box reopens the full list once neither of them is ticked;
    // CheckBox3 has no such connection.
    for (TXCheckBox *box : {CheckBox1, CheckBox2}) {
        connect(box, &QCheckBox::toggled, this, [this](bool on) {
            if (!on)
                CriterionUnticked();
        });
    }
    // A moved splitter only calls ShowPicture, which redraws only when the fill colour changed.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { ShowPicture(); });
    // Clicks go to GridClicked, which toggles a tick only in the tick column.
    connect(DBGrid1, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { GridClicked(index.row(), index.column()); });
    // The tick column shows a box from the tick list in place of its (always 0) value.
    DBGrid1->OnDrawColumnCell = [this](QPainter *canvas, const QRect &rect, int column, TField *field, bool selected) {
        if (!field || DBGrid1->Columns(column).FieldName.compare(TickField, Qt::CaseInsensitive) != 0)
            return;
        // The row under the cell's centre gives the record whose ID is looked up in the tick list.
        const TField *id = FListData ? FListData->FindField(QStringLiteral("ID")) : nullptr;
        const int row = DBGrid1->rowAt(rect.center().y());
        const bool ticked = id && row >= 0 && IsTicked(FListData->ValueAt(row, id->Index()).toLongLong());
        canvas->fillRect(rect.adjusted(1, 1, -1, -1), selected ? DBGrid1->palette().highlight()
                                                               : DBGrid1->palette().base());
        QStyleOptionButton option;
        option.rect = QRect(rect.center().x() - 7, rect.center().y() - 7, 14, 14);
        option.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
        DBGrid1->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, canvas, DBGrid1);
    };

    // Opening.
    FRowQuery = NewQuery();
    // Both queries must exist before OpenList, which reads the list and then the first record
    // through FRowQuery.
    FListQuery = NewQuery();
    setWindowState(windowState() | Qt::WindowMaximized);
    OpenList(ListColumns, QString(), {});
    // The date criteria start on today; they matter only while CheckBox2 is ticked.
    DateTimePicker1->setDateTime(ProgramNow());
    DateTimePicker2->setDateTime(ProgramNow());
}

TFrmView::~TFrmView()
{
    // The grid is detached before the data set it points at is released.
    DBGrid1->SetDataSet(nullptr);
    FListData.reset();
    FreeQuery(FListQuery);
    FreeQuery(FRowQuery);
}

QString TFrmView::OpeningListSql()
{
    // The statement the window opens with: rows 1 to ListPageRows of all records, no conditions.
    return PagedSql(ListColumns, QString(), 1, ListPageRows);
}

QString TFrmView::StatusPanelText(int panel) const
{
    // Panel numbers outside 0 to 2 give an empty text.
    return panel >= 0 && panel < 3 ? FStatusPanels[panel]->text() : QString();
}

void TFrmView::SetTicked(qint64 id, bool ticked)
{
    // Removing first keeps each ID at most once; the viewport is repainted because ticks live
    // outside the data set.
    FTicked.removeAll(id);
    if (ticked)
        FTicked.append(id);
    DBGrid1->viewport()->update();
}

bool TFrmView::OpenList(const QString &select, const QString &where, const TSqlParams &params)
{
    // On failure the previous list, its statement, parameters and ticks stay as they were.
    if (!OpenSql(FListQuery, PagedSql(select, where, 1, ListPageRows), false, params)) {
        LogError(QStringLiteral("TFrmView: list failed: %1").arg(LastSqlError));
        return false;
    }
    FListColumns = select;
    FListWhere = where;
    FListParams = params;
    FFetchedRows = FListQuery->RecordCount();
    // A first page shorter than ListPageRows means no more rows, so fetching stops; a page of
    // exactly ListPageRows leaves it on until a later short or empty page.
    FAllFetched = FFetchedRows < ListPageRows;
    auto copy = std::make_unique<TWenkDataSet>();
    CopyDataSetToMemData(FListQuery, copy.get());
    FListQuery->Close();
    // A new list starts with no ticks.
    FTicked.clear();
    // The hooks read FAllFetched and the stored statement of whichever list is current, since they
    // go through this, not the copy.
    copy->OnCanFetchMore = [this](const TDataSet *) { return !FAllFetched; };
    copy->OnFetchMore = [this](TDataSet *) { FetchMoreRows(ListPageRows); };
    // The grid gets the new set before the move below releases the old one.
    DBGrid1->SetDataSet(copy.get());
    FListData = std::move(copy);
    QList<TDbGridColumn> columns;
    struct TColumnDef {
        const char *Field;
        const char *Title;
        int Width;
    };
    static const TColumnDef columnDefs[] = {
        {"ID", "编号", 60}, {"TITLE", "标题", 160}, {"BoPrint", "打印", 40},
        {"OPName", "操作员编号/姓名", 120}, {"CREATEDATE", "创建日期", 150},
    };
    for (const TColumnDef &def : columnDefs) {
        TDbGridColumn column;
        column.FieldName = QString::fromLatin1(def.Field);
        column.Title = QString::fromUtf8(def.Title);
        column.Width = def.Width;
        columns.append(column);
    }
    DBGrid1->SetColumns(columns);
    // Later row moves load their record through AfterScroll; the call after it loads the first
    // row.
    FListData->AfterScroll = [this](TDataSet *) { LoadCurrentRecord(); };
    LoadCurrentRecord();
    return true;
}

void TFrmView::FetchMoreRows(int count)
{
    if (FAllFetched || !FListData || !FListData->Active())
        return;
    // count -1 asks for every remaining row, up to the largest 32-bit row number. Example: with
    // 100 rows read and count 100, rows 101 to 200 are asked for; 37 returned marks the list
    // complete.
    const qint64 last = count < 0 ? std::numeric_limits<qint32>::max() : qint64(FFetchedRows) + count;
    if (!OpenSql(FListQuery, PagedSql(FListColumns, FListWhere, FFetchedRows + 1, last), false, FListParams)) {
        LogError(QStringLiteral("TFrmView: list failed: %1").arg(LastSqlError));
        FAllFetched = true;   // no endless retries from the grid's scrolling
        return;
    }
    const int read = FListQuery->RecordCount();
    FFetchedRows += read;
    FAllFetched = count < 0 || read < count;
    // The page goes through the same copy as the first one, so its values have the grid's types.
    TWenkDataSet page;
    CopyDataSetToMemData(FListQuery, &page);
    FListQuery->Close();
    // Each row is rebuilt in FListData's field order, matched by field name; a field the page
    // lacks gets an empty value.
    std::vector<std::vector<QVariant>> rows(size_t(page.RecordCount()));
    for (int row = 0; row < page.RecordCount(); ++row)
        for (int field = 0; field < FListData->FieldCount(); ++field) {
            const TField *source = page.FindField(FListData->Fields(field)->FieldName());
            rows[size_t(row)].push_back(source ? page.ValueAt(row, source->Index()) : QVariant());
        }
    FListData->AppendFetchedRows(std::move(rows));
}

void TFrmView::ReopenAllRows()
{
    // Drops the conditions and reopens with FilterColumns, not the opening ListColumns.
    OpenList(FilterColumns, QString(), {});
}

void TFrmView::ClearPage()
{
    // Also blanks the picture, so a record that fails to decode shows nothing.
    FRecordText.clear();
    FPage = THistoryPage();
    FPageLoaded = false;
    FPageShown = false;
    Image1->SetPage(nullptr, QColor());
}

// False when there is no row or the table gives no record, leaving the earlier picture; true once
// the record text is kept, even when decoding fails, in which case the error is logged and the
// picture stays empty.
bool TFrmView::LoadCurrentRecord()
{
    FRowQuery->Close();
    if (!FListData || FListData->IsEmpty())
        return false;
    const QString innerId = FListData->FieldByName(QStringLiteral("innerid"))->AsString();
    // isGZip 1 marks compressed print data; any other value reads as plain.
    const bool zipped = FListData->FieldByName(QStringLiteral("isGZip"))->AsInteger() == 1;
    if (!OpenSql(FRowQuery, RowSelect, false, {innerId}) || FRowQuery->IsEmpty())
        return false;
    const QString text = FRowQuery->FieldByName(QStringLiteral("PrintData"))->AsString();
    FRowQuery->Close();
    ClearPage();
    FRecordText = text;
    FRecordZipped = zipped;
    for (QLabel *panel : {FStatusPanels[1], FStatusPanels[2]})
        panel->clear();
    QString error;
    QByteArray record;
    if (!DecodeHistoryRecord(zipped, text, record, &error) || !ReadHistoryPage(record, FPage, &error)) {
        LogError(QStringLiteral("历史记录 %1: %2").arg(innerId, error));
        return true;
    }
    FPageLoaded = true;
    // The status texts are filled only when either format word of the header is non-zero;
    // otherwise both panels stay empty.
    if (FPage.Header.FormatWord1 != 0 || FPage.Header.FormatWord2 != 0) {
        FStatusPanels[1]->setText(Format(QStringLiteral("  打印水平偏移%f毫米 垂直偏移%f毫米"),
                                         {FPage.Header.OffsetXMm, FPage.Header.OffsetYMm}));
        FStatusPanels[2]->setText(Format(QStringLiteral("  纸张水平宽度%f毫米 纸张垂直高度%f毫米"),
                                         {FPage.Header.PaperWidthMm, FPage.Header.PaperHeightMm}));
    }
    ShowPicture();
    return true;
}

void TFrmView::ShowPicture()
{
    if (!FPageLoaded)
        return;
    QWidget *area = ScrollBox1->widget();
    const QColor fill = area->palette().color(QPalette::Window);
    // What is shown depends on the page and the area's colour alone: a resize or a moved splitter
    // leaves it as it is.
    if (FPageShown && fill == Image1->Fill())
        return;
    FPageShown = true;
    Image1->SetPage(&FPage, fill);
    Image1->move(5, 5);
    // The area is the picture plus 5 pixels on each side, so the scroll area can scroll over all
    // of it.
    area->resize(Image1->width() + 10, Image1->height() + 10);
}

QByteArray TFrmView::CurrentRecord() const
{
    QByteArray record;
    // The kept text is decoded again on each call; empty when nothing is kept or it does not
    // decode.
    if (FRecordText.isEmpty() || !DecodeHistoryRecord(FRecordZipped, FRecordText, record))
        return QByteArray();
    return record;
}

QImage TFrmView::PageImage() const
{
    // Draws the page Image1 holds with its fill, so the image matches the screen; no page or a
    // drawing exception gives a null image.
    const THistoryPage *page = Image1->Page();
    if (!page)
        return QImage();
    try {
        return DrawHistoryPage(*page, Image1->Fill());
    } catch (const std::exception &) {
        return QImage();   // the window's own paint tells it
    }
}

void TFrmView::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    ShowPicture();
}

void TFrmView::GridClicked(int row, int column)
{
    // Clicks outside the tick column, or on a row beyond the list, change nothing; otherwise the
    // clicked row's ID is toggled.
    if (!FListData || column < 0 || column >= DBGrid1->ColumnCount()
        || DBGrid1->Columns(column).FieldName.compare(TickField, Qt::CaseInsensitive) != 0)
        return;
    const TField *id = FListData->FindField(QStringLiteral("ID"));
    if (!id || row < 0 || row >= FListData->RecordCount())
        return;
    const qint64 value = FListData->ValueAt(row, id->Index()).toLongLong();
    SetTicked(value, !IsTicked(value));
}

bool TFrmView::BuildWhere(TWhere &where, QString *description)
{
    // Any one of the three boxes is enough; the description text starts with the delete log
    // wording.
    if (!CheckBox1->isChecked() && !CheckBox2->isChecked() && !CheckBox3->isChecked()) {
        ShowError(NoCriterion);
        return false;
    }
    where = TWhere();
    QString text = QStringLiteral("删除历史记录:");
    if (CheckBox1->isChecked()) {
        where.Sql += QStringLiteral(" where  PP_PrintHistory.title like ? ");
        where.Params << QStringLiteral("%") + Edit1->text() + QStringLiteral("%");
        text += QStringLiteral(" 标题含有:") + Edit1->text();
    }
    if (CheckBox2->isChecked()) {
        where.Sql += where.Sql.isEmpty()
                         ? QStringLiteral(" where PP_PrintHistory.CreateDate >= ? and PP_PrintHistory.CreateDate < ? ")
                         : QStringLiteral(" and   PP_PrintHistory.CreateDate >= ? and PP_PrintHistory.CreateDate < ? ");
        // From the first day's midnight to the midnight after the second day.
        where.Params << QDateTime(DateTimePicker1->date(), QTime(0, 0))
                     << QDateTime(DateTimePicker2->date().addDays(1), QTime(0, 0));
        text += Format(QStringLiteral(" 日期 从  %s 到  %s"),
                       {DateTimeToStr(DateTimePicker1->dateTime()), DateTimeToStr(DateTimePicker2->dateTime())});
    }
    if (CheckBox3->isChecked()) {
        // The numbers go into the text as integers and take no parameter, so Params holds only
        // title and date values.
        const qint64 from = IntEdit1->Value();
        const qint64 to = IntEdit2->Value();
        where.Sql += (where.Sql.isEmpty() ? QStringLiteral(" where   PP_PrintHistory.id >= %1 and PP_PrintHistory.id <= %2 ")
                                          : QStringLiteral(" and   PP_PrintHistory.id >= %1 and PP_PrintHistory.id <= %2 "))
                         .arg(from)
                         .arg(to);
        text += Format(QStringLiteral(" 编号 从  %d 到  %d"), {from, to});
    }
    if (description)
        *description = text;
    return true;
}

void TFrmView::BtnQueryClick()
{
    TWhere where;
    if (!BuildWhere(where))
        return;
    // Query results use the filter columns; the description is not needed here.
    OpenList(FilterColumns, where.Sql, where.Params);
}

void TFrmView::CriterionUnticked()
{
    if (!CheckBox1->isChecked() && !CheckBox2->isChecked())
        ReopenAllRows();
}

void TFrmView::BtnDeleteClick()
{
    // The question comes before the row check, and the row's innerid and id are read before the
    // list query is closed.
    if (ShowMessageBoxEx(nullptr, QStringLiteral("确定要删除?"), QStringLiteral("提示"), YesNo, false) != IDYES)
        return;
    if (!FListData || FListData->IsEmpty())
        return;
    const QString innerId = FListData->FieldByName(QStringLiteral("innerid"))->AsString();
    const qint64 id = FListData->FieldByName(QStringLiteral("id"))->AsLargeInt();
    FListQuery->Close();
    if (!ExecSql(FRowQuery, QStringLiteral("delete from PP_PrintHistory where innerid = ?"), true, {innerId})) {
        LogError(QStringLiteral("TFrmView: delete failed: %1").arg(LastSqlError));
        return;
    }
    // Logged with group 4 and the deleted id; the list then reopens without conditions.
    WriteAppLog(AppId, 4, CurrentOperatorName, QStringLiteral("删除单条数据 编号:") + QString::number(id));
    ReopenAllRows();
}

void TFrmView::BtnBatchDeleteClick()
{
    TWhere where;
    QString description;
    if (!BuildWhere(where, &description))
        return;
    // A count that fails to open leaves 0 in the question shown.
    qint64 total = 0;
    qint64 matching = 0;
    if (OpenSql(FRowQuery, QStringLiteral("select count(*) as c1 from PP_PrintHistory"), false))
        total = FRowQuery->FieldByName(QStringLiteral("c1"))->AsLargeInt();
    if (OpenSql(FRowQuery, QStringLiteral("select count(*) as c2 from PP_PrintHistory ") + where.Sql, false, where.Params))
        matching = FRowQuery->FieldByName(QStringLiteral("c2"))->AsLargeInt();
    FRowQuery->Close();
    const QString question = Format(QStringLiteral("确定要删除?\r\n将根据查询条件删除\r\n总记录数:%d\r\n删除的记录数:%d"),
                                    {total, matching});
    if (ShowMessageBoxEx(nullptr, question, QStringLiteral("提示"), YesNo, false) != IDYES)
        return;
    if (!ExecSql(FRowQuery, QStringLiteral("delete from PP_PrintHistory ") + where.Sql, true, where.Params)) {
        LogError(QStringLiteral("TFrmView: delete by filter failed: %1").arg(LastSqlError));
        return;
    }
    WriteAppLog(AppId, 5, CurrentOperatorName, description);
    // Reopens with the list's previous columns, conditions and parameters, not with the delete's
    // conditions.
    OpenList(FListColumns, FListWhere, FListParams);
}

void TFrmView::BtnSelectAllClick()
{
    FetchMoreRows(-1);   // every row of the list gets its tick, also those not read yet
    // Ticks start empty and are refilled from every row now read.
    FTicked.clear();
    if (FListData && FListData->Active()) {
        const TField *id = FListData->FindField(QStringLiteral("ID"));
        // Read row by row without moving, so no page is loaded on the way.
        for (int row = 0; id && row < FListData->RecordCount(); ++row)
            FTicked.append(FListData->ValueAt(row, id->Index()).toLongLong());
    }
    DBGrid1->viewport()->update();
}

void TFrmView::BtnSelectNoneClick()
{
    // Clears every tick; the repaint shows all boxes empty.
    FTicked.clear();
    DBGrid1->viewport()->update();
}

// Checks in order: a row, a printer, a chosen printer, at least one tick. Each ticked ID is
// located, loaded and confirmed in tick order; a missing row, a failed load, No, or a failed print
// ends the run, while an exception is logged and the next ID follows.
void TFrmView::BtnReprintClick()
{
    if (!FListData || FListData->IsEmpty())
        return;
    PrinterDevice *printer = Printer();
    if (printer->Printers().isEmpty()) {
        ShowWarning(NoPrinterText(printer));
        return;
    }
    TFrmPrint dialog(this);
    if (!ChoosePrinter(dialog, printer)) {
        ShowWarning(QStringLiteral("打印被取消"));
        return;
    }
    if (FTicked.isEmpty()) {
        ShowWarning(QStringLiteral("请选择要打印的数据"));
        return;
    }
    // Iterates a copy of the ticks.
    const QList<qint64> ticked = FTicked;
    for (const qint64 id : ticked) {
        try {
            if (!FListData->Locate(QStringLiteral("ID"), id))
                return;
            if (!LoadCurrentRecord())
                return;
            // Title plus the ID, so title "Bill" and ID 12 give "Bill_12".
            const QString title = FListData->FieldByName(QStringLiteral("title"))->AsString().trimmed()
                                  + QStringLiteral("_") + QString::number(id);
            if (ShowMessageBoxEx(nullptr, QStringLiteral("按[是]继续打印，按[否]终止"), QStringLiteral("继续打印?"),
                                 YesNo, false) != IDYES)
                return;
            QByteArray record;
            QString failure;
            if (!ReprintHistoryRecord(FRecordZipped, FRecordText, title, printer, &ScreenCanvas(), record, &failure)) {
                TellPrintFailed(failure);
                return;
            }
        } catch (const std::exception &error) {
            LogErrorWithException(&error, QStringLiteral("TFrmView: reprint of %1").arg(id));
        }
    }
}

void TFrmView::BtnPriorClick()
{
    if (FListData && FListData->Active())
        FListData->Prior();
}

void TFrmView::BtnNextClick()
{
    // At the last row read, one more page is fetched first so Next can move into it; when all rows
    // are read FetchMoreRows returns at once.
    if (FListData && FListData->Active() && FListData->RecNo() == FListData->RecordCount())
        FetchMoreRows(ListPageRows);
    if (FListData && FListData->Active())
        FListData->Next();
}
