/*
 * Turns CSV text into a read-only dataset. ParseCsv splits the decoded text into rows, enforcing
 * two cell limits as it goes. InternalOpen makes the first row into ftString field definitions
 * whose widths are the longest values below them, with names made unique by TUniqueFieldNames.
 * Each later row is then handed to the base dataset as a record.
 */
#include "CsvDataSet.h"

#include "AppFolder.h"
#include "CodePage.h"

#include <QFile>
#include <QHash>
#include <QSet>

namespace {
// Both of ParseCsv's limits raise this same error: the total count of values, and the header width
// multiplied by the rows stored.
EDatabaseError TooManyCells(qsizetype maxCells)
{
    return EDatabaseError(QStringLiteral("CSV文件的单元格超过 %1 个，无法读取").arg(maxCells));
}
} // namespace

QString TCsvDataSet::SheetPastLimitText()
{
    return QStringLiteral("工作表的单元格超过 %1 个，无法读取").arg(MaxCells);
}

QList<QStringList> TCsvDataSet::ParseCsv(const QString &text, QChar separator, bool enquoteBackslash, qsizetype maxCells)
{
    QList<QStringList> rows;
    qsizetype cells = 0;
    // Every value of every row counts toward the limit. The check runs before the value is stored,
    // so with maxCells 4 the fifth value raises.
    const auto endValue = [&](QStringList &row, QString &value) {
        if (++cells > maxCells)
            throw TooManyCells(maxCells);
        row << value;
        value.clear();
    };
    // Whoever copies the rows on (the print list, the shipping list) fills every field of every
    // row, so the header's names by the rows after it count too, as each row comes. Each row is
    // moved into the list: the next one starts in a buffer of its own, not one as wide as this.
    const auto endRow = [&](QStringList &row) {
        // The header's width multiplied by the rows already stored is checked before this row is
        // kept. Short rows therefore still count as full ones.
        if (!rows.isEmpty() && rows.first().size() * rows.size() > maxCells)
            throw TooManyCells(maxCells);
        rows << std::move(row);
        row = QStringList();
    };
    QStringList row;
    QString value;
    bool quoted = false;        // inside a quoted value
    bool rowHasData = false;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes with EnquoteBackslash, a backslash followed by a backslash or a quote
            // keeps only that second character. Any other backslash is kept literally.
            if (enquoteBackslash && c == '\\' && i + 1 < n && (text[i + 1] == '\\' || text[i + 1] == '"')) {
                value += text[++i];
            } else if (c == '"') {
                // A doubled quote inside quotes stands for one quote. A lone quote ends the
                // quoting, but later characters still join the same value, so "ab"c reads as abc.
                if (i + 1 < n && text[i + 1] == '"')
                    value += text[++i];
                else
                    quoted = false;
            } else {
                value += c;
            }
            continue;
        }
        // A quote opens quoting anywhere in a value. rowHasData is set so that a line holding only
        // "" still yields a row with one empty value.
        if (c == '"') {
            quoted = true;
            rowHasData = true;
        } else if (c == separator) {
            // A separator always ends a value, so "a," gives two values, the second empty.
            endValue(row, value);
            rowHasData = true;
        } else if (c == '\r' || c == '\n') {
            // CRLF counts as a single line break.
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            // Blank lines produce no row at all.
            if (rowHasData || !value.isEmpty()) {
                endValue(row, value);
                endRow(row);
            }
            row.clear();
            value.clear();
            rowHasData = false;
        } else {
            value += c;
            rowHasData = true;
        }
    }
    // A last line that has no line break after it is still kept.
    if (rowHasData || !value.isEmpty()) {
        endValue(row, value);
        endRow(row);
    }
    return rows;
}

void TCsvDataSet::InternalOpen()
{
    QByteArray bytes;
    if (LoadsFromFile) {
        QFile file(ToLocalSeparators(FileName));
        if (!file.open(QIODevice::ReadOnly))
            throw EDatabaseError(QStringLiteral("Cannot open file \"%1\"").arg(FileName));
        bytes = file.readAll();
    }
    const QList<QStringList> rows = ParseCsv(FromCodePage(bytes), Separator, EnquoteBackslash);
    if (rows.isEmpty())
        throw EDatabaseError(QStringLiteral("The file \"%1\" has no header line").arg(FileName));
    const QStringList &header = rows.first();
    // Widths start at 1, so a column that is empty in every row still gets width 1. Only rows
    // after the header are measured, and values past the header's width are ignored.
    std::vector<int> widths(size_t(header.size()), 1);
    for (int r = 1; r < rows.size(); ++r)
        for (int k = 0; k < header.size() && k < rows[r].size(); ++k)
            widths[size_t(k)] = qMax(widths[size_t(k)], int(rows[r][k].size()));
    FieldDefs().Clear();
    TUniqueFieldNames names;
    for (int k = 0; k < header.size(); ++k) {
        const QString name = header[k].trimmed();
        // A blank header name becomes Field<k+1>, for example Field3 for the third column.
        // Repeated names are renamed by Take.
        FieldDefs().Add(names.Take(name.isEmpty() ? QStringLiteral("Field%1").arg(k + 1) : name), ftString, widths[size_t(k)]);
    }
    // A row keeps the values it has; the fields past them read as empty text without being stored.
    for (int r = 1; r < rows.size(); ++r) {
        // A short row stores only the values it has. Values past the header's width are dropped.
        const int count = int(qMin(rows[r].size(), header.size()));
        std::vector<QVariant> values(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k)
            values[size_t(k)] = QVariant(rows[r][k]);
        AddLoadedRecord(std::move(values));
    }
}

// Trace of the headers "a", "A", "a": they become "a", "A_1" and "a_2". The number continues from
// FLastNumber for the folded key, and a candidate that is already taken, such as an earlier header
// "a_1", is skipped.
QString TUniqueFieldNames::Take(const QString &name)
{
    const QString key = name.toCaseFolded();
    QString unique = name;
    if (FTaken.contains(key)) {
        // This is a reference into FLastNumber, so the last number used is kept for the next
        // repeat of the same name.
        int &number = FLastNumber[key];
        do
            unique = name + QStringLiteral("_%1").arg(++number);
        while (FTaken.contains(unique.toCaseFolded()));
    }
    FTaken.insert(unique.toCaseFolded());
    return unique;
}
