#pragma once
#include "IBDatabase.h"
#include "StringList.h"

#include <functional>

// Runs an SQL script statement by statement on a database and transaction. Understands
// comments, SET TERM, SET SQL DIALECT (3 only), SET AUTODDL, SET NAMES (ignored), COMMIT and
// ROLLBACK [WORK] [RETAIN]. With AutoDDL each DDL statement is committed (retaining) so the
// next statements see the new objects.
class TIBScript {
public:
    // One statement of a script, with the line where it starts (0-based).
    struct TStatement {
        QString Text;
        int Line = 0;
    };
    using TErrorEvent = std::function<void(TIBScript *, const EDatabaseError &error, const QString &sql,
                                           int line, bool &ignore)>;

    virtual ~TIBScript() = default;

    TIBDatabase *Database = nullptr;
    TIBTransaction *Transaction = nullptr;
    bool AutoDDL = true;
    QString Terminator = QStringLiteral(";");
    TErrorEvent OnError;            // set ignore to go on with the next statement

    TStringList &Script() { return FScript; }
    const TStringList &Script() const { return FScript; }
    void SetScriptText(const QString &text) { FScript.SetText(text); }

    // Runs every statement in order; a failure raises unless OnError ignores it.
    void ExecuteScript();
    int StatementsRun() const { return FStatementsRun; }

    // The statements of a script text as the runner sees them, SET TERM applied.
    static std::vector<TStatement> Split(const QString &text, const QString &terminator = QStringLiteral(";"));

private:
    bool RunCommand(const QString &statement);

    TStringList FScript;
    int FStatementsRun = 0;
};
