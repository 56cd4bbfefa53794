#pragma once
#include "DbError.h"

#include <QStringList>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatus;
} // namespace Firebird

// A failure reported by Firebird: the engine's message lines joined by CR LF.
class EIBError : public EDatabaseError {
public:
    EIBError(const QString &message, int sqlCode, qint64 errorCode)
        : EDatabaseError(message), FSQLCode(sqlCode), FIBErrorCode(errorCode) {}
    int SQLCode() const { return FSQLCode; }
    qint64 IBErrorCode() const { return FIBErrorCode; }

private:
    int FSQLCode;
    qint64 FIBErrorCode;
};

// Raises EIBError when the status holds an error (used by the Firebird units only).
void CheckFirebirdStatus(Firebird::IStatus *status);
// Ends the embedded engine's threads; the programs call it once at their end.
void ShutdownFirebird();
// Starts attaching a database file on a thread of its own, so the engine loads while the program
// builds its window. The first TIBDatabase::Open of the same file with the same parameters takes
// the attachment; a failed one is dropped quietly (that Open attaches itself and reports), and
// when not even the attempt can be started nothing is made ahead. The warm statements are prepared
// on the new attachment and dropped, so the first statements on the tables they name do not wait
// for the engine to read those tables' metadata.
void AttachAhead(const QString &databaseName, const QStringList &params, const QStringList &warmStatements = {});
// Detaches what was attached ahead and never taken (ShutdownFirebird does it too).
void DropAheadAttachments();

class TIBTransaction;

// A connection to one database file through Firebird's embedded engine (a local path opens
// without a server). Params are the original's database parameters: "lc_ctype=UTF8",
// "user_name=SYSDBA", "password=...", "sql_role_name=...".
class TIBDatabase {
public:
    TIBDatabase();
    virtual ~TIBDatabase();
    TIBDatabase(const TIBDatabase &) = delete;
    TIBDatabase &operator=(const TIBDatabase &) = delete;

    QString DatabaseName;
    QStringList Params;
    bool LoginPrompt = false;       // there is no prompt; kept for the settings' sake
    TIBTransaction *DefaultTransaction() const { return FDefaultTransaction; }
    void SetDefaultTransaction(TIBTransaction *transaction);

    void Open();
    // Commits what the transactions still hold, then detaches.
    void Close();
    bool Connected() const { return FAttachment != nullptr; }
    void SetConnected(bool connected) { connected ? Open() : Close(); }
    // Creates DatabaseName (which must not exist) and stays connected to it.
    void CreateDatabase(int pageSize = 16384, const QString &characterSet = QStringLiteral("UTF8"), int dialect = 3);
    int SQLDialect() const { return 3; }

    Firebird::IAttachment *Attachment() const { return FAttachment; }

    // The parameter block an attach (or a create) of the file at path sends with Params.
    static QByteArray BuildDpb(const QByteArray &path, const QStringList &params, bool create, int pageSize,
                               const QString &characterSet, int dialect);
    // The provider of the embedded engine in a client of that version (major * 256 + minor, as the
    // client reports it); empty for a version whose engine is not known here.
    static QByteArray LocalEngineProvider(unsigned clientVersion);

private:
    friend class TIBTransaction;

    Firebird::IAttachment *FAttachment = nullptr;
    TIBTransaction *FDefaultTransaction = nullptr;
    std::vector<TIBTransaction *> FTransactions;
};

// A transaction on one database. Params are "read_committed", "rec_version", "nowait", "wait",
// "concurrency", "consistency", "read", "write", "no_rec_version". Statements start it on demand.
class TIBTransaction {
public:
    TIBTransaction();
    virtual ~TIBTransaction();
    TIBTransaction(const TIBTransaction &) = delete;
    TIBTransaction &operator=(const TIBTransaction &) = delete;

    QStringList Params;
    TIBDatabase *DefaultDatabase() const { return FDatabase; }
    void SetDefaultDatabase(TIBDatabase *database);

    void StartTransaction();
    void EnsureStarted();           // starts when not active
    void Commit();
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();
    bool InTransaction() const { return FTransaction != nullptr; }
    bool Active() const { return InTransaction(); }

    Firebird::ITransaction *Handle() const { return FTransaction; }

private:
    friend class TIBDatabase;
    QByteArray BuildTpb() const;
    void Forget();

    TIBDatabase *FDatabase = nullptr;
    Firebird::ITransaction *FTransaction = nullptr;
};

// Facts about an open database, read through the attachment's info call.
class TIBDatabaseInfo {
public:
    TIBDatabase *Database = nullptr;

    QString Version() const;            // server implementation and version
    QString FirebirdVersion() const;
    QString DBFileName() const;
    QString DBSiteName() const;
    int ODSMajorVersion() const;
    int ODSMinorVersion() const;
    qint64 CurrentMemory() const;
    qint64 MaxMemory() const;
    int PageSize() const;
    int NumBuffers() const;
    bool ForcedWrites() const;

private:
    QByteArray Info(unsigned char item) const;
    qint64 IntegerInfo(unsigned char item) const;
};
