// The formula: the formula window (modal and non-modal) and the formula tool bar.
#include "Design.h"

#include "DesignedControls.h"
#include "FrmExpr.h"
#include "MessageSink.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

// Adds the two formula menu items, the hidden formula button and the A = B * C formula bar. The
// key hint label is picked up only if BuildFormatTools has already created it with toolHost as its
// direct parent, so that call must come first for the hint to close this row.
void TFrmDesign::BuildExprTools(QWidget *toolHost)
{
    if (auto *menu = findChild<QMenuBar *>(QStringLiteral("MainMenu1"))) {
        // The formula items lead the operations menu when the window has one.
        QMenu *exprMenu = nullptr;
        for (QAction *action : menu->actions())
            if (action->menu() && action->text() == QStringLiteral("&O操作"))
                exprMenu = action->menu();
        // When the operations menu exists, its current first action is the insertion point: the
        // two items go before it and a separator follows them. A newly made formula menu has no
        // first action, so insertActions appends and no separator is added.
        QAction *first = exprMenu ? exprMenu->actions().value(0) : nullptr;
        if (!exprMenu)
            exprMenu = menu->addMenu(QStringLiteral("公式"));
        N2 = new QAction(QStringLiteral("&公式解析"), exprMenu);
        N17 = new QAction(QStringLiteral("&公式解析（非模态窗口）"), exprMenu);
        N2->setObjectName(QStringLiteral("N2"));
        N17->setObjectName(QStringLiteral("N17"));
        connect(N2, &QAction::triggered, this, &TFrmDesign::N2Click);
        connect(N17, &QAction::triggered, this, &TFrmDesign::N17Click);
        exprMenu->insertActions(first, {N2, N17});
        if (first)
            exprMenu->insertSeparator(first);
    }
    // The formula tools join the row named BindToolRow when the host's vertical layout holds one;
    // otherwise a fresh row is appended to that layout.
    auto *rows = qobject_cast<QVBoxLayout *>(toolHost->layout());
    QHBoxLayout *row = nullptr;
    if (rows)
        row = rows->findChild<QHBoxLayout *>(QStringLiteral("BindToolRow"));
    if (!row) {
        row = new QHBoxLayout;
        if (rows)
            rows->addLayout(row);
    }
    // Starts hidden; once shown, a click opens the non-modal window, the same as the N17 item.
    ToolButton12 = new QToolButton(toolHost);
    ToolButton12->setObjectName(QStringLiteral("ToolButton12"));
    ToolButton12->setText(QStringLiteral("公式"));
    ToolButton12->setVisible(false);
    connect(ToolButton12, &QToolButton::clicked, this, &TFrmDesign::N17Click);
    row->addWidget(ToolButton12);

    JvToolBar5 = new QWidget(toolHost);
    JvToolBar5->setObjectName(QStringLiteral("JvToolBar5"));
    auto *bar = new QHBoxLayout(JvToolBar5);
    bar->setContentsMargins(0, 0, 0, 0);
    // Each bar button is a flat, auto-raised child of JvToolBar5 that carries the given object
    // name.
    const auto tool = [this](const char *name, const QString &text) {
        auto *button = new QToolButton(JvToolBar5);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(text);
        button->setAutoRaise(true);
        return button;
    };
    ToolButton31 = tool("ToolButton31", QStringLiteral("公式 A="));
    ToolButton32 = tool("ToolButton32", QStringLiteral("B * "));
    ToolButton33 = tool("ToolButton33", QStringLiteral("C"));
    CurrExprEdit = new QLineEdit(JvToolBar5);
    CurrExprEdit->setObjectName(QStringLiteral("CurrExprEdit"));
    CurrExprEdit->setMinimumWidth(260);
    XButton2 = new QPushButton(QStringLiteral("复制公式"), JvToolBar5);
    XButton1 = new QPushButton(QStringLiteral("清除公式"), JvToolBar5);
    XCheckBox1 = new QCheckBox(QStringLiteral("合计"), JvToolBar5);
    for (QWidget *widget : std::initializer_list<QWidget *>{ToolButton31, ToolButton32, ToolButton33, CurrExprEdit,
                                                            XButton2, XButton1, XCheckBox1})
        bar->addWidget(widget);
    connect(ToolButton31, &QToolButton::clicked, this, &TFrmDesign::ToolButton31Click);
    connect(ToolButton32, &QToolButton::clicked, this, &TFrmDesign::ToolButton32Click);
    connect(ToolButton33, &QToolButton::clicked, this, &TFrmDesign::ToolButton33Click);
    connect(XButton2, &QPushButton::clicked, this, &TFrmDesign::XButton2Click);
    connect(XButton1, &QPushButton::clicked, this, &TFrmDesign::XButton1Click);
    row->addWidget(JvToolBar5);
    // The hint is moved onto this row after a 12-pixel gap. The closing stretch keeps the whole
    // row packed to the left.
    if (auto *keys = toolHost->findChild<QLabel *>(QStringLiteral("PosKeysLabel"), Qt::FindDirectChildrenOnly)) {
        row->addSpacing(12);
        row->addWidget(keys);
    }
    row->addStretch(1);
}

QWidget *TFrmDesign::ExprWindow() const
{
    // Gives nullptr before any non-modal window has been opened and after FreeExprWindow.
    return FExprWindow.data();
}

void TFrmDesign::ExprHandBack(const QString &text, bool enabled)
{
    // This is the callback target of the non-modal window. The text and its enabled flag become
    // the designer's formula state, which DelBtnClick consults before it deletes a control.
    ExprStr = text;
    BoExprStr = enabled;
}

