/*
 * Builds three small dialogs by placing every child at fixed pixel rectangles: a paper size
 * dialog, a tiling layout dialog with a grid preview, and a choice of the starting data row. Each
 * constructor gives every child an object name equal to its member name and ends with an OK button
 * that accepts the dialog. The paper dialog opens with its copy options hidden, and
 * UseWholeNumbers switches its two size edits to integers. The layout dialog keeps its grid's
 * column and row counts equal to its two spin boxes through CountChange, which runs once at
 * construction and on every value change.
 */
#include "PrintLayoutDialogs.h"

#include "NumEdit.h"
#include "ValidateEdit.h"
#include "XAdditional.h"
#include "XStandard.h"

#include <QHeaderView>
#include "DialogParts.h"

#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QStyledItemDelegate>

namespace {

TXButton *NewOkButton(QWidget *owner, const QPoint &position)
{
    auto *button = new TXButton(owner);
    button->setObjectName(QStringLiteral("XButton1"));
    button->setText(QStringLiteral("确定"));
    button->setGeometry(QRect(position, QSize(90, 30)));
    // The owner must be a QDialog for the click to reach accept. Every caller here passes the
    // dialog itself, so OK closes it with the Accepted result.
    QObject::connect(button, &QPushButton::clicked, qobject_cast<QDialog *>(owner), &QDialog::accept);
    return button;
}

// Size edits start with two decimal places. UseWholeNumbers later switches them to whole numbers.
TJvValidateEdit *NewSizeEdit(QWidget *owner, const QString &name, const QRect &geometry)
{
    auto *edit = new TJvValidateEdit(owner);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->SetDisplayFormat(dfDecimal);
    edit->SetDecimalPlaces(2);
    return edit;
}

// The range starts at 1, so a count can never be 0. QSpinBox's initial 0 is clamped to 1, which
// gives the grid at least one row and one column.
QSpinBox *NewCountEdit(QWidget *owner, const QString &name, int maximum, const QRect &geometry)
{
    auto *spin = new QSpinBox(owner);
    spin->setObjectName(name);
    spin->setRange(1, maximum);
    spin->setGeometry(geometry);
    return spin;
}

// The layout preview's cells: 32 × 32 white squares behind 5-pixel grid lines; a selected or
// focused cell is painted white like the others, so no cell ever shows as selected.
constexpr int CellSize = 32;
constexpr int GridLineWidth = 5;

class TLayoutCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The cell's own rectangle is ignored beyond its top-left corner. The section is 37
        // pixels, so the 5 pixels right of and below the square stay unpainted and form the grid
        // line.
        const QRect cell(option.rect.topLeft(), QSize(CellSize, CellSize));
        painter->save();
        painter->setPen(Qt::white);
        painter->setBrush(Qt::white);
        // A 1-pixel pen draws one pixel past the rectangle's right and bottom edges. Shrinking by
        // one makes 0..31 cover exactly 32 × 32 pixels.
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

} // namespace

