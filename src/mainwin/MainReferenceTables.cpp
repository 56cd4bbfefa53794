/*
 * Opens the editors of the reference tables (provinces, cities, counties, courier names, price
 * classes, price lists, the operation log and vehicles) and wires the main window's buttons to
 * them. Each editor is made by NewEditor and then configured in a fixed order: optional master
 * list, table, red title, width, columns. Only then is it built with BuildEditors, so every column
 * and setting must be in place before that call. ShowAndFree then runs it as a modal dialog and
 * deletes it. ConfigurePriceList holds the price-list setup apart from any dialog and switches it
 * between editing and picking.
 */
#include "MainReferenceTables.h"

#include "CommFun.h"
#include "Frm_SingleTable_Edit.h"
#include "Main.h"
#include "MessageSink.h"

#include <memory>

namespace {

// Field type codes passed to AddField as its code argument; the editor decides what each one
// means.
enum : quint8 { CodeText = 1, CodeInteger = 3, CodeCurrency = 7, CodeDateTime = 11 };

// The further settings of a column beyond those AddField takes.
struct TColumnExtras {
    // Zero and false mean "no change", so AddColumn skips the read-back when both keep their
    // defaults.
    int MinWidth = 0;
    bool NewLine = false;
};

int AddColumn(TSingleTable_Edit_Frm &editor, const QString &field, const QString &caption, const QString &hint,
              quint8 code, quint16 maxLength, bool readOnly = false, bool isUuid = false, TColumnExtras extras = {})
{
    const int index = editor.AddField(field, caption, hint, code, maxLength, readOnly, isUuid);
    // The field info is read back, changed and written again only when either extra is set. Both
    // values are then written, so {0, true} also sets MinWidth to 0. Returns the index AddField
    // gave, which ConfigurePriceList needs for its lookup.
    if (extras.MinWidth != 0 || extras.NewLine) {
        TDbEditInfo info;
        editor.GetFieldInfo(index, info);
        info.MinWidth = extras.MinWidth;
        info.NewLine = extras.NewLine;
        editor.SetFieldInfo(index, info);
    }
    return index;
}

void SetMaster(TSingleTable_Edit_Frm &editor, const QString &sql, const QString &detailLink, const QString &nameField,
               const QString &caption)
{
    // Turns on a master list: rows of sql keyed by "id" and named by nameField, with this table's
    // rows tied to the master through the detailLink column.
    editor.SetShowRoot(true);
    editor.RootSql = sql;
    editor.RootKeyField = QStringLiteral("id");
    editor.DetailLinkField = detailLink;
    editor.RootNameField = nameField;
    editor.RootCaption = caption;
}

void SetTable(TSingleTable_Edit_Frm &editor, const QString &table, const QString &generator, bool appIdFilter)
{
    editor.SetTableName(table);
    // Every table here is keyed on "ID", with new keys from the named generator. The appid column
    // is set only when the filter is on.
    editor.KeyField = QStringLiteral("ID");
    editor.GeneratorName = generator;
    editor.UseAppIdFilter = appIdFilter;
    if (appIdFilter)
        editor.AppIdField = QStringLiteral("appid");
}

void SetRedTitle(TSingleTable_Edit_Frm &editor, const QString &title, bool leftAligned)
{
    // All titles are red at size 16; only the alignment varies.
    editor.SetTitle(title, Qt::red, 16, leftAligned);
}

// The columns shared by provinces, cities and counties; the name's caption differs.
void AddRegionColumns(TSingleTable_Edit_Frm &editor, const QString &name)
{
    // The name column comes first, its caption padded with 15 trailing spaces (for example "省"
    // followed by 15 spaces). id is read-only, and the three code columns take at most 16
    // characters.
    AddColumn(editor, QStringLiteral("NAME"), name + QString(15, QLatin1Char(' ')), name, CodeText, 32);
    AddColumn(editor, QStringLiteral("id"), QStringLiteral("编号"), QString(), CodeInteger, 16, true);
    AddColumn(editor, QStringLiteral("PINYIN"), QStringLiteral("拼音编码"), QString(), CodeText, 16);
    AddColumn(editor, QStringLiteral("SHORTPINYIN"), QStringLiteral("简写名称"), QString(), CodeText, 16);
    AddColumn(editor, QStringLiteral("code"), QStringLiteral("编码"), QString(), CodeText, 16);
}

void ShowAndFree(std::unique_ptr<TSingleTable_Edit_Frm> editor)
{
    // The dialog's result is not used. The editor is deleted when the pointer goes out of scope at
    // return, after the modal loop has ended.
    MessageSink()->ExecDialog(editor.get());
}

std::unique_ptr<TSingleTable_Edit_Frm> NewEditor(QWidget *owner)
{
    // Takes ownership of the editor NewSingleTableEditor returns, so each Edit function frees it
    // through ShowAndFree.
    return std::unique_ptr<TSingleTable_Edit_Frm>(NewSingleTableEditor(owner));
}

} // namespace

