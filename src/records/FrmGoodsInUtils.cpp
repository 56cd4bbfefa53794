/*
 * Runs the goods management window: a read-only grid of this program's PP_GOODS_STD rows above a
 * panel of edits, with add, edit, delete, batch delete, caption renaming and Excel import and
 * export. FGoodsQuery fetches the list; each time it opens, GoodsAfterOpen copies its rows into a
 * fresh in-memory dataset that the grid shows, and scrolling that dataset fills the edits.
 * GoodsEditMode drives the panel: 0 new entry, 1 edit, 4 browsing, and SetEditMode switches
 * read-only state and buttons. Every write is one execute block that changes goods rows and adds a
 * PP_LOG row together, run through RunAndRefresh with the list statement for reopening.
 */
#include "FrmGoodsInUtils.h"

#include "AppGlobals.h"
#include "ConfigRows.h"
#include "DbError.h"
#include "ExcelHelp.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "FormatSettings.h"
#include "Frm_AutoDel.h"
#include "Frm_ExcelToGoods.h"
#include "InputStrFrm.h"
#include "MemDataRoutines.h"
#include "MessageBoxes.h"
#include "NumEdit.h"
#include "PlainText.h"
#include "PngButton.h"
#include "WenkDbGrid.h"
#include "WenkSqlDb.h"
#include "WenkSqlNavigator.h"
#include "XAdditional.h"
#include "XStandard.h"

#include <QLabel>

// Edit mode of the goods window, set only through SetEditMode here: 0 new entry, 1 edit, 4
// browsing; the save acts only on 0 and 1.
int GoodsEditMode = 4;