TFrmPrintAutoPaperSetting::TFrmPrintAutoPaperSetting(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("设置每次打印，打印机走纸长度"));
    // The width is fixed at 399 while the height may grow to 300. The hidden copy widgets lie
    // between y 190 and 268, below the initial 200-pixel height but within the maximum.
    setMinimumSize(399, 200);
    setMaximumSize(399, 300);
    resize(399, 200);
    Label1 = NewLabel(this, QStringLiteral("Label1"), QStringLiteral("纸张宽(左右)"), QRect(16, 16, 90, 20));
    Fedit_1 = NewSizeEdit(this, QStringLiteral("Fedit_1"), QRect(112, 14, 100, 24));
    Label2 = NewLabel(this, QStringLiteral("Label2"), QStringLiteral("毫米"), QRect(220, 16, 40, 20));
    Label3 = NewLabel(this, QStringLiteral("Label3"), QStringLiteral("纸张长(上下)"), QRect(16, 50, 90, 20));
    Fedit_2 = NewSizeEdit(this, QStringLiteral("Fedit_2"), QRect(112, 48, 100, 24));
    Label4 = NewLabel(this, QStringLiteral("Label4"), QStringLiteral("毫米"), QRect(220, 50, 40, 20));

    TipPanel = new TXPanel(this);
    TipPanel->setObjectName(QStringLiteral("TipPanel"));
    TipPanel->setGeometry(16, 84, 367, 50);
    auto *tipTitle = NewLabel(TipPanel, QStringLiteral("TipTitle"), QStringLiteral("提示："), QRect(8, 4, 60, 20));
    tipTitle->setStyleSheet(QStringLiteral("color: red"));
    TipLabel = NewLabel(TipPanel, QStringLiteral("TipLabel"), QStringLiteral("使用此功能，需开启[设置中心]中第[C]项"),
                        QRect(8, 24, 350, 20));

    XButton1 = NewOkButton(this, QPoint(293, 150));

    XRadioButton1 = NewCaptionedChild<TXRadioButton>(this, QStringLiteral("XRadioButton1"), QStringLiteral("单份打印[适用于针式打印机+复写纸]"), QRect(16, 190, 360, 22));
    XRadioButton2 = NewCaptionedChild<TXRadioButton>(this, QStringLiteral("XRadioButton2"), QStringLiteral("多份打印[适用于激光、喷墨打印机+可撕断A4纸]"), QRect(16, 216, 360, 22));
    Label5 = NewLabel(this, QStringLiteral("Label5"), QStringLiteral("打印份数"), QRect(16, 246, 60, 20));
    CopiesEdit = new TIntEdit(this);
    CopiesEdit->setObjectName(QStringLiteral("CopiesEdit"));
    CopiesEdit->setGeometry(80, 244, 50, 24);
    HideCopiesOptions();
}

void TFrmPrintAutoPaperSetting::HideCopiesOptions()
{
    // All four widgets must already exist. The constructor calls this only after creating
    // CopiesEdit.
    for (QWidget *widget : std::initializer_list<QWidget *>{XRadioButton1, XRadioButton2, Label5, CopiesEdit})
        widget->hide();
}

void TFrmPrintAutoPaperSetting::UseWholeNumbers()
{
    Fedit_1->SetDisplayFormat(dfInteger);
    Fedit_2->SetDisplayFormat(dfInteger);
}

