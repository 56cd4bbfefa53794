// The designer's window: menus, tool bars, the size bar, the left tabs with the palette and the
// property grid, the design scroll box and the status bar.
#include "Design.h"

#include "AppGlobals.h"
#include "ConfigRows.h"
#include "FrmFont.h"
#include "FrmGenSetting.h"
#include "PDesignPanel.h"
#include "PlainText.h"
#include "PngButton.h"
#include "PrintControls.h"
#include "QELVPInspector.h"
#include "ValidateEdit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One palette button: its object name, its caption, its tooltip, and the function giving the class
// name that a click queues for adding.
struct TPaletteRow {
    const char *Name;
    const char *Caption;
    const char *Hint;     // nullptr: the caption
    QString (*ClassName)();
};

// The palette in layout order.
const TPaletteRow PaletteRows[] = {
    {"PlineBtn", "直线", nullptr, LineClassName},
    {"LabelBtn", "标签", nullptr, LabelClassName},
    {"EditBtn", "编辑框 ", "文字编辑框 ", EditClassName},
    {"ImageBtn", " 图片  ", nullptr, ImageClassName},
    {"PQelv1dCodeBtn", "1维条码", nullptr, Code1dClassName},
    {"PQelv2dCodeBtn_QRCODE", "2维条码", "2维条码QRCODE", QRCodeClassName},
    {"DateTimeBtn", "日期", "日期显示控件，包含中文及英文格式", DateEditClassName},
    {"ZipBtn", "邮政编码", nullptr, ZipCodeEditClassName},
    {"CheckBoxBtn", "选择框", nullptr, CheckBoxClassName},
    {"PLetterSNBtn", "单号存档", "快递单号存档", LetterSNClassName},
    {"CnMoneyBtn", "代收货款", "代收货款显示", CnMoneyEditClassName},
    {"AreaBtn", "大头笔", "市区县", AreaEditClassName},
    {"PShapeBtn", "多边型", nullptr, ShapeClassName},
    {"PCodeBtn", "证件号码", nullptr, PersonCardCodeEditClassName},
    {"PwdBtn", "卡号", "卡号", PassWordEditClassName},
};

// Palette buttons are squares of this size; LayoutPalette places them 3 pixels apart across and 2
// pixels apart down.
constexpr int PaletteButtonSize = 56;
// Fixed width of the palette's scroll box; with LayoutPalette's step of 66 pixels per column
// (button plus 10), it holds 86 / 66 = 1 column.
constexpr int PaletteBoxWidth = 86;

// The picture of a palette button: the first character of its caption in a frame.
QPixmap PaletteGlyph(const QString &caption)
{
    QPixmap pixmap(28, 28);
    // The pixmap starts transparent, so only the rounded frame and the letter show over the
    // button.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x24, 0x59, 0xb0));
    painter.setBrush(QColor(0xe8, 0xf0, 0xfc));
    painter.drawRoundedRect(QRectF(1, 1, 26, 26), 4, 4);
    // Trimming comes first, so " 图片  " draws "图" rather than a space.
    painter.drawText(pixmap.rect(), Qt::AlignCenter, caption.trimmed().left(1));
    return pixmap;
}

// Makes a flat tool button with a Latin-1 object name; checkable buttons stay down after a click,
// which the bold, alignment and rotation buttons need.
QToolButton *NewToolButton(QWidget *parent, const char *name, const QString &text, const QString &hint,
                           bool checkable = false)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

