/*
 * Implements the settings centre dialog, which shows program-wide print and import options and
 * keeps each one in a PP_CONFIG row chosen by its configid. The constructor builds the controls,
 * opens one query and loads every row through OpenConfigRow, which leaves the row current for
 * RowInt or RowText. SaveOptions writes the controls back through the same query and also copies
 * them into the option variables such as BoAutoPaperFeed. Some rows store their flag inverted, 0
 * meaning on, and several controls are built hidden.
 */
#include "FrmConfig.h"

#include "ConfigRows.h"
#include "DbError.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "FrmGenSetting.h"
#include "MessageBoxes.h"
#include "MessageSink.h"
#include "ProgramOptions.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>

namespace {

// Names put into the address edits when the stored name is missing or blank, so the edits never
// show empty after a load.
const QString kDefaultSourceField = QStringLiteral("收货地址");
const QString kDefaultModifiedField = QStringLiteral("修改后的收货地址");

// The offset and interval edits: their text as an integer, 0 when it is none.
int EditInteger(const QLineEdit *edit)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The builders below place each control at absolute coordinates with a fixed height: 20 for check
// boxes, 22 for labels and edits, 28 for buttons.
QCheckBox *NewCheckBox(QWidget *owner, const char *name, const QString &caption, int x, int y, int width)
{
    auto *box = new QCheckBox(caption, owner);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(x, y, width, 20);
    return box;
}

QLabel *NewLabel(QWidget *owner, const QString &caption, int x, int y, int width)
{
    auto *label = new QLabel(caption, owner);
    label->setGeometry(x, y, width, 22);
    return label;
}

QLineEdit *NewEdit(QWidget *owner, const char *name, int x, int y, int width)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, width, 22);
    return edit;
}

QPushButton *NewButton(QWidget *owner, const char *name, const QString &caption, const QString &hint, int x, int y,
                       int width)
{
    auto *button = new QPushButton(caption, owner);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setGeometry(x, y, width, 28);
    return button;
}

} // namespace

// Only a title bar, system menu and minimise button are requested for the frame; the size is fixed
// and the window is centred on the primary screen's available area.
TFrmConfig::TFrmConfig(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint)
{
    setWindowTitle(QStringLiteral("设置中心"));
    setFixedSize(654, 429);
    BuildControls();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    // The query must exist before LoadOptions, which reads every row through it, and after
    // BuildControls, whose controls LoadOptions fills.
    FQuery = NewQuery();
    LoadOptions();
}

TFrmConfig::~TFrmConfig()
{
    // Frees the query created in the constructor.
    FreeQuery(FQuery);
}

