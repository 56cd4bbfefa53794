/*
 * A wrapper over Firebird's object interface. It attaches to or creates databases, runs
 * transactions whose parameter blocks are built from text lines, reads info items, and can attach
 * to a file early on worker threads. Every call takes a fresh TFbStatus, and Check turns a failed
 * status into EIBError. TIBDatabase and TIBTransaction keep links to each other: a transaction
 * adds itself to its database's list, Close commits whatever is still open, and the database's
 * destructor clears the transactions' back-links. Open first looks for an early attachment whose
 * path and parameter bytes match exactly.
 */
#include "IBDatabase.h"

#include "FbClient.h"
#include "FirebirdLock.h"

#include <QFile>
#include <algorithm>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

using namespace Firebird;

IMaster *FbMaster()
{
    // A function-local static, so the lambda runs only once, on the first call; the language makes
    // that first run thread-safe.
    static IMaster *master = [] {
        UsePerUserFirebirdLockFolder();   // before the engine reads where its lock files go
        return fb_get_master_interface();
    }();
    return master;
}

IUtil *FbUtil()
{
    return FbMaster()->getUtilInterface();
}

// Each TFbStatus owns one status object from the master and disposes it in its destructor, so
// every call starts with a clean status.
TFbStatus::TFbStatus() : FStatus(FbMaster()->getStatus()), FWrapper(FStatus) {}

TFbStatus::~TFbStatus()
{
    FStatus->dispose();
}

bool TFbStatus::Failed() const
{
    return (FStatus->getState() & IStatus::STATE_ERRORS) != 0;
}

void TFbStatus::Check()
{
    // Only errors raise; a status holding just warnings passes.
    if (Failed())
        CheckFirebirdStatus(FStatus);
}

void CheckFirebirdStatus(IStatus *status)
{
    if (!(status->getState() & IStatus::STATE_ERRORS))
        return;
    // The buffer is zeroed and formatStatus is given one byte less, so the text stays
    // NUL-terminated even when it fills the buffer.
    char buffer[4096] = {};
    FbUtil()->formatStatus(buffer, sizeof buffer - 1, status);
    QString message = QString::fromUtf8(buffer).trimmed();
    // CR LF is first reduced to LF so existing pairs are not doubled: "a\r\nb\nc" becomes
    // "a\nb\nc", then "a\r\nb\r\nc".
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\n', QStringLiteral("\r\n"));
    const ISC_STATUS *vector = reinterpret_cast<const ISC_STATUS *>(status->getErrors());
    const int sqlCode = int(isc_sqlcode(vector));
    // The error code is the first code of the vector when it starts with isc_arg_gds; otherwise it
    // is 0.
    const qint64 errorCode = vector[0] == isc_arg_gds ? qint64(vector[1]) : 0;
    throw EIBError(message, sqlCode, errorCode);
}

namespace {

// Owned through the list by unique_ptr. The worker thread reaches the entry only through a raw
// pointer, so an entry is never destroyed before its worker has been joined.
struct TAheadAttachment {
    QByteArray Path;
    QByteArray Dpb;
    std::vector<QByteArray> Warm;        // statements prepared on the attachment once it is made
    std::thread Worker;
    IAttachment *Attachment = nullptr;   // written by the worker; null when its attach failed
};

std::mutex aheadMutex;
std::vector<std::unique_ptr<TAheadAttachment>> aheadAttachments;

// Removes the entry for this file and parameters and waits for its attach; null when there is none
// or it failed.
IAttachment *TakeAheadAttachment(const QByteArray &path, const QByteArray &dpb)
{
    std::unique_ptr<TAheadAttachment> entry;
    {
        std::lock_guard<std::mutex> lock(aheadMutex);
        // A match needs identical bytes for both the path and the parameter block, so different
        // Params never share an attachment.
        const auto found = std::find_if(aheadAttachments.begin(), aheadAttachments.end(), [&](const auto &ahead) {
            return ahead->Path == path && ahead->Dpb == dpb;
        });
        if (found == aheadAttachments.end())
            return nullptr;
        entry = std::move(*found);
        aheadAttachments.erase(found);
    }
    // The join happens outside the lock, so other threads are not held up while this attach
    // finishes; reading Attachment only after the join makes the worker's write visible.
    entry->Worker.join();
    return entry->Attachment;
}

} // namespace