// Assembles the window from top to bottom: the menu bar, two tool-bar rows, a body row holding the
// left tabs, the design box and the extra panel, and then the status bar. The Build* helpers fill
// member pointers that are read right after them, so each helper runs before its widget is added
// here.
void TFrmDesign::BuildWindow()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *fileMenu = menu->addMenu(QStringLiteral("文件"));
    fileMenu->addAction(QStringLiteral("保存模板"), this, &TFrmDesign::SaveDesign);
    fileMenu->addSeparator();
    fileMenu->addAction(QStringLiteral("关闭"), this, &QDialog::close);
    BuildOperateMenu(menu);
    // setMenuBar puts the menu above every other item of the layout, outside its margins.
    layout->setMenuBar(menu);

    auto *tools = new QWidget(this);
    BuildToolBars(tools);
    layout->addWidget(tools);

    auto *body = new QHBoxLayout;
    body->setSpacing(2);
    auto *left = new QWidget(this);
    BuildLeftTabs(left);
    body->addWidget(left);
    // Stretch 1 gives the design box all the width that the 330-pixel left column and the extra
    // panel leave free.
    DesignScrollBox = new TJvDesignScrollBox(this);
    DesignScrollBox->setObjectName(QStringLiteral("DesignScrollBox"));
    // With resizing off, the form inside keeps its own size and the box scrolls rather than
    // stretching it.
    DesignScrollBox->setWidgetResizable(false);
    body->addWidget(DesignScrollBox, 1);
    // Extpanel is read right after this call, so BuildExtPanel has to set it.
    BuildExtPanel();
    body->addWidget(Extpanel);
    layout->addLayout(body, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    // Two panels: panel 0 gets stretch 1 and takes the spare width, while panel 1 takes only its
    // text's width. StatusPanel finds them again by these names.
    for (int i = 0; i < 2; ++i) {
        // The panels name the template's components.
        auto *panel = NewPlainLabel(QString(), StatusBar1);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // Panel texts in blue, 2 pixels from the panel's left edge.
        panel->setStyleSheet(QStringLiteral("color: blue; padding-left: 2px;"));
        StatusBar1->addWidget(panel, i == 0 ? 1 : 0);
    }
    layout->addWidget(StatusBar1);
    resize(1024, 720);
}

// Looks a panel up by the name BuildWindow gave it; any index other than 0 or 1 finds nothing and
// returns nullptr.
QLabel *TFrmDesign::StatusPanel(int index) const
{
    return StatusBar1->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(index));
}