void EditProvinceTable(QWidget *owner)
{
    auto editor = NewEditor(owner);
    // Provinces have no master list and no appid filter.
    SetTable(*editor, QStringLiteral("PROVINCE"), QStringLiteral("GEN_PP_PROVINCE"), false);
    SetRedTitle(*editor, QStringLiteral("编辑此数据，将影响淘宝地址识别及大头笔"), false);
    editor->SetFormWidth(750);
    AddRegionColumns(*editor, QStringLiteral("省"));
    editor->BuildEditors();
    ShowAndFree(std::move(editor));
}

void EditCityTable(QWidget *owner)
{
    auto editor = NewEditor(owner);
    // Cities are listed under their province, linked through PARAID to the province id.
    SetMaster(*editor, QStringLiteral("select * from PROVINCE order by id"), QStringLiteral("PARAID"),
              QStringLiteral("name"), QStringLiteral(" 省 "));
    SetTable(*editor, QStringLiteral("CITY"), QStringLiteral("GEN_PP_CITY"), false);
    SetRedTitle(*editor, QStringLiteral("编辑此数据，将影响淘宝地址识别"), false);
    editor->SetFormWidth(950);
    AddRegionColumns(*editor, QStringLiteral("市"));
    editor->BuildEditors();
    ShowAndFree(std::move(editor));
}

void EditCountyTable(QWidget *owner)
{
    auto editor = NewEditor(owner);
    // Each master entry joins a province's name to one of its cities' names with SQL || and is
    // keyed by the city id. Counties therefore link to a city through PARAID, while the list reads
    // as province plus city.
    SetMaster(*editor,
              QStringLiteral("select a.name||b.name as \"name\", b.id from PROVINCE a left join CITY  b on a.id = "
                             "b.PARAID order by a.id"),
              QStringLiteral("PARAID"), QStringLiteral("name"), QStringLiteral(" 省 "));
    SetTable(*editor, QStringLiteral("COUNTY"), QStringLiteral("GEN_PP_COUNTY"), false);
    SetRedTitle(*editor, QStringLiteral("编辑此数据，将影响淘宝地址识别"), false);
    editor->SetFormWidth(950);
    AddRegionColumns(*editor, QStringLiteral("县区"));
    // The wait box covers BuildEditors only, the step that reads the table's data.
    GetCommFun()->ShowWait(QStringLiteral("请等待 ，数据读取中"));
    editor->BuildEditors();
    GetCommFun()->HideWait();
    ShowAndFree(std::move(editor));
}

void EditCourierNameTable(QWidget *owner)
{
    auto editor = NewEditor(owner);
    // Filtered by appid, unlike the region tables.
    SetTable(*editor, QStringLiteral("PP_Ext_LetterPriceName"), QStringLiteral("GEN_PP_LETTERPRICENAME"), true);
    SetRedTitle(*editor, QStringLiteral("快递名称分类，如中通 ，圆通 "), false);
    editor->SetFormWidth(750);
    AddColumn(*editor, QStringLiteral("id"), QStringLiteral("编号"), QString(), CodeInteger, 16, true);
    AddColumn(*editor, QStringLiteral("PriceName"), QStringLiteral("快递名称"), QStringLiteral("快递名称"), CodeText, 20);
    // InnerID is read-only, flagged as a uuid and at least 260 wide. iValue1 is set with NewLine.
    AddColumn(*editor, QStringLiteral("InnerID"), QStringLiteral("识别码"), QStringLiteral("识别码"), CodeText, 60, true,
              true, {260, false});
    AddColumn(*editor, QStringLiteral("iValue1"), QStringLiteral("单号长度"), QStringLiteral("条码批量录入做判断用"),
              CodeInteger, 16, false, false, {0, true});
    editor->BuildEditors();
    ShowAndFree(std::move(editor));
}