namespace {
// Prepares each statement on the attachment and drops it: the engine reads the metadata of what
// they name, so the window's first statements on those tables find it read. Failures are ignored.
void PrepareAndDrop(IAttachment *attachment, const std::vector<QByteArray> &statements)
{
    if (statements.empty())
        return;
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                        isc_tpb_nowait};
    TFbStatus st;
    ITransaction *transaction = attachment->startTransaction(st.W(), sizeof tpb, tpb);
    if (st.Failed() || !transaction)
        return;
    for (const QByteArray &sql : statements) {
        TFbStatus prepared;
        // The statement is prepared in dialect 3 with metadata prefetch; it is never executed.
        IStatement *statement = attachment->prepare(prepared.W(), transaction, unsigned(sql.size()), sql.constData(), 3,
                                                    IStatement::PREPARE_PREFETCH_METADATA);
        if (prepared.Failed() || !statement)
            continue;
        TFbStatus freed;
        statement->free(freed.W());
        // A successful free releases the interface; when free fails, release still drops it.
        if (freed.Failed())
            statement->release();
    }
    TFbStatus ended;
    // Rollback, because nothing was written; the same release rule applies on failure.
    transaction->rollback(ended.W());
    if (ended.Failed())
        transaction->release();
}
} // namespace

void AttachAhead(const QString &databaseName, const QStringList &params, const QStringList &warmStatements)
{
    auto entry = std::make_unique<TAheadAttachment>();
    // The same encoding as Open uses, so the bytes compared in TakeAheadAttachment agree.
    entry->Path = QFile::encodeName(databaseName);
    for (const QString &statement : warmStatements)
        entry->Warm.push_back(statement.toUtf8());
    // Attaching ahead only saves time: when the parameter block or the thread can't be made,
    // nothing is listed and the open attaches (and reports) as it always has.
    try {
        // The same arguments as Open's BuildDpb call (no create, dialect 3), so equal Params yield
        // equal bytes.
        entry->Dpb = TIBDatabase::BuildDpb(entry->Path, params, false, 0, QString(), 3);
    } catch (...) {
        return;
    }
    TAheadAttachment *ahead = entry.get();
    // FbMaster() ran on this thread above (the lock folder is set in the environment here, not
    // while other threads read it). The entry is listed only with its worker running, so whoever
    // takes it can wait for it.
    try {
        ahead->Worker = std::thread([ahead] {
            TFbStatus st;
            IProvider *provider = FbMaster()->getDispatcher();
            IAttachment *attachment =
                provider->attachDatabase(st.W(), ahead->Path.constData(), unsigned(ahead->Dpb.size()),
                                         reinterpret_cast<const unsigned char *>(ahead->Dpb.constData()));
            provider->release();
            // Attachment stays null unless the attach succeeded, and only then are the statements
            // warmed.
            ahead->Attachment = st.Failed() ? nullptr : attachment;
            if (ahead->Attachment)
                PrepareAndDrop(ahead->Attachment, ahead->Warm);
        });
    } catch (const std::system_error &) {
        return;
    }
    // The entry is listed only now that its thread exists; if std::thread throws, the entry is
    // simply freed.
    std::lock_guard<std::mutex> lock(aheadMutex);
    aheadAttachments.push_back(std::move(entry));
}

