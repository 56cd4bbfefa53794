// The extension panel's pages (barcode, line, shape, picture library, data-saving options) and
// the data-binding group, with their fill and apply handlers.
#include "Design.h"

#include "AppFolder.h"
#include "AppGlobals.h"
#include "Colors.h"
#include "ConfigRows.h"
#include "FireBirdDb.h"
#include "InputStrFrm.h"
#include "Launcher.h"
#include "MessageSink.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <iterator>

namespace {

// The pages a selection can show, and the goods options (never shown) whose captions are kept in
// the settings rows. The other option tabs never show while a control is selected, so they are
// not built.
const char *const ExtTabCaptions[] = {"条码", "直线", "多边型", "图片库", "快递单数据保存选项", "商品选项"};

// Each name's position is its type code: CheckedIndex sends it to SetBarCode1DType, and CheckIndex
// shows GetBarCode1DType by it. Reordering or removing entries changes which code each option
// writes.
const char *const BarcodeTypes[] = {"2_5_interleaved", "2_5_industrial", "2_5_matrix", "Code39", "Code39 Extended",
                                    "Code128A", "Code128B", "Code128C", "Code93", "Code93 Extended", "MSI",
                                    "PostNet", "Codebar", "EAN8", "EAN13", "UPC_A", "UPC_E0", "UPC_E1",
                                    "UPC Supp2", "UPC Supp5", "EAN128A", "EAN128B", "EAN128C"};

// Item 2 draws from the top right, item 3 from the top left, as the line control draws them; the
// codes stay the item indexes stored templates carry.
const char *const LineTypes[] = {"水平  ——", "垂直  |", "右上->左下   /", "左上->右下   \\"};
// Shape and fill positions are the codes passed to SetShapeType and SetFullFill; fill position 1
// means filled.
const char *const ShapeTypes[] = {"圆形", "椭圆形", "长方形", "圆角长方形", "圆角正方形", "正方形"};
const char *const ShapeFills[] = {"边框", "实体"};
// The number of entries sets how many pen buttons are built, and a button's index is the pen style
// it writes.
const char *const PenStyles[] = {"实线", "虚线", "点线", "点划线", "双点划线"};

// The box order must match TStoreOptionRow::Group, which indexes these boxes from 0 to 5.
const char *const StoreGroups[] = {"寄件人选项", "收件人选项", "运输选项", "商品选项", "结算选项", "订单 | 回单信息"};

// Describes one option on the data-saving page. Group picks its box in StoreGroups and Tag is the
// flag passed to SetDbStoreFlag. A Hidden option is built but never shown, and FillStoreOptions
// never checks it.
struct TStoreOptionRow {
    int Group;
    const char *Caption;
    int Tag;            // the store flag the option gives the control
    bool Hidden;
};

// Tags need not be unique: 24 and 1109 each appear twice, and FillStoreOptions checks every
// visible option that carries the stored tag. Tags 39 to 46 also get a rename button.
const TStoreOptionRow StoreOptionRows[] = {
    {0, "寄件人邮编", 106, false}, {0, "寄件人名称", 101, false}, {0, "寄件人城市", 102, false},
    {0, "寄件人电话", 103, false}, {0, "寄件人地址", 104, false}, {0, "寄件人公司/单位", 105, false},
    {0, "客户编号", 107, false}, {0, "始发地(站)", 81, false},
    {1, "收件人--座机/手机", 14, false}, {1, "收件人--手机", 7, false}, {1, "收件人--座机", 6, false},
    {1, "收件人--区/县", 35, false}, {1, "收件人--市", 34, false}, {1, "收件人--省", 33, false},
    {1, "收件人--区号", 5, false}, {1, "收件人--地址", 4, false}, {1, "收件人--城市", 3, false},
    {1, "收件人--名称", 2, false}, {1, "收件人--公司/单位", 1, false}, {1, "收件人--邮编", 15, true},
    {1, "收件人--镇/乡", 79, false}, {1, "目的地(站)", 82, false},
    {2, "运输类别(例:汽运)", 70, false}, {2, "配载类型(例:精准汽运)", 71, false}, {2, "包装(例:木托)", 72, false},
    {2, "件数", 24, false}, {2, "货物重量(千克)", 95, false}, {2, "尺寸(长*高*宽厘米)", 73, false},
    {2, "体积", 94, false}, {2, "尺寸(长厘米)", 91, false}, {2, "尺寸(宽厘米)", 92, false},
    {2, "尺寸(高厘米)", 93, false}, {2, "储运事项", 78, false}, {2, "快递单号", 31, true},
    {2, "计价重量(千克)", 90, false}, {2, "子单号", 130, false},
    {3, "商品1--名称", 8, false}, {3, "商品1--型号", 36, false}, {3, "商品1--数量", 37, false},
    {3, "商品1--备注", 38, false}, {3, "商品2--名称", 39, false}, {3, "商品2--型号", 40, false},
    {3, "商品2--数量", 41, false}, {3, "商品2--备注", 42, false}, {3, "商品3--名称", 43, false},
    {3, "商品3--型号", 44, false}, {3, "商品3--数量", 45, false}, {3, "商品3--备注", 46, false},
    {4, "代收货款金额", 1101, false}, {4, "代收货款开户行", 60, false}, {4, "代收货款账户(卡号)", 62, false},
    {4, "开单金额", 26, false}, {4, "到付金额", 25, false}, {4, "预付金额", 24, false}, {4, "总金额", 1109, false},
    {4, "代收款手续费", 1102, false}, {4, "代收货款(COD)", 110, false}, {4, "折扣款", 1103, false},
    {4, "保险费", 1104, false}, {4, "保险价值", 1105, false}, {4, "接货费", 1106, false},
    {4, "包装费", 1107, false}, {4, "送货费(*)", 1108, false}, {4, "退款类型", 50, false},
    {4, "计费类型", 49, false}, {4, "费率", 1109, false}, {4, "代收货款户名", 61, false},
    {4, "代收货款协议号", 63, false}, {4, "寄方付", 111, false}, {4, "收方付", 112, false},
    {4, "第三方付", 113, false}, {4, "月结", 114, false}, {4, "运费", 1100, false},
    {4, "燃油附加费", 1120, false}, {4, "月结帐户", 80, false},
    {5, "订单号", 22, false}, {5, "商家名称", 23, false}, {5, "商家/客服电话", 65, false},
    {5, "订单来路(如淘宝、京东)", 64, false}, {5, "返回单", 66, false}, {5, "返优惠券 | 礼品券", 68, false},
    {5, "优惠券礼品券号码", 69, false}, {5, "回单编号", 67, false},
};

// The goods tab (never shown): its options' captions are kept in the settings rows.
struct TGoodsOptionRow {
    const char *Name;
    const char *Caption;
    int ConfigRow;      // AppId * 100000 + this
};

// Each row's ConfigRow is kept as a property of its option. Because the values start at 10000,
// their rows never coincide with the rows of the renamable store tags 39 to 46 under the same
// AppId.
const TGoodsOptionRow GoodsOptionRows[] = {
    {"XRadioButton2", "商品名称", 10000}, {"XRadioButton6", "价格/单价", 10001}, {"XRadioButton5", "条码", 10002},
    {"XRadioButton3", "批次号", 10003}, {"XRadioButton12", "生产批号", 10004}, {"XRadioButton13", "型号1", 10008},
    {"XRadioButton15", "型号2", 10009}, {"XRadioButton36", "型号3", 10010}, {"XRadioButton38", "型号4", 10011},
    {"XRadioButton37", "型号5", 10012}, {"XRadioButton93", "生产日期", 10006}, {"XRadioButton94", "批准文号", 10007},
};

bool IsRenamableGoodsTag(int tag)
{
    // These are the goods 2 and goods 3 rows of group 3. The goods 1 tags (8, 36, 37, 38) fall
    // outside the range and get no rename button.
    return tag >= 39 && tag <= 46;
}

int CheckedIndex(const QList<QRadioButton *> &options)
{
    // Returns the position of the first checked option, or -1 when none is checked; the apply
    // handlers write that position back as the code.
    for (int i = 0; i < options.size(); ++i)
        if (options.at(i)->isChecked())
            return i;
    return -1;
}

void CheckIndex(const QList<QRadioButton *> &options, int index)
{
    // A valid index checks that option, and the exclusive group unchecks the rest. Any other
    // index, such as -1, or 30 for the 23 barcode types, leaves none checked.
    if (index >= 0 && index < options.size()) {
        options.at(index)->setChecked(true);
        return;
    }
    // No item: an exclusive group keeps one checked, so lift exclusivity for the moment.
    if (options.isEmpty())
        return;
    QButtonGroup *group = options.first()->group();
    if (group)
        group->setExclusive(false);
    for (QRadioButton *option : options)
        option->setChecked(false);
    if (group)
        group->setExclusive(true);
}

QList<QRadioButton *> AddRadioColumn(QWidget *page, QVBoxLayout *layout, const QString &title,
                                     const char *const *captions, int count, const QString &indent = {})
{
    auto *box = new QGroupBox(title, page);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setSpacing(1);
    auto *group = new QButtonGroup(box);
    QList<QRadioButton *> options;
    // Buttons get group ids 0..count-1 in caption order. The group is owned by the box, and indent
    // is only a visual prefix on each caption.
    for (int i = 0; i < count; ++i) {
        auto *option = new QRadioButton(indent + QString::fromUtf8(captions[i]), box);
        group->addButton(option, i);
        boxLayout->addWidget(option);
        options << option;
    }
    layout->addWidget(box);
    return options;
}

QList<QToolButton *> AddPenButtons(QWidget *page, QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    auto *group = new QButtonGroup(page);
    QList<QToolButton *> buttons;
    // Each button shows its index as text and the style name as tooltip. The group is exclusive by
    // QButtonGroup's default, so the user can press only one button.
    for (int i = 0; i < int(std::size(PenStyles)); ++i) {
        auto *button = new QToolButton(page);
        button->setCheckable(true);
        button->setText(QString::number(i));
        button->setToolTip(QString::fromUtf8(PenStyles[i]));
        group->addButton(button, i);
        row->addWidget(button);
        buttons << button;
    }
    row->addStretch(1);
    layout->addLayout(row);
    return buttons;
}

QSpinBox *AddWidthEdit(QWidget *page, QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("线宽"), page));
    auto *edit = new QSpinBox(page);
    // The 1..10 range clamps any value filled in: a stored width of 0 shows as 1 and is written as
    // 1 by the next apply.
    edit->setRange(1, 10);
    row->addWidget(edit);
    row->addStretch(1);
    layout->addLayout(row);
    return edit;
}

