/*
 * Imports goods rows from a workbook sheet into PP_GOODS_STD. Picking a file lists its sheets, and
 * choosing a sheet loads it into FSheetData, rebuilds Targets and lays out one label and one
 * column box per non-fixed target on MappingPanel. Importing walks every sheet row, can skip rows
 * whose mapped GOODSNAME already exists, converts each mapped cell by its target's kind and
 * inserts the row. It then reports the count with the collected errors. ClearImportLists runs
 * before each rebuild, since the boxes, the labels and Targets are refilled together.
 */
#include "Frm_ExcelToGoods.h"

#include "AppGlobals.h"
#include "ConfigRows.h"
#include "DbError.h"
#include "ExcelHelp.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "FormatSettings.h"
#include "MessageBoxes.h"
#include "MessageSink.h"
#include "NumEdit.h"
#include "PlainText.h"
#include "PngButton.h"
#include "ProgramOptions.h"
#include "WenkSqlDb.h"
#include "WorkbookReader.h"
#include "XAdditional.h"

#include <QLabel>
#include <memory>

namespace {

// Index of 忽略 in XRadioGroup1; it is the default, so duplicates are skipped unless 插入 is chosen.
constexpr int kIgnoreDuplicates = 1;
constexpr int kMaxShownError = 512;

QString CutErrorText(const QString &text)
{
    // A text of 512 characters or more keeps its first 512 and gains "...", so 600 characters
    // become 515.
    return text.size() >= kMaxShownError ? text.left(kMaxShownError) + QStringLiteral("...") : text;
}

bool ParseDecimal(const QString &text, double &value)
{
    bool ok = false;
    // Surrounding spaces are dropped first: "12.5" gives 12.5, while "" or "12,5" report failure
    // and leave value at 0.
    value = text.trimmed().toDouble(&ok);
    return ok;
}

} // namespace

TExcelToGoods_Frm::TExcelToGoods_Frm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("导入excel中的商品信息"));
    resize(520, 640);

    XLabel1 = new QLabel(QStringLiteral("选择excel文件"), this);
    XLabel1->setGeometry(15, 10, 100, 24);
    XEdit1 = new TXEdit(this);
    XEdit1->setObjectName(QStringLiteral("XEdit1"));
    XEdit1->setReadOnly(true);
    XEdit1->setGeometry(120, 10, 330, 24);
    PNGButton2 = new TPNGButton(this);
    PNGButton2->setObjectName(QStringLiteral("PNGButton2"));
    PNGButton2->setToolTip(QStringLiteral("选择模版文件"));
    PNGButton2->SetCaption(QStringLiteral("..."));
    PNGButton2->setGeometry(455, 10, 40, 24);
    auto *sheetLabel = new QLabel(QStringLiteral("选择excel工作区"), this);
    sheetLabel->setGeometry(15, 42, 100, 24);
    XComboBox1 = new TXComboBox(this);
    XComboBox1->setObjectName(QStringLiteral("XComboBox1"));
    XComboBox1->setGeometry(120, 42, 200, 24);

    XScrollBox1 = new TXScrollBox(this);
    XScrollBox1->setObjectName(QStringLiteral("XScrollBox1"));
    XScrollBox1->setGeometry(15, 75, 490, 400);
    // Created without a parent; setWidget hands it to the scroll box, and its height is set again
    // each time the mapping rows are rebuilt.
    MappingPanel = new QWidget;
    MappingPanel->resize(470, 50);
    XScrollBox1->setWidget(MappingPanel);

    XRadioGroup1 = new TXRadioGroup(this);
    XRadioGroup1->setObjectName(QStringLiteral("XRadioGroup1"));
    XRadioGroup1->SetItems({QStringLiteral("插入 "), QStringLiteral("忽略")});
    XRadioGroup1->SetItemIndex(kIgnoreDuplicates);
    XRadioGroup1->setGeometry(15, 480, 490, 70);
    auto *fallbackLabel = new QLabel(QStringLiteral("当遇到无效的数值时填入"), this);
    fallbackLabel->setGeometry(15, 560, 160, 24);
    IntEdit1 = new TIntEdit(this);
    IntEdit1->setObjectName(QStringLiteral("IntEdit1"));
    IntEdit1->SetAllowNegative(true);
    IntEdit1->SetValue(0);
    IntEdit1->setGeometry(180, 560, 80, 24);
    XButton1 = new TXButton(this);
    XButton1->setObjectName(QStringLiteral("XButton1"));
    XButton1->setText(QStringLiteral("导入数据"));
    XButton1->setGeometry(300, 600, 95, 28);
    XButton2 = new TXButton(this);
    XButton2->setObjectName(QStringLiteral("XButton2"));
    XButton2->setText(QStringLiteral("关闭"));
    XButton2->setGeometry(405, 600, 95, 28);

    connect(PNGButton2, &QAbstractButton::clicked, this, &TExcelToGoods_Frm::PNGButton2Click);
    connect(XComboBox1, &QComboBox::activated, this, &TExcelToGoods_Frm::XComboBox1Change);
    connect(XButton1, &QPushButton::clicked, this, &TExcelToGoods_Frm::XButton1Click);
    connect(XButton2, &QPushButton::clicked, this, &QDialog::close);

    ReloadConfig();
    WithAppId = true;
}

