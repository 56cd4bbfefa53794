#pragma once
#include "DataSet.h"
#include "IBDatabase.h"
#include "StringList.h"

#include <QVariant>
#include <memory>

// One bound value of a statement. The value goes to Firebird as a bound parameter, never as text
// of the statement, so quotes, ";" and "--" in it are stored as typed.
class TParam {
public:
    explicit TParam(const QString &name) : FName(name) {}
    const QString &Name() const { return FName; }

    bool IsNull() const { return FValue.isNull(); }
    const QVariant &Value() const { return FValue; }
    bool IsBlob() const { return FBlob; }

    void SetValue(const QVariant &value) { FValue = value; FBlob = false; }
    void SetAsString(const QString &value) { SetValue(value); }
    void SetAsInteger(int value) { SetValue(value); }
    void SetAsLargeInt(qint64 value) { SetValue(value); }
    void SetAsFloat(double value) { SetValue(value); }
    void SetAsBoolean(bool value) { SetValue(value); }
    void SetAsDateTime(const QDateTime &value) { SetValue(value); }
    void SetAsDate(const QDate &value) { SetValue(value); }
    // Bytes stored as they are (a BLOB column, or an OCTETS text).
    void SetAsBlob(const QByteArray &value) { FValue = value; FBlob = true; }
    void Clear() { FValue = QVariant(); FBlob = false; }

    QString AsString() const { return FValue.toString(); }
    qint64 AsLargeInt() const { return FValue.toLongLong(); }

private:
    QString FName;
    QVariant FValue;
    bool FBlob = false;
};

// The parameters of a statement in order of first appearance: ":Name" (one parameter however
// often the name appears) and "?" (one each, named "" ).
class TParams {
public:
    int Count() const { return int(FItems.size()); }
    TParam *Items(int index) const { return FItems.at(size_t(index)).get(); }
    TParam *FindParam(const QString &name) const;     // case-insensitive
    TParam *ParamByName(const QString &name) const;   // raises EDatabaseError when missing
    // Sets the values in order; extra values are ignored.
    void SetValues(const QVariantList &values);

private:
    friend class TIBQuery;
    std::vector<std::unique_ptr<TParam>> FItems;
};

// A query on a Firebird database. Open fetches every row into the dataset's own buffer, so a
// commit or rollback of the transaction never takes rows away from an open query; edits of the
// rows change that buffer only. A statement starts the transaction when it is not active.
class TIBQuery : public TDataSet {
public:
    TIBQuery();
    ~TIBQuery() override;

    TIBDatabase *Database = nullptr;
    TIBTransaction *Transaction = nullptr;
    bool ParamCheck = true;         // off: ":" and "?" are not parameters (PSQL bodies)
    // On: the statement stays prepared while its text and the connection stay the same, so a
    // query that runs the same statement again and again prepares it once. A failed run drops it.
    bool KeepPrepared = false;

    // The statement text (the lines joined by CR LF).
    TStringList &SQL() { return FSQL; }
    const TStringList &SQL() const { return FSQL; }
    QString SQLText() const;
    void SetSQLText(const QString &text);

    TParams &Params();
    TParam *ParamByName(const QString &name) { return Params().ParamByName(name); }
    int ParamCount() { return Params().Count(); }

    // Runs a statement that returns no rows (a select is run and its rows dropped).
    void ExecSQL();
    int RowsAffected() const { return FRowsAffected; }
    // Firebird's kind of the statement run last (isc_info_sql_stmt_select, _ddl...), 0 before.
    unsigned StatementType() const { return FStatementType; }

protected:
    void InternalOpen() override;
    // Rows of a plain query change only through its update statements, which it has none of.
    bool GetCanModify() const override { return false; }

private:
    struct TPrepared;
    // The statement to run: the kept one, or a new one that made owns (or that is kept).
    TPrepared *Prepare(std::unique_ptr<TPrepared> &made);
    // Runs the statement by the member given; a failed run drops the kept statement.
    void RunPrepared(void (TIBQuery::*run)(TPrepared *));
    void OpenPrepared(TPrepared *prepared);
    void ExecPrepared(TPrepared *prepared);
    void SyncParams();

    TStringList FSQL;
    TParams FParams;
    QString FParsedText;
    QString FFirebirdText;
    std::vector<int> FPositions;    // the parameter of each "?" of the statement sent
    std::unique_ptr<TPrepared> FKept;
    int FRowsAffected = 0;
    unsigned FStatementType = 0;
};

// The statement Firebird receives: ":Name" turned into "?", strings, quoted names and comments
// left alone; trailing ";" removed. names gets the parameter name of each "?" in order.
QString PrepareParameterText(const QString &sql, QStringList &names);
