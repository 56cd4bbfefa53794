// The menu "&O操作": commands that change many controls at once, taking the selected control as the
// model, and the main window's batch-font mode.
#include "Design.h"

#include "DesignBatchRules.h"
#include "DesignedControls.h"
#include "FrmFont.h"
#include "FrmNum.h"
#include "InputStrFrm.h"
#include "MessageSink.h"
#include "PEdit.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"
#include "TemplateXml.h"

#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>

bool TFrmDesign::BatchFontMode = false;

void TFrmDesign::RunBatchFont()
{
    // Outside batch-font mode the window is not even shown.
    if (!BatchFontMode)
        return;
    // show() rather than exec(), so the designer is visible behind the font dialog and this call
    // returns after closing.
    show();
    TFontChoice font;
    font.Name = QStringLiteral("MS Sans Serif");
    font.Size = 9;
    // Starting values of the font dialog in this mode; the template's current fonts are not read.
    font.TextStyle = 1;
    if (ExecFrmFont(font, this)) {
        for (const QPointer<QWidget> &control : CurrentControlList()) {
            // Hidden controls are the deleted ones and keep their font.
            if (!control || control->isHidden())
                continue;
            IInterface *design = AsInterface(DesignInstanceOf(control));
            // A control must answer the font interface to be counted, but only one that also
            // answers the text interface receives the values: name, size, text style and bold
            // only.
            if (!design || !Supports<IQELVFontDesign>(design))
                continue;
            if (IQELVTextDesign *text = Supports<IQELVTextDesign>(design)) {
                text->SetFontName(font.Name);
                text->SetFontSize(font.Size);
                text->SetTextStyle(font.TextStyle);
                text->SetFontBold(font.Bold);
            }
        }
    }
    // Saving and closing happen even when the font dialog is cancelled.
    SaveDesign();
    close();
}

namespace {

const QString NoModelText = QStringLiteral("未选择组件，无法对齐!!!");

// The designed controls and what the rules know of each, in list order.
struct TBatchScene {
    QList<QWidget *> Controls;
    QList<TBatchItem> Items;
    // Index of the model in Controls and Items; -1 while no model is given.
    int Model = -1;
};

// A snapshot the rules work on; LineType and StoreFlag keep their defaults when the design object
// lacks the line or store interface.
TBatchItem BatchItemOf(QWidget *control)
{
    TBatchItem item;
    item.ClassName = QString::fromLatin1(control->metaObject()->className());
    item.Bounds = control->geometry();
    item.Visible = !control->isHidden();
    item.IsEdit = qobject_cast<TPCostomEdit *>(control) != nullptr;
    IInterface *design = AsInterface(DesignInstanceOf(control));
    if (design) {
        if (IQelvLineDesign *line = Supports<IQelvLineDesign>(design))
            item.LineType = line->GetlineType();
        if (IQELVDBStore *store = Supports<IQELVDBStore>(design))
            item.StoreFlag = store->GetDbStoreFlag();
    }
    return item;
}

TBatchScene SceneOf(QWidget *model)
{
    TBatchScene scene;
    for (const QPointer<QWidget> &control : CurrentControlList()) {
        if (!control)
            continue;
        // Compared by address, so the model is found wherever it sits in the list.
        if (control == model)
            scene.Model = int(scene.Controls.size());
        scene.Controls << control.data();
        scene.Items << BatchItemOf(control);
    }
    // A model that is not in the current list is appended, so the rules always get its index: with
    // three listed controls it becomes index 3.
    if (scene.Model < 0 && model) {
        scene.Model = int(scene.Controls.size());
        scene.Controls << model;
        scene.Items << BatchItemOf(model);
    }
    return scene;
}

QList<QWidget *> Targets(TBatchRule rule, QWidget *model)
{
    const TBatchScene scene = SceneOf(model);
    QList<QWidget *> controls;
    // The rule answers with indices into Items, mapped back to widgets here in the order the rule
    // gives them.
    for (int index : BatchTargets(rule, scene.Items, scene.Model))
        controls << scene.Controls.at(index);
    return controls;
}

IInterface *DesignOf(QWidget *control)
{
    return AsInterface(DesignInstanceOf(control));
}

// The model answers IQELVElment and its design object the interface T.
template <typename T>
bool ModelAnswers(QWidget *model)
{
    IInterface *design = DesignOf(model);
    // Both checks must pass: the widget itself as an element and its design object answering T.
    return Supports<IQELVElment>(AsInterface(model)) && design && Supports<T>(design);
}

bool LineAnswers(QWidget *model)
{
    return Supports<IQelvLineDesign>(DesignOf(model)) != nullptr;
}

}  // namespace