QPushButton *AddColorPanel(QWidget *page, QVBoxLayout *layout)
{
    auto *panel = new QPushButton(QStringLiteral("颜色"), page);
    // The current colour lives in the dynamic property "TColor", starting at 0. The apply handlers
    // read it from there, not from the style sheet.
    panel->setProperty("TColor", 0);
    layout->addWidget(panel);
    return panel;
}

void ShowPanelColor(QPushButton *panel, TColor color)
{
    panel->setProperty("TColor", color);
    panel->setStyleSheet(QStringLiteral("background-color: %1;").arg(TColorToQColor(color).name()));
}

// The colour dialog through the message sink; false when cancelled.
bool ChooseColor(QWidget *owner, TColor &color)
{
    QColorDialog dialog(TColorToQColor(color), owner);
    if (MessageSink()->ExecDialog(&dialog) != QDialog::Accepted)
        return false;
    color = QColorToTColor(dialog.selectedColor());
    return true;
}

// Thumbnails of the pictures instead of file-type icons.
class TThumbnailIconProvider : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isFile()) {
            // Each file is decoded in full when its icon is requested, then scaled into a 64x64
            // box that keeps its proportions, so 640x480 becomes 64x48. Folders and files that
            // fail to decode fall back to the standard icon.
            const QImage image(info.absoluteFilePath());
            if (!image.isNull())
                return QIcon(QPixmap::fromImage(image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
        return QFileIconProvider::icon(info);
    }
};

template <class I>
I *SelectedDesignAs()
{
    // Same lookup as the formatting tools: gives nullptr without a selection, without a design, or
    // when the design lacks interface I.
    IQELVDesign *design = SelectedElement ? SelectedElement->GetDesign() : nullptr;
    return design ? Supports<I>(design) : nullptr;
}

}  // namespace

