// Build step: creates one database file and runs SQL scripts on it through the program's own
// script runner. A file already under the name is the user's and is never replaced.
// Usage: MakeDatabase <database file> <script>...
#include "FireBirdDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: MakeDatabase <database file> <script>...\n");
        return 2;
    }
    const QString target = QFileInfo(args[1]).absoluteFilePath();
    // Built beside the target and moved in place at the end: a failed build leaves no half file.
    const QString building = target + QStringLiteral(".building");
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        std::fprintf(stderr, "MakeDatabase: %s is there already and is left as it is\n", qPrintable(target));
        return 1;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(building);
    int code = 0;
    {
        TFireBirdConnect database;
        TFireBirdTransaction transaction;
        database.DatabaseName = building;
        database.Params = QStringList{QStringLiteral("lc_ctype=UTF8"), QStringLiteral("user_name=SYSDBA")};
        database.SetDefaultTransaction(&transaction);
        QString current;
        try {
            database.CreateDatabase(16384, QStringLiteral("UTF8"), 3);
            TFireBirdSqlScript script;
            script.Database = &database;
            script.Transaction = &transaction;
            for (int i = 2; i < args.size(); ++i) {
                current = args[i];
                QFile file(current);
                if (!file.open(QIODevice::ReadOnly))
                    throw EDatabaseError(QStringLiteral("cannot read the script"));
                script.SetScriptText(QString::fromUtf8(file.readAll()));
                script.ExecuteScript();
            }
            if (transaction.InTransaction())
                transaction.Commit();
            database.Close();
        } catch (const std::exception &error) {
            std::fprintf(stderr, "MakeDatabase: %s: %s\n", qPrintable(current.isEmpty() ? target : current),
                         ExceptionMessage(error).toUtf8().constData());
            code = 1;
        }
    }
    ShutdownFirebird();
    // The move refuses a name that came meanwhile: nothing of the user's is overwritten.
    if (code == 0) {
        QFile moved(building);
        if (!moved.rename(target)) {
            std::fprintf(stderr, "MakeDatabase: cannot move the file to %s: %s\n", qPrintable(target),
                         qPrintable(moved.errorString()));
            code = 1;
        }
    }
    QFile::remove(building);
    return code;
}