QWidget *TFrmDesign::BatchModel(bool (*answers)(QWidget *))
{
    // A hidden selection counts as no selection, since deleting only hides a control.
    if (!SelectedControl || SelectedControl->isHidden()) {
        MessageSink()->MessageBox(NoModelText, QStringLiteral("提示"), MB_OK | MB_ICONERROR);
        return nullptr;
    }
    // The missing-model message comes first; the interface check runs only on a visible selection.
    if (answers && !answers(SelectedControl)) {
        ShowNotSupported();
        return nullptr;
    }
    return SelectedControl;
}

void TFrmDesign::ShowNotSupported()
{
    MessageSink()->MessageBox(QStringLiteral("组件不支持此操作!!!"), QStringLiteral("提示"), MB_OK | MB_ICONERROR);
}

void TFrmDesign::BuildOperateMenu(QMenuBar *menu)
{
    OperateMenu = menu->addMenu(QStringLiteral("&O操作"));
    OperateMenu->setObjectName(QStringLiteral("OperateMenu"));
    // Name becomes the action's object name; several items share a handler. N13 and N14 have no
    // handler here because their handler takes a direction and is connected below.
    const struct {
        const char *Name;
        const char *Caption;
        void (TFrmDesign::*Handler)();
        bool SeparatorBefore;
    } items[] = {
        {"N3", "&水平对齐", &TFrmDesign::AlignRowClick, false},
        {"N4", "&垂直对齐", &TFrmDesign::AlignColumnClick, false},
        {"N19", "&同类组件-水平对齐", &TFrmDesign::AlignRowClick, false},
        {"N20", "&同类组件-垂直对齐", &TFrmDesign::AlignColumnClick, false},
        {"N16", "&批量垂直设置左|宽", &TFrmDesign::AlignLeftWidthByStoreFlagClick, false},
        {"N25", "竖线-->上下高度对齐", &TFrmDesign::AlignVerticalLinesClick, true},
        {"N26", "横线-->左右宽度对齐", &TFrmDesign::AlignHorizontalLinesClick, false},
        {"N5", "&批量设置水平商品行编号", &TFrmDesign::GoodsLineClick, true},
        {"N6", "&批量设置垂直商品选项", &TFrmDesign::GoodsLineClick, false},
        {"N28", "批量删除行", &TFrmDesign::GoodsLineClick, false},
        {"N29", "批量删除列", &TFrmDesign::GoodsLineClick, false},
        {"N7", "&批量取消编辑框只读", &TFrmDesign::ClearReadOnlyClick, true},
        {"N22", "&批量取消右侧按钮", &TFrmDesign::HideRightButtonClick, false},
        {"N9", "&批量设置字体", &TFrmDesign::BatchFontClick, false},
        {"N10", "&批量设置数值类型", &TFrmDesign::BatchNumberClick, false},
        {"N13", "&批量水平移动", nullptr, true},
        {"N14", "&批量垂直移动", nullptr, false},
    };
    for (const auto &item : items) {
        if (item.SeparatorBefore)
            OperateMenu->addSeparator();
        QAction *action = OperateMenu->addAction(QString::fromUtf8(item.Caption));
        action->setObjectName(QString::fromLatin1(item.Name));
        // The panes show what the command changed in the selected control.
        if (item.Handler)
            connect(action, &QAction::triggered, this, [this, handler = item.Handler] {
                (this->*handler)();
                RefreshPanes();
            });
    }
    // The action is found by the object name set in the loop; addAction made the menu its parent.
    connect(OperateMenu->findChild<QAction *>(QStringLiteral("N13")), &QAction::triggered, this, [this] {
        MoveAllClick(true);
        RefreshPanes();
    });
    connect(OperateMenu->findChild<QAction *>(QStringLiteral("N14")), &QAction::triggered, this, [this] {
        MoveAllClick(false);
        RefreshPanes();
    });
}

void TFrmDesign::AlignRowClick()
{
    QWidget *model = BatchModel();
    if (!model)
        return;
    // Row targets take the model's top and height and keep their own left and width.
    for (QWidget *control : Targets(TBatchRule::Row, model))
        control->setGeometry(control->x(), model->y(), control->width(), model->height());
}

void TFrmDesign::AlignColumnClick()
{
    QWidget *model = BatchModel();
    if (!model)
        return;
    // Column targets take the model's left, width and height and keep their own top.
    for (QWidget *control : Targets(TBatchRule::NearColumn, model))
        control->setGeometry(model->x(), control->y(), model->width(), model->height());
}

void TFrmDesign::GoodsLineClick()
{
    // No printable kind carries a goods line number.
    if (BatchModel())
        ShowNotSupported();
}

void TFrmDesign::ClearReadOnlyClick()
{
    QWidget *model = BatchModel(ModelAnswers<IQELVDBStore>);
    if (!model)
        return;
    // Among the targets only TQELVEdit controls change; others are passed over.
    for (QWidget *control : Targets(TBatchRule::Column, model))
        if (control->inherits("TQELVEdit"))
            static_cast<TPCostomEdit *>(control)->SetReadOnly(false);
}

