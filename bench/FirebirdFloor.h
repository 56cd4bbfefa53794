#pragma once
// The database floor of the batch benchmark: the rows a run of the program stored, inserted again
// into a fresh copy of the database through Firebird's own interface alone, as the strongest plain
// program would: each statement prepared once, every value bound in the select's own message
// layout, history texts as blobs, one transaction and one commit per waybill. For a numbered
// template it also stores the settings file with the waybill's number before the waybill's rows, as
// the program stores its Config.ini: written, synced, renamed over the old one, the folder synced.
#include <firebird/Interface.h>

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace floor_rows {

using namespace Firebird;

// A status that throws with the engine's message.
class TStatus {
public:
    explicit TStatus(IMaster *master) : FStatus(master->getStatus()), FWrapper(FStatus) {}
    ~TStatus() { FStatus->dispose(); }
    CheckStatusWrapper *W() { return &FWrapper; }
    void Check(const char *what)
    {
        if (!(FWrapper.getState() & IStatus::STATE_ERRORS))
            return;
        char text[1024];
        fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text, &FWrapper);
        FWrapper.init();
        throw std::runtime_error(std::string(what) + ": " + text);
    }

private:
    IStatus *FStatus;
    CheckStatusWrapper FWrapper;
};

// The settings file the floor stores before each waybill of a numbered template: the program's own
// Config.ini bytes, the number's text at NumberAt replaced by each waybill's number.
struct TSettingsFile {
    QByteArray Path;          // the file; its folder is synced
    QByteArray Before, After; // the bytes around the number
    qint64 FirstNumber = 0;

    bool IsSet() const { return !Path.isEmpty(); }
    QByteArray Bytes(qint64 index) const { return Before + QByteArray::number(FirstNumber + index + 1) + After; }
};

// Syncs a folder, so the names written in it last.
inline bool SyncFolder(const QByteArray &folder)
{
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folderFd >= 0 && ::fsync(folderFd) == 0;
    if (folderFd >= 0)
        ::close(folderFd);
    return synced;
}

// Plain system calls, as the plainest program stores a file durably.
inline void StoreDurably(const QByteArray &path, const QByteArray &bytes)
{
    const QByteArray temporary = path + ".new";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("settings file: open");
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size())
                         && ::fdatasync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.constData(), path.constData()) != 0)
        throw std::runtime_error("settings file: write");
    if (!SyncFolder(path.left(path.lastIndexOf('/') + 1)))
        throw std::runtime_error("settings file: folder sync");
}

inline const unsigned char WriteTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                         isc_tpb_rec_version, isc_tpb_nowait};

