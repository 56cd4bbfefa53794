/*
 * Builds the SQL text that the single-table form runs, along with caption and width helpers. The
 * select lists every shown column under one source alias and may add a lookup subquery per field,
 * an app-id filter and a master-link filter. Insert and update use "?" placeholders, and Params is
 * appended in exactly the order the placeholders appear. Both also copy each editor's Literal into
 * the field's SqlValue.
 */
#include "Frm_SingleTable_Edit.h"

#include <QStringList>

namespace {

// Alias for the select source, used by every select item and by the order clause.
const QString SourceAlias = QStringLiteral("abc");

bool SameName(const QString &a, const QString &b)
{
    return a.trimmed().toUpper() == b.trimmed().toUpper();
}

QString ColumnSelectItem(const TDbEditInfo &info)
{
    // Text columns are trimmed and aliased back to their own name, so the result column keeps the
    // field name.
    QString item = info.DataType == 1
        ? QStringLiteral("trim(%1.%2) as \"%2\" ").arg(SourceAlias, info.FieldName)
        : QStringLiteral("%1.%2 ").arg(SourceAlias, info.FieldName);
    // A lookup adds a correlated subquery that fetches the name where the source's link field
    // equals the lookup's code field. Its column is named LookupDisplayName.
    if (info.IsLookup)
        item += QStringLiteral(",( select %1 from (%2)  %3 where %4.%5=%3.%6) as \"%7\" ")
                    .arg(info.LookupNameField, info.LookupSql, info.LookupAlias, SourceAlias, info.LookupLinkField,
                         info.LookupCodeField, info.LookupDisplayName);
    return item;
}

// The condition on the current row; the key is bound.
QString RowCondition(const TSingleTableSettings &settings, const TRowKey &key, TSqlParams &params)
{
    if (key.IsText) {
        params.append(key.Text);
        // The parameter needs a type of its own inside Trim.
        return QStringLiteral(" where Trim(%1) = Trim(cast(? as varchar(8191)));").arg(settings.KeyField);
    }
    params.append(key.Value);
    return QStringLiteral(" where %1 = ?;").arg(settings.KeyField);
}

} // namespace

QString BuildSelectSql(const std::vector<TDbEditInfo> &columns, const TSingleTableSettings &settings,
                       qint64 masterKey)
{
    QStringList items;
    for (const TDbEditInfo &info : columns)
        if (info.Shown())
            items.append(ColumnSelectItem(info));
    QString sql = QStringLiteral("select ") + items.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                  settings.SelectSource + QStringLiteral("  ") + SourceAlias + QStringLiteral(" ");
    // FilterAppId and masterKey are written into the text as numbers, not bound as parameters.
    if (settings.UseAppIdFilter)
        sql += QStringLiteral(" where %1.%2 = %3").arg(SourceAlias, settings.AppIdField).arg(settings.FilterAppId);
    if (settings.ShowRoot) {
        // The master condition opens the where clause or joins the app-id condition with "and".
        if (!settings.UseAppIdFilter)
            sql += QStringLiteral(" where ");
        else
            sql += QStringLiteral(" and ");
        sql += settings.DetailLinkField + QStringLiteral(" = ") + QString::number(masterKey);
    }
    // Without an OrderBy the rows are ordered by the key field.
    const QString order = settings.OrderBy.trimmed().isEmpty() ? settings.KeyField.trimmed() : settings.OrderBy.trimmed();
    sql += QStringLiteral(" order by  ") + SourceAlias + QStringLiteral(".") + order + QStringLiteral("  ;");
    return sql;
}

