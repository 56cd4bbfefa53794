/*
 * Builds the formula dialog: a read-only list of the template's numeric controls, the formula
 * memo, and a menu of built-in functions that appends a function line to the formula. A mouse
 * release on either memo's viewport hands the selected text to OnPick. Every close path, and the
 * destructor, hand the formula and the 启用公式 switch to OnHandBack. Both callbacks are optional;
 * when unset, those events do nothing.
 */
#include "FrmExpr.h"

#include "DesignedControls.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct TFunctionRow {
    const char *Caption;
    const char *Line;
};

// Each row pairs a menu caption with the line that choosing it appends to the formula.
const TFunctionRow FunctionRows[] = {
    {"COALESCE(参数1, 参数2，..)  返回第一个非空参数", "COALESCE(参数1, 参数2，..)"},
    {"Round 四舍五入", "ROUND (浮点 [, 位数，可为负数，不填按整数四舍五入])"},
    {"最小值", "minvalue (1， 2)"},
    {"最大值", "maxvalue (1， 2)"},
};

}  // namespace

TFrmExpr::TFrmExpr(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("公式>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>设置"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("启用公式"), this);
    FunctionButton = new QPushButton(QStringLiteral("内置函数"), this);
    FunctionMenu = new QMenu(FunctionButton);
    for (const TFunctionRow &row : FunctionRows) {
        const QString line = QString::fromUtf8(row.Line);
        // line is captured by value, so each action still appends its own row's text after the
        // loop has ended.
        FunctionMenu->addAction(QString::fromUtf8(row.Caption), this, [this, line] { AppendFormulaLine(line); });
    }
    FunctionButton->setMenu(FunctionMenu);
    top->addWidget(CheckBox1);
    top->addStretch(1);
    top->addWidget(FunctionButton);
    layout->addLayout(top);

    auto *body = new QHBoxLayout;
    XMemo1 = new QPlainTextEdit(this);
    XMemo1->setObjectName(QStringLiteral("XMemo1"));
    XMemo1->setReadOnly(true);
    XMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *formula = new QVBoxLayout;
    formula->addWidget(new QLabel(QStringLiteral("每一行公式，都需要；当作结尾"), this));
    XMemo2 = new QPlainTextEdit(this);
    XMemo2->setObjectName(QStringLiteral("XMemo2"));
    formula->addWidget(XMemo2, 1);
    body->addWidget(XMemo1, 1);
    body->addLayout(formula, 2);
    layout->addLayout(body, 1);

    // The formula generators are not offered.
    GeneratorPanel = new QWidget(this);
    GeneratorPanel->setVisible(false);
    layout->addWidget(GeneratorPanel);

    for (QPlainTextEdit *memo : {XMemo1, XMemo2})
        memo->viewport()->installEventFilter(this);
    FillControlList();
    resize(760, 420);
}

TFrmExpr::~TFrmExpr()
{
    // HandBack runs again at destruction, so after a close OnHandBack sees the formula a second
    // time.
    HandBack();
}

// Lists each visible control whose design supports IQELVExprFloatValue as its caption, three
// spaces and its ID, e.g. "金额   E12"; a control that throws is skipped.
void TFrmExpr::FillControlList()
{
    QStringList lines;
    for (const QPointer<QWidget> &control : CurrentControlList()) {
        try {
            if (!control || control->isHidden())
                continue;
            IQELVElment *element = Supports<IQELVElment>(AsInterface(control));
            IQELVDesign *design = element ? element->GetDesign() : nullptr;
            if (!design || !Supports<IQELVExprFloatValue>(design))
                continue;
            QString caption;
            design->GetHelpText(caption);
            lines << caption + QStringLiteral("   ") + element->GetID();
        } catch (...) {
        }
    }
    XMemo1->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFrmExpr::AppendFormulaLine(const QString &line)
{
    XMemo2->appendPlainText(line);
}

bool TFrmExpr::eventFilter(QObject *watched, QEvent *event)
{
    // The filter acts only while OnPick is set.
    if (event->type() == QEvent::MouseButtonRelease && OnPick) {
        for (QPlainTextEdit *memo : {XMemo1, XMemo2}) {
            if (watched != memo->viewport())
                continue;
            // A selection across lines reads with paragraph separators; it names no control anyway.
            const QString text = memo->textCursor().selectedText();
            if (!text.trimmed().isEmpty())
                OnPick(text);
        }
    }
    // The event is always passed on and never eaten, so the memo still finishes its selection as
    // usual.
    return QDialog::eventFilter(watched, event);
}

void TFrmExpr::HandBack()
{
    if (OnHandBack)
        OnHandBack(XMemo2->toPlainText(), CheckBox1->isChecked());
}

// Closing by any way (the frame's button, Esc, accept) ends here.
void TFrmExpr::done(int result)
{
    // HandBack runs before the base call, while the memo and the check box still hold what the
    // user left in them.
    HandBack();
    QDialog::done(result);
}