QWidget *TFrmDesign::ExtPage(const QString &tabCaption) const
{
    // Returns the tab's widget, which is the page's scroll area rather than the page; ExtPanelOf
    // unwraps it. The first tab with exactly this caption wins, and an unknown caption gives
    // nullptr.
    for (int i = 0; i < ExtDesignedPage->count(); ++i)
        if (ExtDesignedPage->tabText(i) == tabCaption)
            return ExtDesignedPage->widget(i);
    return nullptr;
}

QString TFrmDesign::VisibleExtPage() const
{
    // ShowExtPage leaves at most one tab visible, so the first visible tab is the one on show; an
    // empty string means none is shown.
    if (Extpanel->isHidden())
        return QString();
    for (int i = 0; i < ExtDesignedPage->count(); ++i)
        if (ExtDesignedPage->isTabVisible(i))
            return ExtDesignedPage->tabText(i);
    return QString();
}

void TFrmDesign::BuildExtPanel()
{
    Extpanel = new QWidget(this);
    Extpanel->setObjectName(QStringLiteral("Extpanel"));
    Extpanel->setFixedWidth(190);
    auto *layout = new QVBoxLayout(Extpanel);
    layout->setContentsMargins(0, 0, 0, 0);
    ExtDesignedPage = new QTabWidget(Extpanel);
    ExtDesignedPage->setObjectName(QStringLiteral("ExtDesignedPage"));
    ExtDesignedPage->setFixedWidth(190);
    layout->addWidget(ExtDesignedPage);
    // The caption text both titles the tab and picks its builder, so a caption changed in
    // ExtTabCaptions must also be changed in the comparisons below.
    for (const char *caption : ExtTabCaptions) {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *page = new QWidget;
        scroll->setWidget(page);
        ExtDesignedPage->addTab(scroll, QString::fromUtf8(caption));
        const QString text = QString::fromUtf8(caption);
        if (text == QStringLiteral("条码"))
            BuildBarcodePage(page);
        else if (text == QStringLiteral("直线"))
            BuildLinePage(page);
        else if (text == QStringLiteral("多边型"))
            BuildShapePage(page);
        else if (text == QStringLiteral("图片库"))
            BuildPictureLibraryPage(page);
        else if (text == QStringLiteral("快递单数据保存选项"))
            BuildStorePage(page);
        else if (text == QStringLiteral("商品选项"))
            BuildGoodsPage(page);
    }
    // All pages start hidden; ShowExtPage reveals one for the current selection.
    HideExtPages();
}

