#pragma once
#include "DataSet.h"

#include <QString>
#include <QStringList>
#include <memory>

class TWorkbookReader;

// Connections to outside data by connection string, in the manner of the program's ADO objects.
//
// A workbook string (Jet with "Excel 5.0"/"Excel 8.0" in its extended properties, the ODBC data
// source "Excel Files", the Excel ODBC driver or a file DSN) opens the workbook named by
// "Data Source=" or "DBQ=" through the workbook readers; its tables are the sheets, named as Jet
// names them ("Name$", or "'Name$'" when the name holds anything but letters, digits and "_").
// Any other string is handed to ODBC when it names "DSN=" or "Driver=" (also inside the extended
// properties of "Provider=MSDASQL"); other providers are refused.

struct TAdoConnectionParts {
    enum TKind { Refused, Workbook, Odbc };
    TKind Kind = Refused;
    QString WorkbookPath;       // Workbook
    QString OdbcString;         // Odbc: the string without user and password
    QString UserName, Password; // Odbc
    QString Error;              // Refused: why
};
// Splits a connection string ("Key=Value;" pairs, values may be in double quotes).
TAdoConnectionParts ParseAdoConnectionString(const QString &connectionString);

// The string with the values of "Password=" and "Pwd=" (also "...Password=", and nested in other
// values) shown as "******", each read as ParseAdoConnectionString reads it: quoted, in braces or up
// to the next ";".
QString MaskConnectionPasswords(const QString &connectionString);

// A sheet name as Jet lists it.
QString JetTableName(const QString &sheetName);

class TAdoConnection {
public:
    TAdoConnection();
    ~TAdoConnection();
    TAdoConnection(const TAdoConnection &) = delete;
    TAdoConnection &operator=(const TAdoConnection &) = delete;

    QString ConnectionString;
    bool LoginPrompt = false;       // kept for callers; no prompt is ever shown
    int ConnectionTimeout = 10;     // seconds, for ODBC logins

    // Connects; raises EDatabaseError with the reason on failure.
    void Open();
    void Close();
    bool Connected() const;
    // Table names of the open connection (sheets of a workbook); raises EDatabaseError when closed.
    QStringList GetTableNames(bool systemTables = false);
    // The version text of the data access layer.
    QString Version() const;

    TAdoConnectionParts::TKind Kind() const { return FParts.Kind; }
    const TAdoConnectionParts &Parts() const { return FParts; }
    QString OdbcConnectionName() const { return FOdbcName; }

private:
    TAdoConnectionParts FParts;
    bool FConnected = false;
    QString FOdbcName;
};

// A read-only query over a TAdoConnection. A workbook reads "select * from [T]",
// "select a.* from [T] a" and "select * from T"; ODBC reads "select * from T" where T must be one
// of the connection's tables. Every field is text.
class TAdoQuery : public TDataSet {
public:
    TAdoConnection *Connection = nullptr;
    QString SqlText;

protected:
    void InternalOpen() override;
    bool GetCanModify() const override { return false; }

private:
    void OpenWorkbookTable(const QString &table);
    void OpenOdbcTable(const QString &table);
};
