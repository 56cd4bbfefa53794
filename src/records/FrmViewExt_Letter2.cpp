/*
 * Browses this program's letter records (itype 1, this AppId) in a grid and searches them by one
 * chosen field, a date range and an id range. It also reprints, renumbers, exports and deletes
 * them. Every list is built on BaseSql, wrapped either by OpeningSql for the newest rows or by the
 * search filters. OpenList keeps the last statement and its parameters so that edits can replay
 * them through ReopenList or ReopenOnRow. SetupColumns must follow every opening, because captions
 * and visibility are rebuilt from the open query's fields. FFieldCaptions and FFieldColumns,
 * filled by BuildFieldList, map a combo index to a VALUE_ column for both searching and column
 * titles.
 */
#include "FrmViewExt_Letter2.h"
#include "Frm_AutoDel.h"

#include "AppGlobals.h"
#include "CommFun.h"
#include "ConfigRows.h"
#include "DialogParts.h"
#include "ExcelHelp.h"
#include "FileLog.h"
#include "FormatSettings.h"
#include "FrmViewAutoEditSN.h"
#include "InputStrFrm.h"
#include "MessageBoxes.h"
#include "NumEdit.h"
#include "PlainText.h"
#include "PrintDialogs.h"
#include "PrintRecords.h"
#include "PrinterDevice.h"
#include "ProgramClock.h"
#include "WenkDbGrid.h"
#include "XStandard.h"
#include "XWin32.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Every question box below goes on only when it returns IDYES.
constexpr unsigned YesNo = MB_YESNO | MB_ICONQUESTION;

// The field list in the order the combo box offers it. Goods 2 and 3 may carry captions of the
// user's own, kept in PP_CONFIG under AppId × 100000 + the column.
struct TFieldEntry {
    // The n of the VALUE_n column this entry searches and titles.
    int Column;
    const char *Caption;
    bool UserCaption;
};
// Combo index i matches entry i through the parallel lists BuildFieldList fills. Columns 24 and
// 109 appear twice each, so two captions search the same column.
const TFieldEntry FieldEntries[] = {
    {21, "寄件人邮编", false}, {16, "寄件人名称", false}, {17, "寄件人城市", false}, {18, "寄件人电话", false},
    {19, "寄件人地址", false}, {20, "寄件人公司/单位", false}, {0, "客户编号", false},
    {14, "收件人--座机/手机", false}, {7, "收件人--手机", false}, {6, "收件人--座机", false},
    {35, "收件人--区/县", false}, {34, "收件人--市", false}, {33, "收件人--省", false}, {5, "收件人--区号", false},
    {4, "收件人--地址", false}, {3, "收件人--城市", false}, {2, "收件人--名称", false},
    {1, "收件人--公司/单位", false}, {15, "收件人--邮编", false}, {79, "收件人--镇/乡", false},
    {8, "商品1--名称", false}, {36, "商品1--型号", false}, {37, "商品1--数量", false}, {38, "商品1--备注", false},
    {39, "商品2--名称", true}, {40, "商品2--型号", true}, {41, "商品2--数量", true}, {42, "商品2--备注", true},
    {43, "商品3--名称", true}, {44, "商品3--型号", true}, {45, "商品3--数量", true}, {46, "商品3--备注", true},
    {70, "运输类别(例:汽运)", false}, {71, "配载类型(例:精准汽运)", false}, {72, "包装(例:木托)", false},
    {24, "件数", false}, {95, "货物重量(千克)", false}, {73, "尺寸(长*高*宽厘米)", false}, {94, "体积", false},
    {91, "尺寸(长厘米)", false}, {92, "尺寸(宽厘米)", false}, {93, "尺寸(高厘米)", false}, {78, "储运事项", false},
    {31, "快递单号", false}, {90, "计价重量(千克)", false}, {22, "订单号", false}, {23, "商家名称", false},
    {65, "商家/客服电话", false}, {64, "订单来路(如淘宝、京东)", false}, {66, "返回单", false},
    {68, "返优惠券 | 礼品券", false}, {69, "优惠券礼品券号码", false}, {67, "回单编号", false},
    {101, "代收货款金额", false}, {60, "代收货款开户行", false}, {62, "代收货款账户(卡号)", false},
    {26, "开单金额", false}, {25, "到付金额", false}, {24, "预付金额", false}, {109, "总金额", false},
    {102, "代收款手续费", false}, {110, "代收货款(COD)", false}, {103, "折扣款", false}, {104, "保险费", false},
    {105, "保险价值", false}, {106, "接货费", false}, {107, "包装费", false}, {108, "送货费(*)", false},
    {50, "退款类型", false}, {49, "计费类型", false}, {109, "费率", false}, {61, "代收货款户名", false},
    {63, "代收货款协议号", false},
    {111, "寄方付", false}, {112, "收方付", false}, {113, "第三方付", false}, {114, "月结", false},
    {100, "运费", false}, {120, "燃油附加费", false}, {80, "月结帐户", false}, {81, "始发地(站)", false},
    {82, "目的地(站)", false}, {130, "子单号", false},
};