void TFrmDesign::HideRightButtonClick()
{
    QWidget *model = BatchModel(ModelAnswers<IQELVDBStore>);
    if (!model)
        return;
    for (QWidget *control : Targets(TBatchRule::Column, model))
        if (control->inherits("TQELVEdit"))
            static_cast<TPCostomEdit *>(control)->ShowRightQuickConfig = false;
}

void TFrmDesign::BatchFontClick()
{
    QWidget *model = BatchModel(ModelAnswers<IQELVFontDesign>);
    if (!model)
        return;
    TFontChoice font;
    // The dialog starts from the model's font when it is a text control; otherwise from the
    // defaults of TFontChoice.
    if (IQELVTextDesign *text = Supports<IQELVTextDesign>(DesignOf(model))) {
        font.Name = text->GetFontName();
        font.Size = text->GetFontSize();
        font.TextStyle = text->GetTextStyle();
        font.Bold = text->GetFontBold();
    }
    if (!ExecFrmFont(font, this))
        return;
    for (QWidget *control : Targets(TBatchRule::Column, model)) {
        IInterface *design = DesignOf(control);
        // A target is changed only when its design object answers both the store and the text
        // interface.
        IQELVTextDesign *text = design && Supports<IQELVDBStore>(design) ? Supports<IQELVTextDesign>(design) : nullptr;
        if (!text)
            continue;
        text->SetFontName(font.Name);
        text->SetFontSize(font.Size);
        text->SetTextStyle(font.TextStyle);
        text->SetFontBold(font.Bold);
    }
}

void TFrmDesign::BatchNumberClick()
{
    TFrmNum dialog(this);
    // The type is asked before the model is checked, so without a selection the user picks a type
    // first and then sees the no-model message.
    MessageSink()->ExecDialog(&dialog);
    if (!dialog.Confirmed)
        return;
    TJvValidateEditDisplayFormat format;
    if (dialog.IntegerRd->isChecked()) {
        format = dfInteger;
    } else if (dialog.FloatRd->isChecked()) {
        format = dfDecimal;       // as the field's two-decimal float option
    } else if (dialog.CurrencyRd->isChecked()) {
        format = dfCurrency;
    } else {
        MessageSink()->MessageBox(QStringLiteral("未选择类型!!!"), QStringLiteral("提示"), MB_OK | MB_ICONERROR);
        return;
    }
    // Confirming with no type checked stops at the message above, before any model check.
    QWidget *model = BatchModel(ModelAnswers<IQELVDBStore>);
    if (!model)
        return;
    // Unlike the read-only commands, no class check runs before the cast; the EditColumn rule
    // alone chooses the targets.
    for (QWidget *control : Targets(TBatchRule::EditColumn, model))
        static_cast<TPCostomEdit *>(control)->SetDisplayFormat(format);
}

void TFrmDesign::MoveAllClick(bool horizontal)
{
    QString text;
    InputText(QStringLiteral("类别名称:"), QStringLiteral("0"), text);
    bool ok = false;
    // Blanks are trimmed, so " -15 " moves by -15; a cancelled or non-numeric entry gives 0, which
    // moves nothing.
    int offset = text.trimmed().toInt(&ok);
    if (!ok)
        offset = 0;
    for (const QPointer<QWidget> &control : CurrentControlList())
        if (control && !control->isHidden())
            control->move(control->x() + (horizontal ? offset : 0), control->y() + (horizontal ? 0 : offset));
}

void TFrmDesign::AlignVerticalLinesClick()
{
    QWidget *model = BatchModel(LineAnswers);
    if (!model)
        return;
    // Vertical lines take the model's top and height, keeping their own left and width.
    for (QWidget *control : Targets(TBatchRule::VerticalLines, model))
        control->setGeometry(control->x(), model->y(), control->width(), model->height());
}

void TFrmDesign::AlignHorizontalLinesClick()
{
    QWidget *model = BatchModel(LineAnswers);
    if (!model)
        return;
    // Horizontal lines take the model's left and width, keeping their own top and height.
    for (QWidget *control : Targets(TBatchRule::HorizontalLines, model))
        control->setGeometry(model->x(), control->y(), model->width(), control->height());
}

void TFrmDesign::AlignLeftWidthByStoreFlagClick()
{
    QWidget *model = BatchModel(ModelAnswers<IQELVDBStore>);
    if (!model)
        return;
    // Controls with the model's store flag take its left and width, keeping their own top and
    // height.
    for (QWidget *control : Targets(TBatchRule::SameStoreFlag, model))
        control->setGeometry(model->x(), control->y(), model->width(), control->height());
}