// Builds two rows in host: the first holds saving, deleting, the component list and the size bar,
// the second the font and text-style buttons. BuildFormatTools may add to both rows.
void TFrmDesign::BuildToolBars(QWidget *host)
{
    auto *rows = new QVBoxLayout(host);
    rows->setContentsMargins(2, 2, 2, 0);
    rows->setSpacing(1);

    auto *first = new QHBoxLayout;
    ToolButton13 = NewToolButton(host, "ToolButton13", QStringLiteral("保存模板"), QStringLiteral("保存模板"));
    connect(ToolButton13, &QToolButton::clicked, this, &TFrmDesign::SaveDesign);
    DelBtn = NewToolButton(host, "DelBtn", QStringLiteral("删除组件"), QStringLiteral("删除组件"));
    // The delete button starts disabled.
    DelBtn->setEnabled(false);
    auto *listLabel = new QLabel(QStringLiteral("组件列表"), host);
    Cb_ControlList = new QComboBox(host);
    Cb_ControlList->setObjectName(QStringLiteral("Cb_ControlList"));
    Cb_ControlList->setToolTip(QStringLiteral("组件列表"));
    Cb_ControlList->setMinimumWidth(180);
    // textActivated fires only when the user picks an entry, not when code fills or changes the
    // list, so refilling the list never runs PickControlFromList.
    connect(Cb_ControlList, &QComboBox::textActivated, this, &TFrmDesign::PickControlFromList);
    // The serial-counter settings (hidden, as the window always had it).
    auto *serialButton = NewToolButton(host, "SerialBtn", QStringLiteral("流水号"), QStringLiteral("流水号设置"));
    // The button is built and wired but kept hidden, so ShowFrmGenSetting cannot be reached from
    // here.
    serialButton->setVisible(false);
    connect(serialButton, &QToolButton::clicked, this, [] { ShowFrmGenSetting(); });
    first->addWidget(ToolButton13);
    first->addWidget(DelBtn);
    first->addSpacing(8);
    first->addWidget(listLabel);
    first->addWidget(Cb_ControlList);
    first->addSpacing(12);

    // The size bar: the form's real size and the print offsets.
    XEdit1 = new TJvValidateEdit(host);
    XEdit2 = new TJvValidateEdit(host);
    XEdit3 = new TJvValidateEdit(host);
    XEdit4 = new TJvValidateEdit(host);
    // One entry per size edit: the edit, its object name, its label and its UTF-8 tooltip; an
    // empty hint leaves the edit with no tooltip.
    const struct {
        TJvValidateEdit *Edit;
        const char *Name;
        const char *Label;
        const char *Hint;
    } sizeRows[] = {
        {XEdit1, "XEdit1", "票据物理宽度(水平)", ""},
        {XEdit2, "XEdit2", "高度(垂直)", ""},
        {XEdit3, "XEdit3", "水平偏移", "例如: -10 向左偏移 10 向右偏移 "},
        {XEdit4, "XEdit4", "垂直偏移", "例如: -10 向上偏移 10 向下偏移 "},
    };
    for (const auto &row : sizeRows) {
        row.Edit->setObjectName(QString::fromLatin1(row.Name));
        row.Edit->setToolTip(QString::fromUtf8(row.Hint));
        row.Edit->setFixedWidth(56);
        // Each label goes just before its edit, so the row reads label, edit, label, edit.
        first->addWidget(new QLabel(QString::fromUtf8(row.Label), host));
        first->addWidget(row.Edit);
    }
    // Both radios have host as their parent, so Qt makes them exclusive with each other; pixels
    // start checked.
    OffSetRd1 = new QRadioButton(QStringLiteral("像素"), host);
    OffSetRd1->setObjectName(QStringLiteral("OffSetRd1"));
    OffSetRd2 = new QRadioButton(QStringLiteral("毫米"), host);
    OffSetRd2->setObjectName(QStringLiteral("OffSetRd2"));
    OffSetRd1->setChecked(true);
    CB_ModelTypeList = new QComboBox(host);
    CB_ModelTypeList->setObjectName(QStringLiteral("CB_ModelTypeList"));
    first->addWidget(OffSetRd1);
    first->addWidget(OffSetRd2);
    first->addWidget(CB_ModelTypeList);
    // The first row's stretch is added here, so anything appended to that row later, as by
    // BuildFormatTools, lands right of the stretch at the far end.
    first->addStretch(1);
    rows->addLayout(first);

    auto *second = new QHBoxLayout;
    FontComboBox = new QComboBox(host);
    FontComboBox->setObjectName(QStringLiteral("FontComboBox"));
    FillTrueTypeFonts(FontComboBox);
    FontSizeCombobox = new QComboBox(host);
    FontSizeCombobox->setObjectName(QStringLiteral("FontSizeCombobox"));
    // Editable, so a size that is not in the list can be typed.
    FontSizeCombobox->setEditable(true);
    FontBoldBtn = NewToolButton(host, "FontBoldBtn", QStringLiteral("B"), QStringLiteral("粗体"), true);
    FontItalicBtn = NewToolButton(host, "FontItalicBtn", QStringLiteral("I"), QStringLiteral("斜体"), true);
    FontUnderLineBtn = NewToolButton(host, "FontUnderLineBtn", QStringLiteral("U"), QStringLiteral("下划线"), true);
    FontStrikeOutBtn = NewToolButton(host, "FontStrikeOutBtn", QStringLiteral("S"), QStringLiteral("删除线"), true);
    FontColorBtn = NewToolButton(host, "FontColorBtn", QString(), QStringLiteral("设置文字颜色"));
    BkColorBtn = NewToolButton(host, "BkColorBtn", QString(), QStringLiteral("背景颜色"));
    TextStyleBtn1 = NewToolButton(host, "TextStyleBtn1", QStringLiteral("左"), QStringLiteral("左对齐(若设置旋转，此属性无效)"), true);
    TextStyleBtn2 = NewToolButton(host, "TextStyleBtn2", QStringLiteral("中"), QStringLiteral("居中(若设置旋转，此属性无效)"), true);
    TextStyleBtn3 = NewToolButton(host, "TextStyleBtn3", QStringLiteral("右"), QStringLiteral("右对齐(若设置旋转，此属性无效)"), true);
    TextStyleExBtn1 = NewToolButton(host, "TextStyleExBtn1", QStringLiteral("—"), QStringLiteral("水平显示字体"), true);
    TextStyleExBtn2 = NewToolButton(host, "TextStyleExBtn2", QStringLiteral("|"), QStringLiteral("旋转90∠显示字体"), true);
    TextStyleExBtn3 = NewToolButton(host, "TextStyleExBtn3", QStringLiteral("180"), QStringLiteral("旋转180∠显示字体"), true);
    TextStyleExBtn4 = NewToolButton(host, "TextStyleExBtn4", QStringLiteral("270"), QStringLiteral("旋转270∠显示字体"), true);
    // The two colour buttons have no text, so their glyphs are painted here in the starting
    // colours.
    PaintFontColorGlyph(0);
    PaintBackColorGlyph(0xFFFFFF);
    for (QWidget *widget : std::initializer_list<QWidget *>{
             FontComboBox, FontSizeCombobox, FontBoldBtn, FontItalicBtn, FontUnderLineBtn, FontStrikeOutBtn,
             FontColorBtn, BkColorBtn, TextStyleBtn1, TextStyleBtn2, TextStyleBtn3, TextStyleExBtn1,
             TextStyleExBtn2, TextStyleExBtn3, TextStyleExBtn4})
        second->addWidget(widget);
    // BuildFormatTools gets both rows; anything it appends to the second row still comes before
    // the stretch added next.
    BuildFormatTools(host, first, second);
    second->addStretch(1);
    rows->addLayout(second);
}

