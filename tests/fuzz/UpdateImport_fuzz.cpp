// A file in the update folder as the main window's start takes it (ImportUpdateTemplates): the
// file's size held against the lengths its header gives, the record checked and read, and a template
// of a new title imported quietly into the database copy (the rows it adds are removed again, so the
// copy stays small).
#include "FuzzSupport.h"

#include "ConfigIni.h"
#include "FireBirdDb.h"
#include "IniFile.h"
#include "Main.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    OpenCopiedMainDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartFuzzProcess();
    static const qint64 lastCategory = [] {
        OpenCopiedMainDatabase();
        QDir().mkpath(FuzzFolder() + QStringLiteral("update"));
        qint64 last = 0;
        TFireBirdQuery *query = NewQuery();
        if (OpenSql(query, QStringLiteral("select coalesce(max(ID), 0) as LAST from PP_List"), false))
            last = query->FieldByName(QStringLiteral("LAST"))->AsLargeInt();
        FreeQuery(query);
        return last;
    }();
    static TFrmMain *main = new TFrmMain;   // lives as long as the process, as the window does
    const QString path = FuzzFolder() + QStringLiteral("update/input.qelv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(FuzzBytes(data, size));
    file.close();
    GetConfigIni()->WriteInteger(QStringLiteral("update"), QStringLiteral("load"), 1);
    main->ImportUpdateTemplates();
    TFireBirdQuery *query = NewQuery();
    const bool imported = OpenSql(query, QStringLiteral("select count(*) as N from PP_Items"), false)
                          && query->FieldByName(QStringLiteral("N"))->AsLargeInt() > 0;
    FreeQuery(query);
    if (imported) {
        ExecSqlCommit(QStringLiteral("delete from PP_CustomData"));
        ExecSqlCommit(QStringLiteral("delete from PP_Items"));
        ExecSqlCommit(QStringLiteral("delete from PP_List where ID > ?"), {lastCategory});
    }
    return 0;
}