TFrmPrintSettings::TFrmPrintSettings(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("打印布局设置"));
    setMaximumSize(698, 606);
    resize(698, 606);
    Label1 = NewLabel(this, QStringLiteral("Label1"), QStringLiteral("此功能必须使用<快速连续打印>时才生效"),
                      QRect(16, 10, 400, 20));
    // Plain text keeps the angle brackets of "<快速连续打印>" from being taken as rich-text markup, so
    // they show as written.
    Label1->setTextFormat(Qt::PlainText);
    CBBoUserPrintSetting = NewCaptionedChild<TXCheckBox>(this, QStringLiteral("CBBoUserPrintSetting"), QStringLiteral("使用打印布局"), QRect(16, 36, 200, 24));

    Label2 = NewLabel(this, QStringLiteral("Label2"), QStringLiteral("每份宽度[毫米]"), QRect(16, 70, 100, 20));
    EdPrintXWidth = new TIntEdit(this);
    EdPrintXWidth->setObjectName(QStringLiteral("EdPrintXWidth"));
    EdPrintXWidth->setGeometry(120, 68, 80, 24);
    Label3 = NewLabel(this, QStringLiteral("Label3"), QStringLiteral("每份长度[毫米]"), QRect(216, 70, 100, 20));
    EdPrintYWidth = new TIntEdit(this);
    EdPrintYWidth->setObjectName(QStringLiteral("EdPrintYWidth"));
    EdPrintYWidth->setGeometry(320, 68, 80, 24);
    Label4 = NewLabel(this, QStringLiteral("Label4"), QStringLiteral("水平份数"), QRect(16, 104, 100, 20));
    EdPrintXCount = NewCountEdit(this, QStringLiteral("EdPrintXCount"), 30, QRect(120, 102, 60, 24));
    Label5 = NewLabel(this, QStringLiteral("Label5"), QStringLiteral("垂直份数"), QRect(216, 104, 100, 20));
    EdPrintYCount = NewCountEdit(this, QStringLiteral("EdPrintYCount"), 99, QRect(320, 102, 60, 24));

    StringGrid1 = new TXStringGrid(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(16, 140, 440, 400);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setShowGrid(false);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The header minimum is lowered to 1 so it can't push sections above the wanted size. Each
    // section is 32 + 5 = 37 pixels, a cell plus one grid line.
    StringGrid1->horizontalHeader()->setMinimumSectionSize(1);
    StringGrid1->verticalHeader()->setMinimumSectionSize(1);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(CellSize + GridLineWidth);
    StringGrid1->verticalHeader()->setDefaultSectionSize(CellSize + GridLineWidth);
    StringGrid1->setItemDelegate(new TLayoutCellDelegate(StringGrid1));
    // This grey Base colour shows through the 5-pixel gaps the delegate leaves, drawing the grid
    // lines; setShowGrid(false) above keeps the view's own lines away.
    QPalette gridPalette = StringGrid1->palette();
    gridPalette.setColor(QPalette::Base, QColor(128, 128, 128));
    StringGrid1->setPalette(gridPalette);

    XMemo1 = new TXMemo(this);
    XMemo1->setObjectName(QStringLiteral("XMemo1"));
    XMemo1->setGeometry(468, 140, 214, 400);
    XMemo1->setPlainText(QStringLiteral("如开启平铺打印，则忽略Excel中设置的打印份数\n"
                                        "可在Excel中设置固定列名  打印份数  ，程序将打印多份"));
    XMemo1->show();

    XButton1 = NewOkButton(this, QPoint(592, 560));

    // The new value is dropped because CountChange reads both spin boxes itself.
    connect(EdPrintXCount, &QSpinBox::valueChanged, this, [this] { CountChange(); });
    connect(EdPrintYCount, &QSpinBox::valueChanged, this, [this] { CountChange(); });
    // The grid is set up once so it matches the starting counts of 1 × 1 before any change.
    CountChange();
}

void TFrmPrintSettings::CountChange()
{
    // For example, 3 across and 2 down gives 3 columns and 2 rows, six white cells, one per copy
    // on the sheet.
    StringGrid1->setColumnCount(EdPrintXCount->value());
    StringGrid1->setRowCount(EdPrintYCount->value());
}

TFrmPrintType::TFrmPrintType(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("打印范围"));
    setFixedSize(428, 162);
    QFont large = font();
    large.setPixelSize(20);
    large.setStyleStrategy(QFont::PreferAntialias);
    XRadioButton1 = new TXRadioButton(this);
    XRadioButton1->setObjectName(QStringLiteral("XRadioButton1"));
    XRadioButton1->setText(QStringLiteral("从第一条数据开始打印"));
    XRadioButton1->setFont(large);
    XRadioButton1->setGeometry(32, 16, 380, 32);
    // The two radio buttons share a parent, so they exclude each other. Checking the first makes
    // "from the first row" the default choice.
    XRadioButton1->setChecked(true);
    XRadioButton2 = new TXRadioButton(this);
    XRadioButton2->setObjectName(QStringLiteral("XRadioButton2"));
    XRadioButton2->setText(QStringLiteral("从选择的数据开始打印"));
    XRadioButton2->setFont(large);
    XRadioButton2->setGeometry(32, 60, 380, 32);
    XButton1 = NewOkButton(this, QPoint(322, 118));
}