// Fills the fixed-width left column with two tabs: the palette with the binding group beside it,
// and the property inspector with its help label.
void TFrmDesign::BuildLeftTabs(QWidget *host)
{
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tabs = new QTabWidget(host);
    tabs->setObjectName(QStringLiteral("LeftTabs"));
    host->setFixedWidth(330);
    layout->addWidget(tabs);

    auto *paletteTab = new QWidget;
    auto *paletteLayout = new QHBoxLayout(paletteTab);
    paletteLayout->setContentsMargins(0, 0, 0, 0);
    XScrollBox10 = new QScrollArea(paletteTab);
    XScrollBox10->setObjectName(QStringLiteral("XScrollBox10"));
    XScrollBox10->setFixedWidth(PaletteBoxWidth);
    XScrollBox10->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This host has no layout: LayoutPalette places the buttons by hand and sizes the host, and
    // the scroll box keeps that size.
    auto *paletteHost = new QWidget;
    paletteHost->setObjectName(QStringLiteral("PaletteHost"));
    for (const TPaletteRow &row : PaletteRows) {
        auto *button = new TPNGButton(paletteHost);
        button->setObjectName(QString::fromLatin1(row.Name));
        button->SetCaption(QString::fromUtf8(row.Caption));
        button->setToolTip(QString::fromUtf8(row.Hint ? row.Hint : row.Caption));
        button->SetButtonLayout(TPNGButton::blImageTop);
        // The glyph reads the caption back from the button, so it shows whatever SetCaption
        // stored.
        button->SetImageNormal(PaletteGlyph(button->Caption()));
        // The function is copied into a plain pointer so the lambda captures only the function,
        // not the table row; each click stores that class's name through PendingAddClass.
        QString (*className)() = row.ClassName;
        connect(button, &TPNGButton::clicked, this, [className] { PendingAddClass() = className(); });
        // Buttons are kept in table order, so index 1 is the "LabelBtn" row that LayoutPalette
        // measures.
        PaletteButtons << button;
    }
    XScrollBox10->setWidget(paletteHost);
    paletteLayout->addWidget(XScrollBox10);
    auto *bindColumn = new QVBoxLayout;
    // BuildBindGroup has to create GroupBox1, which the next line adds.
    BuildBindGroup(paletteTab);
    bindColumn->addWidget(GroupBox1);
    bindColumn->addStretch(1);
    paletteLayout->addLayout(bindColumn, 1);
    tabs->addTab(paletteTab, QStringLiteral("组件面板"));

    auto *XPanel3 = new QWidget;
    XPanel3->setObjectName(QStringLiteral("XPanel3"));
    auto *propertyLayout = new QVBoxLayout(XPanel3);
    propertyLayout->setContentsMargins(0, 0, 0, 0);
    Inspector1 = new TQELVPInspector(XPanel3);
    Inspector1->setObjectName(QStringLiteral("Inspector1"));
    QFont nameFont(QStringLiteral("宋体"));
    nameFont.setPointSize(9);
    nameFont.setStyleHint(QFont::AnyStyle);
    Inspector1->setFont(nameFont);
    // The inspector has three hooks: each new item goes to Inspector1AfterItemCreate, selecting a
    // property shows the help for its name, and any value change refreshes the panes.
    Inspector1->AfterItemCreate = [this](TInspectorItem &item) { Inspector1AfterItemCreate(item); };
    Inspector1->OnItemSelected = [this](const QString &name) { ShowPropertyHelp(name); };
    Inspector1->OnValueChanged = [this] { RefreshPanes(); };
    PropertyHelpLbl = new QLabel(XPanel3);
    PropertyHelpLbl->setObjectName(QStringLiteral("PropertyHelpLbl"));
    PropertyHelpLbl->setWordWrap(true);
    PropertyHelpLbl->setMinimumHeight(40);
    propertyLayout->addWidget(Inspector1, 1);
    propertyLayout->addWidget(PropertyHelpLbl);
    tabs->addTab(XPanel3, QStringLiteral("属性"));
}

