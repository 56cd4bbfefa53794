#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>

// The statements of a formula text: each ends with its ";", a non-blank rest is the last one;
// blank entries are dropped.
QStringList SplitStatements(const QString &text);

// An expression of a formula statement, checked against the arithmetic the formulas may use and
// written as the select list of a one-row query: each control ID becomes a parameter of the
// declared numeric type and every number literal is written with a fraction, so no division in it
// is an integer division.
struct TFormulaQuery {
    bool Accepted = false;
    QString SelectList;     // the expression with "?" for each control ID
    QStringList ControlIds; // the IDs in the order of their parameters
};

// Numbers, 32-character control IDs, + - * /, unary minus, parentheses, COALESCE, ROUND,
// MINVALUE, MAXVALUE and CASE WHEN ... THEN ... ELSE ... END with = <> < <= > >=. Keywords in any
// case; blanks and line breaks anywhere. Anything else is refused.
TFormulaQuery ParseFormulaExpression(const QString &expression, int priceDecimals);

// The value of an accepted expression with the operands' values in the order of its parameters,
// computed by a one-row query on the main database; false when the database refuses it.
bool ComputeFormulaQuery(const TFormulaQuery &query, const QVariantList &operands, double &result);
