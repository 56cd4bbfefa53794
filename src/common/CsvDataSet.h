#pragma once
#include "DataSet.h"

#include <QHash>
#include <QSet>

// Field names made unique without case, as field names compare: a name taken before gets "_<n>",
// going on from the last number its name took (those below are taken for good), so a header of one
// name repeated stays linear.
class TUniqueFieldNames {
public:
    bool Taken(const QString &name) const { return FTaken.contains(name.toCaseFolded()); }
    // The name itself when it is free, else the next free "<name>_<n>"; either is taken from now on.
    QString Take(const QString &name);

private:
    QSet<QString> FTaken;
    QHash<QString, int> FLastNumber;
};

// A read-only dataset over a CSV file: the first line names the fields (quotes removed), values
// are comma-separated, a value in double quotes may hold commas, line breaks and doubled quotes,
// and with EnquoteBackslash "\\" and "\"" inside quotes stand for "\" and a quote. The file is
// in the system code page. Every field is ftString, as long as its longest value. A row stores the
// values it has; the fields past them read as empty text.
class TCsvDataSet : public TDataSet {
public:
    QString FileName;
    QChar Separator = ',';
    bool EnquoteBackslash = false;
    bool ExtendedHeaderInfo = false;    // kept for the original's settings; every field stays text
    bool LoadsFromFile = true;
    bool ReadOnly = true;

    // The most values a file may hold, all rows together, and the most cells its rows may span (header
    // names by rows): the 64 columns the workbook import reads by the 65,536 rows of an .xls sheet.
    static constexpr qsizetype MaxCells = qsizetype(64) * 65536;

    // Splits CSV text into rows of values (the header is the first row); raises EDatabaseError when
    // the text holds more than maxCells values, or its header's values by the rows after it are more.
    static QList<QStringList> ParseCsv(const QString &text, QChar separator, bool enquoteBackslash,
                                       qsizetype maxCells = MaxCells);
    // Why a worksheet past MaxCells is not read, for the workbook table and the worksheet import.
    static QString SheetPastLimitText();

protected:
    void InternalOpen() override;
    bool GetCanModify() const override { return !ReadOnly; }
    QVariant MissingValue() const override { return QVariant(QString()); }
};
