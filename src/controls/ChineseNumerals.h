#pragma once
#include <QString>
#include <QtGlobal>

// Constant tables of the cheque and date numerals (index 0 is the first entry of each table).
extern const QString CapitalDigitTable[10];     // 零 壹 ... 玖
extern const QString LowerDigitTable[10];       // "0" 一 ... 九 (the zero stays the ASCII digit)
extern const QString MonthNumeralTable[12];     // months 1 to 12
extern const QString DayNumeralTable[60];       // numbers 1 to 60
extern const QString EnglishMonthTable[13];     // months 1 to 13
extern const QString MoneyPlaceUnitTable[9];    // the nine yuan places, highest first ("" for the 万 place)

// The amount (ten-thousandths of a yuan: 10000 is one yuan) in capital money text; style 0 or 1
// (style 1 writes "万零" for a zero 万 digit). Negative amounts carry "负" in front.
QString CnMoneyText(int style, qint64 amount);
// The same text; a non-zero amount is traced first ("GetCnMoney-->" and the amount in yuan).
QString GetCnMoney(int style, qint64 amount);
// "0" to "9" give their capital; any other text gives an empty text.
QString CapitalDigit(const QString &text);
QString CapitalDigitsText(int value);
QString LowerDigitsText(int value);
QString ChequeMonthText(int month);
QString ChequeDayText(int day);
// For 1 to 12 (1 to 60) the table's entry; otherwise result keeps what the caller passed.
void MonthNumeralText(int month, QString &result);
void DayNumeralText(int number, QString &result);
// For 1 to 13 the table's entry; otherwise "Error!!!".
QString EnglishMonthText(int month);
// The capitals of value's digits, last digit first, put in front of what result held.
void ReversedCapitalDigits(int value, QString &result);
