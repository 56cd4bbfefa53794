/*
 * Evaluates the formula text ExprText against the controls of the current page.
 * InstallFormulaHandlers hooks the change events of numeric controls so that each change runs
 * EvaluateFormulas. EvaluateFormulas splits the text into "target = expression" statements and
 * parses each expression into a checked select list. It then reads the operand controls, has the
 * database compute the value and writes it into the target. EvaluatingFormulas stops those writes
 * from re-entering, and FormulaWarningShown limits the refusal warning to one per install.
 */
#include "MainFormulas.h"
#include "Main.h"

#include "DesignedControls.h"
#include "FireBirdDb.h"
#include "MessageBoxes.h"
#include "PCurrencyEdit.h"
#include "PCurrencyLabel.h"
#include "PEditDesigned.h"
#include "PrintControls.h"
#include "QELVControlComm.h"
#include "TemplateXml.h"
#include "ValidateEdit.h"

#include <QRegularExpression>

namespace {

// The numeric value interface of the control's design instance, or null for a null control or one
// without it.
IQELVExprFloatValue *NumericValueOf(QWidget *control)
{
    return control ? Supports<IQELVExprFloatValue>(AsInterface(DesignInstanceOf(control))) : nullptr;
}

// The operand's value; false when the control is not numeric or its text is not a number (an
// edit would read such text as 0).
bool ReadOperand(const QString &id, double &value)
{
    QWidget *control = FindControlById(id);
    IQELVExprFloatValue *numeric = NumericValueOf(control);
    if (!numeric || !numeric->IsNumeric())
        return false;
    // Validate edits are judged by their text: "-.5" and "3." pass, while "1e3", "12abc" or an
    // empty text refuse the statement instead of counting as 0.
    if (auto *edit = qobject_cast<TJvValidateEdit *>(control)) {
        static const QRegularExpression number(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
        const QString text = edit->text().trimmed();
        if (!number.match(text).hasMatch())
            return false;
        value = text.toDouble();
        return true;
    }
    value = numeric->GetFloatValue();
    return true;
}

} // namespace

// The operands are bound to the "?" markers in order. An OpenSql failure or an empty result
// returns false and leaves result untouched. The query is freed on every path, and an exception is
// passed on after that.
bool ComputeFormulaQuery(const TFormulaQuery &query, const QVariantList &operands, double &result)
{
    TFireBirdQuery *sql = NewQuery();
    bool computed = false;
    try {
        computed = OpenSql(sql, QStringLiteral("select %1 as \"result\" from rdb$database").arg(query.SelectList), false,
                           operands)
            && !sql->IsEmpty();
        if (computed)
            result = sql->FieldByName(QStringLiteral("result"))->AsFloat();
    } catch (...) {
        FreeQuery(sql);
        throw;
    }
    FreeQuery(sql);
    return computed;
}

// Clears the warning flag so a refused formula is warned of again, then hooks numeric element
// controls. A text edit is hooked only when it accepts expressions, with its earlier OnChange kept
// and run first. A currency edit's OnValueChange is replaced outright. An exception on one control
// skips only that control.
void TFrmMain::InstallFormulaHandlers()
{
    FormulaWarningShown = false;
    for (QWidget *control : CurrentControlList()) {
        try {
            if (!control || !Supports<IQELVElment>(AsInterface(control)))
                continue;
            IQELVExprFloatValue *numeric = NumericValueOf(control);
            if (!numeric)
                continue;
            if (auto *edit = qobject_cast<TQELVEdit *>(control)) {
                if (!numeric->AcceptsExpr())
                    continue;
                // Fields that follow this one keep being told of its changes.
                const TNotifyEvent previous = edit->OnChange;
                edit->OnChange = [this, previous](QObject *sender) {
                    if (previous)
                        previous(sender);
                    EvaluateFormulas();
                };
            } else if (auto *currency = qobject_cast<TQELVCurrencyEdit *>(control)) {
                currency->OnValueChange = [this](QObject *) { EvaluateFormulas(); };
            }
        } catch (const std::exception &) {
            // This control stays without the handler.
        }
    }
}

void TFrmMain::EvaluateFormulas()
{
    // A formula that writes into its own operands must not recurse.
    if (EvaluatingFormulas)
        return;
    EvaluatingFormulas = true;
    // Clears the flag however the method is left, including by an exception the loop does not
    // catch.
    struct TReset {
        bool &Flag;
        ~TReset() { Flag = false; }
    } reset{EvaluatingFormulas};

    for (const QString &statement : SplitStatements(ExprText)) {
        try {
            // The target is cut at the first "=", so comparisons inside a CASE stay in the
            // expression: in "X = CASE WHEN Y = 0 THEN 1 ELSE 2 END;" X is the target.
            const qsizetype equals = statement.indexOf(u'=');
            if (equals < 0)
                continue;
            const QString target = statement.left(equals).trimmed();
            QString expression = statement.mid(equals + 1);
            // The statement still ends in its ";" from SplitStatements, which the tokenizer would
            // refuse, so it is removed here with the line breaks.
            expression.remove(u';').remove(u'\r').remove(u'\n');
            expression = expression.trimmed();

            const TFormulaQuery query = ParseFormulaExpression(expression, PriceDecimals);
            if (!query.Accepted) {
                if (!FormulaWarningShown) {
                    FormulaWarningShown = true;
                    ShowWarning(QStringLiteral("公式中含有不允许的内容，此条公式不计算：\r\n") + statement.trimmed());
                }
                continue;
            }
            TSqlParams params;
            // One operand that is missing, not numeric or not a number skips the whole statement.
            // Values are bound in the order of query.ControlIds.
            bool operandsRead = true;
            for (const QString &id : query.ControlIds) {
                double value = 0;
                if (!ReadOperand(id, value)) {
                    operandsRead = false;
                    break;
                }
                params << value;
            }
            if (!operandsRead)
                continue;

            QWidget *targetControl = FindControlById(target);
            IQELVExprFloatValue *numeric = NumericValueOf(targetControl);
            if (!numeric || !numeric->IsNumeric())
                continue;
            double result = 0;
            if (ComputeFormulaQuery(query, params, result))
                numeric->SetFloatValue(result);
        } catch (const std::exception &) {
            // A statement that fails leaves its target as it was.
        }
    }
}