void EditPriceClassTable(QWidget *owner)
{
    auto editor = NewEditor(owner);
    // Price classes hang under a courier name, linked through RootID to its id.
    SetMaster(*editor, QStringLiteral("select * from PP_Ext_LetterPriceName order by id"), QStringLiteral("RootID"),
              QStringLiteral("PriceName"), QStringLiteral(" 价格分类 "));
    SetTable(*editor, QStringLiteral("PP_Ext_LetterPriceNameDetail"), QStringLiteral("GEN_PP_LETTERPRICENAMEDETAIL"),
             true);
    SetRedTitle(*editor, QStringLiteral("价格分类，如中通价格，圆通价格"), false);
    editor->SetFormWidth(950);
    AddColumn(*editor, QStringLiteral("PriceName"), QStringLiteral("价格名称"), QStringLiteral("价格名称"), CodeText, 20);
    AddColumn(*editor, QStringLiteral("InnerID"), QStringLiteral("识别码"), QStringLiteral("识别码"), CodeText, 20, true,
              true, {260, false});
    AddColumn(*editor, QStringLiteral("id"), QStringLiteral("编号"), QString(), CodeInteger, 16, true);
    editor->BuildEditors();
    ShowAndFree(std::move(editor));
}

void ConfigurePriceList(TSingleTable_Edit_Frm &editor, bool picker)
{
    // Each master entry joins a courier name to a price class name with '-' and is keyed by the
    // class id, so price lists link to a class through RootID.
    SetMaster(editor,
              QStringLiteral("select b.PriceName||'-'||a.pricename  as \"pricename\", a.id as \"id\" from "
                             "PP_Ext_LetterPriceNameDetail a left join PP_Ext_LetterPriceName  b on a.rootid = b.id "
                             "order by b.id"),
              QStringLiteral("RootID"), QStringLiteral("PriceName"), QStringLiteral(" 价格分类 "));
    // As a picker, the editor runs in select mode with ResultKeyField "id", reads the list without
    // the appid filter and is 1024 wide. For editing, the filter is on and the width is 950.
    if (picker) {
        editor.SetSelectMode(true);
        SetTable(editor, QStringLiteral("PP_Ext_LetterPriceList"), QStringLiteral("GEN_PP_LETTERPRICELIST"), false);
        editor.ResultKeyField = QStringLiteral("id");
        SetRedTitle(editor, QStringLiteral("选择价格列表"), true);
        editor.SetFormWidth(1024);
    } else {
        SetTable(editor, QStringLiteral("PP_Ext_LetterPriceList"), QStringLiteral("GEN_PP_LETTERPRICELIST"), true);
        SetRedTitle(editor, QStringLiteral("详细的价格列表，价格和重量均精确到2位小数，超过会四舍五入"), true);
        editor.SetFormWidth(950);
    }
    AddColumn(editor, QStringLiteral("id"), QStringLiteral("编号"), QString(), CodeInteger, 16, true, false, {0, true});
    // AREAID keeps its returned index so the lookup below can be attached to that column.
    const int area = AddColumn(editor, QStringLiteral("AREAID"), QStringLiteral("地区"), QString(), CodeInteger, 16,
                               false, false, {100, true});
    // The lookup's column captions are built one call at a time, starting from an empty string:
    // id, NAME and CODE, each with its caption.
    QString columns = AddLookupCaption(QString(), QStringLiteral("id"), QStringLiteral("编号"));
    columns = AddLookupCaption(columns, QStringLiteral("NAME"), QStringLiteral("城市"));
    columns = AddLookupCaption(columns, QStringLiteral("CODE"), QStringLiteral("地区码"));
    // The lookup reads PROVINCE, keyed on id and showing name, with the three captioned columns
    // above.
    editor.SetFieldLookup(area, QStringLiteral("select ID, NAME, PINYIN, CODE, SHORTPINYIN from PROVINCE"),
                          QStringLiteral("id"), QStringLiteral("name"), columns, QStringLiteral("b"),
                          QStringLiteral("PROVINCE"), QStringLiteral("AREAID"), 350);
    // Weights and prices use the currency code. Each weight column is set with NewLine; the price
    // column after it is not.
    AddColumn(editor, QStringLiteral("BaseWeight"), QStringLiteral("首重(公斤)"), QStringLiteral("首重(公斤)"),
              CodeCurrency, 20, false, false, {0, true});
    AddColumn(editor, QStringLiteral("BasePrice"), QStringLiteral("首重价格(元)"), QStringLiteral("首重价格(元)"),
              CodeCurrency, 20);
    AddColumn(editor, QStringLiteral("addWeight"), QStringLiteral("续重(公斤)"), QStringLiteral("续重(公斤)"),
              CodeCurrency, 20, false, false, {0, true});
    AddColumn(editor, QStringLiteral("AddPrice"), QStringLiteral("续重价格(元)"), QStringLiteral("续重价格(元)"),
              CodeCurrency, 20);
    // InnerID comes last: read-only, a uuid, at least 260 wide and set with NewLine.
    AddColumn(editor, QStringLiteral("InnerID"), QStringLiteral("识别码"), QStringLiteral("识别码"), CodeText, 20, true,
              true, {260, true});
}