void DropAheadAttachments()
{
    std::vector<std::unique_ptr<TAheadAttachment>> left;
    {
        std::lock_guard<std::mutex> lock(aheadMutex);
        // The list is swapped out under the lock, then each entry is joined and detached without
        // holding it.
        left.swap(aheadAttachments);
    }
    for (const auto &ahead : left) {
        ahead->Worker.join();
        if (!ahead->Attachment)
            continue;
        TFbStatus st;
        // A failed detach still releases the interface, so it is not leaked.
        ahead->Attachment->detach(st.W());
        if (st.Failed())
            ahead->Attachment->release();
    }
}

void ShutdownFirebird()
{
    // Ahead attachments are detached before the engine is told to shut down.
    DropAheadAttachments();
    TFbStatus st;
    IProvider *provider = FbMaster()->getDispatcher();
    provider->shutdown(st.W(), 0, fb_shutrsn_app_stopped);
    provider->release();
}

namespace {

// Splits "name=value" of a parameter line; the name is lower-cased.
void SplitParam(const QString &line, QString &name, QString &value)
{
    // "User_Name = SYSDBA" gives name "user_name" and value "SYSDBA". A line without '=' is all
    // name with an empty value, and "password=a=b" splits at the first '=', giving value "a=b".
    const int eq = line.indexOf('=');
    name = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
    value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
}

QByteArray XpbBytes(IXpbBuilder *builder, TFbStatus &st)
{
    // Both calls share one status, which is checked once afterwards.
    const unsigned length = builder->getBufferLength(st.W());
    const unsigned char *buffer = builder->getBuffer(st.W());
    st.Check();
    return QByteArray(reinterpret_cast<const char *>(buffer), int(length));
}

} // namespace

TIBDatabase::TIBDatabase() = default;

TIBDatabase::~TIBDatabase()
{
    // Close can raise, and a destructor must not let that escape.
    try {
        Close();
    } catch (...) {
    }
    // Transactions may outlive this database; clearing their back-links stops them from touching
    // it later.
    for (TIBTransaction *transaction : FTransactions)
        transaction->FDatabase = nullptr;
}

void TIBDatabase::SetDefaultTransaction(TIBTransaction *transaction)
{
    FDefaultTransaction = transaction;
    // Both sides stay linked; SetDefaultDatabase leaves this default in place because the field is
    // already set.
    if (transaction && transaction->DefaultDatabase() != this)
        transaction->SetDefaultDatabase(this);
}

QByteArray TIBDatabase::LocalEngineProvider(unsigned clientVersion)
{
    // Each engine is named after the on-disk structure it writes: ODS 12 for 3, ODS 13 for 4 and 5.
    static const struct {
        unsigned Major;
        const char *Provider;
    } engines[] = {
        {3, "Engine12"},
        {4, "Engine13"},
        {5, "Engine13"},
    };
    // The client reports major * 256 + minor: 4.0 is 1024, shifted right by 8 that gives 4, so
    // "Engine13"; a major of 6 gives an empty result.
    for (const auto &engine : engines)
        if (clientVersion >> 8 == engine.Major)
            return engine.Provider;
    return QByteArray();
}