namespace {

// Log groups filled into the %2 slot of the blocks or passed to WriteAppLog: single goods writes,
// batch deletes, caption renames.
constexpr int kLogGroupGoods = 18;
constexpr int kLogGroupBatch = 1;
constexpr int kLogGroupCaptions = 15;

// One renamable caption: its default text and the index in kColumns of the grid column whose title
// follows it.
struct TCaptionDef {
    const char *Caption;
    int GridColumn;     // -1: no grid column
};

// By caption id - 10000.
const TCaptionDef kCaptions[kGoodsCaptionCount] = {
    {"商品名称", 1}, {"价格", 2}, {"条码", 3}, {"批次号", 4}, {"生产批号", 5}, {"数量单位", 6},
    {"生产日期", 12}, {"批准文号", 13}, {"型号1(品牌)", 7}, {"型号2", 8}, {"型号3", 9}, {"型号4", 10},
    {"型号5(只允许输入整数)", 11}, {"备注***", -1},
};

// One grid column; a kColumns index is what kCaptions' GridColumn names, e.g. the price caption
// points at 2, PRICEF.
struct TGridColumnDef {
    const char *FieldName;
    const char *Title;
    bool Visible;
};

// Entries 12 and 13 have no field and stay hidden; the 生产日期 and 批准文号 captions point at them.
// AMOUNTF is listed but hidden.
const TGridColumnDef kColumns[] = {
    {"ID", "程序内部编号", false}, {"GOODSNAME", "商品名称", true}, {"PRICEF", "价格", true},
    {"SELLBARCODE", "条码", true}, {"GOODSSN1", "批次号", true}, {"GOODSSN2", "生产批号", true},
    {"UNIT", "数量单位", true}, {"MODELNAME1", "型号1", true}, {"MODELNAME2", "型号2", true},
    {"MODELNAME3", "型号3", true}, {"MODELNAME4", "型号4", true}, {"MODELNAME5", "型号5", true},
    {"", "", false}, {"", "", false}, {"AMOUNTF", "数量", false},
};

// The intake row and its log row are written together or not at all.
const QString kNewGoodsBlock = QStringLiteral(
    "execute block (GOODSNAME varchar(255) = ?, PRICEF double precision = ?, SUPPLIERNAME varchar(255) = ?, "
    "SUPPLERID integer = ?, ILOWARNING integer = ?, ILOWARNINGAMOUNT integer = ?, UNIT varchar(255) = ?, "
    "SELLBARCODE varchar(255) = ?, GOODSSN1 varchar(255) = ?, GOODSSN2 varchar(255) = ?, IMODEL1 integer = ?, "
    "MODELNAME1 varchar(255) = ?, MODELNAME2 varchar(255) = ?, MODELNAME3 varchar(255) = ?, "
    "MODELNAME4 varchar(255) = ?, MODELNAME5 varchar(255) = ?, OPCODE integer = ?, OPNAME varchar(64) = ?, "
    "DESCRIPT varchar(1024) = ?, LOGMSG varchar(700) = ?) as\n"
    "begin\n"
    " insert into PP_GOODS_IN_HISTROY (SID, ID, INNERID, CLIENTID, DIRID, GOODSNAME, Pricef, SUPPLIERNAME, "
    "SUPPLERID, ILOWARNING, ILOWARNINGAMOUNT, UNITID, UNIT, SELLBARCODE, GOODSSERIAL, AMOUNTTYPE, AMOUNTF, "
    "GOODSSN1, GOODSSN2, GOODSSN3, IMODEL1, IMODEL2, IMODEL3, IMODEL4, IMODEL5, MODELNAME1, MODELNAME2, "
    "MODELNAME3, MODELNAME4, MODELNAME5, TREEID, APPID, STATUS, OPCODE, OPNAME, DESCRIPT, CREATEDATETIME) "
    "values (-1, Gen_Id(GEN_PP_GOODS_STD, 1), UUID_TO_CHAR(GEN_UUID()), -1, -1, :GOODSNAME, :PRICEF, "
    ":SUPPLIERNAME, :SUPPLERID, :ILOWARNING, :ILOWARNINGAMOUNT, -1, :UNIT, :SELLBARCODE, '', 1, 0, :GOODSSN1, "
    ":GOODSSN2, '', :IMODEL1, -1, -1, -1, -1, :MODELNAME1, :MODELNAME2, :MODELNAME3, :MODELNAME4, :MODELNAME5, "
    "-1, %1, 0, :OPCODE, :OPNAME, :DESCRIPT, current_timestamp);\n"
    " insert into PP_LOG (ID, APPID, OPNAME, DT, IGROUP, MSG) values (Gen_Id(GEN_PP_LOG, 1), %1, :OPNAME, "
    "current_timestamp, %2, :LOGMSG);\n"
    "end");

// %1 takes AppId and %2 the log group before binding; the 18 placeholders are bound by position
// from the params list in BtnSaveClick's edit branch, so the two must change together. Only the
// GOODSID row changes, and its unit id, serial, amount type, GOODSSN3 and IMODEL2 to IMODEL5 are
// reset to fixed values on every update.
const QString kUpdateGoodsBlock = QStringLiteral(
    "execute block (GOODSNAME varchar(255) = ?, PRICEF double precision = ?, ILOWARNING integer = ?, "
    "ILOWARNINGAMOUNT integer = ?, UNIT varchar(255) = ?, SELLBARCODE varchar(255) = ?, "
    "GOODSSN1 varchar(255) = ?, GOODSSN2 varchar(255) = ?, IMODEL1 integer = ?, MODELNAME1 varchar(255) = ?, "
    "MODELNAME2 varchar(255) = ?, MODELNAME3 varchar(255) = ?, MODELNAME4 varchar(255) = ?, "
    "MODELNAME5 varchar(255) = ?, DESCRIPT varchar(1024) = ?, GOODSID integer = ?, OPNAME varchar(64) = ?, "
    "LOGMSG varchar(700) = ?) as\n"
    "begin\n"
    " update PP_GOODS_STD set GOODSNAME = :GOODSNAME, PRICEF = :PRICEF, ILOWARNING = :ILOWARNING, "
    "ILOWARNINGAMOUNT = :ILOWARNINGAMOUNT, UNITID = -1, UNIT = :UNIT, SELLBARCODE = :SELLBARCODE, "
    "GOODSSERIAL = '', AMOUNTTYPE = 1, GOODSSN1 = :GOODSSN1, GOODSSN2 = :GOODSSN2, GOODSSN3 = '', "
    "IMODEL1 = :IMODEL1, IMODEL2 = -1, IMODEL3 = -1, IMODEL4 = -1, IMODEL5 = -1, MODELNAME1 = :MODELNAME1, "
    "MODELNAME2 = :MODELNAME2, MODELNAME3 = :MODELNAME3, MODELNAME4 = :MODELNAME4, MODELNAME5 = :MODELNAME5, "
    "DESCRIPT = :DESCRIPT where (ID = :GOODSID);\n"
    " insert into PP_LOG (ID, APPID, OPNAME, DT, IGROUP, MSG) values (Gen_Id(GEN_PP_LOG, 1), %1, :OPNAME, "
    "current_timestamp, %2, :LOGMSG);\n"
    "end");

// GOODSID comes from the current grid row, which ListSql limits to this program's STATUS 0 goods.
const QString kDeleteGoodsBlock = QStringLiteral(
    "execute block (GOODSID integer = ?, OPNAME varchar(64) = ?, LOGMSG varchar(700) = ?) as\n"
    "begin\n"
    " delete from PP_GOODS_STD where (ID = :GOODSID);\n"
    " insert into PP_LOG (ID, APPID, OPNAME, DT, IGROUP, MSG) values (Gen_Id(GEN_PP_LOG, 1), %1, :OPNAME, "
    "current_timestamp, %2, :LOGMSG);\n"
    "end");

// Only this program's goods are listed, so only they are deleted; the log row goes with the delete.
const QString kBatchDeleteAllBlock = QStringLiteral(
    "execute block (OPNAME varchar(64) = ?, LOGMSG varchar(700) = ?) as\n"
    "begin\n"
    " insert into PP_LOG (ID, APPID, OPNAME, DT, IGROUP, MSG) values (Gen_Id(GEN_PP_LOG, 1), %1, :OPNAME, "
    "current_timestamp, %2, :LOGMSG);\n"
    " delete from PP_GOODS_STD where APPID = %1;\n"
    "end");

// FROMID and TOID are inclusive: from 5 to 8 deletes ids 5, 6, 7 and 8 of this program; with From
// above To nothing is deleted, yet the log row is still written.
const QString kBatchDeleteRangeBlock = QStringLiteral(
    "execute block (OPNAME varchar(64) = ?, LOGMSG varchar(700) = ?, FROMID bigint = ?, TOID bigint = ?) as\n"
    "begin\n"
    " insert into PP_LOG (ID, APPID, OPNAME, DT, IGROUP, MSG) values (Gen_Id(GEN_PP_LOG, 1), %1, :OPNAME, "
    "current_timestamp, %2, :LOGMSG);\n"
    " delete from PP_GOODS_STD where (ID >= :FROMID) and (ID <= :TOID) and APPID = %1;\n"
    "end");

// Every text stored in a goods column passes MemDataSqlSafeText with false; texts that only reach
// the log keep their typed form.
QString GoodsText(const QString &text)
{
    return MemDataSqlSafeText(text, false);
}

// Log messages are cut by CutAppLogMessage and trimmed before they are bound to LOGMSG.
QString StoredLogText(const QString &text)
{
    return CutAppLogMessage(text).trimmed();
}

// Widgets are placed at fixed positions; edits are 24 pixels high and 150 wide unless a width is
// given.
TXEdit *NewEdit(QWidget *owner, const char *name, int x, int y, int width = 150)
{
    auto *edit = new TXEdit(owner);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, width, 24);
    return edit;
}