void EditPriceListTable(QWidget *owner)
{
    auto editor = NewEditor(owner);
    // Edit mode, so the list is filtered by appid.
    ConfigurePriceList(*editor, false);
    editor->BuildEditors();
    ShowAndFree(std::move(editor));
}

void ShowOperationLog(QWidget *owner)
{
    auto editor = NewEditor(owner);
    // The log opens in select mode without a master list, with ResultKeyField "id" and the copy
    // menu on, and is filtered by appid.
    editor->SetSelectMode(true);
    editor->SetShowRoot(false);
    SetTable(*editor, QStringLiteral("PP_LOG"), QStringLiteral("GEN_PP_LOG"), true);
    editor->ResultKeyField = QStringLiteral("id");
    editor->SetCopyMenu(true);
    SetRedTitle(*editor, QStringLiteral("日志操作记录"), true);
    editor->SetFormWidth(1024);
    AddColumn(*editor, QStringLiteral("id"), QStringLiteral("编号"), QString(), CodeInteger, 16, true);
    AddColumn(*editor, QStringLiteral("OPNAME"), QStringLiteral("操作员"), QString(), CodeText, 32, false, false,
              {50, false});
    // DT uses the date-time code. Minimum widths grow from 50 for the operator to 500 for the
    // message.
    AddColumn(*editor, QStringLiteral("DT"), QStringLiteral("日期"), QStringLiteral("日期"), CodeDateTime, 100, false,
              false, {150, false});
    AddColumn(*editor, QStringLiteral("MSG"), QStringLiteral("内容"), QStringLiteral("内容"), CodeText, 300, false,
              false, {500, false});
    editor->BuildEditors();
    ShowAndFree(std::move(editor));
}

void EditVehicleTable(QWidget *owner)
{
    auto editor = NewEditor(owner);
    SetTable(*editor, QStringLiteral("PP_CARINFO"), QStringLiteral("GEN_PP_CARINFO"), true);
    SetRedTitle(*editor, QStringLiteral("  车辆信息表"), true);
    editor->SetFormWidth(950);
    // The editor holds this text for row deletion: removing a vehicle loses its data in queries.
    editor->DeleteWarning = QStringLiteral("删除数据，将导致查询数据中，和此车辆相关的信息丢失");
    AddColumn(*editor, QStringLiteral("id"), QStringLiteral("编号"), QString(), CodeInteger, 16, true, false,
              {0, true});
    AddColumn(*editor, QStringLiteral("LINENAME"), QStringLiteral("线路/专线名称"), QString(), CodeText, 16, false, false,
              {120, true});
    AddColumn(*editor, QStringLiteral("CARNAME"), QStringLiteral("车辆名称"), QString(), CodeText, 16, false, false,
              {120, true});
    // These five columns share one shape (text, 16 characters, at least 120 wide, no NewLine), so
    // they come from a table of field and caption. Field names are read as Latin-1, captions as
    // UTF-8.
    static const char *const texts[][2] = {
        {"SHORTCARNAME", "车辆简称"}, {"CARNO_1", "车牌号"}, {"CARNO_2", "(挂)车牌号"},
        {"PHONE_1", "电话1"},         {"PHONE_2", "电话2"},
    };
    for (const auto &text : texts)
        AddColumn(*editor, QString::fromLatin1(text[0]), QString::fromUtf8(text[1]), QString(), CodeText, 16, false,
                  false, {120, false});
    editor->BuildEditors();
    ShowAndFree(std::move(editor));
}

// --- Reference tables ---

void TFrmMain::PNGButton33Click() { EditProvinceTable(this); }
// Each button handler opens one editor with the main window as its owner; none of them reads a
// result.
void TFrmMain::PNGButton34Click() { EditCityTable(this); }
void TFrmMain::PNGButton35Click() { EditCountyTable(this); }
void TFrmMain::PNGButton36Click() { EditCourierNameTable(this); }
void TFrmMain::PNGButton37Click() { EditPriceClassTable(this); }
void TFrmMain::PNGButton38Click() { EditPriceListTable(this); }
void TFrmMain::PNGButton43Click() { ShowOperationLog(this); }
void TFrmMain::PNGButton50Click() { EditVehicleTable(this); }