void TFrmConfig::BuildControls()
{
    CheckGlobalOffset = NewCheckBox(this, "CheckGlobalOffset", QStringLiteral("(A).启用全局偏移(对全部模版生效)"), 16, 12, 400);
    NewLabel(this, QStringLiteral("水平偏移(左右)"), 36, 38, 100);
    EditOffsetX = NewEdit(this, "EditOffsetX", 140, 38, 70);
    NewLabel(this, QStringLiteral("垂直偏移(上下)"), 236, 38, 100);
    EditOffsetY = NewEdit(this, "EditOffsetY", 340, 38, 70);
    LabelOffsetUnitNote = NewLabel(
        this, QStringLiteral("偏移类型取决于模板中的设置[像素|毫米]  每个模版的偏移请在设计模版中修改"), 36, 64, 600);
    RadioPixel = new QRadioButton(QStringLiteral("像素"), this);
    RadioPixel->setObjectName(QStringLiteral("RadioPixel"));
    RadioPixel->setGeometry(440, 38, 60, 22);
    // Pixel is the default unit; both unit buttons stay hidden and only record the unit read from
    // row 6.
    RadioPixel->setChecked(true);
    RadioPixel->hide();
    RadioMillimetre = new QRadioButton(QStringLiteral("毫米"), this);
    RadioMillimetre->setObjectName(QStringLiteral("RadioMillimetre"));
    RadioMillimetre->setGeometry(510, 38, 60, 22);
    RadioMillimetre->hide();

    CheckAutoTimedPrint = NewCheckBox(this, "CheckAutoTimedPrint",
                                      QStringLiteral("(B).自动定时连续打印(适合自动进纸的连续打印)"), 16, 94, 400);
    NewLabel(this, QStringLiteral("连续打印的时间间隔"), 36, 118, 130);
    SpinPrintInterval = new QSpinBox(this);
    SpinPrintInterval->setObjectName(QStringLiteral("SpinPrintInterval"));
    // The interval is held between 200 and 9999 milliseconds by the spin box itself.
    SpinPrintInterval->setRange(200, 9999);
    SpinPrintInterval->setGeometry(170, 118, 80, 22);
    NewLabel(this, QStringLiteral("毫秒(1秒=1000毫秒)"), 256, 118, 200);

    CheckAutoPaperFeed = NewCheckBox(
        this, "CheckAutoPaperFeed", QStringLiteral("(C).自动走纸  打印时,由程序根据模版中的设置控制走纸长度"), 16, 148, 500);
    NewLabel(this, QStringLiteral("(需打印机支持自定义纸张类型)"), 36, 170, 400);
    CheckWidthCompensation =
        NewCheckBox(this, "CheckWidthCompensation", QStringLiteral("(C1). 动态补偿纸张宽度(推荐选择)"), 36, 196, 260);
    CheckLandscapePrint = NewCheckBox(this, "CheckLandscapePrint", QStringLiteral("(C2). 横向打印(推荐选择)"), 310, 196, 260);
    CheckLandscapePrint->setToolTip(QStringLiteral("设置打印方向"));

    CheckMaskPhoneSymbols =
        NewCheckBox(this, "CheckMaskPhoneSymbols", QStringLiteral("(D).屏蔽电话号码中无用的符号 如(')"), 16, 224, 400);
    SpinStatementDecimals = new QSpinBox(this);
    SpinStatementDecimals->setObjectName(QStringLiteral("SpinStatementDecimals"));
    // Decimals range from 1 to 6 with 3 as the default; a stored value outside that range is
    // clamped by setValue when loaded.
    SpinStatementDecimals->setRange(1, 6);
    SpinStatementDecimals->setValue(3);
    SpinStatementDecimals->setPrefix(QStringLiteral("(D). 对账单中，小数点位数（推荐值:3）"));
    SpinStatementDecimals->setGeometry(420, 224, 220, 22);
    SpinStatementDecimals->hide();
    // 24 and 25 hang 25 pixels apart under 9.
    CheckAnalyseDestination = NewCheckBox(
        this, "CheckAnalyseDestination",
        QStringLiteral("(E).启用大头笔，根据地址自动分析目的地(此功能处于测试阶段，不保证正确性)"), 16, 224 + 25, 620);
    CheckNoPrintRecords =
        NewCheckBox(this, "CheckNoPrintRecords", QStringLiteral("(F).不保存任何打印记录"), 16, 224 + 50, 400);

    CheckModifiedAddress = NewCheckBox(
        this, "CheckModifiedAddress", QStringLiteral("(G).淘宝导出的CSV文件，自动使用修改后的收货地址"), 16, 300, 500);
    NewLabel(this, QStringLiteral("原地址字段名称"), 36, 324, 100);
    EditSourceAddressField = NewEdit(this, "EditSourceAddressField", 140, 324, 150);
    NewLabel(this, QStringLiteral("新地址字段名称"), 316, 324, 100);
    EditModifiedAddressField = NewEdit(this, "EditModifiedAddressField", 420, 324, 150);
    // 35 pixels below the bottom of the check box of 33.
    CheckPreferExcel = NewCheckBox(
        this, "CheckPreferExcel",
        QStringLiteral("(H).优先使用Microsoft Excel读取Excel文件和CSV文件(最多64列，1万行,同名的列，可能会被忽略)"), 16,
        300 + 20 + 35, 630);

    CheckAddMissingGoods = NewCheckBox(this, "CheckAddMissingGoods", QStringLiteral("自动添加商品资料中没有的商品"), 420, 94, 220);
    CheckAddMissingGoods->hide();
    CheckSaveCameraPictures = NewCheckBox(this, "CheckSaveCameraPictures", QStringLiteral("保存摄像头图片"), 420, 148, 220);
    CheckSaveCameraPictures->hide();
    BtnResetSerials = NewButton(this, "BtnResetSerials", QStringLiteral("重置流水号"), QString(), 200, 392, 100);
    BtnResetSerials->hide();

    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 382, 638, 4);
    BtnRegisterAddrParser =
        NewButton(this, "BtnRegisterAddrParser", QStringLiteral("初始化IE右键地址识别"), QString(), 16, 392, 170);
    BtnSaveAndClose =
        NewButton(this, "BtnSaveAndClose", QStringLiteral("保存并关闭"), QStringLiteral("保存并关闭"), 420, 392, 105);
    BtnExit = NewButton(this, "BtnExit", QStringLiteral("直接退出"), QStringLiteral("不保存任何修改，直接退出"), 535, 392, 105);

    connect(BtnSaveAndClose, &QPushButton::clicked, this, &TFrmConfig::BtnSaveAndCloseClick);
    connect(BtnExit, &QPushButton::clicked, this, &TFrmConfig::BtnExitClick);
    connect(BtnRegisterAddrParser, &QPushButton::clicked, this, &TFrmConfig::BtnRegisterAddrParserClick);
    // The hidden reset button opens the general settings window instead of acting here.
    connect(BtnResetSerials, &QPushButton::clicked, this, [] { ShowFrmGenSetting(); });
}

