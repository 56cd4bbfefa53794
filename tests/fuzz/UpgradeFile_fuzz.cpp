// An upgrade file (*.ZQUlmo) as Ulmo finds it in its folder: the load with its checks, the file list,
// every header field and text, both scripts cut into statements and the database name resolved.
#include "FuzzSupport.h"

#include "UlmoUpgrade.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    static const QString folder = [] {
        QDir().mkpath(FuzzFolder() + "update");
        return FuzzFolder() + "update";
    }();
    const QByteArray bytes = FuzzBytes(data, size);
    // The splitter also meets text that never came through a well-formed file.
    (void)SplitSqlStatements(QString::fromUtf8(bytes));
    QFile file(folder + "/input.ZQUlmo");
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
    }
    std::vector<UlmoFileRec> list;
    LoadUpgradeFiles(folder, QStringLiteral("*.ZQUlmo"), list, [](const QString &) {});
    (void)FillFileList(list);
    (void)CheckFileSequence(list);
    for (const UlmoFileRec &rec : list) {
        if (!UlmoFileRec::IsWellFormed(rec.Bytes))
            __builtin_trap();
        (void)rec.Version();
        (void)rec.MainBlockOffset();
        (void)rec.SequenceNumber();
        (void)rec.GroupFlag();
        (void)rec.SecondText();
        (void)rec.Description();
        (void)rec.MainBlockPosition();
        (void)rec.GroupBlockPosition();
        (void)SplitSqlStatements(rec.MainScript());
        (void)SplitSqlStatements(rec.GroupScript());
        // A name from the file never leads out of the program's db folder.
        QString path;
        const QString databases = FuzzFolder() + "db/";
        if (UpgradeDatabasePath(rec.DatabaseName(), path)
            && (!path.startsWith(databases) || path.mid(databases.size()).contains(u'/')))
            __builtin_trap();
        (void)CompareBySequence(&rec, &rec);
    }
    return 0;
}