TXButton *NewButton(QWidget *owner, const char *name, const QString &caption, int x, int y, int width = 100)
{
    auto *button = new TXButton(owner);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setGeometry(x, y, width, 28);
    return button;
}

} // namespace

TFrmGoodsIn::TFrmGoodsIn(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("商品管理"));
    resize(1000, 680);
    // Must run first: the hides below index CaptionLabels and the edits it creates.
    BuildControls();

    // Fields kept for other products of the maker: hidden, the save still reads them.
    CaptionLabels[6]->hide();
    CaptionLabels[7]->hide();
    MODELNAME6->hide();
    MODELNAME7->hide();
    XSpeedButtons[6]->hide();
    XSpeedButtons[7]->hide();

    FGoodsQuery = NewQuery();
    // Set before the first open so that every open of FGoodsQuery, refreshes after writes
    // included, rebuilds GoodsData through GoodsAfterOpen.
    FGoodsQuery->AfterOpen = [this](TDataSet *) { GoodsAfterOpen(); };
    WenkSqlDbSearch1->BoExcel = false;
    GoodsEditMode = 4;
    // A failed open is only logged; the window still shows, with no goods data, so HasCurrentGoods
    // stays false and the row-bound buttons do nothing.
    if (!OpenSql(FGoodsQuery, ListSql(), false))
        LogError(QStringLiteral("商品管理: ") + LastSqlError);
    // Browsing mode after the open shows the first row in the edits; ApplyCaptions then replaces
    // default captions with stored ones.
    SetEditMode(4);
    ApplyCaptions();
}

TFrmGoodsIn::~TFrmGoodsIn()
{
    // The grid is detached before GoodsData is deleted, so it never points at a freed dataset.
    FreeQuery(FGoodsQuery);
    WenkDbGrid1->SetDataSet(nullptr);
    delete GoodsData;
}

QString TFrmGoodsIn::ListSql()
{
    // Ordered by ID within SID so that a new article is the last row.
    return QStringLiteral(
               " select SID, ID, INNERID, CLIENTID, DIRID, GOODSNAME, PRICEF, ILOWARNING, ILOWARNINGAMOUNT, UNITID, "
               "UNIT, SELLBARCODE, GOODSSERIAL, AMOUNTTYPE, AMOUNTF, GOODSSN1, GOODSSN2, GOODSSN3, IMODEL1, IMODEL2, "
               "IMODEL3, IMODEL4, IMODEL5, MODELNAME1, MODELNAME2, MODELNAME3, MODELNAME4, MODELNAME5, TREEID, "
               "APPID, STATUS, DESCRIPT from PP_GOODS_STD where STATUS = 0 and APPID = %1 Order by SID, ID;")
        .arg(AppId);
}