// Columns by name: their caption, or hidden.
struct TNamedColumn {
    const char *Field;
    const char *Title;      // nullptr: hidden
    int Width;
};
// Field names are matched case-insensitively. A match with a Title gets that caption and width,
// while a match with nullptr is hidden.
const TNamedColumn NamedColumns[] = {
    {"ID", "编号", 60}, {"EXTID", "来源", 36}, {"TITLE", "模板名称", 120}, {"USERNAME", "操作员", 70},
    {"CREATEDATETIME", "日期", 140}, {"APPID", nullptr, 0}, {"ITYPE", nullptr, 0}, {"INNERID", nullptr, 0},
    {"PRINTID", nullptr, 0}, {"OPCODE", nullptr, 0}, {"STATUS", nullptr, 0},
};

const QString NoCriterion = QStringLiteral("请选择至少一个查询项");
const QString WaitQuerying = QStringLiteral("查询中...");

// The source pictures of a row: 1 recorded without printing, 0 printed.
QPixmap SourcePicture(int extId)
{
    // The picture is 12×12 so that the grid cell and the status bar can centre it with a 6-pixel
    // offset.
    QPixmap picture(12, 12);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    // Value 1 gets an orange square and any other value a blue one, each with a black outline. The
    // grid calls this only for 0 or 1.
    painter.setBrush(extId == 1 ? QColor(230, 150, 0) : QColor(0, 120, 215));
    painter.drawRect(1, 1, 9, 9);
    return picture;
}

// Stored values passed this replacement on their way in; a search text must too, or a typed
// "," or ";" could never match.
QString StoredFormOf(const QString &text)
{
    return SqlSafeText(text, false);
}

} // namespace

// Builds the full letter select, newest id first. Its columns are the username and header fields,
// then VALUE_0..29, VALUE_32..35, MEMO, STATUS and VALUE_36..130. VALUE_30 and VALUE_31 come near
// the front.
QString TFrmViewExt_Letter2::BaseSql()
{
    QString sql = QStringLiteral(
        "select  c.username, A.ID, A.Title, A.VALUE_30, A.VALUE_31, A.CREATEDATETIME, A.INNERID, A.APPID, "
        "A.OPCODE, A.PRINTID, A.EXTID, A.ITYPE, A.VALUE_0, A.VALUE_1,");
    QStringList columns;
    for (int i = 2; i <= 29; ++i)
        columns << QStringLiteral(" A.VALUE_%1").arg(i);
    for (int i = 32; i <= 35; ++i)
        columns << QStringLiteral(" A.VALUE_%1").arg(i);
    columns << QStringLiteral(" A.MEMO") << QStringLiteral(" A.STATUS");
    for (int i = 36; i <= 130; ++i)
        columns << QStringLiteral(" A.VALUE_%1").arg(i);
    sql += columns.join(QLatin1Char(','));
    // The left join keeps letters whose opcode has no PP_USER row; their username is null.
    sql += QStringLiteral(" from  PP_EXT_LETTER a  left join PP_USER c on a.opcode = c.USERID where a.itype = 1 and a.appid = ")
           + QString::number(AppId) + QStringLiteral("\r\n  order by a.id descending");
    return sql;
}

QString TFrmViewExt_Letter2::OpeningSql()
{
    // "first N" over the ordered derived table keeps the inner id-descending order, so only the
    // newest OpeningRows letters are read.
    return QStringLiteral("select first %1 b.* from (").arg(OpeningRows) + BaseSql() + QStringLiteral(") b;");
}