void TFrmDesign::BuildBarcodePage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    Rg_1DBarCode = AddRadioColumn(page, layout, QStringLiteral("条码类型"), BarcodeTypes, int(std::size(BarcodeTypes)),
                                  QStringLiteral("    "));
    // toggled also fires for the option losing its check; the on filter makes each change apply
    // exactly once.
    for (QRadioButton *option : Rg_1DBarCode)
        connect(option, &QRadioButton::toggled, this, [this](bool on) { if (on) ApplyBarcodePage(); });
    BarcodeChecksumCb = new QCheckBox(QStringLiteral("启用条码校验位"), page);
    BarcodeNoTextCb = new QCheckBox(QStringLiteral("不打印文字"), page);
    BarcodeAllDataCb = new QCheckBox(QStringLiteral("使用全部数据生成条码"), page);
    BarcodePartDataCb = new QCheckBox(QStringLiteral("使用部分数据生成条码"), page);
    for (QCheckBox *box : {BarcodeChecksumCb, BarcodeNoTextCb, BarcodeAllDataCb, BarcodePartDataCb})
        layout->addWidget(box);
    // clicked comes only from the user, so setChecked during FillBarcodePage applies nothing.
    connect(BarcodeChecksumCb, &QCheckBox::clicked, this, &TFrmDesign::ApplyBarcodePage);
    connect(BarcodeNoTextCb, &QCheckBox::clicked, this, &TFrmDesign::ApplyBarcodePage);
    // The two data options exclude each other; unchecking the other fires nothing.
    connect(BarcodeAllDataCb, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            const QSignalBlocker blocker(BarcodePartDataCb);
            BarcodePartDataCb->setChecked(false);
        }
        ApplyBarcodePage();
    });
    connect(BarcodePartDataCb, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            const QSignalBlocker blocker(BarcodeAllDataCb);
            BarcodeAllDataCb->setChecked(false);
        }
        ApplyBarcodePage();
    });
    // The digit range defaults to 1 to 5. valueChanged also fires on setValue, which FillingPage
    // blocks during a fill.
    auto *range = new QHBoxLayout;
    BarcodeFromEdit = new QSpinBox(page);
    BarcodeToEdit = new QSpinBox(page);
    BarcodeFromEdit->setRange(0, 9999);
    BarcodeToEdit->setRange(0, 9999);
    BarcodeFromEdit->setValue(1);
    BarcodeToEdit->setValue(5);
    range->addWidget(new QLabel(QStringLiteral("从"), page));
    range->addWidget(BarcodeFromEdit);
    range->addWidget(new QLabel(QStringLiteral("位到"), page));
    range->addWidget(BarcodeToEdit);
    range->addWidget(new QLabel(QStringLiteral("位"), page));
    layout->addLayout(range);
    connect(BarcodeFromEdit, &QSpinBox::valueChanged, this, &TFrmDesign::ApplyBarcodePage);
    connect(BarcodeToEdit, &QSpinBox::valueChanged, this, &TFrmDesign::ApplyBarcodePage);
    layout->addStretch(1);
}

void TFrmDesign::BuildLinePage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    RG_Line1 = AddRadioColumn(page, layout, QStringLiteral("方向"), LineTypes, int(std::size(LineTypes)));
    LinePenButtons = AddPenButtons(page, layout);
    LineWidthEdit = AddWidthEdit(page, layout);
    LineColorPanel = AddColorPanel(page, layout);
    layout->addStretch(1);
    for (QRadioButton *option : RG_Line1)
        connect(option, &QRadioButton::toggled, this, [this](bool on) { if (on) ApplyLinePage(); });
    for (QToolButton *button : LinePenButtons)
        connect(button, &QToolButton::clicked, this, &TFrmDesign::ApplyLinePage);
    connect(LineWidthEdit, &QSpinBox::valueChanged, this, &TFrmDesign::ApplyLinePage);
    connect(LineColorPanel, &QPushButton::clicked, this, [this] {
        // The dialog starts from the colour last shown; a cancel leaves both the panel and the
        // line untouched.
        TColor color = LineColorPanel->property("TColor").toInt();
        if (ChooseColor(this, color)) {
            ShowPanelColor(LineColorPanel, color);
            ApplyLinePage();
        }
    });
}