void TFrmGoodsIn::BuildControls()
{
    WenkSqlDbSearch1 = new TWenkSqlDbSearch(this);
    WenkSqlDbSearch1->setObjectName(QStringLiteral("WenkSqlDbSearch1"));
    WenkSqlDbSearch1->setGeometry(10, 5, 980, 30);
    WenkDbGrid1 = new TWenkDbGrid(this);
    WenkDbGrid1->setObjectName(QStringLiteral("WenkDbGrid1"));
    WenkDbGrid1->setGeometry(10, 40, 980, 330);
    WenkDbGrid1->SetReadOnly(true);
    WenkSqlDbSearch1->SetDbGrid(WenkDbGrid1);
    // Each column starts 90 wide with the title from kColumns; ApplyCaptions later retitles the
    // columns that a caption points at.
    QList<TDbGridColumn> columns;
    for (const TGridColumnDef &def : kColumns) {
        TDbGridColumn column;
        column.FieldName = QString::fromLatin1(def.FieldName);
        column.Title = QString::fromUtf8(def.Title);
        column.Visible = def.Visible;
        column.Width = 90;
        columns << column;
    }
    WenkDbGrid1->SetColumns(columns);

    const int top = 380;
    auto placeLabel = [this](int index, int x, int y) {
        // The user renames these captions.
        auto *label = NewPlainLabel(QString::fromUtf8(kCaptions[index].Caption), this);
        label->setGeometry(x, y, 110, 24);
        CaptionLabels[index] = label;
        auto *button = new TXSpeedButton(this);
        button->setObjectName(QStringLiteral("XSpeedButton%1").arg(index + 1));
        button->setToolTip(QStringLiteral("修改名称"));
        button->setText(QStringLiteral("…"));
        // Tag holds the caption id kGoodsCaptionFirst + index; the click handler passes that same
        // id to XSpeedButton1Click.
        button->setProperty("Tag", kGoodsCaptionFirst + index);
        button->setGeometry(x + 112, y, 20, 24);
        connect(button, &QAbstractButton::clicked, this,
                [this, index] { XSpeedButton1Click(kGoodsCaptionFirst + index); });
        XSpeedButtons[index] = button;
    };
    // Two columns of caption, rename button and edit.
    static const int kLeftOrder[] = {0, 1, 2, 3, 4, 5, 6};
    static const int kRightOrder[] = {8, 9, 10, 11, 12, 7, 13};
    // Rows are 32 pixels apart from y 380; row r puts caption kLeftOrder[r] at x 10 and
    // kRightOrder[r] at x 330, e.g. row 5 pairs 数量单位 with 批准文号, and the edits below line up with
    // the same y values, so MODELNAME6 sits beside caption 7.
    for (int row = 0; row < 7; ++row) {
        placeLabel(kLeftOrder[row], 10, top + row * 32);
        placeLabel(kRightOrder[row], 330, top + row * 32);
    }
    const int leftEdit = 145, rightEdit = 465;
    GOODSNAME = NewEdit(this, "GOODSNAME", leftEdit, top);
    PriceF = new TFloatEdit(this);
    PriceF->setObjectName(QStringLiteral("PriceF"));
    PriceF->setGeometry(leftEdit, top + 32, 150, 24);
    SELLBARCODE = NewEdit(this, "SELLBARCODE", leftEdit, top + 64);
    GOODSSN1 = NewEdit(this, "GOODSSN1", leftEdit, top + 96);
    GOODSSN2 = NewEdit(this, "GOODSSN2", leftEdit, top + 128);
    EdUnit = NewEdit(this, "EdUnit", leftEdit, top + 160);
    MODELNAME7 = NewEdit(this, "MODELNAME7", leftEdit, top + 192);
    MODELNAME1 = NewEdit(this, "MODELNAME1", rightEdit, top);
    MODELNAME2 = NewEdit(this, "MODELNAME2", rightEdit, top + 32);
    MODELNAME3 = NewEdit(this, "MODELNAME3", rightEdit, top + 64);
    MODELNAME4 = NewEdit(this, "MODELNAME4", rightEdit, top + 96);
    // MODELNAME5 takes whole numbers, negatives allowed, to match its caption; it is still a
    // QLineEdit, so SetEditMode and the save handle it by its text.
    MODELNAME5 = new TIntEdit(this);
    MODELNAME5->setObjectName(QStringLiteral("MODELNAME5"));
    MODELNAME5->SetAllowNegative(true);
    MODELNAME5->setGeometry(rightEdit, top + 128, 150, 24);
    MODELNAME6 = NewEdit(this, "MODELNAME6", rightEdit, top + 160);
    Descript = NewEdit(this, "Descript", rightEdit, top + 192, 300);

    // The stock part: hidden in this version.
    auto *stockPanel = new QWidget(this);
    stockPanel->setObjectName(QStringLiteral("StockPanel"));
    stockPanel->setGeometry(650, top, 340, 200);
    SUPPLIER = new TXComboBox(stockPanel);
    SUPPLIER->setObjectName(QStringLiteral("SUPPLIER"));
    ILOWARNING = new TXRadioGroup(stockPanel);
    ILOWARNING->setObjectName(QStringLiteral("ILOWARNING"));
    ILOWARNING->setTitle(QStringLiteral("库存不足"));
    ILOWARNING->SetItems({QStringLiteral("0, 只提示"), QStringLiteral("1, 允许负库存但不提示"),
                          QStringLiteral("2, 不允许负库存")});
    ILOWARNINGAMOUNT = new TIntEdit(stockPanel);
    ILOWARNINGAMOUNT->setObjectName(QStringLiteral("ILOWARNINGAMOUNT"));
    AMOUNTF = new TFloatEdit(stockPanel);
    AMOUNTF->setObjectName(QStringLiteral("AMOUNTF"));
    CheckStock = new TXCheckBox(stockPanel);
    CheckStock->setObjectName(QStringLiteral("CheckStock"));
    CheckStock->setText(QStringLiteral("启用库存"));
    stockPanel->hide();

    const int buttons = top + 230;
    BtnNew = NewButton(this, "BtnNew", QStringLiteral("添加商品"), 10, buttons);
    BtnEdit = NewButton(this, "BtnEdit", QStringLiteral("修改商品"), 115, buttons);
    BtnCancle = NewButton(this, "BtnCancle", QStringLiteral("取消"), 220, buttons);
    BtnSave = NewButton(this, "BtnSave", QStringLiteral("保存"), 325, buttons);
    BtnDel = NewButton(this, "BtnDel", QStringLiteral("删除"), 430, buttons);
    cyBitBtn1 = NewButton(this, "cyBitBtn1", QStringLiteral("批量删除(慎用)"), 535, buttons, 120);
    BtnClose = NewButton(this, "BtnClose", QStringLiteral("关闭"), 890, buttons);
    PNGButton16 = new TPNGButton(this);
    PNGButton16->setObjectName(QStringLiteral("PNGButton16"));
    PNGButton16->SetCaption(QStringLiteral("从Excel导入商品信息"));
    PNGButton16->setGeometry(660, buttons, 130, 28);
    PNGButton1 = new TPNGButton(this);
    PNGButton1->setObjectName(QStringLiteral("PNGButton1"));
    PNGButton1->SetCaption(QStringLiteral("导出到Excel"));
    PNGButton1->setGeometry(795, buttons, 90, 28);

    connect(BtnNew, &QPushButton::clicked, this, &TFrmGoodsIn::BtnNewClick);
    connect(BtnEdit, &QPushButton::clicked, this, &TFrmGoodsIn::BtnEditClick);
    connect(BtnCancle, &QPushButton::clicked, this, &TFrmGoodsIn::BtnCancleClick);
    connect(BtnSave, &QPushButton::clicked, this, &TFrmGoodsIn::BtnSaveClick);
    connect(BtnDel, &QPushButton::clicked, this, &TFrmGoodsIn::BtnDelClick);
    connect(cyBitBtn1, &QPushButton::clicked, this, &TFrmGoodsIn::cyBitBtn1Click);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(PNGButton16, &QAbstractButton::clicked, this, &TFrmGoodsIn::PNGButton16Click);
    connect(PNGButton1, &QAbstractButton::clicked, this, &TFrmGoodsIn::PNGButton1Click);
}