inline IAttachment *Attach(IMaster *master, const QString &file)
{
    TStatus st(master);
    IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(st.W(), IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(st.W(), isc_dpb_lc_ctype, "UTF8");
    dpb->insertString(st.W(), isc_dpb_user_name, "SYSDBA");
    st.Check("dpb");
    IProvider *provider = master->getDispatcher();
    const QByteArray path = QFile::encodeName(file);
    IAttachment *attachment = provider->attachDatabase(st.W(), path.constData(), dpb->getBufferLength(st.W()),
                                                       dpb->getBuffer(st.W()));
    provider->release();
    dpb->dispose();
    st.Check("attach");
    return attachment;
}

// One row as the select gave it: its message buffer and the bytes of each blob column.
struct TRow {
    QByteArray Message;
    QHash<unsigned, QByteArray> Blobs;   // column index -> blob bytes (absent: NULL)
    qint64 Key = 0;                      // ID, or for a history row its LINKID
    int Kind = -1;                       // ITYPE of a PP_EXT_LETTER row
};

// Every row of one table in ID order, with the insert statement that puts such a row back.
struct TTable {
    QString Name;
    QString InsertSql;
    IMessageMetadata *Layout = nullptr;
    QList<unsigned> BlobColumns;
    QList<TRow> Rows;
    ~TTable()
    {
        if (Layout)
            Layout->release();
    }
};

inline qint64 IntegerAt(IMessageMetadata *layout, const QByteArray &message, unsigned column, CheckStatusWrapper *st)
{
    const char *data = message.constData() + layout->getOffset(st, column);
    qint16 null = 0;
    std::memcpy(&null, message.constData() + layout->getNullOffset(st, column), sizeof null);
    if (null)
        return 0;
    switch (layout->getType(st, column) & ~1u) {
    case SQL_SHORT: { qint16 v; std::memcpy(&v, data, 2); return v; }
    case SQL_LONG: { qint32 v; std::memcpy(&v, data, 4); return v; }
    case SQL_INT64: { qint64 v; std::memcpy(&v, data, 8); return v; }
    default: return 0;
    }
}

// Reads every row of the table (with its blobs) from the attachment.
inline std::unique_ptr<TTable> ReadTable(IMaster *master, IAttachment *attachment, const QString &name,
                                         const QString &keyColumn, const QString &kindColumn)
{
    TStatus st(master);
    auto table = std::make_unique<TTable>();
    table->Name = name;
    ITransaction *transaction = attachment->startTransaction(st.W(), sizeof WriteTpb, WriteTpb);
    st.Check("start");
    const QByteArray select = QStringLiteral("select * from %1 order by ID").arg(name).toUtf8();
    IStatement *statement = attachment->prepare(st.W(), transaction, 0, select.constData(), 3,
                                                IStatement::PREPARE_PREFETCH_METADATA);
    st.Check("prepare select");
    IMessageMetadata *layout = statement->getOutputMetadata(st.W());
    st.Check("metadata");
    table->Layout = layout;
    const unsigned count = layout->getCount(st.W());
    QStringList columns, marks;
    unsigned keyIndex = 0, kindIndex = ~0u;
    for (unsigned index = 0; index < count; ++index) {
        const QString column = QString::fromUtf8(layout->getField(st.W(), index));
        columns << column;
        marks << QStringLiteral("?");
        if (column.compare(keyColumn, Qt::CaseInsensitive) == 0)
            keyIndex = index;
        if (column.compare(kindColumn, Qt::CaseInsensitive) == 0)
            kindIndex = index;
        if ((layout->getType(st.W(), index) & ~1u) == SQL_BLOB)
            table->BlobColumns << index;
    }
    table->InsertSql = QStringLiteral("insert into %1 (%2) values (%3)")
                           .arg(name, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    IResultSet *cursor = statement->openCursor(st.W(), transaction, nullptr, nullptr, layout, 0);
    st.Check("open");
    QByteArray message(int(layout->getMessageLength(st.W())), '\0');
    while (cursor->fetchNext(st.W(), message.data()) == IStatus::RESULT_OK) {
        TRow row;
        row.Message = message;
        row.Key = IntegerAt(layout, message, keyIndex, st.W());
        if (kindIndex != ~0u)
            row.Kind = int(IntegerAt(layout, message, kindIndex, st.W()));
        for (unsigned column : table->BlobColumns) {
            qint16 null = 0;
            std::memcpy(&null, message.constData() + layout->getNullOffset(st.W(), column), sizeof null);
            if (null)
                continue;
            ISC_QUAD id;
            std::memcpy(&id, message.constData() + layout->getOffset(st.W(), column), sizeof id);
            IBlob *blob = attachment->openBlob(st.W(), transaction, &id, 0, nullptr);
            st.Check("open blob");
            QByteArray bytes;
            char chunk[32768];
            unsigned got = 0;
            for (;;) {
                const int result = blob->getSegment(st.W(), sizeof chunk, chunk, &got);
                if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT)
                    break;
                bytes.append(chunk, int(got));
            }
            blob->close(st.W());
            st.Check("read blob");
            row.Blobs.insert(column, bytes);
        }
        table->Rows << row;
    }
    st.Check("fetch");
    cursor->close(st.W());
    statement->free(st.W());
    transaction->commit(st.W());
    st.Check("end of read");
    return table;
}

// The floor itself: prepares the inserts on the attachment, then puts the rows back one waybill per
// transaction (its recipient row, the waybill row and its history row, then its sender row); with a
// settings file, each waybill's number is stored in it first.
class TInserter {
public:
    TInserter(IMaster *master, IAttachment *attachment, const TTable &letters, const TTable &histories,
              const TSettingsFile &settings = TSettingsFile())
        : FMaster(master), FAttachment(attachment), FLetters(letters), FHistories(histories), FSettings(settings)
    {
        for (qsizetype index = 0; index < histories.Rows.size(); ++index)
            FHistoryOf.insert(histories.Rows[index].Key, index);
        TStatus st(master);
        ITransaction *transaction = attachment->startTransaction(st.W(), sizeof WriteTpb, WriteTpb);
        st.Check("start");
        FLetterInsert = Prepare(transaction, letters.InsertSql);
        FHistoryInsert = Prepare(transaction, histories.InsertSql);
        transaction->commit(st.W());
        st.Check("commit of the prepares");
    }
    ~TInserter()
    {
        TStatus st(FMaster);
        for (IStatement *statement : {FLetterInsert, FHistoryInsert})
            if (statement)
                statement->free(st.W());
    }

    // Every row, committed waybill by waybill; the number of commits.
    int Run()
    {
        TStatus st(FMaster);
        int commits = 0;
        ITransaction *transaction = nullptr;
        const auto begin = [&] {
            if (!transaction) {
                transaction = FAttachment->startTransaction(st.W(), sizeof WriteTpb, WriteTpb);
                st.Check("start");
            }
        };
        const QList<TRow> &rows = FLetters.Rows;
        qint64 waybills = 0;
        for (qsizetype index = 0; index < rows.size(); ++index) {
            // A waybill's recipient row comes first: its number is stored before any of its rows.
            if (FSettings.IsSet() && !transaction)
                StoreDurably(FSettings.Path, FSettings.Bytes(waybills++));
            begin();
            Insert(transaction, FLetterInsert, FLetters, rows[index]);
            if (rows[index].Kind != 1)
                continue;
            if (const auto found = FHistoryOf.constFind(rows[index].Key); found != FHistoryOf.constEnd())
                Insert(transaction, FHistoryInsert, FHistories, FHistories.Rows[*found]);
            // The waybill's sender row, when it has one, goes with it.
            if (index + 1 < rows.size() && rows[index + 1].Kind == 2)
                Insert(transaction, FLetterInsert, FLetters, rows[++index]);
            transaction->commit(st.W());
            st.Check("commit");
            transaction = nullptr;
            ++commits;
        }
        if (transaction) {
            transaction->commit(st.W());
            st.Check("commit");
            ++commits;
        }
        return commits;
    }

private:
    IStatement *Prepare(ITransaction *transaction, const QString &sql)
    {
        TStatus st(FMaster);
        const QByteArray text = sql.toUtf8();
        IStatement *statement = FAttachment->prepare(st.W(), transaction, 0, text.constData(), 3, 0);
        st.Check("prepare insert");
        return statement;
    }

    void Insert(ITransaction *transaction, IStatement *statement, const TTable &table, const TRow &row)
    {
        TStatus st(FMaster);
        FMessage = row.Message;
        for (auto blob = row.Blobs.constBegin(); blob != row.Blobs.constEnd(); ++blob) {
            ISC_QUAD id{};
            IBlob *created = FAttachment->createBlob(st.W(), transaction, &id, 0, nullptr);
            st.Check("create blob");
            const QByteArray &bytes = blob.value();
            for (qsizetype at = 0; at < bytes.size(); at += 32768)
                created->putSegment(st.W(), unsigned(qMin<qsizetype>(32768, bytes.size() - at)), bytes.constData() + at);
            created->close(st.W());
            st.Check("write blob");
            std::memcpy(FMessage.data() + table.Layout->getOffset(st.W(), blob.key()), &id, sizeof id);
        }
        statement->execute(st.W(), transaction, table.Layout, FMessage.data(), nullptr, nullptr);
        st.Check("insert");
    }

    IMaster *FMaster;
    IAttachment *FAttachment;
    const TTable &FLetters;
    const TTable &FHistories;
    const TSettingsFile &FSettings;
    QHash<qint64, qsizetype> FHistoryOf;
    IStatement *FLetterInsert = nullptr;
    IStatement *FHistoryInsert = nullptr;
    QByteArray FMessage;
};

} // namespace floor_rows