bool TFrmConfig::OpenConfigRow(int configId)
{
    // configId is formatted into the statement as a plain integer; a failed open throws with
    // LastSqlError, and a missing row just returns false so the caller keeps the control's
    // default.
    if (!OpenSql(FQuery, QStringLiteral("select * from PP_CONFIG where configid = %1;").arg(configId), false))
        throw EDatabaseError(LastSqlError);
    return FQuery->RecordCount() > 0;
}

int TFrmConfig::RowInt() const
{
    // Reads the row left current by the last OpenConfigRow call, so each call must follow the
    // matching open.
    return FQuery->FieldByName(QStringLiteral("CONFIG_IVALUE"))->AsInteger();
}

QString TFrmConfig::RowText() const
{
    return FQuery->FieldByName(QStringLiteral("CONFIG_CVALUE"))->AsString();
}

void TFrmConfig::LoadOptions()
{
    // Any thrown error ends the load at that point: later rows, the check box updates and the
    // default address names are all skipped, and the error is only logged.
    try {
        if (OpenConfigRow(1))
            CheckGlobalOffset->setChecked(RowInt() != 0);
        if (OpenConfigRow(2))
            EditOffsetX->setText(QString::number(RowInt()));
        if (OpenConfigRow(3))
            EditOffsetY->setText(QString::number(RowInt()));
        if (OpenConfigRow(4))
            CheckAutoTimedPrint->setChecked(RowInt() != 0);
        if (OpenConfigRow(5))
            SpinPrintInterval->setValue(std::max(RowInt(), 200));
        if (OpenConfigRow(6)) {
            // Any value other than 1 means pixels.
            OffsetUnit = RowInt() == 1 ? 1 : 0;
            (OffsetUnit == 1 ? RadioMillimetre : RadioPixel)->setChecked(true);
        }
        if (OpenConfigRow(7))
            BoAutoPaperFeed = RowInt() == 1;
        if (OpenConfigRow(9))
            BoMaskPhoneSymbols = RowInt() == 1;
        // Row 10 stores the flag inverted: 1 turns compensation off, and 0 or any other value
        // turns it on.
        if (OpenConfigRow(10))
            BoPaperWidthCompensation = RowInt() != 1;
        if (OpenConfigRow(12))
            SpinStatementDecimals->setValue(RowInt());
        else
            SpinStatementDecimals->setValue(3);
        // Taken from the spin box after clamping, so a stored 0 gives 1 and a stored 9 gives 6.
        StatementDecimals = SpinStatementDecimals->value();
        // Row 15 has no control here; a missing row gives 2 decimals.
        PriceDecimals = OpenConfigRow(15) ? RowInt() : 2;
        // Row 16 is inverted like row 10: a stored 1 means not landscape.
        if (OpenConfigRow(16))
            BoLandscapePrint = RowInt() != 1;
        if (OpenConfigRow(24))
            BoAnalyseDestination = RowInt() == 1;
        if (OpenConfigRow(25))
            BoNoPrintRecords = RowInt() == 1;
        if (OpenConfigRow(33))
            BoUseModifiedAddress = RowInt() == 1;
        if (OpenConfigRow(34)) {
            SourceAddressField = RowText().trimmed();
            EditSourceAddressField->setText(SourceAddressField);
        }
        if (OpenConfigRow(35)) {
            ModifiedAddressField = RowText().trimmed();
            EditModifiedAddressField->setText(ModifiedAddressField);
        }
        if (OpenConfigRow(36))
            BoPreferExcel = RowInt() == 1;

        // The flags read above reach the check boxes only here, so a missing row leaves whatever
        // value the flag already held on screen.
        CheckAutoPaperFeed->setChecked(BoAutoPaperFeed);
        CheckMaskPhoneSymbols->setChecked(BoMaskPhoneSymbols);
        CheckWidthCompensation->setChecked(BoPaperWidthCompensation);
        CheckLandscapePrint->setChecked(BoLandscapePrint);
        CheckAnalyseDestination->setChecked(BoAnalyseDestination);
        CheckNoPrintRecords->setChecked(BoNoPrintRecords);
        CheckModifiedAddress->setChecked(BoUseModifiedAddress);
        CheckPreferExcel->setChecked(BoPreferExcel);
        // A blank stored name shows the default in the edit, while the variable keeps the blank
        // text until the next save.
        if (EditSourceAddressField->text().trimmed().isEmpty())
            EditSourceAddressField->setText(kDefaultSourceField);
        if (EditModifiedAddressField->text().trimmed().isEmpty())
            EditModifiedAddressField->setText(kDefaultModifiedField);
    } catch (const std::exception &error) {
        LogError(QStringLiteral("读取设置中心的设置失败: ") + ExceptionMessage(error));
    }
}