void TFrmDesign::BuildShapePage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    Rg_Shape1 = AddRadioColumn(page, layout, QStringLiteral("形状"), ShapeTypes, int(std::size(ShapeTypes)));
    Rg_Shape2 = AddRadioColumn(page, layout, QStringLiteral("填充"), ShapeFills, int(std::size(ShapeFills)));
    ShapePenButtons = AddPenButtons(page, layout);
    ShapeWidthEdit = AddWidthEdit(page, layout);
    ShapeColorPanel = AddColorPanel(page, layout);
    layout->addStretch(1);
    for (QRadioButton *option : Rg_Shape1 + Rg_Shape2)
        connect(option, &QRadioButton::toggled, this, [this](bool on) { if (on) ApplyShapePage(); });
    for (QToolButton *button : ShapePenButtons)
        connect(button, &QToolButton::clicked, this, &TFrmDesign::ApplyShapePage);
    connect(ShapeWidthEdit, &QSpinBox::valueChanged, this, &TFrmDesign::ApplyShapePage);
    connect(ShapeColorPanel, &QPushButton::clicked, this, [this] {
        TColor color = ShapeColorPanel->property("TColor").toInt();
        if (ChooseColor(this, color)) {
            ShowPanelColor(ShapeColorPanel, color);
            ApplyShapePage();
        }
    });
}

void TFrmDesign::BuildPictureLibraryPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    const QString folder = ProgramPath(QStringLiteral("image"));
    ImageFolderModel = new QFileSystemModel(this);
    // The tree lists folders and drives only. With an empty root path it covers the whole file
    // system, and its current index opens at the program's image folder.
    ImageFolderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    ImageFolderModel->setRootPath(QString());
    ImageFolders = new QTreeView(page);
    ImageFolders->setModel(ImageFolderModel);
    for (int column = 1; column < ImageFolderModel->columnCount(); ++column)
        ImageFolders->hideColumn(column);
    ImageFolders->setHeaderHidden(true);
    ImageFolders->setCurrentIndex(ImageFolderModel->index(folder));
    ImageFolders->setMaximumHeight(140);

    ImageFileModel = new QFileSystemModel(this);
    // The model does not own its icon provider: it goes once the model itself has gone.
    auto *iconProvider = new TThumbnailIconProvider;
    ImageFileModel->setIconProvider(iconProvider);
    connect(ImageFileModel, &QObject::destroyed, [iconProvider] { delete iconProvider; });
    ImageFileModel->setFilter(QDir::Files);
    // With NameFilterDisables off, files that do not match jpg, jpeg or bmp are hidden rather than
    // greyed out.
    ImageFileModel->setNameFilters({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.bmp")});
    ImageFileModel->setNameFilterDisables(false);
    ImageThumbnails = new QListView(page);
    ImageThumbnails->setViewMode(QListView::IconMode);
    ImageThumbnails->setIconSize(QSize(64, 64));
    ImageThumbnails->setResizeMode(QListView::Adjust);
    ImageThumbnails->setModel(ImageFileModel);
    // setRootPath returns the folder's index, which becomes the view's root, so the list shows
    // that folder's files.
    ImageThumbnails->setRootIndex(ImageFileModel->setRootPath(folder));
    QPalette colours = ImageThumbnails->palette();
    colours.setColor(QPalette::Text, Qt::blue);
    ImageThumbnails->setPalette(colours);

    connect(ImageFolders, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        // Clicking a folder re-roots the file model, so the thumbnails and the open-folder button
        // follow the chosen folder.
        ImageThumbnails->setRootIndex(ImageFileModel->setRootPath(ImageFolderModel->filePath(index)));
    });
    connect(ImageThumbnails, &QListView::clicked, this, [this](const QModelIndex &index) {
        // Only an image design accepts the file; with any other selection the click does nothing.
        if (IQelvImageDesign *image = SelectedDesignAs<IQelvImageDesign>()) {
            image->LoadImageFile(ImageFileModel->filePath(index));
            RefreshPanes();
        }
    });
    OpenImageFolderBtn = new QPushButton(QStringLiteral("打开目录"), page);
    connect(OpenImageFolderBtn, &QPushButton::clicked, this, [this] {
        // Opens, as a file URL, whatever folder the thumbnails currently show.
        OpenPage(QUrl::fromLocalFile(ImageFileModel->rootPath()).toString());
    });
    layout->addWidget(ImageFolders);
    layout->addWidget(ImageThumbnails, 1);
    layout->addWidget(OpenImageFolderBtn);
}