QByteArray TIBDatabase::BuildDpb(const QByteArray &path, const QStringList &params, bool create, int pageSize,
                                  const QString &characterSet, int dialect)
{
    TFbStatus st;
    IXpbBuilder *dpb = FbUtil()->getXpbBuilder(st.W(), IXpbBuilder::DPB, nullptr, 0);
    st.Check();
    QByteArray result;
    try {
        for (const QString &line : params) {
            QString name, value;
            SplitParam(line, name, value);
            const QByteArray bytes = value.toUtf8();
            // Names not listed here are skipped silently.
            if (name == "lc_ctype")
                dpb->insertString(st.W(), isc_dpb_lc_ctype, bytes.constData());
            else if (name == "user_name" || name == "user")
                dpb->insertString(st.W(), isc_dpb_user_name, bytes.constData());
            else if (name == "password")
                dpb->insertString(st.W(), isc_dpb_password, bytes.constData());
            else if (name == "sql_role_name")
                dpb->insertString(st.W(), isc_dpb_sql_role_name, bytes.constData());
            st.Check();
        }
        // A file on this machine is opened by the embedded engine, or through the local server when
        // the engine cannot have it; the network client, first in the default list, never opens a
        // local path, yet it would first prepare a login (an SRP key: big-number arithmetic) for
        // the password. Same order without it. A list without this client's engine would leave
        // only the server, so a client of an unknown version keeps its default list.
        if (path.startsWith('/') && !path.contains("://")) {
            const QByteArray engine = LocalEngineProvider(FbUtil()->getClientVersion());
            if (!engine.isEmpty())
                dpb->insertString(st.W(), isc_dpb_config, ("Providers=" + engine + ",Loopback").constData());
        }
        if (create) {
            dpb->insertInt(st.W(), isc_dpb_page_size, pageSize);
            dpb->insertString(st.W(), isc_dpb_set_db_charset, characterSet.toUtf8().constData());
            dpb->insertInt(st.W(), isc_dpb_sql_dialect, dialect);
            st.Check();
        }
        // XpbBytes copies the buffer, so disposing the builder afterwards is fine.
        result = XpbBytes(dpb, st);
    } catch (...) {
        // The builder is disposed on any failure before the error goes on to the caller.
        dpb->dispose();
        throw;
    }
    dpb->dispose();
    return result;
}

void TIBDatabase::Open()
{
    // Opening an open database does nothing.
    if (FAttachment)
        return;
    if (DatabaseName.isEmpty())
        throw EDatabaseError(QStringLiteral("Database name is missing"));
    const QByteArray path = QFile::encodeName(DatabaseName);
    const QByteArray dpb = BuildDpb(path, Params, false, 0, QString(), 3);
    // An attachment made ahead for the same file and bytes is taken instead of attaching again.
    if ((FAttachment = TakeAheadAttachment(path, dpb)))
        return;
    TFbStatus st;
    IProvider *provider = FbMaster()->getDispatcher();
    IAttachment *attachment = provider->attachDatabase(st.W(), path.constData(), unsigned(dpb.size()),
                                                       reinterpret_cast<const unsigned char *>(dpb.constData()));
    // The provider is released before Check, so a failed attach does not leak it.
    provider->release();
    st.Check();
    FAttachment = attachment;
}

void TIBDatabase::CreateDatabase(int pageSize, const QString &characterSet, int dialect)
{
    if (FAttachment)
        throw EDatabaseError(QStringLiteral("Database already open"));
    const QByteArray path = QFile::encodeName(DatabaseName);
    const QByteArray dpb = BuildDpb(path, Params, true, pageSize, characterSet, dialect);
    TFbStatus st;
    IProvider *provider = FbMaster()->getDispatcher();
    IAttachment *attachment = provider->createDatabase(st.W(), path.constData(), unsigned(dpb.size()),
                                                       reinterpret_cast<const unsigned char *>(dpb.constData()));
    provider->release();
    st.Check();
    FAttachment = attachment;
}

void TIBDatabase::Close()
{
    if (!FAttachment)
        return;
    // Work left in a transaction is kept: the original's transactions end by committing.
    for (TIBTransaction *transaction : FTransactions) {
        // Each open transaction is tried with Commit; if that fails, Rollback; if that fails too,
        // Forget drops the handle.
        if (!transaction->InTransaction())
            continue;
        try {
            transaction->Commit();
        } catch (...) {
            try {
                transaction->Rollback();
            } catch (...) {
                transaction->Forget();
            }
        }
    }
    TFbStatus st;
    IAttachment *attachment = FAttachment;
    // Cleared before detaching, so the object reads as closed even when detach fails and Check
    // raises.
    FAttachment = nullptr;
    attachment->detach(st.W());
    if (st.Failed()) {
        attachment->release();
        st.Check();
    }
}

