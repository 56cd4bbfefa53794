// A page's formula text as the main window computes it: the statements split, each expression
// checked by the grammar and, when accepted, computed by the database copy with its operands bound.
#include "FuzzSupport.h"

#include "MainFormulas.h"

QELV_FUZZ_MAIN_DATABASE_INITIALIZER()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    OpenCopiedMainDatabase();
    if (size < 1)
        return 0;
    const int priceDecimals = data[0] % 6;
    const QStringList statements = SplitStatements(QString::fromUtf8(FuzzBytes(data + 1, size - 1)));
    // A few statements cover the grammar; each one costs a query.
    for (const QString &statement : statements.mid(0, 4)) {
        const qsizetype equals = statement.indexOf(u'=');
        if (equals < 0)
            continue;
        QString expression = statement.mid(equals + 1);
        expression.remove(u';').remove(u'\r').remove(u'\n');
        const TFormulaQuery query = ParseFormulaExpression(expression.trimmed(), priceDecimals);
        if (!query.Accepted)
            continue;
        // Nothing accepted may hide part of the statement from the database in a comment.
        if (query.SelectList.contains(QStringLiteral("--")) || query.SelectList.contains(QStringLiteral("/*")))
            __builtin_trap();
        QVariantList operands;
        for (qsizetype i = 0; i < query.ControlIds.size(); ++i)
            operands << (i % 2 ? -2.5 : 7.0);
        try {
            double result = 0;
            (void)ComputeFormulaQuery(query, operands, result);
        } catch (const std::exception &) {
            // The database's refusals (division by zero, overflow) leave the target as it was.
        }
    }
    return 0;
}