void TFrmDesign::BuildStorePage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    LetterAddrNone = new QRadioButton(QStringLiteral("无"), page);
    LetterAddrNone->setObjectName(QStringLiteral("LetterAddrNone"));
    // With autoExclusive off, options in different boxes can be checked and unchecked only by
    // SetStoreFlagFromOption. Clicking this option stores flag 0.
    LetterAddrNone->setAutoExclusive(false);
    LetterAddrNone->setProperty("StoreTag", 0);
    connect(LetterAddrNone, &QRadioButton::clicked, this, [this] { SetStoreFlagFromOption(0); });
    layout->addWidget(LetterAddrNone);
    QList<QGridLayout *> groups;
    for (const char *title : StoreGroups) {
        auto *box = new QGroupBox(QString::fromUtf8(title), page);
        groups << new QGridLayout(box);
        groups.last()->setVerticalSpacing(1);
        layout->addWidget(box);
    }
    for (const TStoreOptionRow &row : StoreOptionRows) {
        // Group must lie in 0..5 to index one of the six boxes built above.
        QGridLayout *grid = groups.at(row.Group);
        auto *option = new QRadioButton(QString::fromUtf8(row.Caption), grid->parentWidget());
        // The options of all six groups share one choice, kept by the handlers.
        option->setAutoExclusive(false);
        option->setProperty("StoreTag", row.Tag);
        // The original caption is kept so that LoadGoodsNameCaptions can pass it to ReadConfigText
        // after a rename has changed the text.
        option->setProperty("DefaultCaption", option->text());
        option->setProperty("HiddenOption", row.Hidden);
        option->setVisible(!row.Hidden);
        // Each option takes the next grid row, and its rename button, if it has one, shares that
        // row in column 1.
        const int line = grid->rowCount();
        grid->addWidget(option, line, 0);
        const int tag = row.Tag;
        connect(option, &QRadioButton::clicked, this, [this, tag] { SetStoreFlagFromOption(tag); });
        if (IsRenamableGoodsTag(row.Tag)) {
            auto *rename = new QPushButton(QStringLiteral("修改"), grid->parentWidget());
            rename->setToolTip(QStringLiteral("修改名称"));
            rename->setProperty("StoreTag", row.Tag);
            rename->setMaximumWidth(40);
            connect(rename, &QPushButton::clicked, this, [this, tag] { RenameGoodsOption(tag); });
            grid->addWidget(rename, line, 1);
            GoodsRenameButtons << rename;
        }
        StoreOptions << option;
    }
    layout->addStretch(1);
}

void TFrmDesign::BuildGoodsPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    for (const TGoodsOptionRow &row : GoodsOptionRows) {
        // These options only carry their ConfigRow; none of them is connected to a handler here.
        auto *option = new QRadioButton(QString::fromUtf8(row.Caption), page);
        option->setObjectName(QString::fromLatin1(row.Name));
        option->setAutoExclusive(false);
        option->setProperty("ConfigRow", row.ConfigRow);
        layout->addWidget(option);
        GoodsOptions << option;
    }
    layout->addStretch(1);
}

void TFrmDesign::HideExtPages()
{
    // Hides the panel, the tab widget and every tab, leaving nothing visible.
    Extpanel->setVisible(false);
    for (int i = 0; i < ExtDesignedPage->count(); ++i)
        ExtDesignedPage->setTabVisible(i, false);
    ExtDesignedPage->setVisible(false);
}

void TFrmDesign::ShowExtPage(QWidget *page)
{
    Extpanel->setVisible(true);
    ExtDesignedPage->setVisible(true);
    int shown = -1;
    // page is the inner widget, so each tab is matched through its scroll area's widget and only
    // the matching tab stays visible. A page that no tab holds shows the panel with every tab
    // hidden, at the 190-pixel minimum width.
    for (int i = 0; i < ExtDesignedPage->count(); ++i) {
        auto *scroll = qobject_cast<QScrollArea *>(ExtDesignedPage->widget(i));
        const bool holds = scroll && scroll->widget() == page;
        ExtDesignedPage->setTabVisible(i, holds);
        if (holds)
            shown = i;
    }
    if (shown >= 0)
        ExtDesignedPage->setCurrentIndex(shown);
    FitExtPanelWidth(shown >= 0 ? qobject_cast<QScrollArea *>(ExtDesignedPage->widget(shown)) : nullptr);
}

// The pane is at least 190 pixels wide and as wide as the shown page needs beside a vertical scroll
// bar: its options are never cut at the right edge, whatever the fonts.
void TFrmDesign::FitExtPanelWidth(QScrollArea *shown)
{
    // Minimums are reset first, so a wide page shown earlier does not keep the pane wide.
    for (int i = 0; i < ExtDesignedPage->count(); ++i)
        if (auto *scroll = qobject_cast<QScrollArea *>(ExtDesignedPage->widget(i)))
            scroll->setMinimumWidth(0);
    // For example, a page hint of 210, a scroll bar of 17 and a frame of 1 give a minimum of 229.
    // The tab widget's hint then adds its own frame, and the pane takes the larger of 190 and that
    // hint.
    if (shown && shown->widget())
        shown->setMinimumWidth(shown->widget()->minimumSizeHint().width() +
                               shown->verticalScrollBar()->sizeHint().width() + 2 * shown->frameWidth());
    const int width = qMax(190, ExtDesignedPage->minimumSizeHint().width());
    ExtDesignedPage->setFixedWidth(width);
    Extpanel->setFixedWidth(width);
}