TIBTransaction::TIBTransaction()
{
    // A new transaction defaults to read committed, record versions, no wait.
    Params << QStringLiteral("read_committed") << QStringLiteral("rec_version") << QStringLiteral("nowait");
}

TIBTransaction::~TIBTransaction()
{
    if (FTransaction) {
        try {
            // An open transaction is committed on destruction; if the commit fails, its handle is
            // released.
            Commit();
        } catch (...) {
            Forget();
        }
    }
    // Removes this transaction from its database's list and default slot.
    SetDefaultDatabase(nullptr);
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase *database)
{
    if (FDatabase == database)
        return;
    if (FDatabase) {
        auto &list = FDatabase->FTransactions;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (FDatabase->FDefaultTransaction == this)
            FDatabase->FDefaultTransaction = nullptr;
    }
    FDatabase = database;
    if (FDatabase) {
        FDatabase->FTransactions.push_back(this);
        // The first transaction linked to a database becomes its default.
        if (!FDatabase->FDefaultTransaction)
            FDatabase->FDefaultTransaction = this;
    }
}

QByteArray TIBTransaction::BuildTpb() const
{
    static const struct {
        const char *Name;
        unsigned char Tag;
    } kTags[] = {
        {"read_committed", isc_tpb_read_committed}, {"rec_version", isc_tpb_rec_version},
        {"no_rec_version", isc_tpb_no_rec_version}, {"nowait", isc_tpb_nowait},
        {"wait", isc_tpb_wait},                     {"concurrency", isc_tpb_concurrency},
        {"consistency", isc_tpb_consistency},       {"read", isc_tpb_read},
        {"write", isc_tpb_write},
    };
    TFbStatus st;
    IXpbBuilder *tpb = FbUtil()->getXpbBuilder(st.W(), IXpbBuilder::TPB, nullptr, 0);
    st.Check();
    QByteArray result;
    try {
        for (const QString &line : Params) {
            const QString name = line.trimmed().toLower();
            // Unknown lines are ignored, and a name given twice inserts its tag twice.
            for (const auto &tag : kTags)
                if (name == QLatin1String(tag.Name))
                    tpb->insertTag(st.W(), tag.Tag);
        }
        st.Check();
        result = XpbBytes(tpb, st);
    } catch (...) {
        tpb->dispose();
        throw;
    }
    tpb->dispose();
    return result;
}

void TIBTransaction::StartTransaction()
{
    if (FTransaction)
        throw EDatabaseError(QStringLiteral("Transaction is active"));
    // The database must be connected before a transaction can start.
    if (!FDatabase || !FDatabase->Connected())
        throw EDatabaseError(QStringLiteral("Database not open"));
    const QByteArray tpb = BuildTpb();
    TFbStatus st;
    ITransaction *transaction = FDatabase->FAttachment->startTransaction(
        st.W(), unsigned(tpb.size()), reinterpret_cast<const unsigned char *>(tpb.constData()));
    st.Check();
    FTransaction = transaction;
}

void TIBTransaction::EnsureStarted()
{
    if (!FTransaction)
        StartTransaction();
}

void TIBTransaction::Commit()
{
    if (!FTransaction)
        throw EDatabaseError(QStringLiteral("Transaction is not active"));
    TFbStatus st;
    FTransaction->commit(st.W());
    st.Check();
    FTransaction = nullptr;     // a successful commit releases the interface
}

void TIBTransaction::CommitRetaining()
{
    if (!FTransaction)
        throw EDatabaseError(QStringLiteral("Transaction is not active"));
    TFbStatus st;
    // The retaining form keeps the same handle, so FTransaction stays set.
    FTransaction->commitRetaining(st.W());
    st.Check();
}

void TIBTransaction::Rollback()
{
    if (!FTransaction)
        throw EDatabaseError(QStringLiteral("Transaction is not active"));
    TFbStatus st;
    FTransaction->rollback(st.W());
    st.Check();
    FTransaction = nullptr;
}