void TFrmGoodsIn::NewGoodsDataSet()
{
    TWenkDataSet *old = GoodsData;
    GoodsData = new TWenkDataSet;
    // The grid moves to the new dataset before the old one is deleted, so it never holds a freed
    // pointer.
    WenkDbGrid1->SetDataSet(GoodsData);
    delete old;
}

void TFrmGoodsIn::GoodsAfterOpen()
{
    // Every open starts from an empty dataset, so rows are replaced, never merged; a failed copy
    // is logged and leaves whatever was copied.
    NewGoodsDataSet();
    try {
        CopyDataSetToMemData(FGoodsQuery, GoodsData);
    } catch (const std::exception &error) {
        LogError(QStringLiteral("商品管理: ") + ExceptionMessage(error));
    }
    // Attached after the copy, so the copy runs without refilling the edits; the edits change at
    // the next scroll or SetEditMode(4).
    GoodsData->AfterScroll = [this](TDataSet *) { ShowGoods(); };
}

bool TFrmGoodsIn::HasCurrentGoods() const
{
    // False before any open succeeded (no dataset), while it is closed, or when it has no rows;
    // each method that reads GoodsData fields checks it first.
    return GoodsData && GoodsData->Active() && !GoodsData->IsEmpty();
}

void TFrmGoodsIn::ShowGoods()
{
    if (!HasCurrentGoods())
        return;
    try {
        auto text = [this](const char *name) { return GoodsData->FieldByName(QString::fromLatin1(name))->AsString(); };
        auto number = [this](const char *name) {
            const TField *field = GoodsData->FieldByName(QString::fromLatin1(name));
            // Null numbers read as 0, e.g. a null PRICEF shows 0 in the price edit.
            return field->IsNull() ? 0.0 : field->AsFloat();
        };
        GOODSNAME->setText(text("GOODSNAME"));
        AMOUNTF->SetValue(number("AMOUNTF"));
        PriceF->SetValue(number("PRICEF"));
        SELLBARCODE->setText(text("SELLBARCODE"));
        GOODSSN1->setText(text("GOODSSN1"));
        GOODSSN2->setText(text("GOODSSN2"));
        MODELNAME1->setText(text("MODELNAME1"));
        MODELNAME2->setText(text("MODELNAME2"));
        MODELNAME3->setText(text("MODELNAME3"));
        MODELNAME4->setText(text("MODELNAME4"));
        MODELNAME5->setText(text("MODELNAME5"));
        EdUnit->setText(text("UNIT"));
        Descript->setText(text("DESCRIPT"));
        ILOWARNINGAMOUNT->SetValue(qint64(number("ILOWARNINGAMOUNT")));
        // IMODEL1 carries the stock switch: 1 checks 启用库存, any other value clears it, and the save
        // writes it back as 1 or 0.
        CheckStock->setChecked(int(number("IMODEL1")) == 1);
        ILOWARNING->SetItemIndex(int(number("ILOWARNING")));
    } catch (const std::exception &error) {
        // A failure is logged and the edits keep whatever was set before it.
        LogError(QStringLiteral("商品管理: ") + ExceptionMessage(error));
    }
}