QWidget *TFrmDesign::ExtPanelOf(const QString &tabCaption) const
{
    auto *scroll = qobject_cast<QScrollArea *>(ExtPage(tabCaption));
    // Gives nullptr for an unknown caption.
    return scroll ? scroll->widget() : nullptr;
}

void TFrmDesign::FillBarcodePage()
{
    IQelv1dBarCodeDesign *barcode = SelectedDesignAs<IQelv1dBarCodeDesign>();
    if (!barcode)
        return;
    // The previous flag is restored, even when a getter throws, so a fill nested in another fill
    // does not end the outer one. While the flag is set, every apply handler returns at once, so
    // the signals raised by the setters below write nothing back.
    const bool wasFilling = FillingPage;
    FillingPage = true;
    try {
        CheckIndex(Rg_1DBarCode, barcode->GetBarCode1DType());
        BarcodeChecksumCb->setChecked(barcode->GetChecksum());
        // Text type 1 maps to the no-text box. A sub-text type other than 0 or 1 leaves both data
        // boxes unchecked.
        BarcodeNoTextCb->setChecked(barcode->GetBarCodeTextType() == 1);
        BarcodeAllDataCb->setChecked(barcode->GetBarCodeSubTextType() == 0);
        BarcodePartDataCb->setChecked(barcode->GetBarCodeSubTextType() == 1);
        BarcodeFromEdit->setValue(barcode->GetBarCodeSubTextMin());
        BarcodeToEdit->setValue(barcode->GetBarCodeSubTextMax());
    } catch (...) {
        FillingPage = wasFilling;
        throw;
    }
    FillingPage = wasFilling;
}

void TFrmDesign::ApplyBarcodePage()
{
    IQelv1dBarCodeDesign *barcode = SelectedDesignAs<IQelv1dBarCodeDesign>();
    const int type = CheckedIndex(Rg_1DBarCode);
    // Nothing is written until a type is checked. After a fill with an unknown stored type,
    // changing the checksum box writes nothing until a type is chosen. All fields are written
    // together, so with neither data box checked the sub-text type becomes 1.
    if (FillingPage || !barcode || type < 0)
        return;
    barcode->SetBarCode1DType(type);
    barcode->SetChecksum(BarcodeChecksumCb->isChecked());
    barcode->SetBarCodeTextType(BarcodeNoTextCb->isChecked() ? 1 : 0);
    barcode->SetBarCodeSubTextType(BarcodeAllDataCb->isChecked() ? 0 : 1);
    barcode->SetBarCodeSubTextMin(BarcodeFromEdit->value());
    barcode->SetBarCodeSubTextMax(BarcodeToEdit->value());
    RefreshPanes();
}

namespace {

void CheckPenButton(const QList<QToolButton *> &buttons, int style)
{
    // Styles beyond the buttons show none pressed; anything unknown shows solid.
    const int index = style >= 1 && style <= 8 ? style : 0;
    // The list must be non-empty and share one group. Exclusivity is lifted so that an index
    // beyond the buttons can leave none pressed: with five buttons, style 6 presses none, while
    // style 12 or -1 presses button 0.
    QButtonGroup *group = buttons.first()->group();
    group->setExclusive(false);
    for (int i = 0; i < buttons.size(); ++i)
        buttons.at(i)->setChecked(i == index);
    group->setExclusive(true);
}

int PressedPenButton(const QList<QToolButton *> &buttons)
{
    // Gives -1 when no button is pressed; the apply handlers then keep the stored style.
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons.at(i)->isChecked())
            return i;
    return -1;
}

}  // namespace

void TFrmDesign::FillLinePage()
{
    IQelvLineDesign *line = SelectedDesignAs<IQelvLineDesign>();
    if (!line)
        return;
    // The flag blocks ApplyLinePage while toggled and valueChanged fire from the setters below.
    FillingPage = true;
    CheckIndex(RG_Line1, line->GetlineType());
    CheckPenButton(LinePenButtons, line->GetPenStyle());
    LineWidthEdit->setValue(line->GetPenWidth());
    ShowPanelColor(LineColorPanel, line->GetPenColor());
    FillingPage = false;
}

