#pragma once
#include <QDialog>
#include <functional>

class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;

// "公式…设置": the template's formula text and its switch, with the list of numeric controls
// (caption and ID) to pick from.
class TFrmExpr : public QDialog {
    Q_OBJECT
public:
    explicit TFrmExpr(QWidget *owner = nullptr);
    ~TFrmExpr() override;

    QCheckBox *CheckBox1;           // 启用公式
    QPlainTextEdit *XMemo1;         // the numeric controls
    QPlainTextEdit *XMemo2;         // the formula
    QPushButton *FunctionButton;    // 内置函数
    QMenu *FunctionMenu;
    QWidget *GeneratorPanel;        // never shown

    // A text selected in either memo (not blank) on release of the mouse button.
    std::function<void(const QString &text)> OnPick;
    // Set for the non-modal window: runs when it is closed and again when it is destroyed.
    std::function<void(const QString &text, bool enabled)> OnHandBack;

    // Appends a line to the formula memo.
    void AppendFormulaLine(const QString &line);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void FillControlList();
    void HandBack();
};