bool TFrmConfig::ReplaceConfigInt(int configId, int value)
{
    // The text argument is left empty for integer rows, and the integer is 0 for text rows below.
    return ReplaceConfigRow(FQuery, configId, QString(), value);
}

bool TFrmConfig::ReplaceConfigText(int configId, const QString &text)
{
    return ReplaceConfigRow(FQuery, configId, text, 0);
}

bool TFrmConfig::SaveOptions()
{
    bool ok = true;
    // The global offsets are updated, never inserted: their rows ship with the database.
    const int offsets[] = {CheckGlobalOffset->isChecked() ? 1 : 0, EditInteger(EditOffsetX), EditInteger(EditOffsetY)};
    for (int id = 1; id <= 3; ++id) {
        const QString sql = QStringLiteral("update  PP_CONFIG set CONFIG_IVALUE = ? where configid = %1;").arg(id);
        // On the first failed update the loop stops and any open transaction is rolled back,
        // ignoring errors from the rollback itself; the in-memory offsets and the later rows are
        // still written.
        if (!ExecSql(FQuery, sql, true, {offsets[id - 1]})) {
            ok = false;
            LogError(QStringLiteral("保存设置失败: ") + sql);
            try {
                if (FQuery->Transaction && FQuery->Transaction->InTransaction())
                    FQuery->Transaction->Rollback();
            } catch (...) {
            }
            break;
        }
    }
    BoGlobalOffset = CheckGlobalOffset->isChecked();
    GlobalOffsetX = offsets[1];
    GlobalOffsetY = offsets[2];
    AutoPrintInterval = SpinPrintInterval->value();
    BoAutoTimedPrint = CheckAutoTimedPrint->isChecked();

    auto flag = [](const QCheckBox *box) { return box->isChecked() ? 1 : 0; };
    // The call stands left of && ok so every row is written even after an earlier failure, while
    // ok stays false once any write failed.
    ok = ReplaceConfigInt(4, flag(CheckAutoTimedPrint)) && ok;
    ok = ReplaceConfigInt(5, SpinPrintInterval->value()) && ok;
    ok = ReplaceConfigInt(6, RadioMillimetre->isChecked() ? 1 : 0) && ok;
    BoAutoPaperFeed = CheckAutoPaperFeed->isChecked();
    ok = ReplaceConfigInt(7, flag(CheckAutoPaperFeed)) && ok;
    BoMaskPhoneSymbols = CheckMaskPhoneSymbols->isChecked();
    ok = ReplaceConfigInt(9, flag(CheckMaskPhoneSymbols)) && ok;
    BoPaperWidthCompensation = CheckWidthCompensation->isChecked();
    // Inverted storage for rows 10 and 16: a checked box writes 0, an unchecked one 1.
    ok = ReplaceConfigInt(10, BoPaperWidthCompensation ? 0 : 1) && ok;
    StatementDecimals = SpinStatementDecimals->value();
    ok = ReplaceConfigInt(12, StatementDecimals) && ok;
    BoLandscapePrint = CheckLandscapePrint->isChecked();
    ok = ReplaceConfigInt(16, BoLandscapePrint ? 0 : 1) && ok;
    BoAnalyseDestination = CheckAnalyseDestination->isChecked();
    ok = ReplaceConfigInt(24, flag(CheckAnalyseDestination)) && ok;
    BoNoPrintRecords = CheckNoPrintRecords->isChecked();
    ok = ReplaceConfigInt(25, flag(CheckNoPrintRecords)) && ok;
    BoUseModifiedAddress = CheckModifiedAddress->isChecked();
    ok = ReplaceConfigInt(33, flag(CheckModifiedAddress)) && ok;

    // Names are saved trimmed and may be empty; the next load then shows the default name in the
    // edit.
    SourceAddressField = EditSourceAddressField->text().trimmed();
    ModifiedAddressField = EditModifiedAddressField->text().trimmed();
    ok = ReplaceConfigText(34, SourceAddressField) && ok;
    ok = ReplaceConfigText(35, ModifiedAddressField) && ok;

    BoPreferExcel = CheckPreferExcel->isChecked();
    ok = ReplaceConfigInt(36, flag(CheckPreferExcel)) && ok;
    return ok;
}

void TFrmConfig::BtnSaveAndCloseClick()
{
    // Remembers how long LastSqlError is, so mid(before) shows only the text added during this
    // save, e.g. 40 characters before and 65 after shows the last 25.
    const qsizetype before = LastSqlError.size();
    if (SaveOptions()) {
        accept();
        return;
    }
    // The dialog stays open after a failed save; values already copied into the option variables
    // stay as set.
    ShowError(QStringLiteral("保存设置失败!\r\n") + LastSqlError.mid(before));
}

void TFrmConfig::BtnExitClick()
{
    reject();
}

// The address-parser add-in runs inside the program: there is nothing to register.
void TFrmConfig::BtnRegisterAddrParserClick() {}

void ShowFrmConfig()
{
    // The dialog lives on the stack, so its destructor frees the query when this function returns.
    TFrmConfig form;
    MessageSink()->ExecDialog(&form);
}