void TFrmDesign::ApplyLinePage()
{
    IQelvLineDesign *line = SelectedDesignAs<IQelvLineDesign>();
    if (FillingPage || !line)
        return;
    // Type and style are written only when a choice is shown; width and colour are always written.
    if (const int type = CheckedIndex(RG_Line1); type >= 0)
        line->SetlineType(type);
    if (const int style = PressedPenButton(LinePenButtons); style >= 0)
        line->SetPenStyle(style);
    line->SetPenWidth(LineWidthEdit->value());
    line->SetPenColor(LineColorPanel->property("TColor").toInt());
    RefreshPanes();
}

void TFrmDesign::FillShapePage()
{
    IQelvShapeDesign *shape = SelectedDesignAs<IQelvShapeDesign>();
    if (!shape)
        return;
    FillingPage = true;
    CheckIndex(Rg_Shape1, shape->GetShapeType());
    // Both fill states are shown: keeping "实体" from a filled shape would fill the next one.
    CheckIndex(Rg_Shape2, shape->GetFullFill() ? 1 : 0);
    CheckPenButton(ShapePenButtons, shape->GetpenStyle());
    ShapeWidthEdit->setValue(shape->GetpenWidth());
    ShowPanelColor(ShapeColorPanel, shape->GetpenColor());
    FillingPage = false;
}

void TFrmDesign::ApplyShapePage()
{
    IQelvShapeDesign *shape = SelectedDesignAs<IQelvShapeDesign>();
    if (FillingPage || !shape)
        return;
    // As with lines, each choice is written only when one is checked; fill position 1 sets a
    // filled shape.
    if (const int type = CheckedIndex(Rg_Shape1); type >= 0)
        shape->SetShapeType(type);
    if (const int fill = CheckedIndex(Rg_Shape2); fill >= 0)
        shape->SetFullFill(fill != 0);
    if (const int style = PressedPenButton(ShapePenButtons); style >= 0)
        shape->SetpenStyle(style);
    shape->SetpenWidth(ShapeWidthEdit->value());
    shape->SetpenColor(ShapeColorPanel->property("TColor").toInt());
    RefreshPanes();
}

void TFrmDesign::FillStoreOptions()
{
    IQELVDBStore *store = SelectedDesignAs<IQELVDBStore>();
    // Without a store design the flag is 0, so only the none option ends up checked.
    const int flag = store ? store->GetDbStoreFlag() : 0;
    const bool wasFilling = FillingPage;
    FillingPage = true;
    LetterAddrNone->setChecked(true);
    for (QRadioButton *option : StoreOptions) {
        // Hidden options never match, so a flag held only by a hidden option (15 or 31) leaves the
        // none option checked. A duplicated tag such as 24 checks both of its options.
        const bool match = option->property("StoreTag").toInt() == flag && !option->property("HiddenOption").toBool();
        option->setChecked(match);
        if (match)
            LetterAddrNone->setChecked(false);
    }
    FillingPage = wasFilling;
}

void TFrmDesign::SetStoreFlagFromOption(int tag)
{
    // Options with other tags are unchecked; options with this tag keep the state the click gave
    // them.
    for (QRadioButton *option : StoreOptions)
        if (option->property("StoreTag").toInt() != tag)
            option->setChecked(false);
    LetterAddrNone->setChecked(tag == 0);
    IQELVDBStore *store = SelectedDesignAs<IQELVDBStore>();
    // The checks change even without a selected store design; the flag is written only when one is
    // selected, and never during a fill.
    if (SelectedElement && !FillingPage && store) {
        store->SetDbStoreFlag(tag);
        RefreshPanes();
    }
}

void TFrmDesign::LoadGoodsNameCaptions()
{
    for (QRadioButton *option : StoreOptions) {
        const int tag = option->property("StoreTag").toInt();
        if (IsRenamableGoodsTag(tag))
            option->setText(ReadConfigText(ConfigQuery(), AppId * 100000 + tag,
                                           option->property("DefaultCaption").toString()));
    }
}

void TFrmDesign::RenameGoodsOption(int tag)
{
    QRadioButton *option = nullptr;
    // Only the first option with the tag is renamed.
    for (QRadioButton *candidate : StoreOptions)
        if (candidate->property("StoreTag").toInt() == tag) {
            option = candidate;
            break;
        }
    if (option) {
        const QString oldCaption = option->text();
        QString newCaption;
        // Logs, writes and reloads only when the input is confirmed and differs from the old
        // caption.
        if (InputText(QStringLiteral("输入新标题"), oldCaption, newCaption) && newCaption != oldCaption) {
            WriteAppLog(AppId, 19, CurrentOperatorName,
                        QStringLiteral("修改存储属性 原 [%1] 新 [%2]").arg(oldCaption, newCaption));
            WriteConfigText(qMax(tag, 0) + AppId * 100000, newCaption);
            // The config is reloaded before the captions are read back, so LoadGoodsNameCaptions
            // below sees the new name. That reload of captions runs even when nothing was renamed.
            ReloadConfig();
        }
    }
    LoadGoodsNameCaptions();
}