TExcelToGoods_Frm::~TExcelToGoods_Frm()
{
    ClearImportLists();
    delete FSheetData;
}

void TExcelToGoods_Frm::Initialize()
{
    SetDuplicateCaption();
}

TExcelToDbInfo TExcelToGoods_Frm::GoodsTarget(const char *fieldName, int captionId, const char *caption, int kind,
                                              bool required)
{
    TExcelToDbInfo info;
    info.CaptionId = captionId;
    info.FieldName = QString::fromLatin1(fieldName);
    info.Caption = QString::fromUtf8(caption);
    // Targets with a positive id take their caption from the configuration under AppId * 100000 +
    // id, with the built-in text as default; with AppId 2 the price caption is looked up under
    // 210001. The amount target passes -1 and keeps 数量.
    if (captionId > 0)
        info.Caption = ReadConfigText(ConfigQuery(), AppId * 100000 + captionId, info.Caption);
    info.ValueKind = kind;
    info.Required = required;
    return info;
}

void TExcelToGoods_Frm::BuildTargets()
{
    ReloadConfig();
    using K = TExcelToDbInfo;
    Targets = {
        GoodsTarget("GOODSNAME", 10000, "商品名称", K::vkText, true),
        GoodsTarget("PriceF", 10001, "价格", K::vkDecimal, true),
        GoodsTarget("SELLBARCODE", 10002, "条码", K::vkText, false),
        GoodsTarget("GOODSSN1", 10003, "批次号", K::vkText, false),
        GoodsTarget("GOODSSN2", 10004, "生产批号", K::vkText, false),
        GoodsTarget("Unit", 10005, "数量单位", K::vkText, false),
        GoodsTarget("MODELNAME1", 10008, "型号1(品牌)", K::vkText, false),
        GoodsTarget("MODELNAME2", 10009, "型号2", K::vkText, false),
        GoodsTarget("MODELNAME3", 10010, "型号3", K::vkText, false),
        GoodsTarget("MODELNAME4", 10011, "型号4", K::vkText, false),
        GoodsTarget("MODELNAME5", 10012, "型号5", K::vkInteger, false),
    };
    // AMOUNTF gets no mapping box; as a fixed decimal it is inserted with 0 in every row.
    TExcelToDbInfo amount = GoodsTarget("AMOUNTF", -1, "数量", K::vkDecimal, false);
    amount.Fixed = true;
    amount.FixedValue = 0;
    Targets << amount;
}

