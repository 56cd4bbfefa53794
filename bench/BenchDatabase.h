#pragma once
#include "FireBirdDb.h"

#include <QString>
#include <QVariantList>

// Runs one statement on the open main database and commits it; `blobText`, when given, is bound to
// the parameter :Blob. Parameters are checked only when some are given, since PSQL bodies name their
// variables with ":".
inline void ExecBenchSql(const QString &sql, const QVariantList &params = {}, const QString &blobText = QString())
{
    TFireBirdQuery *query = NewQuery();
    query->ParamCheck = !params.isEmpty();
    query->SetSQLText(sql);
    query->Params().SetValues(params);
    if (!blobText.isNull())
        query->ParamByName(QStringLiteral("Blob"))->SetAsBlob(blobText.toLatin1());
    query->ExecSQL();
    query->Transaction->Commit();
    FreeQuery(query);
}