TSqlStatement BuildInsertSql(std::vector<TDbEditInfo> &columns, const TSingleTableSettings &settings,
                             const std::vector<TEditorSqlValue> &values, qint64 masterKey)
{
    TSqlStatement statement;
    QString names;
    QString list;
    if (settings.UseAppIdFilter) {
        names = settings.AppIdField + QStringLiteral(", ");
        list = QString::number(settings.FilterAppId) + QStringLiteral(", ");
    }
    QStringList columnNames;
    QStringList columnValues;
    for (size_t i = 0; i < columns.size(); ++i) {
        TDbEditInfo &info = columns[i];
        // Columns past the end of values get a default TEditorSqlValue. Assuming that default has
        // HasEditor false, they bind NULL.
        const TEditorSqlValue value = i < values.size() ? values[i] : TEditorSqlValue();
        info.SqlValue = value.Literal;
        columnNames.append(info.FieldName);
        // An integer key takes the next generator value and a UUID column is generated by the
        // server. Neither consumes a parameter, so Params can hold fewer entries than there are
        // columns.
        if (SameName(info.FieldName, settings.KeyField) && (info.DataType == 3 || info.DataType == 25)) {
            columnValues.append(QStringLiteral("Gen_Id(%1, 1)").arg(settings.GeneratorName));
        } else if (info.IsUuid) {
            columnValues.append(QStringLiteral("UUID_TO_CHAR(GEN_UUID())"));
        } else {
            columnValues.append(QStringLiteral("?"));
            statement.Params.append(value.HasEditor ? value.Bound : QVariant());
        }
    }
    names += columnNames.join(QStringLiteral(", "));
    list += columnValues.join(QStringLiteral(", "));
    // The master link column and its value are appended last, after the app-id and field columns.
    if (settings.ShowRoot) {
        if (!names.trimmed().isEmpty())
            names += QStringLiteral(", ");
        if (!list.trimmed().isEmpty())
            list += QStringLiteral(", ");
        names += settings.DetailLinkField;
        list += QString::number(masterKey);
    }
    statement.Text = QStringLiteral("Insert Into ") + settings.InsertTable + QStringLiteral(" (") + names +
                     QStringLiteral(") values (") + list + QStringLiteral(");");
    return statement;
}

TSqlStatement BuildUpdateSql(std::vector<TDbEditInfo> &columns, const TSingleTableSettings &settings,
                             const std::vector<TEditorSqlValue> &values, const TRowKey &key)
{
    TSqlStatement statement;
    QStringList items;
    for (size_t i = 0; i < columns.size(); ++i) {
        TDbEditInfo &info = columns[i];
        // Key and UUID columns are never part of the set list.
        if (info.IsUuid || SameName(info.FieldName, settings.KeyField))
            continue;
        const TEditorSqlValue value = i < values.size() ? values[i] : TEditorSqlValue();
        info.SqlValue = value.Literal;
        items.append(QStringLiteral("  %1 = ?").arg(info.FieldName));
        statement.Params.append(value.HasEditor ? value.Bound : QVariant());
    }
    statement.Text = QStringLiteral("Update  ") + settings.UpdateTable + QStringLiteral(" set ") +
                     items.join(QStringLiteral(", "));
    // The key parameter is appended after the set parameters, matching its placeholder's place at
    // the end of the text.
    statement.Text += RowCondition(settings, key, statement.Params);
    return statement;
}

TSqlStatement BuildDeleteSql(const TSingleTableSettings &settings, const TRowKey &key)
{
    TSqlStatement statement;
    statement.Text = QStringLiteral("delete from ") + settings.DeleteTable;
    statement.Text += RowCondition(settings, key, statement.Params);
    return statement;
}

QString AddLookupCaption(const QString &list, const QString &field, const QString &caption)
{
    // For example, ("", " id", "Code") gives "ID=CODE,".
    return list + field.trimmed().toUpper() + QStringLiteral("=") + caption.trimmed().toUpper() + QStringLiteral(",");
}

QString LookupColumnCaption(const QString &lookupColumns, const QString &fieldName)
{
    const QString wanted = fieldName.trimmed().toUpper();
    for (const QString &item : lookupColumns.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Items without "=", or with "=" first, are skipped. The first matching item wins, and its
        // caption is returned untrimmed.
        const int equals = item.indexOf(QLatin1Char('='));
        if (equals > 0 && item.left(equals).trimmed().toUpper() == wanted)
            return item.mid(equals + 1);
    }
    return {};
}

int SingleTableGridColumnWidth(const QString &caption, int minWidth, quint8 dataType)
{
    // Allows 18 px per character, with a minimum of 50 and of MinWidth; a 3-character caption
    // gives 54. Type 11 uses MinWidth if it is at least 72, else 72, and exactly 64 becomes 60.
    int width = qMax(qMax(18 * int(caption.size()), 50), minWidth);
    if (dataType == 11)
        width = minWidth >= 72 ? minWidth : 72;
    if (width == 64)
        width = 60;
    return width;
}

int SingleTableLabelWidth(int textWidth)
{
    int width = textWidth + 3;
    // A width whose remainder modulo 200 is under 50 is raised to remainder 50: 43 becomes 50 and
    // 210 becomes 250, while 260 is unchanged.
    if (width % 200 < 50)
        width += 50 - width % 200;
    return width;
}