void TExcelToGoods_Frm::SetImportSql()
{
    // The duplicate test compares GOODSNAME with both sides trimmed, so " pen " and "pen" count as
    // the same name.
    DuplicateSql = QStringLiteral("select count(*) as \"c1\" from PP_GOODS_STD where Trim(GOODSNAME) = Trim(?);");
    DuplicateField = QStringLiteral("GOODSNAME");
    InsertHead = QStringLiteral("insert into PP_GOODS_STD (SID, ID, INNERID, CLIENTID, DIRID, Appid, ");
    // SID, CLIENTID and DIRID take -1, ID the next generator value and INNERID a new UUID; the
    // Appid value is appended when the statement is built.
    ValuesHead = QStringLiteral(") values (-1, GEN_ID(GEN_PP_GOODS_STD, 1), UUID_TO_CHAR(GEN_UUID()), -1, -1, ");
    WithAppId = true;
}

void TExcelToGoods_Frm::SetDuplicateCaption()
{
    ReloadConfig();
    const QString caption = ReadConfigText(ConfigQuery(), AppId * 100000 + 10000, QStringLiteral("商品名称"));
    // Uses the same configured name as the GOODSNAME target, shown as plain text between the
    // brackets.
    XRadioGroup1->setTitle(QStringLiteral("当[") + PlainCaption(caption) + QStringLiteral("]重复时"));
}

void TExcelToGoods_Frm::ClearImportLists()
{
    // The boxes and labels live on MappingPanel and are deleted one by one here; Targets is
    // emptied with them.
    for (TExcelComboBox *box : MappingBoxes)
        delete box;
    MappingBoxes.clear();
    for (QLabel *label : FMappingLabels)
        delete label;
    FMappingLabels.clear();
    Targets.clear();
}

void TExcelToGoods_Frm::PNGButton2Click()
{
    // The old mapping is dropped even when the file choice is then cancelled.
    ClearImportLists();
    const QString path = MessageSink()->OpenFileName(
        QString(), QString(), QStringLiteral("Excel文件|*.xls;*.xlsx|Excel(97-2003)|*.xls|Excel(2007-2010)|*.xlsx"));
    // An empty path or a lone escape character ends here without touching the file field or the
    // sheet list.
    if (path.isEmpty() || path == QStringLiteral("\x1b"))
        return;
    OpenWorkbookFile(path);
}

bool TExcelToGoods_Frm::OpenWorkbookFile(const QString &path)
{
    ClearImportLists();
    FPath = path;
    XEdit1->setText(path);
    XComboBox1->clear();
    QString error;
    QStringList sheets;
    std::unique_ptr<TWorkbookReader> reader = OpenWorkbook(path, &error);
    if (reader)
        sheets = reader->SheetNames();
    // Without a reader, the error text is gathered into one message, with an extra invalid-file
    // line when the reader's text carries that phrase. The path stays in the file field and the
    // sheet list stays empty.
    if (!reader) {
        QString message;
        if (error.contains(QStringLiteral("外部表不是预期的格式。")))
            message += QStringLiteral("--\r\n**********Excel文件无效,不是有效的Excel文件**********\r\n--\r\n");
        message += QStringLiteral("打开模板数据绑定中设置的Excel文件错误:\r\n");
        message += QStringLiteral("Excel文件:[") + path + QStringLiteral("]\r\n");
        message += QStringLiteral("错误明细:") + error + QStringLiteral("\r\n");
        // The workbook reader stands where the data access components were.
        message += QStringLiteral("Mdac版本:") + QStringLiteral("QelvWorkbookReader 1.0") + QStringLiteral("\r\n");
        message += QStringLiteral("连接状态:False\r\n");
        message += QStringLiteral("连接字符串:") + GetExcelConnectionString(ExcelProviderType, path, false)
                   + QStringLiteral("\r\n");
        ShowError(message, true, false);
        return false;
    }
    XComboBox1->addItems(sheets);
    // A workbook with no sheets marks the combo box red; only a later open that finds sheets
    // clears the colour.
    if (sheets.isEmpty()) {
        XComboBox1->setStyleSheet(QStringLiteral("background-color: red;"));
        ShowError(QStringLiteral("Excel文件中无工作区，软件要求Excel文件至少有一个工作区"), true, false);
        return false;
    }
    XComboBox1->setCurrentIndex(0);
    // Loads the first sheet and builds its mapping rows here, since setting the index in code does
    // not emit activated.
    XComboBox1Change();
    XComboBox1->setStyleSheet(QString());
    return true;
}

