#include "AdoConnection.h"
#include "CsvDataSet.h"
#include "WorkbookReader.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

struct TPart {
    QString Key;
    QString Value;
    // Where the value stands in the text: inside its quotes, with its braces, without outer blanks;
    // -1 for a part without "=".
    qsizetype ValueStart = -1;
    qsizetype ValueLength = 0;
    bool Braced = false;
};

// "Key=Value;Key2="quoted;value";..." in order; keys keep their spelling, values lose their quotes.
QList<TPart> SplitParts(const QString &text)
{
    QList<TPart> parts;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        while (i < n && (text[i] == u';' || text[i].isSpace()))
            ++i;
        if (i >= n)
            break;
        const int eq = int(text.indexOf(u'=', i));
        const int semi = int(text.indexOf(u';', i));
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A part without "=": kept as a key with no value.
            const int end = semi < 0 ? n : semi;
            parts.append({text.mid(i, end - i).trimmed(), QString()});
            i = end + 1;
            continue;
        }
        TPart part{text.mid(i, eq - i).trimmed(), QString()};
        i = eq + 1;
        while (i < n && text[i] == u' ')
            ++i;
        // The value between from and to, without the blanks at its ends.
        const auto take = [&](int from, int to) {
            while (from < to && text[from].isSpace())
                ++from;
            while (to > from && text[to - 1].isSpace())
                --to;
            part.ValueStart = from;
            part.ValueLength = to - from;
            part.Value = text.mid(from, to - from);
        };
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar quote = text[i];
            const int close = int(text.indexOf(quote, i + 1));
            const int end = close < 0 ? n : close;
            part.ValueStart = i + 1;
            part.ValueLength = end - i - 1;
            part.Value = text.mid(i + 1, end - i - 1);
            i = end + 1;
            while (i < n && text[i] != u';')
                ++i;
        } else if (i < n && text[i] == u'{') {
            // Driver={Name (*.x; *.y)}: braces may hold ";".
            const int close = int(text.indexOf(u'}', i));
            const int end = close < 0 ? n : close;
            const int semiAfter = int(text.indexOf(u';', end));
            const int stop = semiAfter < 0 ? n : semiAfter;
            take(i, stop);
            part.Braced = true;
            i = stop;
        } else {
            const int end = semi < 0 ? n : semi;
            take(i, end);
            i = end;
        }
        parts.append(part);
    }
    return parts;
}

QString ValueOf(const QList<TPart> &parts, const QString &key)
{
    for (const TPart &part : parts)
        if (part.Key.compare(key, Qt::CaseInsensitive) == 0)
            return part.Value;
    return {};
}