void TFrmGoodsIn::SetEditMode(int mode)
{
    GoodsEditMode = mode;
    // Only modes 0 and 1 unlock the panel; any other value, 4 included, locks it and enables new,
    // edit and delete.
    const bool editing = mode == 0 || mode == 1;
    QLineEdit *const edits[] = {GOODSNAME, PriceF, SELLBARCODE, GOODSSN1, GOODSSN2, MODELNAME1, MODELNAME2,
                                MODELNAME3, MODELNAME4, MODELNAME5, MODELNAME6, MODELNAME7, EdUnit, Descript};
    for (QLineEdit *edit : edits)
        edit->setReadOnly(!editing);
    ILOWARNINGAMOUNT->setEnabled(editing);
    CheckStock->setEnabled(editing);
    ILOWARNING->setEnabled(editing);
    // AMOUNTF stays disabled in every mode.
    AMOUNTF->setEnabled(false);
    // A new entry starts from blank edits, zero numbers and warning choice 0; edit mode keeps the
    // current row's values to change.
    if (mode == 0) {
        for (QLineEdit *edit : edits)
            edit->clear();
        AMOUNTF->SetValue(0);
        PriceF->SetValue(0);
        ILOWARNINGAMOUNT->SetValue(0);
        ILOWARNING->SetItemIndex(0);
    }
    BtnNew->setEnabled(!editing);
    BtnEdit->setEnabled(!editing);
    BtnDel->setEnabled(!editing);
    BtnCancle->setEnabled(editing);
    BtnSave->setEnabled(editing);
    // Returning to browsing redisplays the current row, so unsaved typing is dropped.
    if (mode == 4)
        ShowGoods();
}

void TFrmGoodsIn::BtnNewClick()
{
    SetEditMode(0);
}

void TFrmGoodsIn::BtnEditClick()
{
    SetEditMode(1);
}

void TFrmGoodsIn::BtnCancleClick()
{
    SetEditMode(4);
}