TFrmViewExt_Letter2::TFrmViewExt_Letter2(QWidget *owner) : QDialog(owner)
{
    // The batch delete asks its range in the goods window's range dialog.
    AskDeleteRange = [this](TDeleteRange &range) {
        // The range is copied back only when the dialog is accepted. A cancel returns false and
        // leaves the caller's range untouched.
        TAutoDelRange asked;
        asked.All = range.All;
        asked.From = range.From;
        asked.To = range.To;
        if (!AskAutoDelRange(asked, this))
            return false;
        range.All = asked.All;
        range.From = asked.From;
        range.To = asked.To;
        return true;
    };
    setWindowTitle(QStringLiteral("查询统计"));
    resize(1100, 700);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);

    GroupBox1 = new TXGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setTitle(QStringLiteral("查询项"));
    auto *criteria = new QHBoxLayout(GroupBox1);
    CheckBox1 = NewCaptionedChild<TXCheckBox>(GroupBox1, QStringLiteral("CheckBox1"), QStringLiteral("基本查询"), QRect());
    ComboBox1 = new TXComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(150);
    Edit1 = new TXEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("查询条件"));
    CheckBox4 = NewCaptionedChild<TXCheckBox>(GroupBox1, QStringLiteral("CheckBox4"), QStringLiteral("模糊查询"), QRect());
    CheckBox2 = NewCaptionedChild<TXCheckBox>(GroupBox1, QStringLiteral("CheckBox2"), QStringLiteral("日期范围"), QRect());
    DateTimePicker1 = new TXDateTimePicker(GroupBox1);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = new TXDateTimePicker(GroupBox1);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    for (TXDateTimePicker *picker : {DateTimePicker1, DateTimePicker2})
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    BtnThisMonth = NewCaptionedChild<TXButton>(GroupBox1, QStringLiteral("BtnThisMonth"),
                                               QStringLiteral("本月"), QRect());
    BtnLastMonth = NewCaptionedChild<TXButton>(GroupBox1, QStringLiteral("BtnLastMonth"),
                                               QStringLiteral("上月"), QRect());
    CheckBox3 = NewCaptionedChild<TXCheckBox>(GroupBox1, QStringLiteral("CheckBox3"), QStringLiteral("打印编号"), QRect());
    IntEdit1 = new TIntEdit(GroupBox1);
    IntEdit1->setObjectName(QStringLiteral("IntEdit1"));
    IntEdit2 = new TIntEdit(GroupBox1);
    IntEdit2->setObjectName(QStringLiteral("IntEdit2"));
    BtnQuery = NewCaptionedChild<TXButton>(GroupBox1, QStringLiteral("BtnQuery"), QStringLiteral("查询"), QRect());
    for (QWidget *child : std::initializer_list<QWidget *>{CheckBox1, ComboBox1, Edit1, CheckBox4, CheckBox2,
                                                           DateTimePicker1, DateTimePicker2, BtnThisMonth,
                                                           BtnLastMonth, CheckBox3, IntEdit1, IntEdit2, BtnQuery})
        criteria->addWidget(child);
    layout->addWidget(GroupBox1);

    auto *buttons = new QHBoxLayout;
    BtnShowAll = NewCaptionedChild<TXButton>(this, QStringLiteral("BtnShowAll"), QStringLiteral("显示全部数据"), QRect());
    BtnPrint = NewCaptionedChild<TXButton>(this, QStringLiteral("BtnPrint"), QStringLiteral("打印"), QRect());
    BtnEditSN = NewCaptionedChild<TXButton>(this, QStringLiteral("BtnEditSN"), QStringLiteral("修改单号"), QRect());
    BtnBatchEditSN = NewCaptionedChild<TXButton>(this, QStringLiteral("BtnBatchEditSN"),
                                                 QStringLiteral("批量修改单号"), QRect());
    BtnExport = NewCaptionedChild<TXButton>(this, QStringLiteral("BtnExport"), QStringLiteral("导出到Excel"), QRect());
    BtnDelete = NewCaptionedChild<TXButton>(this, QStringLiteral("BtnDelete"), QStringLiteral("删除"), QRect());
    BtnBatchDelete = NewCaptionedChild<TXButton>(this, QStringLiteral("BtnBatchDelete"),
                                                 QStringLiteral("批量删除"), QRect());
    for (QWidget *child : std::initializer_list<QWidget *>{BtnShowAll, BtnPrint, BtnEditSN, BtnBatchEditSN,
                                                           BtnExport, BtnDelete, BtnBatchDelete})
        buttons->addWidget(child);
    buttons->addStretch(1);
    LabelCount = new TXLabel(this);
    LabelCount->setObjectName(QStringLiteral("LabelCount"));
    buttons->addWidget(LabelCount);
    layout->addLayout(buttons);

    DBGrid1 = new TWenkDbGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetReadOnly(true);
    // Row selection makes clicks pick whole rows, which the row commands below read through
    // FListQuery's current record.
    DBGrid1->SetOptions(DBGrid1->Options() | dgRowSelect);
    // Some ninety columns: each keeps its width and the grid scrolls.
    DBGrid1->SetAutoSizeColumns(false);
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    CopyAction = new QAction(QStringLiteral("复制到剪贴板(不含操作员)"), DBGrid1);
    CopyAction->setObjectName(QStringLiteral("CopyAction"));
    DBGrid1->addAction(CopyAction);
    // The source column shows its picture in place of the number.
    DBGrid1->OnDrawColumnCell = [this](QPainter *canvas, const QRect &rect, int column, TField *field, bool selected) {
        // Any other column, and a missing field, return without painting anything here.
        if (!field || field->FieldName().compare(QStringLiteral("EXTID"), Qt::CaseInsensitive) != 0)
            return;
        // The row is found from the cell's vertical centre, and its EXTID value is read straight
        // from the list query.
        const int row = DBGrid1->rowAt(rect.center().y());
        const QVariant value = row >= 0 ? FListQuery->ValueAt(row, field->Index()) : QVariant();
        canvas->fillRect(rect.adjusted(1, 1, -1, -1), selected ? DBGrid1->palette().highlight()
                                                               : DBGrid1->palette().base());
        // The background is painted first, so a null value, or one other than 0 or 1, leaves an
        // empty cell instead of the number.
        if (value.isValid() && !value.isNull() && (value.toInt() == 0 || value.toInt() == 1))
            canvas->drawPixmap(rect.center().x() - 6, rect.center().y() - 6, SourcePicture(value.toInt()));
        Q_UNUSED(column);
    };
    layout->addWidget(DBGrid1, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    const char *legends[] = {"录单", "打印"};
    // The legend follows SourcePicture's meanings: panel 0 pairs the picture of 1 with "录单", and
    // panel 1 pairs the picture of 0 with "打印".
    for (int i = 0; i < 2; ++i) {
        auto *picture = new QLabel(StatusBar1);
        picture->setPixmap(SourcePicture(i == 0 ? 1 : 0));
        auto *legend = new QLabel(QString::fromUtf8(legends[i]), StatusBar1);
        legend->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusBar1->addWidget(picture);
        StatusBar1->addWidget(legend);
    }
    // The third panel starts empty and stretches over the rest of the bar.
    auto *lastPanel = NewPlainLabel(QString(), StatusBar1);
    lastPanel->setObjectName(QStringLiteral("StatusPanel2"));
    StatusBar1->addWidget(lastPanel, 1);
    layout->addWidget(StatusBar1);

    connect(BtnQuery, &QPushButton::clicked, this, [this] { BtnQueryClick(); });
    connect(BtnThisMonth, &QPushButton::clicked, this, [this] { BtnThisMonthClick(); });
    connect(BtnLastMonth, &QPushButton::clicked, this, [this] { BtnLastMonthClick(); });
    connect(BtnShowAll, &QPushButton::clicked, this, [this] { BtnShowAllClick(); });
    connect(BtnPrint, &QPushButton::clicked, this, [this] { BtnPrintClick(); });
    connect(BtnEditSN, &QPushButton::clicked, this, [this] { BtnEditSNClick(); });
    connect(BtnBatchEditSN, &QPushButton::clicked, this, [this] { BtnBatchEditSNClick(); });
    connect(BtnExport, &QPushButton::clicked, this, [this] { BtnExportClick(); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
    connect(BtnBatchDelete, &QPushButton::clicked, this, [this] { BtnBatchDeleteClick(); });
    connect(CopyAction, &QAction::triggered, this, [this] { CopyActionClick(); });

    // Opening.
    CheckBox4->setChecked(true);
    CheckBox2->setChecked(true);
    SetMonth(0);
    // Must run before SetupColumns, which takes its VALUE_ titles from FFieldCaptions.
    BuildFieldList();
    FListQuery = NewQuery();
    FRowQuery = NewQuery();
    // The grid is bound before the first open, so it shows whatever OpenList loads.
    DBGrid1->SetDataSet(FListQuery);
    OpenList(OpeningSql());
    // The label shows the constant OpeningRows, not a count of the rows actually read.
    LabelCount->setText(Format(QStringLiteral("前：%d 条记录"), {OpeningRows}));
    SetupColumns();
    setWindowState(windowState() | Qt::WindowMaximized);
}

TFrmViewExt_Letter2::~TFrmViewExt_Letter2()
{
    // The grid is detached first so it no longer refers to the query that FreeQuery is about to
    // release.
    DBGrid1->SetDataSet(nullptr);
    FreeQuery(FListQuery);
    FreeQuery(FRowQuery);
}

void TFrmViewExt_Letter2::BuildFieldList()
{
    // Configuration is reloaded so that user captions edited elsewhere are current.
    ReloadConfig();
    FFieldCaptions.clear();
    FFieldColumns.clear();
    for (const TFieldEntry &entry : FieldEntries) {
        const QString caption = QString::fromUtf8(entry.Caption);
        // The config key is AppId × 100000 + column; for AppId 3 and goods-2 name (column 39) the
        // key is 300039. The built-in caption is the fallback.
        FFieldCaptions << (entry.UserCaption ? ReadConfigText(ConfigQuery(), AppId * 100000 + entry.Column, caption)
                                             : caption);
        FFieldColumns << entry.Column;
    }
    ComboBox1->clear();
    ComboBox1->addItems(FFieldCaptions);
    // No field is chosen until the user picks one, so a basic query first asks for a field.
    ComboBox1->setCurrentIndex(-1);
}

void TFrmViewExt_Letter2::SetMonth(int monthsBack)
{
    const QDate today = ProgramNow().date();
    // The result is the first day of the month monthsBack months ago: 0 gives the current month
    // and 1 the previous one.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-monthsBack);
    DateTimePicker1->setDate(first);
    // The end is the day before the next month's first day, e.g. the 30th for a 30-day month.
    DateTimePicker2->setDate(first.addMonths(1).addDays(-1));
}

bool TFrmViewExt_Letter2::OpenList(const QString &sql, const TSqlParams &params)
{
    // The statement is stored even when the open fails, so a later ReopenList retries it.
    FListSql = sql;
    FListParams = params;
    if (OpenSql(FListQuery, sql, false, params))
        return true;
    LogError(QStringLiteral("TFrmViewExt_Letter2: list failed: %1").arg(LastSqlError));
    return false;
}

void TFrmViewExt_Letter2::ReopenList()
{
    OpenList(FListSql, FListParams);
    SetupColumns();
}

void TFrmViewExt_Letter2::ReopenOnRow(qint64 id)
{
    // The saved row is looked up only when the reopen succeeded.
    if (OpenList(FListSql, FListParams))
        FListQuery->Locate(QStringLiteral("ID"), id);
    SetupColumns();
}

void TFrmViewExt_Letter2::SetupColumns()
{
    QList<TDbGridColumn> columns;
    // A closed query gets an empty column list.
    if (!FListQuery->Active()) {
        DBGrid1->SetColumns(columns);
        return;
    }
    for (int i = 0; i < FListQuery->FieldCount(); ++i) {
        const QString name = FListQuery->Fields(i)->FieldName();
        TDbGridColumn column;
        column.FieldName = name;
        column.TitleAlignment = Qt::AlignCenter;
        column.Width = 90;
        bool named = false;
        // There is no break after a match; each NamedColumns entry is checked.
        for (const TNamedColumn &def : NamedColumns) {
            if (name.compare(QLatin1String(def.Field), Qt::CaseInsensitive) != 0)
                continue;
            named = true;
            column.Visible = def.Title != nullptr;
            if (def.Title) {
                column.Title = QString::fromUtf8(def.Title);
                column.Width = def.Width;
            }
        }
        if (!named) {
            column.Visible = false;
            const QString prefix = QStringLiteral("VALUE_");
            bool isNumber = false;
            // "VALUE_31" gives 31, captioned "快递单号". VALUE_30 is in no entry and stays hidden.
            // Names such as "MEMO" give -1 with isNumber false, so they stay hidden.
            const int number = name.startsWith(prefix, Qt::CaseInsensitive) ? name.mid(prefix.size()).toInt(&isNumber) : -1;
            // A column listed twice takes the later caption.
            for (int entry = 0; isNumber && entry < FFieldColumns.size(); ++entry) {
                if (FFieldColumns[entry] == number) {
                    column.Visible = true;
                    column.Title = FFieldCaptions[entry];
                }
            }
        }
        columns.append(column);
    }
    DBGrid1->SetColumns(columns);
}

void TFrmViewExt_Letter2::BtnQueryClick()
{
    // At least one criterion must be ticked; a fuzzy-only tick does not count.
    if (!CheckBox1->isChecked() && !CheckBox2->isChecked() && !CheckBox3->isChecked()) {
        ShowError(NoCriterion);
        return;
    }
    // BaseSql becomes the derived table c, so every filter below applies to its rows.
    QString sql = QStringLiteral("select * from (") + BaseSql() + QStringLiteral(") c where appid = ")
                  + QString::number(AppId);
    TSqlParams params;
    if (CheckBox1->isChecked()) {
        const int field = ComboBox1->currentIndex();
        // -1 is the "nothing chosen" state left by BuildFieldList.
        if (field < 0 || field >= FFieldColumns.size()) {
            ShowError(QStringLiteral("请选择查询条件"));
            ComboBox1->setFocus();
            return;
        }
        if (CheckBox4->isChecked()) {
            // Only the column number is placed in the text; the search value is a parameter.
            // Typing "abc" matches any value containing the stored form of abc.
            sql += QStringLiteral("\r\n and Value_%1 like ? ").arg(FFieldColumns[field]);
            params << QStringLiteral("%") + StoredFormOf(Edit1->text()) + QStringLiteral("%");
        } else {
            sql += QStringLiteral("\r\n and Value_%1 = ? ").arg(FFieldColumns[field]);
            params << StoredFormOf(Edit1->text());
        }
    }
    if (CheckBox2->isChecked()) {
        // From the first day's midnight up to and including the midnight after the second day.
        sql += QStringLiteral("\r\n  and  CreateDateTime >= ? and CreateDateTime <= ? ");
        params << QDateTime(DateTimePicker1->date(), QTime(0, 0))
               << QDateTime(DateTimePicker2->date().addDays(1), QTime(0, 0));
    }
    // Both ends are inclusive. The values are integers placed directly into the statement.
    if (CheckBox3->isChecked())
        sql += QStringLiteral("\r\n and ID >= %1 and  ID <= %2 ").arg(IntEdit1->Value()).arg(IntEdit2->Value());
    // "descending" applies only to the id, so dates come oldest first and ids run newest first
    // within one timestamp.
    sql += QStringLiteral("\r\n order by c.CreateDateTime, c.id descending;");
    GetCommFun()->ShowWait(WaitQuerying);
    OpenList(sql, params);
    GetCommFun()->HideWait();
    SetupColumns();
}

void TFrmViewExt_Letter2::BtnThisMonthClick()
{
    SetMonth(0);
}

void TFrmViewExt_Letter2::BtnLastMonthClick()
{
    SetMonth(1);
}

void TFrmViewExt_Letter2::BtnShowAllClick()
{
    GetCommFun()->ShowWait(WaitQuerying);
    OpenList(BaseSql());
    GetCommFun()->HideWait();
    SetupColumns();
    // The label counts every row of the unlimited list, or shows 0 when the open failed.
    LabelCount->setText(Format(QStringLiteral("共计：%d 条记录"), {FListQuery->Active() ? FListQuery->RecordCount() : 0}));
}

void TFrmViewExt_Letter2::BtnPrintClick()
{
    if (!DataSetHasRows(FListQuery, true))
        return;
    PrinterDevice *printer = Printer();
    // An empty printer list ends the command before the printer dialog opens.
    if (printer->Printers().isEmpty()) {
        ShowWarning(NoPrinterText(printer));
        return;
    }
    TFrmPrint dialog(this);
    if (!ChoosePrinter(dialog, printer))
        return;
    const qint64 id = FListQuery->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // History rows link to the letter through LINKID. Only the first row, the newest one, is read
    // below.
    const QString sql = QStringLiteral("select PP_PrintHistory.PrintData, isGZip, title, id FROM PP_PrintHistory "
                                       "where PP_PrintHistory.LINKID = %1 order by CreateDate Descending")
                            .arg(id);
    if (!OpenSql(FRowQuery, sql, false) || FRowQuery->IsEmpty()) {
        FRowQuery->Close();
        ShowError(QStringLiteral("未找到打印数据..."));
        return;
    }
    const QString text = FRowQuery->FieldByName(QStringLiteral("PrintData"))->AsString();
    const bool zipped = FRowQuery->FieldByName(QStringLiteral("isGZip"))->AsInteger() == 1;
    // For example, a title of " 快递 " with history id 57 gives "快递_57".
    const QString title = FRowQuery->FieldByName(QStringLiteral("title"))->AsString().trimmed() + QStringLiteral("_")
                          + FRowQuery->FieldByName(QStringLiteral("id"))->AsString();
    // The row query is closed before the confirm box, so nothing stays open while the user
    // decides.
    FRowQuery->Close();
    if (ShowMessageBoxEx(nullptr, QStringLiteral("按[是]继续打印，按[否]终止"), QStringLiteral("继续打印?"), YesNo, false) != IDYES)
        return;
    QByteArray record;
    QString failure;
    // The stored text is unzipped when isGZip was 1 and then reprinted; on failure the reason is
    // passed to TellPrintFailed.
    if (!ReprintHistoryRecord(zipped, text, title, printer, &ScreenCanvas(), record, &failure))
        TellPrintFailed(failure);
}

void TFrmViewExt_Letter2::SaveNumber(qint64 id, const QString &oldNumber, const QString &newNumber)
{
    // Longer input is cut to MaxNumberLength characters, and the cut value is both stored and
    // logged.
    const QString number = newNumber.left(MaxNumberLength);
    // The number and id are parameters. Log entry kind 7 is written only when the update
    // committed.
    if (ExecSqlCommit(QStringLiteral("update PP_EXT_LETTER set  VALUE_31 = ? where id = ?;"), {number, id}))
        WriteAppLog(AppId, 7, CurrentOperatorName,
                    QStringLiteral("修改单号 数据 编号:") + QString::number(id) + QStringLiteral(" 旧单号:") + oldNumber
                        + QStringLiteral(" 新单号:") + number);
    // The list is reopened even after a failed update, and it tries to stand on the same row
    // again.
    ReopenOnRow(id);
}

void TFrmViewExt_Letter2::BtnEditSNClick()
{
    if (!DataSetHasRows(FListQuery, true))
        return;
    const qint64 id = FListQuery->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const QString oldNumber = FListQuery->FieldByName(QStringLiteral("VALUE_31"))->AsString();
    QString number;
    // InputText returning false means cancel, and nothing is saved.
    if (!InputText(QStringLiteral("修改单号"), oldNumber, number))
        return;
    SaveNumber(id, oldNumber, number);
}

void TFrmViewExt_Letter2::BtnBatchEditSNClick()
{
    int length = 0;
    // The suggested length is 12. A cancel or an empty list ends the command before any dialog is
    // shown.
    if (!InputInteger(QStringLiteral("请输入单号长度"), 12, length) || !DataSetHasRows(FListQuery, true))
        return;
    // The run starts at the current row and walks forward.
    while (FListQuery->Active() && !FListQuery->Eof()) {
        const qint64 id = FListQuery->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        const QString oldNumber = FListQuery->FieldByName(QStringLiteral("VALUE_31"))->AsString();
        const QString info = QStringLiteral("寄件人: ") + FListQuery->FieldByName(QStringLiteral("VALUE_16"))->AsString()
                             + QStringLiteral("\r\n\r\n收件人: ")
                             + FListQuery->FieldByName(QStringLiteral("VALUE_2"))->AsString() + QStringLiteral("  ")
                             + FListQuery->FieldByName(QStringLiteral("VALUE_4"))->AsString();
        // The row's sender (VALUE_16), recipient name (VALUE_2) and recipient address (VALUE_4)
        // are shown so the right parcel is scanned.
        TLetter_AutoEditSN_Frm dialog(length, info, this);
        MessageSink()->ExecDialog(&dialog);
        // A cancel stops the run; numbers saved for earlier rows stay saved.
        if (!dialog.Confirmed())
            return;
        GetCommFun()->ShowWait(QStringLiteral("保存中..."));
        SaveNumber(id, oldNumber, dialog.NewNumber());
        GetCommFun()->HideWait();
        // The reopened list stands on the renumbered row; the run goes on with the one after it.
        const bool onRow = FListQuery->Active() && !FListQuery->Eof()
                           && FListQuery->FieldByName(QStringLiteral("ID"))->AsLargeInt() == id;
        if (!onRow)
            return;
        // Eof after Next means the last row was just renumbered.
        FListQuery->Next();
        if (FListQuery->Eof())
            return;
    }
}

void TFrmViewExt_Letter2::BtnExportClick()
{
    ExportDBGridToExcel(DBGrid1, QString());
}

void TFrmViewExt_Letter2::BtnDeleteClick()
{
    // Nothing is asked while the list is closed.
    if (!FListQuery->Active())
        return;
    if (ShowMessageBoxEx(nullptr, QStringLiteral("确定要删除?"), QStringLiteral("提示"), YesNo, false) != IDYES)
        return;
    // Checked only after the confirmation, so an empty list still shows the question.
    if (FListQuery->IsEmpty())
        return;
    const qint64 id = FListQuery->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const QString number = FListQuery->FieldByName(QStringLiteral("VALUE_31"))->AsString();
    // Both tables lose the id's rows. Log entry kind 6 depends only on the PP_EXT_LETTER delete.
    const bool deleted = ExecSqlCommit(QStringLiteral("delete from  PP_EXT_LETTER  where id = %1").arg(id));
    ExecSqlCommit(QStringLiteral("delete from  PP_EXT_LETTEREx  where id = %1").arg(id));
    if (deleted)
        WriteAppLog(AppId, 6, CurrentOperatorName,
                    Format(QStringLiteral("删除历史数据 数据库编号:%d 单号:%s"), {id, number}));
    ReopenList();
}

void TFrmViewExt_Letter2::BtnBatchDeleteClick()
{
    if (!FListQuery->Active())
        return;
    if (ShowMessageBoxEx(nullptr, QStringLiteral("确定要删除?"), QStringLiteral("提示"), YesNo, false) != IDYES)
        return;
    TDeleteRange range;
    // Without a range callback, or on cancel, nothing is deleted.
    if (!AskDeleteRange || !AskDeleteRange(range))
        return;
    // Only the rows of this program: the list shows no others.
    const QString programRows = QStringLiteral(" and (appid = %1)").arg(AppId);
    bool deleted = false;
    QString message;
    // "All" removes every itype 1 letter of this AppId, not only the rows listed.
    if (range.All) {
        deleted = ExecSqlCommit(QStringLiteral("delete from PP_EXT_LETTER where itype = 1") + programRows);
        message = QStringLiteral("批量删除全部历史数据");
    } else {
        // The range is inclusive: From 10 and To 20 delete ids 10 through 20 of this program.
        deleted = ExecSqlCommit(QStringLiteral("delete from  PP_EXT_LETTER  where (itype = 1) and  (ID >= %1) and (ID <= %2)")
                                    .arg(range.From)
                                    .arg(range.To)
                                + programRows);
        message = Format(QStringLiteral("批量删除历史数据 数据库编号 从:%d 到%d "), {range.From, range.To});
    }
    if (deleted)
        WriteAppLog(AppId, 6, CurrentOperatorName, message);
    // The list is reopened with the last statement whether or not the delete committed.
    ReopenList();
}

void TFrmViewExt_Letter2::CopyActionClick()
{
    QString text;
    DbGridRowToText(DBGrid1, 1, text);
    // The row text built by DbGridRowToText replaces the clipboard contents before the
    // confirmation box appears.
    QGuiApplication::clipboard()->setText(text);
    ShowInfo(QStringLiteral("已复制到剪贴板"));
}