void TIBTransaction::RollbackRetaining()
{
    if (!FTransaction)
        throw EDatabaseError(QStringLiteral("Transaction is not active"));
    TFbStatus st;
    FTransaction->rollbackRetaining(st.W());
    st.Check();
}

void TIBTransaction::Forget()
{
    // The handle is released without a commit or rollback being sent.
    if (FTransaction)
        FTransaction->release();
    FTransaction = nullptr;
}

QByteArray TIBDatabaseInfo::Info(unsigned char item) const
{
    if (!Database || !Database->Connected())
        throw EDatabaseError(QStringLiteral("Database not open"));
    // The answer is laid out as the item byte, a two-byte little-endian length, then the data.
    unsigned char buffer[1024] = {};
    TFbStatus st;
    Database->Attachment()->getInfo(st.W(), 1, &item, sizeof buffer, buffer);
    st.Check();
    // Any other first byte means no usable answer for this item, so an empty array comes back.
    if (buffer[0] != item)
        return QByteArray();
    // Length bytes 0x04 0x00 give 4; the length is capped at 1021 so the copy stays inside the
    // buffer.
    const int length = buffer[1] | (buffer[2] << 8);
    return QByteArray(reinterpret_cast<const char *>(buffer + 3), qMin(length, int(sizeof buffer) - 3));
}

qint64 TIBDatabaseInfo::IntegerInfo(unsigned char item) const
{
    const QByteArray data = Info(item);
    qint64 value = 0;
    // Read little-endian: bytes {0x00, 0x10} give 0x1000 = 4096.
    for (int i = data.size() - 1; i >= 0; --i)
        value = (value << 8) | quint8(data[i]);
    return value;
}

namespace {

// Counted strings of an info answer: a count byte, then length-prefixed texts.
QStringList CountedStrings(const QByteArray &data)
{
    QStringList result;
    if (data.isEmpty())
        return result;
    // Example: {2, 3,'a','b','c', 2,'x','y'} gives ["abc","xy"]. The loop also stops when the
    // bytes run out before the count does.
    int at = 1;
    for (int n = quint8(data[0]); n > 0 && at < data.size(); --n) {
        const int length = quint8(data[at]);
        result << QString::fromUtf8(data.mid(at + 1, length));
        at += 1 + length;
    }
    return result;
}

} // namespace

// value(0) gives an empty string when the answer held no strings.
QString TIBDatabaseInfo::Version() const { return CountedStrings(Info(isc_info_version)).value(0); }
QString TIBDatabaseInfo::FirebirdVersion() const { return CountedStrings(Info(isc_info_firebird_version)).value(0); }
QString TIBDatabaseInfo::DBFileName() const { return CountedStrings(Info(isc_info_db_id)).value(0); }
// The site name is the second counted string of the same answer that gives the file name.
QString TIBDatabaseInfo::DBSiteName() const { return CountedStrings(Info(isc_info_db_id)).value(1); }
int TIBDatabaseInfo::ODSMajorVersion() const { return int(IntegerInfo(isc_info_ods_version)); }
int TIBDatabaseInfo::ODSMinorVersion() const { return int(IntegerInfo(isc_info_ods_minor_version)); }
qint64 TIBDatabaseInfo::CurrentMemory() const { return IntegerInfo(isc_info_current_memory); }
qint64 TIBDatabaseInfo::MaxMemory() const { return IntegerInfo(isc_info_max_memory); }
int TIBDatabaseInfo::PageSize() const { return int(IntegerInfo(isc_info_page_size)); }
int TIBDatabaseInfo::NumBuffers() const { return int(IntegerInfo(isc_info_num_buffers)); }
bool TIBDatabaseInfo::ForcedWrites() const { return IntegerInfo(isc_info_forced_writes) != 0; }
