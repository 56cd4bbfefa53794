/*
 * Runs an SQL script by first cutting its text into statements and then executing them one at a
 * time. Split walks the text character by character. It keeps quoted text whole, drops comments,
 * cuts at the current terminator, applies SET TERM itself and records the line where each
 * statement starts. ExecuteScript passes each statement to RunCommand, which handles client-side
 * commands by changing AutoDDL or the transaction. Everything else goes through one query on the
 * script's database and transaction, and a failure goes to OnError and stops the run unless the
 * handler sets ignore.
 */
#include "IBScript.h"

#include "IBQuery.h"

#include <QRegularExpression>
#include <ibase.h>

std::vector<TIBScript::TStatement> TIBScript::Split(const QString &text, const QString &terminator)
{
    // Matched against a whole trimmed statement: with ";" as terminator, "SET TERM ^ ;" yields the
    // statement "SET TERM ^", which is not returned, and later text is cut at "^".
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    std::vector<TStatement> result;
    QString term = terminator;
    QString current;
    int line = 0;
    // -1 means no visible character yet; the first quote or non-space character sets it, so
    // leading blank lines and comments do not shift the reported line.
    int startLine = -1;
    const int n = int(text.size());
    int i = 0;
    auto finish = [&] {
        const QString statement = current.trimmed();
        current.clear();
        if (statement.isEmpty())
            return;
        const QRegularExpressionMatch match = setTerm.match(statement);
        if (match.hasMatch())
            term = match.captured(1);
        else
            result.push_back({statement, startLine < 0 ? line : startLine});
        startLine = -1;
    };
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        // Quoted text is copied whole, so a terminator or comment sign inside quotes never cuts
        // the statement; a doubled quote as in 'it''s' stays inside. An unclosed quote takes the
        // rest of the script.
        if (c == '\'' || c == '"') {
            if (startLine < 0)
                startLine = line;
            int j = i + 1;
            while (j < n) {
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const QString quoted = text.mid(i, j + 1 - i);
            line += int(quoted.count('\n'));
            current += quoted;
            i = j + 1;
        } else if (c == '-' && next == '-') {
            // The newline is left for the last branch so it is still counted.
            while (i < n && text[i] != '\n')
                ++i;
        } else if (c == '/' && next == '*') {
            int j = text.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            line += int(text.mid(i, j - i).count('\n'));
            current += ' ';
            i = j;
        } else if (!term.isEmpty() && text.mid(i, term.size()).compare(term, Qt::CaseInsensitive) == 0) {
            finish();
            i += int(term.size());
        } else {
            if (c == '\n')
                ++line;
            else if (startLine < 0 && !c.isSpace())
                startLine = line;
            current += c;
            ++i;
        }
    }
    // Text after the last terminator is a statement too.
    finish();
    return result;
}

bool TIBScript::RunCommand(const QString &statement)
{
    // Spacing and case do not matter: "set  autoddl\n on" becomes "SET AUTODDL ON".
    const QString words = statement.simplified().toUpper();
    static const QRegularExpression dialect(QStringLiteral("^SET\\s+SQL\\s+DIALECT\\s+(\\d+)$"));
    const QRegularExpressionMatch match = dialect.match(words);
    if (match.hasMatch()) {
        if (match.captured(1) != QLatin1String("3"))
            throw EDatabaseError(QStringLiteral("SQL dialect %1 is not supported").arg(match.captured(1)));
        return true;
    }
    if (words == "SET AUTODDL ON" || words == "SET AUTO ON" || words == "SET AUTODDL") {
        AutoDDL = true;
        return true;
    }
    if (words == "SET AUTODDL OFF" || words == "SET AUTO OFF") {
        AutoDDL = false;
        return true;
    }
    if (words.startsWith(QLatin1String("SET NAMES ")))
        return true;
    // COMMIT, COMMIT RETAIN and ROLLBACK are skipped rather than failing when no transaction is
    // active.
    if (words == "COMMIT" || words == "COMMIT WORK") {
        if (Transaction->InTransaction())
            Transaction->Commit();
        return true;
    }
    if (words == "COMMIT RETAIN" || words == "COMMIT WORK RETAIN") {
        if (Transaction->InTransaction())
            Transaction->CommitRetaining();
        return true;
    }
    if (words == "ROLLBACK" || words == "ROLLBACK WORK") {
        if (Transaction->InTransaction())
            Transaction->Rollback();
        return true;
    }
    return false;
}

void TIBScript::ExecuteScript()
{
    if (!Database || !Transaction)
        throw EDatabaseError(QStringLiteral("Database or transaction not assigned"));
    FStatementsRun = 0;
    TIBQuery query;
    query.Database = Database;
    query.Transaction = Transaction;
    query.ParamCheck = false;
    // SET TERM in the script changes only the splitting, never the Terminator member.
    for (const TStatement &statement : Split(FScript.Text(), Terminator)) {
        try {
            if (!RunCommand(statement.Text)) {
                query.SetSQLText(statement.Text);
                query.ExecSQL();
                if (AutoDDL && query.StatementType() == isc_info_sql_stmt_ddl)
                    Transaction->CommitRetaining();
            }
            // Client-side commands are counted too; a statement whose error was ignored is not.
            ++FStatementsRun;
        } catch (const EDatabaseError &error) {
            bool ignore = false;
            if (OnError)
                OnError(this, error, statement.Text, statement.Line, ignore);
            if (!ignore)
                throw;
        }
    }
}
