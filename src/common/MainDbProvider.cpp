/*
 * Serves datasets that fetch through a hook table, using queries on the main database connection.
 * Four callbacks are installed, sharing one static state keyed by each dataset's 16-byte id.
 * Register records the object that gets events for an id. Request runs the SQL and, when one row
 * is wanted, stores a result builder under the id. Fetch builds that stored result, and Unregister
 * drops both entries. Events are posted, so receivers handle them from their event loop.
 */
#include "MainDbProvider.h"

#include "FileLog.h"
#include "FireBirdDb.h"
#include "WenkProvider.h"
#include "WenkSqlDb.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <map>

namespace {

using TId = QByteArray;

// Datasets known by their id, and the result each one has not fetched yet.
struct TProviderState {
    // A QPointer becomes null when its receiver is destroyed, so Post then skips it.
    std::map<TId, QPointer<QObject>> Receivers;
    std::map<TId, std::unique_ptr<TFetchResultBuilder>> Results;
};

TProviderState &State()
{
    static TProviderState state;
    return state;
}

TId IdOf(const quint8 *id)
{
    return TId(reinterpret_cast<const char *>(id), 16);
}

void Post(QObject *receiver, int type)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new QEvent(QEvent::Type(type)));
}

const void *Fetch(const quint8 *id)
{
    const auto found = State().Results.find(IdOf(id));
    // Null while no result has been stored for the id.
    return found == State().Results.end() || !found->second ? nullptr : found->second->Build();
}

void Register(TCustomWenkMemoryData *, QObject *receiver, const quint8 *id)
{
    State().Receivers[IdOf(id)] = receiver;
}

void Unregister(const quint8 *id)
{
    State().Receivers.erase(IdOf(id));
    State().Results.erase(IdOf(id));
}

void Request(const char16_t *sql, qint32 byteLength, quint32 rowsWanted, quint32, quint32, quint32,
             const quint8 *id)
{
    const TId key = IdOf(id);
    // The length is in bytes and is halved into UTF-16 units: 10 bytes give 5 characters; a
    // negative length gives an empty text.
    const QString text = QString::fromUtf16(sql, qMax(byteLength, 0) / 2);
    // operator[] inserts a null receiver for an unregistered id, so no events are posted for it.
    QObject *receiver = State().Receivers[key];
    // Only the text LastSqlError gains during this request is logged, taken from this size on.
    const qsizetype errorStart = LastSqlError.size();
    TFireBirdQuery *query = NewQuery();
    bool loaded = false;
    if (rowsWanted == 1) {
        if (OpenSql(query, text, true)) {
            try {
                State().Results[key] = TFetchResultBuilder::FromDataSet(*query);
                loaded = true;
            } catch (const std::exception &error) {
                LastSqlError += QStringLiteral("\r\n") + ExceptionMessage(error);
            }
        }
    } else {
        ExecSql(query, text, true);
    }
    FreeQuery(query);
    if (LastSqlError.size() > errorStart)
        LogError(QStringLiteral("数据服务执行失败:") + LastSqlError.mid(errorStart) + QStringLiteral("\r\n") + text);
    if (loaded)
        Post(receiver, ProviderDataReadyEvent);
    // Posted whether or not the SQL failed.
    Post(receiver, ProviderDoneEvent);
}

} // namespace

void InstallMainDbProvider()
{
    // Zero-initialised so slots without a callback stay null.
    TProviderHook table[ProviderHookCount] = {};
    table[phFetch] = reinterpret_cast<TProviderHook>(&Fetch);
    table[phRegister] = reinterpret_cast<TProviderHook>(&Register);
    table[phUnregister] = reinterpret_cast<TProviderHook>(&Unregister);
    table[phRequest] = reinterpret_cast<TProviderHook>(&Request);
    InstallProviderHooks(table, ProviderHookCount, 0);
}

void UninstallMainDbProvider()
{
    const TProviderHook none[ProviderHookCount] = {};
    InstallProviderHooks(none, ProviderHookCount, 0);
    State().Receivers.clear();
    State().Results.clear();
}