bool TFrmGoodsIn::RunAndRefresh(const QString &statement, const QVariantList &params)
{
    // LastSqlError only grows, so the part added by this call is what gets logged, e.g. with 40
    // characters before the call, logging starts at character 40.
    const int mark = int(LastSqlError.size());
    // FGoodsQuery and ListSql are handed over for the reopen after the write; a reopen rebuilds
    // GoodsData through GoodsAfterOpen.
    if (ExecAndRefresh(FGoodsQuery, statement, ListSql(), params))
        return true;
    LogError(QStringLiteral("商品管理: ") + LastSqlError.mid(mark));
    return false;
}

void TFrmGoodsIn::BtnSaveClick()
{
    const QString name = GoodsText(GOODSNAME->text());
    // The log goes through bound parameters, so it keeps the name as typed (trimmed); the stored
    // row takes the SQL-safe form above.
    const QString typedName = GOODSNAME->text().trimmed();
    // A name that GoodsText turns empty is refused before anything is bound or written.
    if (name.isEmpty()) {
        ShowMessageBoxEx(this, QStringLiteral("商品名不能为空"), QStringLiteral("错误"), MB_ICONERROR, false);
        return;
    }
    const double price = PriceF->Value();
    const int stockFlag = CheckStock->isChecked() ? 1 : 0;
    // A radio group with nothing chosen saves 0.
    const int warning = ILOWARNING->ItemIndex() < 0 ? 0 : ILOWARNING->ItemIndex();
    const int warningAmount = int(ILOWARNINGAMOUNT->Value());
    if (GoodsEditMode == 0) {
        const int supplierIndex = SUPPLIER->currentIndex();
        // Without a chosen supplier the id is -1; otherwise it is the item's data as an integer.
        const int supplierId = supplierIndex < 0 ? -1 : SUPPLIER->itemData(supplierIndex).toInt();
        const QString message = Format(QStringLiteral("新建商品(非导入)-->名称:%s  价格:%s "),
                                       {typedName, FloatToStr(price)});
        const QVariantList params = {name, price, GoodsText(SUPPLIER->currentText()), supplierId, warning,
                                     warningAmount, GoodsText(EdUnit->text()), GoodsText(SELLBARCODE->text()),
                                     GoodsText(GOODSSN1->text()), GoodsText(GOODSSN2->text()), stockFlag,
                                     GoodsText(MODELNAME1->text()), GoodsText(MODELNAME2->text()),
                                     GoodsText(MODELNAME3->text()), GoodsText(MODELNAME4->text()),
                                     GoodsText(MODELNAME5->text()), CurrentOperatorId,
                                     CurrentOperatorName.trimmed(), GoodsText(Descript->text()),
                                     StoredLogText(message)};
        // The move to the last row happens only after a successful write that leaves rows to move
        // in.
        if (RunAndRefresh(kNewGoodsBlock.arg(AppId).arg(kLogGroupGoods), params) && HasCurrentGoods())
            GoodsData->Last();
    } else if (GoodsEditMode == 1 && HasCurrentGoods()) {
        // The id and the old name and price are read before the write because the refresh replaces
        // GoodsData; MemDataLocateInt then finds the edited row again by that id.
        const int id = GoodsData->FieldByName(QStringLiteral("ID"))->AsInteger();
        const QString oldName = GoodsData->FieldByName(QStringLiteral("GOODSNAME"))->AsString();
        const TField *oldPriceField = GoodsData->FieldByName(QStringLiteral("PRICEF"));
        const double oldPrice = oldPriceField->IsNull() ? 0.0 : oldPriceField->AsFloat();
        const QString message = Format(QStringLiteral("修改商品-->编号: %d 原名称:%s 新名词:%s 原价格:%s 新价格:%s"),
                                       {id, oldName, typedName, FloatToStr(oldPrice), FloatToStr(price)});
        const QVariantList params = {name, price, warning, warningAmount, GoodsText(EdUnit->text()),
                                     GoodsText(SELLBARCODE->text()), GoodsText(GOODSSN1->text()),
                                     GoodsText(GOODSSN2->text()), stockFlag, GoodsText(MODELNAME1->text()),
                                     GoodsText(MODELNAME2->text()), GoodsText(MODELNAME3->text()),
                                     GoodsText(MODELNAME4->text()), GoodsText(MODELNAME5->text()),
                                     GoodsText(Descript->text()), id, CurrentOperatorName.trimmed(),
                                     StoredLogText(message)};
        if (RunAndRefresh(kUpdateGoodsBlock.arg(AppId).arg(kLogGroupGoods), params))
            MemDataLocateInt(GoodsData, QStringLiteral("ID"), id);
    }
    // Every path through the save ends in browsing, failed writes and edit mode without a row
    // included, so the edits show the current row again.
    SetEditMode(4);
}