void TExcelToGoods_Frm::XComboBox1Change()
{
    ClearImportLists();
    // The previous sheet is freed and a fresh, empty data set takes its place before loading, so
    // nothing of the old sheet survives a failed load.
    delete FSheetData;
    FSheetData = new TWenkDataSet;
    try {
        if (!FPath.isEmpty() && XComboBox1->currentIndex() >= 0) {
            ExcelSheetToDataSet(FPath, XComboBox1->currentText(), FSheetData, QString());
        }
    } catch (const std::exception &error) {
        // The sheet stays closed; the mapping rows then offer no columns.
        LogError(QStringLiteral("导入excel: ") + ExceptionMessage(error));
    }
    BuildTargets();
    for (int i = 0; i < Targets.size(); ++i) {
        const TExcelToDbInfo &target = Targets[i];
        if (target.Fixed)
            continue;
        QFont font = this->font();
        font.setPointSize(11);
        auto *label = NewPlainLabel(target.Caption, MappingPanel);
        label->setFont(font);
        // Rows sit 35 pixels apart from y 50 by target index; the only fixed target is last, so no
        // gap appears.
        label->setGeometry(15, 50 + 35 * i, 150, 24);
        label->show();
        FMappingLabels << label;
        auto *box = new TExcelComboBox(MappingPanel);
        box->setObjectName(QStringLiteral("Map_") + target.FieldName);
        box->setFont(font);
        box->setGeometry(180, 50 + 35 * i, 100, 24);
        box->Info = target;
        FillColumnNames(box);
        // No column is chosen at first, so an optional target the user leaves unmapped is left out
        // of the insert.
        box->setCurrentIndex(-1);
        box->show();
        MappingBoxes << box;
    }
    // Twelve targets give 50 + 420 + 20 = 490 pixels, enough for the last row at y 400.
    MappingPanel->resize(470, 50 + 35 * int(Targets.size()) + 20);
}

void TExcelToGoods_Frm::FillColumnNames(TExcelComboBox *box)
{
    box->clear();
    if (!FSheetData || !FSheetData->Active())
        return;
    for (int i = 0; i < FSheetData->FieldCount(); ++i)
        box->addItem(FSheetData->Fields(i)->FieldName());
}