void TFrmDesign::FreeExprWindow()
{
    // The window hands its text back while it goes.
    delete FExprWindow.data();
    // With no window open, the delete receives nullptr and does nothing.
    FExprWindow = nullptr;
}

void TFrmDesign::N2Click()
{
    // One formula window at a time: an open non-modal one hands back and goes first.
    FreeExprWindow();
    // The unique_ptr owns the modal window, so it is destroyed when the method returns, after its
    // state has been read back.
    auto window = std::make_unique<TFrmExpr>(this);
    window->CheckBox1->setChecked(BoExprStr);
    window->XMemo2->setPlainText(ExprStr);
    // No hand-back callback is set here; the text and the checkbox are copied back explicitly once
    // the dialog ends.
    window->OnPick = [this](const QString &text) { PickExprControl(text); };
    MessageSink()->ExecDialog(window.get());
    // Read back whatever ExecDialog returned, so edits made in a cancelled dialog are kept as
    // well.
    BoExprStr = window->CheckBox1->isChecked();
    ExprStr = window->XMemo2->toPlainText();
}

void TFrmDesign::N17Click()
{
    FreeExprWindow();
    // Parented to the designer and deleted on close. FExprWindow records it for FreeExprWindow and
    // ExprWindow.
    auto *window = new TFrmExpr(this);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    window->setModal(false);
    window->CheckBox1->setChecked(BoExprStr);
    window->XMemo2->setPlainText(ExprStr);
    // Through the guarded pointer, both callbacks do nothing once the designer object has gone.
    QPointer<TFrmDesign> designer(this);
    window->OnPick = [designer](const QString &text) {
        if (designer)
            designer->PickExprControl(text);
    };
    window->OnHandBack = [designer](const QString &text, bool enabled) {
        if (designer)
            designer->ExprHandBack(text, enabled);
    };
    FExprWindow = window;
    window->show();
    window->raise();
}

void TFrmDesign::PickExprControl(const QString &text)
{
    // Every semicolon is removed, not only a trailing one: " T5 ;" becomes "T5" and "A;B" becomes
    // "AB". An empty result, or an ID with no matching control, leaves the selection unchanged.
    QString id = text.trimmed();
    id.remove(QLatin1Char(';'));
    id = id.trimmed();
    if (id.isEmpty())
        return;
    if (QWidget *control = FindControlById(id))
        SelectBoundControl(control);
}

namespace {

// The selected control's ID when its design object takes part in formulas; empty otherwise.
QString ExprTargetId(QWidget *control)
{
    // Each missing link gives an empty ID: no control, no element interface, no design object, or
    // a design without IQELVExprFloatValue.
    IQELVElment *element = control ? Supports<IQELVElment>(AsInterface(control)) : nullptr;
    IQELVDesign *design = element ? element->GetDesign() : nullptr;
    if (!design || !Supports<IQELVExprFloatValue>(design))
        return QString();
    return element->GetID().trimmed();
}

}  // namespace

void TFrmDesign::ToolButton31Click()
{
    // A selection that cannot take part in formulas is ignored. Otherwise it becomes the left-hand
    // side: with A="T1", B="T2" and C="T3", the bar reads "T1 = T2 * T3 ;".
    const QString id = ExprTargetId(SelectedControl);
    if (id.isEmpty())
        return;
    FExprA = id;
    CurrExprEdit->setText(FExprA + QStringLiteral(" = ") + FExprB + QStringLiteral(" * ") + FExprC + QStringLiteral(" ;"));
}

void TFrmDesign::ToolButton32Click()
{
    // Same as ToolButton31Click, but the selection becomes the first factor B.
    const QString id = ExprTargetId(SelectedControl);
    if (id.isEmpty())
        return;
    FExprB = id;
    CurrExprEdit->setText(FExprA + QStringLiteral(" = ") + FExprB + QStringLiteral(" * ") + FExprC + QStringLiteral(" ;"));
}

void TFrmDesign::ToolButton33Click()
{
    const QString id = ExprTargetId(SelectedControl);
    if (id.isEmpty())
        return;
    // With the sum box checked, C is also appended to the running sum list and the bar is left as
    // it was. Unchecked, the bar is rebuilt as a product, like the other two buttons.
    FExprC = id;
    if (XCheckBox1->isChecked())
        FExprSum << id;
    else
        CurrExprEdit->setText(FExprA + QStringLiteral(" = ") + FExprB + QStringLiteral(" * ") + FExprC + QStringLiteral(" ;"));
}

void TFrmDesign::XButton2Click()
{
    // In sum mode the bar is rebuilt from the list: A="T1" with list ["X","Y"] gives "T1 =   X + Y
    // ;", because the first term gets two leading spaces. The bar text goes to the clipboard
    // whether or not it was rebuilt.
    if (XCheckBox1->isChecked()) {
        QString sum;
        for (int i = 0; i < FExprSum.size(); ++i)
            sum += (i == 0 ? QStringLiteral("  ") : QStringLiteral(" + ")) + FExprSum.at(i);
        CurrExprEdit->setText(FExprA + QStringLiteral(" = ") + sum + QStringLiteral(" ;"));
    }
    QGuiApplication::clipboard()->setText(CurrExprEdit->text());
}

void TFrmDesign::XButton1Click()
{
    // Clears the three parts and the bar; the sum list is not touched here.
    FExprA.clear();
    FExprB.clear();
    FExprC.clear();
    CurrExprEdit->clear();
}