bool HasKey(const QList<TPart> &parts, const QString &key)
{
    for (const TPart &part : parts)
        if (part.Key.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool NamesExcelDriver(const QList<TPart> &parts)
{
    return ValueOf(parts, QStringLiteral("DSN")).compare(QStringLiteral("Excel Files"), Qt::CaseInsensitive) == 0
           || ValueOf(parts, QStringLiteral("Driver")).contains(QStringLiteral("Microsoft Excel Driver"), Qt::CaseInsensitive)
           || ValueOf(parts, QStringLiteral("FIL")).startsWith(QStringLiteral("excel"), Qt::CaseInsensitive);
}

// Builds the ODBC form from the parts that ODBC understands; "DSN" goes first.
void FillOdbc(const QList<TPart> &parts, TAdoConnectionParts &result)
{
    static const QStringList skipped = {QStringLiteral("Provider"), QStringLiteral("Persist Security Info"),
                                        QStringLiteral("Extended Properties"), QStringLiteral("Data Source")};
    QStringList items;
    QString dsn;
    for (const TPart &part : parts) {
        if (part.Key.isEmpty() || skipped.contains(part.Key, Qt::CaseInsensitive))
            continue;
        if (part.Key.compare(QStringLiteral("User ID"), Qt::CaseInsensitive) == 0
            || part.Key.compare(QStringLiteral("UID"), Qt::CaseInsensitive) == 0)
            result.UserName = part.Value;
        else if (part.Key.compare(QStringLiteral("Password"), Qt::CaseInsensitive) == 0
                 || part.Key.compare(QStringLiteral("PWD"), Qt::CaseInsensitive) == 0)
            result.Password = part.Value;
        else if (part.Key.compare(QStringLiteral("DSN"), Qt::CaseInsensitive) == 0)
            dsn = part.Value;
        else
            items << part.Key + u'=' + part.Value;
    }
    if (!dsn.isEmpty())
        items.prepend(QStringLiteral("DSN=") + dsn);
    result.OdbcString = items.join(u';');
}

QAtomicInt OdbcConnectionCounter;

QString BareSheetName(const QString &table)
{
    return WorkbookSheetName(QString(), table);
}

EDatabaseError SheetTooLarge()
{
    return EDatabaseError(TCsvDataSet::SheetPastLimitText());
}

// Field names of a sheet by its header cells, as Jet names them: a blank or repeated cell is named
// F<column>. Names compare without case and stay unique: a generated name that is taken goes on
// with "_<n>" after the last number its name took.
QStringList SheetFieldNames(const QStringList &header, qsizetype columns)
{
    QStringList names;
    TUniqueFieldNames taken;
    for (qsizetype c = 0; c < columns; ++c) {
        QString name = c < header.size() ? header[c].trimmed() : QString();
        if (name.isEmpty() || taken.Taken(name))
            name = QStringLiteral("F%1").arg(c + 1);
        names << taken.Take(name);
    }
    return names;
}

} // namespace

TAdoConnectionParts ParseAdoConnectionString(const QString &connectionString)
{
    TAdoConnectionParts result;
    const QList<TPart> parts = SplitParts(connectionString);
    const QString provider = ValueOf(parts, QStringLiteral("Provider")).trimmed();
    const QList<TPart> extended = SplitParts(ValueOf(parts, QStringLiteral("Extended Properties")));

    if (provider.startsWith(QStringLiteral("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive)
        || provider.startsWith(QStringLiteral("Microsoft.ACE.OLEDB"), Qt::CaseInsensitive)) {
        const QString props = ValueOf(parts, QStringLiteral("Extended Properties"));
        if (props.contains(QStringLiteral("Excel"), Qt::CaseInsensitive)) {
            result.Kind = TAdoConnectionParts::Workbook;
            result.WorkbookPath = ValueOf(parts, QStringLiteral("Data Source"));
            return result;
        }
    } else if (provider.isEmpty() || provider.startsWith(QStringLiteral("MSDASQL"), Qt::CaseInsensitive)) {
        // The ODBC provider carries its string in the extended properties; a bare ODBC string has none.
        QList<TPart> odbc = parts;
        odbc.append(extended);
        if (NamesExcelDriver(odbc) || (HasKey(odbc, QStringLiteral("FILEDSN")) && HasKey(odbc, QStringLiteral("DBQ")))) {
            result.Kind = TAdoConnectionParts::Workbook;
            result.WorkbookPath = ValueOf(odbc, QStringLiteral("DBQ"));
            return result;
        }
        if (HasKey(odbc, QStringLiteral("DSN")) || HasKey(odbc, QStringLiteral("Driver"))) {
            result.Kind = TAdoConnectionParts::Odbc;
            FillOdbc(odbc, result);
            return result;
        }
    }
    const QString name = provider.isEmpty() ? connectionString.trimmed() : provider;
    result.Error = QStringLiteral("无法使用此数据库连接参数(不支持的Provider: ") + name
                   + QStringLiteral(")，请配置ODBC数据源，并填写 DSN=数据源名称");
    return result;
}

namespace {
// Connection strings nest one in another's value (the extended properties); a few levels are all
// any driver reads.
constexpr int MaxMaskedNesting = 8;

QString MaskedPasswords(const QString &text, int nesting)
{
    QString masked;
    qsizetype copied = 0;
    for (const TPart &part : SplitParts(text)) {
        QString value;
        if (part.ValueStart < 0)
            continue;
        // "Password", "Pwd" and the like of "Jet OLEDB:Database Password".
        if (part.Key.endsWith(QStringLiteral("Password"), Qt::CaseInsensitive)
            || part.Key.endsWith(QStringLiteral("Pwd"), Qt::CaseInsensitive))
            value = QStringLiteral("******");
        else if (nesting >= MaxMaskedNesting || !part.Value.contains(u'='))
            continue;
        else if (!part.Braced)
            value = MaskedPasswords(part.Value, nesting + 1);
        else {
            // Only what the braces hold, so the closing brace stays where the parse finds it.
            const qsizetype close = part.Value.indexOf(u'}');
            const qsizetype inner = close < 0 ? part.Value.size() - 1 : close - 1;
            value = u'{' + MaskedPasswords(part.Value.mid(1, inner), nesting + 1) + part.Value.mid(1 + inner);
        }
        masked += QStringView(text).mid(copied, part.ValueStart - copied);
        masked += value;
        copied = part.ValueStart + part.ValueLength;
    }
    masked += QStringView(text).mid(copied);
    return masked;
}
} // namespace

QString MaskConnectionPasswords(const QString &connectionString)
{
    return MaskedPasswords(connectionString, 0);
}

QString JetTableName(const QString &sheetName)
{
    bool simple = true;
    for (const QChar c : sheetName)
        if (!(c.isLetterOrNumber() || c == u'_'))
            simple = false;
    return simple ? sheetName + u'$' : u'\'' + sheetName + QStringLiteral("$'");
}

TAdoConnection::TAdoConnection() = default;

TAdoConnection::~TAdoConnection()
{
    Close();
}

void TAdoConnection::Open()
{
    Close();
    FParts = ParseAdoConnectionString(ConnectionString);
    switch (FParts.Kind) {
    case TAdoConnectionParts::Refused:
        throw EDatabaseError(FParts.Error);
    case TAdoConnectionParts::Workbook: {
        QString error;
        if (FParts.WorkbookPath.trimmed().isEmpty() || !QFileInfo(FParts.WorkbookPath).isFile())
            throw EDatabaseError(QStringLiteral("文件不存在: ") + FParts.WorkbookPath);
        if (!OpenWorkbook(FParts.WorkbookPath, &error))
            throw EDatabaseError(error);
        FConnected = true;
        return;
    }
    case TAdoConnectionParts::Odbc: {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            throw EDatabaseError(QStringLiteral("ODBC 驱动不可用"));
        FOdbcName = QStringLiteral("qelv_ado_%1").arg(OdbcConnectionCounter.fetchAndAddRelaxed(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), FOdbcName);
        // A DSN string goes without its "DSN=" (the driver adds it); a driver string as it stands.
        QString name = FParts.OdbcString;
        if (name.startsWith(QStringLiteral("DSN="), Qt::CaseInsensitive)
            && !name.contains(QStringLiteral("DRIVER="), Qt::CaseInsensitive))
            name = name.mid(4);
        db.setDatabaseName(name);
        db.setUserName(FParts.UserName);
        db.setPassword(FParts.Password);
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(ConnectionTimeout));
        if (!db.open()) {
            const QString message = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FOdbcName);
            FOdbcName.clear();
            throw EDatabaseError(MaskConnectionPasswords(message));
        }
        FConnected = true;
        return;
    }
    }
}

void TAdoConnection::Close()
{
    if (!FOdbcName.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::database(FOdbcName, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(FOdbcName);
        FOdbcName.clear();
    }
    FConnected = false;
}

bool TAdoConnection::Connected() const
{
    return FConnected;
}

QStringList TAdoConnection::GetTableNames(bool systemTables)
{
    if (!FConnected)
        throw EDatabaseError(QStringLiteral("连接未打开"));
    QStringList names;
    if (FParts.Kind == TAdoConnectionParts::Workbook) {
        QString error;
        std::unique_ptr<TWorkbookReader> reader = OpenWorkbook(FParts.WorkbookPath, &error);
        if (!reader)
            throw EDatabaseError(error);
        for (const QString &sheet : reader->SheetNames())
            names << JetTableName(sheet);
        return names;
    }
    QSqlDatabase db = QSqlDatabase::database(FOdbcName, false);
    names = db.tables(QSql::Tables);
    if (systemTables)
        names += db.tables(QSql::SystemTables);
    return names;
}

QString TAdoConnection::Version() const
{
    if (FParts.Kind == TAdoConnectionParts::Odbc)
        return QStringLiteral("ODBC (Qt %1)").arg(QString::fromLatin1(qVersion()));
    return QStringLiteral("Workbook reader (Qt %1)").arg(QString::fromLatin1(qVersion()));
}

void TAdoQuery::InternalOpen()
{
    if (!Connection || !Connection->Connected())
        throw EDatabaseError(QStringLiteral("连接未打开"));
    static const QRegularExpression statement(
        QStringLiteral("^\\s*select\\s+(?:(\\w+)\\.)?\\*\\s+from\\s+(?:\\[([^\\]]*)\\]|(\\S+))(?:\\s+(\\w+))?\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = statement.match(SqlText);
    if (!match.hasMatch())
        throw EDatabaseError(QStringLiteral("不支持的查询: ") + SqlText);
    const QString table = match.captured(2).isEmpty() ? match.captured(3) : match.captured(2);
    if (Connection->Kind() == TAdoConnectionParts::Workbook)
        OpenWorkbookTable(table);
    else
        OpenOdbcTable(table);
}

void TAdoQuery::OpenWorkbookTable(const QString &table)
{
    QString error;
    std::unique_ptr<TWorkbookReader> reader = OpenWorkbook(Connection->Parts().WorkbookPath, &error);
    if (!reader)
        throw EDatabaseError(error);
    // The table is the sheet as listed: compare with the listed names first, then the bare name.
    QString sheet;
    for (const QString &name : reader->SheetNames())
        if (JetTableName(name).compare(table, Qt::CaseInsensitive) == 0
            || name.compare(BareSheetName(table), Qt::CaseInsensitive) == 0)
            sheet = name;
    if (sheet.isEmpty())
        throw EDatabaseError(QStringLiteral("找不到表: ") + table);
    if (!reader->SelectSheet(sheet))
        throw EDatabaseError(reader->LastError());

    // Row 1 names the fields; rows after it up to the last that holds a value, empty ones left out,
    // no further than the last row a sheet can have. Each row keeps the cells it has; a sheet is
    // refused past the cells the CSV reader takes: as many values in all, and its widest row by its
    // rows no more cells than that, counted as the rows come.
    TWorkbookRow row;
    QStringList header;
    if (reader->NextRow(row))
        header = std::move(row.Cells);
    qsizetype cells = header.size();
    qsizetype columns = header.size();
    if (cells > TCsvDataSet::MaxCells)
        throw SheetTooLarge();
    std::vector<QStringList> rows;
    while (reader->NextRow(row) && row.Index <= LastWorkbookRow) {
        bool empty = true;
        for (const QString &cell : row.Cells)
            if (!cell.trimmed().isEmpty())
                empty = false;
        if (empty)
            continue;
        columns = std::max(columns, row.Cells.size());
        cells += row.Cells.size();
        if (cells > TCsvDataSet::MaxCells || columns * qsizetype(rows.size() + 1) > TCsvDataSet::MaxCells)
            throw SheetTooLarge();
        // Moved, so the reader fills its next row in a list of its own.
        rows.push_back(std::move(row.Cells));
    }
    if (!reader->LastError().isEmpty())
        throw EDatabaseError(reader->LastError());

    FieldDefs().Clear();
    for (const QString &name : SheetFieldNames(header, columns))
        FieldDefs().Add(name, ftWideString, 255);
    // A row stores the cells it has; the fields past them read as null, as an empty cell does.
    for (const QStringList &rowCells : rows) {
        std::vector<QVariant> values(static_cast<size_t>(rowCells.size()));
        for (qsizetype c = 0; c < rowCells.size(); ++c)
            if (!rowCells[c].isEmpty())
                values[size_t(c)] = rowCells[c];
        AddLoadedRecord(std::move(values));
    }
}

void TAdoQuery::OpenOdbcTable(const QString &table)
{
    QSqlDatabase db = QSqlDatabase::database(Connection->OdbcConnectionName(), false);
    // Only a listed table is read, named as the driver quotes identifiers.
    QString listed;
    for (const QString &name : Connection->GetTableNames(true))
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            listed = name;
    if (listed.isEmpty())
        throw EDatabaseError(QStringLiteral("找不到表: ") + table);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select * from ") + db.driver()->escapeIdentifier(listed, QSqlDriver::TableName)))
        throw EDatabaseError(query.lastError().text());
    const QSqlRecord record = query.record();
    FieldDefs().Clear();
    for (int c = 0; c < record.count(); ++c)
        FieldDefs().Add(record.fieldName(c), ftWideString, 255);
    while (query.next()) {
        std::vector<QVariant> values(static_cast<size_t>(record.count()));
        for (int c = 0; c < record.count(); ++c)
            if (!query.isNull(c))
                values[size_t(c)] = query.value(c).toString();
        AddLoadedRecord(std::move(values));
    }
}