void TExcelToGoods_Frm::XButton1Click()
{
    SetImportSql();
    QString captions;
    for (TExcelComboBox *box : MappingBoxes) {
        captions += QStringLiteral("\r\n") + box->Info.Caption;
        // The check stops at the first required box with no column, and the message lists the
        // captions of every box up to and including it.
        if (box->Info.Required && box->currentIndex() < 0) {
            ShowError(QStringLiteral("下列项必须被选择:\r\n") + captions, true, false);
            return;
        }
    }
    // Without an open sheet the import does nothing and shows nothing.
    if (!FSheetData || !FSheetData->Active())
        return;
    const bool ignoreDuplicates = XRadioGroup1->ItemIndex() == kIgnoreDuplicates;
    const double fallback = double(IntEdit1->Value());
    TFireBirdQuery *query = NewQuery();
    int count = 0;
    QString errors;         // duplicates and failures
    QString failures;       // failures only
    FSheetData->First();
    while (!FSheetData->Eof()) {
        try {
            QStringList fields;
            QVariantList values;
            bool good = true;
            for (const TExcelToDbInfo &target : Targets) {
                // Fixed decimal targets lead the field list: with GOODSNAME and PriceF mapped, the
                // fields are AMOUNTF, GOODSNAME, PriceF and the values are 0, the name and the
                // price.
                if (target.Fixed && target.ValueKind == TExcelToDbInfo::vkDecimal) {
                    fields << target.FieldName;
                    values << double(target.FixedValue);
                }
            }
            for (TExcelComboBox *box : MappingBoxes) {
                if (box->currentIndex() < 0)
                    continue;
                const QString cell = FSheetData->FieldByName(box->currentText())->AsString();
                // Stored texts carry "％" for "%", so the check compares that form.
                const QString storedText = QString(cell).replace('%', QChar(0xFF05));
                if (box->Info.Required && ignoreDuplicates
                    && box->Info.FieldName.compare(DuplicateField, Qt::CaseInsensitive) == 0) {
                    // What the duplicate query adds to LastSqlError is cut back to this mark when
                    // no duplicate is found, so a failed check lets the row through and stays out
                    // of the report.
                    const int mark = int(LastSqlError.size());
                    if (OpenSql(query, DuplicateSql, false, {storedText}) && !query->IsEmpty()
                        && query->Fields(0)->AsInteger() > 0) {
                        // A duplicate marks the row bad, but the remaining boxes are still read;
                        // no insert follows, and only the full error list names it.
                        good = false;
                        errors += QStringLiteral("\r\n[%1]已存在").arg(cell);
                        continue;
                    }
                    LastSqlError.truncate(mark);
                }
                fields << box->Info.FieldName;
                double number = 0;
                switch (box->Info.ValueKind) {
                case TExcelToDbInfo::vkDecimal:
                    // A cell that does not read as a number takes the fallback from IntEdit1, so
                    // "abc" with a fallback of -1 stores -1.
                    values << (ParseDecimal(cell, number) ? number : fallback);
                    break;
                case TExcelToDbInfo::vkInteger: {
                    bool ok = false;
                    const qint64 whole = cell.trimmed().toLongLong(&ok);
                    // Whole numbers are passed as the text FloatToStr makes; "7" stays 7, while
                    // "7.5" fails toLongLong and takes the fallback.
                    values << FloatToStr(ok ? double(whole) : fallback);
                    break;
                }
                default:
                    values << storedText;
                    break;
                }
            }
            if (good) {
                QString sql = WholeSql;
                // A preset WholeSql is used as it stands; otherwise one placeholder per value
                // follows the fixed head, with AppId written in literally when WithAppId is set.
                if (sql.isEmpty()) {
                    QStringList marks;
                    for (int i = 0; i < values.size(); ++i)
                        marks << QStringLiteral("?");
                    sql = InsertHead + fields.join(QStringLiteral(",")).replace('%', QChar(0xFF05)) + ValuesHead
                          + (WithAppId ? QString::number(AppId) + QStringLiteral(",") : QString())
                          + marks.join(QStringLiteral(",")) + QStringLiteral(");");
                }
                const int mark = int(LastSqlError.size());
                // Only the text ExecSql adds after the mark is kept, so each failure is recorded
                // once, in both lists.
                if (ExecSql(query, sql, true, values)) {
                    ++count;
                } else {
                    const QString failure = LastSqlError.mid(mark);
                    errors += failure;
                    failures += failure;
                }
            }
        } catch (const std::exception &error) {
            // A row that throws is logged and skipped, and the loop still moves on to the next
            // row.
            LogError(QStringLiteral("导入excel: ") + ExceptionMessage(error));
        }
        FSheetData->Next();
    }
    FreeQuery(query);
    const QString countText = Format(QStringLiteral("%d条数据被导入"), {count});
    // When rows were imported, only real failures are added to the success note; when none were,
    // the error shows failures and duplicates alike, each cut to 512 characters.
    if (count > 0) {
        ShowInfo(failures.isEmpty() ? countText : countText + QStringLiteral("\r\n") + CutErrorText(failures), true);
    } else {
        ShowError(countText + QStringLiteral("\r\n") + CutErrorText(errors), true, false);
    }
}

void ShowExcelToGoods(QWidget *owner)
{
    // The dialog lives on this stack frame; Initialize sets the duplicate caption from the
    // configuration before the modal run.
    TExcelToGoods_Frm form(owner);
    form.Initialize();
    MessageSink()->ExecDialog(&form);
}