void TFrmGoodsIn::BtnDelClick()
{
    // An empty list or a declined prompt writes nothing.
    if (!HasCurrentGoods() || !ConfirmDeletePrompt(QStringLiteral("删除")))
        return;
    const int id = GoodsData->FieldByName(QStringLiteral("ID"))->AsInteger();
    const TField *priceField = GoodsData->FieldByName(QStringLiteral("PRICEF"));
    const QString message = Format(QStringLiteral("删除商品-->编号: %d 名称:%s 价格:%s "),
                                   {id, GoodsData->FieldByName(QStringLiteral("GOODSNAME"))->AsString(),
                                    FloatToStr(priceField->IsNull() ? 0.0 : priceField->AsFloat())});
    // A failure is logged inside RunAndRefresh; nothing else reacts to it here.
    RunAndRefresh(kDeleteGoodsBlock.arg(AppId).arg(kLogGroupGoods),
                  {id, CurrentOperatorName.trimmed(), StoredLogText(message)});
}

void TFrmGoodsIn::cyBitBtn1Click()
{
    // A current row is required even though the range dialog can choose all goods.
    if (!HasCurrentGoods() || !ConfirmDeletePrompt(QStringLiteral("批量删除")))
        return;
    TAutoDelRange range;
    if (!AskAutoDelRange(range, this))
        return;
    // Here the operator name passes GoodsText, while single-row writes bind it only trimmed.
    const QString opName = GoodsText(CurrentOperatorName);
    if (range.All) {
        RunAndRefresh(kBatchDeleteAllBlock.arg(AppId).arg(kLogGroupBatch),
                      {opName, StoredLogText(GoodsText(QStringLiteral("删除全部商品数据")))});
    } else {
        // From 5 and To 8 give "删除商品数据  编号从:5 到：8".
        const QString message = Format(QStringLiteral("删除商品数据  编号从:%d 到：%d"), {range.From, range.To});
        RunAndRefresh(kBatchDeleteRangeBlock.arg(AppId).arg(kLogGroupBatch),
                      {opName, StoredLogText(GoodsText(message)), range.From, range.To});
    }
}

void TFrmGoodsIn::XSpeedButton1Click(int tag)
{
    const int index = tag - kGoodsCaptionFirst;
    // Tags outside the caption ids are ignored, e.g. kGoodsCaptionFirst + kGoodsCaptionCount.
    if (index < 0 || index >= kGoodsCaptionCount)
        return;
    const QString current = CaptionLabels[index]->text();
    QString answer;
    // Nothing is logged or stored when the input is cancelled or unchanged; ApplyCaptions runs
    // either way.
    if (InputText(QStringLiteral("输入新标题"), current, answer) && answer != current) {
        WriteAppLog(AppId, kLogGroupCaptions, CurrentOperatorName,
                    Format(QStringLiteral("修改商品属性 原属性%s 新属性%s"), {current, answer}));
        // The config key is AppId * 100000 + tag, e.g. AppId 3 and tag 10005 give 310005;
        // ApplyCaptions reads the same key.
        WriteConfigText(AppId * 100000 + tag, answer);
        ReloadConfig();
    }
    ApplyCaptions();
}

void TFrmGoodsIn::ApplyCaptions()
{
    // Reloaded first so ConfigQuery sees saved captions; each label's current text is the
    // fallback, so captions with no stored row keep their defaults.
    ReloadConfig();
    for (int index = 0; index < kGoodsCaptionCount; ++index) {
        QLabel *label = CaptionLabels[index];
        const QString caption =
            ReadConfigText(ConfigQuery(), AppId * 100000 + kGoodsCaptionFirst + index, label->text());
        label->setText(caption);
        const int column = kCaptions[index].GridColumn;
        // Captions with GridColumn -1 (备注***) or past the grid's last column retitle nothing;
        // ColumnsChanged runs once after the loop for all titles.
        if (column >= 0 && column < WenkDbGrid1->ColumnCount()) {
            WenkDbGrid1->Columns(column).Title = caption;
        }
    }
    WenkDbGrid1->ColumnsChanged();
}

void TFrmGoodsIn::PNGButton16Click()
{
    ShowExcelToGoods(this);
    // The list is reopened after the import dialog so imported goods show; a failed open is only
    // logged.
    if (!OpenSql(FGoodsQuery, ListSql(), false))
        LogError(QStringLiteral("商品管理: ") + LastSqlError);
}

void TFrmGoodsIn::PNGButton1Click()
{
    // Exports what WenkDbGrid1 shows, under the title 商品管理.
    ExportDBGridToExcel(WenkDbGrid1, QStringLiteral("商品管理"));
}
