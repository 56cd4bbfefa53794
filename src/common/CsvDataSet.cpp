#include "CsvDataSet.h"

#include "AppFolder.h"
#include "CodePage.h"

#include <QFile>

QList<QStringList> TCsvDataSet::ParseCsv(const QString &text, QChar separator, bool enquoteBackslash)
{
    QList<QStringList> rows;
    QStringList row;
    QString value;
    bool quoted = false;        // inside a quoted value
    bool rowHasData = false;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (enquoteBackslash && c == '\\' && i + 1 < n && (text[i + 1] == '\\' || text[i + 1] == '"')) {
                value += text[++i];
            } else if (c == '"') {
                if (i + 1 < n && text[i + 1] == '"')
                    value += text[++i];
                else
                    quoted = false;
            } else {
                value += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            rowHasData = true;
        } else if (c == separator) {
            row << value;
            value.clear();
            rowHasData = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            if (rowHasData || !value.isEmpty()) {
                row << value;
                rows << row;
            }
            row.clear();
            value.clear();
            rowHasData = false;
        } else {
            value += c;
            rowHasData = true;
        }
    }
    if (rowHasData || !value.isEmpty()) {
        row << value;
        rows << row;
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
    std::vector<int> widths(size_t(header.size()), 1);
    for (int r = 1; r < rows.size(); ++r)
        for (int k = 0; k < header.size() && k < rows[r].size(); ++k)
            widths[size_t(k)] = qMax(widths[size_t(k)], int(rows[r][k].size()));
    FieldDefs().Clear();
    for (int k = 0; k < header.size(); ++k) {
        QString name = header[k].trimmed();
        if (name.isEmpty())
            name = QStringLiteral("Field%1").arg(k + 1);
        const QString base = name;
        for (int d = 1; FieldDefs().IndexOf(name) >= 0; ++d)
            name = base + QStringLiteral("_%1").arg(d);
        FieldDefs().Add(name, ftString, widths[size_t(k)]);
    }
    for (int r = 1; r < rows.size(); ++r) {
        std::vector<QVariant> values(size_t(header.size()));
        for (int k = 0; k < header.size(); ++k)
            values[size_t(k)] = k < rows[r].size() ? QVariant(rows[r][k]) : QVariant(QString());
        AddLoadedRecord(std::move(values));
    }
}