// Places the palette buttons in a grid by hand, sizes their host to fit, and then reloads the
// captions of the goods options.
void TFrmDesign::LayoutPalette()
{
    for (TPNGButton *button : PaletteButtons)
        button->setFixedSize(PaletteButtonSize, PaletteButtonSize);
    TPNGButton *labelButton = PaletteButtons.value(1);
    // At least one column, whatever the box's width.
    FPaletteColumns = qMax(1, XScrollBox10->width() / (labelButton->width() + 10));
    int column = 0;
    int bottom = 0;
    for (int i = 0; i < PaletteButtons.size(); ++i) {
        TPNGButton *button = PaletteButtons.at(i);
        // The row is i / FPaletteColumns, and column counts up and wraps; with one column, button
        // i sits at x 2, y 58 * i + 5, so button 14 has its top at 817.
        button->move(column * (PaletteButtonSize + 3) + 2, (i / FPaletteColumns) * (PaletteButtonSize + 2) + 5);
        button->setVisible(true);
        button->setEnabled(true);
        // geometry().bottom() is the top plus the height minus 1, e.g. 817 + 55 = 872 for the last
        // button.
        bottom = qMax(bottom, button->geometry().bottom());
        if (++column >= FPaletteColumns)
            column = 0;
    }
    // The host is as wide as all the columns plus the left margin, and as tall as the lowest
    // bottom plus 6, e.g. 61 by 878 for one column; the scroll box scrolls over that.
    XScrollBox10->widget()->resize(FPaletteColumns * (PaletteButtonSize + 3) + 2, bottom + 6);
    LoadGoodsCaptions();
}

// Refreshes the caption of each goods option from the configuration.
void TFrmDesign::LoadGoodsCaptions()
{
    // The configuration is reloaded first, so the reads below see the current settings.
    ReloadConfig();
    for (QRadioButton *option : GoodsOptions) {
        // The option's "ConfigRow" property picks its row; an option without that property reads
        // as row 0.
        const int row = option->property("ConfigRow").toInt();
        // The key is AppId * 100000 + row, e.g. AppId 2 with row 15 gives 200015; the option's
        // present text is passed in with the key, and the result replaces it.
        option->setText(ReadConfigText(ConfigQuery(), AppId * 100000 + row, option->text()));
    }
}
