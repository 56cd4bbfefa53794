#include "Main.h"

#include "AppGlobals.h"
#include "CommFun.h"
#include "DesignedControls.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "FormatSettings.h"
#include "HistoryStatementRunner.h"
#include "MessageBoxes.h"
#include "PrintRecords.h"
#include "ProgramOptions.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"
#include "StoredValues.h"

#include <QSet>
#include <memory>
#include <optional>

namespace {

IQELVDBStore *StoreOf(QWidget *control)
{
    auto *element = dynamic_cast<IQELVElment *>(control);
    IQELVDesign *design = element ? element->GetDesign() : nullptr;
    return design ? Supports<IQELVDBStore>(design) : nullptr;
}

QString ColumnName(int column)
{
    return QStringLiteral("Value_") + QString::number(column);
}

// A text cut to the longest the column and the longest-value option allow.
QString CutText(const QString &text, int length)
{
    return text.size() >= length ? text.left(qMax(0, length)) : text;
}

// Throws away what the main transaction holds: the rows of the page being written, none of them
// committed yet.
void RollbackMain()
{
    try {
        if (MainTransaction && MainTransaction->InTransaction())
            MainTransaction->Rollback();
    } catch (const std::exception &error) {
        LogError(QStringLiteral("SaveExtLetter: rollback: ") + QString::fromUtf8(error.what()));
    }
}

THistoryStatementRunner statementRunner;

// How one row ended in the main transaction.
enum class TRowOutcome {
    Written,   // in the transaction, waiting for the page's commit
    Undone,    // not written, and the transaction holds what it held before the row
    Unknown,   // not written, and its savepoint could not be rolled back to: the transaction may
               // hold part of the row, so only a rollback of the whole transaction is sound
};

// One PP_EXT_LETTER row (and, for a waybill, its history row) inside the savepoint EXT_LETTER_ROW,
// without commit. Raises only where the statement setting the savepoint or rolling back to it raised.
TRowOutcome WriteExtLetterRow(const QString &title, const QStringList &columnsA, const QStringList &columnsB,
                              const QVariantList &valuesA, const QVariantList &valuesB, int linkId, int kind,
                              const std::function<QString()> &printData, bool preview, QString &failure)
{
    failure.clear();
    LastSqlError.clear();
    // Nothing of the row has run yet: the transaction is as it was.
    if (!RunHistoryStatement(QStringLiteral("savepoint EXT_LETTER_ROW")))
        return TRowOutcome::Undone;
    bool ok = true;
    try {
        const qint64 id = ExtLetterIdSource(QStringLiteral("GEN_PP_EXTDATA_ID"));
        if (id < 0) {
            ok = false;
            failure = QStringLiteral("\r\n获取流水号失败!");
        }
        if (ok) {
            // Every value is bound; only the column names, which come from store flags, are spelt out.
            const QStringList columns = columnsA + columnsB;
            QVariantList params = valuesA + valuesB;
            QString placeholders;
            for (qsizetype index = 0; index < columns.size(); ++index)
                placeholders += QStringLiteral("?, ");
            const QString storedTitle = CutText(title, qMin(MaxStoreTextLen, 255));
            params << id << AppId << CurrentOperatorId << (preview ? 1 : 0) << kind << storedTitle << linkId;
            const QString insertLetter =
                QStringLiteral("insert into PP_EXT_LETTER (")
                + (columns.isEmpty() ? QString() : columns.join(QStringLiteral(", ")) + QStringLiteral(", "))
                + QStringLiteral("ID, InnerID, AppId, OpCode, PrintID, ExtId, iType, CreateDateTime, Status, Title, TitleId) Values (")
                + placeholders + QStringLiteral("?, UUID_TO_CHAR(GEN_UUID()), ?, ?, 0, ?, ?, Current_timestamp, 0, ?, ?)");
            ok = RunHistoryStatement(insertLetter, params);
            if (ok && kind == 1) {
                const QString history = printData();
                const QString innerId = QString::fromLatin1(GetCommFun()->GetID());
                ok = RunHistoryStatement(
                    QStringLiteral("insert into PP_PrintHistory (ID, innerid, Title, PrintData, isGZip, OPID, OPNAME, "
                                   "CREATEDATE, LinkId) Values (Gen_Id(GEN_PP_PRINTHISTORY_ID, 1), ?, ?, ?, 1, ?, ?, "
                                   "Current_timestamp, ?)"),
                    {innerId, title, history, CurrentOperatorId, SqlSafeText(CurrentOperatorName, false), id});
            }
        }
    } catch (const std::exception &error) {
        ok = false;
        failure = QStringLiteral("\r\n") + QString::fromUtf8(error.what());
    }
    if (ok)
        return TRowOutcome::Written;
    // A waybill row may be in without its history row: only the savepoint takes it out alone.
    return RunHistoryStatement(QStringLiteral("rollback to savepoint EXT_LETTER_ROW")) ? TRowOutcome::Undone
                                                                                      : TRowOutcome::Unknown;
}

} // namespace

QString StoredNumberText(const TDataStoreValue &value)
{
    switch (value.ValueType) {
    case svtBoolean: return QString::number(value.BoolValue ? 1 : 0);
    case svtInteger: return QString::number(value.IntValue);
    case svtInt64: return Format(QStringLiteral("%f"), {double(value.Int64Value) / 10000.0});
    case svtFloat: return Format(QStringLiteral("%f"), {value.FloatValue});
    case svtDateTime: return SqlSafeText(FormatPrintDate(true, value.DateTimeValue), false);
    default: return QString();
    }
}

void SetHistoryStatementRunner(THistoryStatementRunner runner)
{
    statementRunner = std::move(runner);
}

bool RunHistoryStatement(const QString &sql, const QVariantList &params)
{
    if (statementRunner)
        return statementRunner(sql, params);
    // Each statement is kept prepared: a batch runs the same ones for every page.
    return ExecSql(KeptStatementQuery(sql), sql, false, params);
}

std::function<qint64(const QString &)> ExtLetterIdSource = NextGeneratorValue;
std::function<QString(const QByteArray &, bool)> HistoryRecordEncoder = EncodeHistoryRecord;
std::function<void()> BeforeRecordRowsCommit;

TStoredValueTexts TFrmMain::CollectStoredValues()
{
    TStoredValueTexts texts;
    // Two flags can name one column (1 and 1001): only the first control of a column is stored.
    QSet<int> seenColumns;
    for (const QPointer<QWidget> &entry : ControlList()) {
        IQELVDBStore *store = StoreOf(entry.data());
        if (!store)
            continue;
        const int flag = store->GetDbStoreFlag();
        if (flag < 1)
            continue;
        TDataStoreValue value;
        store->GetStoreValue(value);
        if (!store->CanStore())
            continue;
        const int column = StoreFlagToColumn(flag);
        // The key and title columns are the writer's own.
        if (column == 29 || column == 30 || seenColumns.contains(column))
            continue;
        seenColumns.insert(column);

        if (value.ValueType != svtText) {
            if (value.ValueType < svtBoolean || value.ValueType > svtDateTime)
                continue;
            const QString text = StoredNumberText(value);
            if (column < 36) {
                texts.ColumnsA << ColumnName(column);
                texts.ValuesA << text;
            } else {
                texts.ColumnsB << ColumnName(column);
                texts.ValuesB << text;
            }
            continue;
        }
        const QString text = value.TextValue;
        const QString columnText = SqlSafeText(CutText(text, ColumnTextLength(column)), false);
        if (column < 36) {
            texts.ColumnsA << ColumnName(column);
            texts.ValuesA << columnText;
        } else if (column <= 89 || column == 130) {
            texts.ColumnsB << ColumnName(column);
            texts.ValuesB << columnText;
        }
        if (IsSenderFlag(flag)) {
            texts.SenderColumns << ColumnName(column);
            texts.SenderValues << SqlSafeText(CutText(text, qMin(MaxStoreTextLen, ColumnTextLength(column))), false);
            texts.SenderKey += text;
        }
        if (IsRecipientKeyFlag(flag))
            texts.RecipientKey += text;
    }
    if (CurrentPage) {
        const QString title = SqlSafeText(CutText(CurrentPage->Title, qMin(MaxStoreTextLen, ColumnTextLength(30))), false);
        texts.ColumnsA << ColumnName(30) << ColumnName(29);
        texts.ValuesA << title << Md5LowerOfText(texts.RecipientKey);
        texts.SenderColumns << ColumnName(30) << ColumnName(29);
        texts.SenderValues << title << Md5LowerOfText(texts.SenderKey);
    }
    return texts;
}

bool TFrmMain::SaveExtLetter(const QString &title, const QStringList &columnsA, const QStringList &columnsB,
                             const QVariantList &valuesA, const QVariantList &valuesB, int linkId, int kind,
                             const QByteArray &pageRecord, bool preview, bool commit)
{
    if (BoNoPrintRecords)
        return true;
    return SaveExtLetterText(title, columnsA, columnsB, valuesA, valuesB, linkId, kind,
                             [&pageRecord, kind] { return kind == 1 ? HistoryRecordEncoder(pageRecord, true) : QString(); },
                             preview, commit);
}

bool TFrmMain::SaveExtLetterText(const QString &title, const QStringList &columnsA, const QStringList &columnsB,
                                 const QVariantList &valuesA, const QVariantList &valuesB, int linkId, int kind,
                                 const std::function<QString()> &printData, bool preview, bool commit)
{
    if (BoNoPrintRecords)
        return true;
    // The waybill row and its history row stay together or not at all, on every way out: a row that
    // fails (no id, a statement refused, an exception) is undone alone at its savepoint; where that
    // cannot be done, the transaction is rolled back whole.
    QString failure;
    TRowOutcome outcome = TRowOutcome::Unknown;
    try {
        outcome = WriteExtLetterRow(title, columnsA, columnsB, valuesA, valuesB, linkId, kind, printData, preview, failure);
    } catch (const std::exception &error) {
        failure += QStringLiteral("\r\n") + QString::fromUtf8(error.what());
    }
    if (outcome == TRowOutcome::Unknown)
        RollbackMain();
    const bool ok = outcome == TRowOutcome::Written;
    bool committed = true;
    if (commit) {
        try {
            if (MainTransaction->InTransaction())
                MainTransaction->Commit();
        } catch (const std::exception &error) {
            committed = false;
            LastSqlError += QStringLiteral("\r\n") + QString::fromUtf8(error.what());
            RollbackMain();
        }
    }
    if (!ok || !committed)
        ShowError(QStringLiteral("保存打印记录错误") + failure + LastSqlError);
    return ok && committed;
}

bool TFrmMain::WriteRecordRows(TPrintRecordRows &rows)
{
    const TStoredValueTexts &stored = rows.Stored;
    // The page's rows go in with one commit, nothing of them committed before it: the recipient's row
    // if new, the waybill row with its history row, a new sender's row. The recipient's and the
    // sender's rows never take the waybill row with them: a row that fails is undone alone at its
    // savepoint; when that savepoint cannot be rolled back to, or the database refuses the commit
    // with the row in it, the transaction is rolled back and the page's rows are written again
    // without it. The user is told of every row left out.
    enum { Recipient, Waybill, Sender, RowKinds };
    bool wanted[RowKinds] = {ExtLetterIsNew(stored.RecipientKey, 0), true, ExtLetterIsNew(stored.SenderKey, 2)};
    // The history text is made once, though the rows may be written again.
    std::optional<QString> history;
    const std::function<QString()> printData = [&] {
        if (!history)
            history = rows.PrintData();
        return *history;
    };
    const std::function<QString()> noPrintData = [] { return QString(); };
    QString failures;
    const auto tell = [&failures] { ShowError(QStringLiteral("保存打印记录错误") + failures); };
    // Each round after the first leaves out one more row, so there are at most four.
    for (;;) {
        bool written[RowKinds] = {false, false, false};
        bool rollBack = false;
        for (int kind = Recipient; kind < RowKinds && !rollBack; ++kind) {
            if (!wanted[kind])
                continue;
            const bool sender = kind == Sender;
            QString failure;
            TRowOutcome outcome = TRowOutcome::Unknown;
            try {
                outcome = WriteExtLetterRow(rows.Title, sender ? stored.SenderColumns : stored.ColumnsA,
                                            sender ? QStringList() : stored.ColumnsB, sender ? stored.SenderValues : stored.ValuesA,
                                            sender ? QVariantList() : stored.ValuesB, rows.LinkId, kind,
                                            kind == Waybill ? printData : noPrintData, rows.Preview, failure);
            } catch (const std::exception &error) {
                LogError(QStringLiteral("PrintTemplate: row of kind %1: ").arg(kind) + QString::fromUtf8(error.what()));
                failure += QStringLiteral("\r\n") + QString::fromUtf8(error.what());
            }
            written[kind] = outcome == TRowOutcome::Written;
            if (written[kind])
                continue;
            // A row that failed is told once and not tried again in a later round.
            failures += failure + LastSqlError;
            wanted[kind] = false;
            if (outcome == TRowOutcome::Unknown) {
                RollbackMain();
                rollBack = true;
            }
        }
        if (rollBack)
            continue;
        try {
            if (written[Waybill] && BeforeRecordRowsCommit)
                BeforeRecordRowsCommit();
            if (MainTransaction->InTransaction())
                MainTransaction->Commit();
            if (!failures.isEmpty())
                tell();
            return written[Waybill];
        } catch (const std::exception &error) {
            failures += QStringLiteral("\r\n") + QString::fromUtf8(error.what());
            RollbackMain();
        }
        // The commit was refused: the new sender's row is left out first, then the recipient's.
        if (written[Sender]) {
            wanted[Sender] = false;
        } else if (written[Recipient]) {
            wanted[Recipient] = false;
        } else {
            tell();
            return false;
        }
    }
}

void TFrmMain::BeginPrintRun()
{
    ++PrintRunDepth;
}

void TFrmMain::EndPrintRun()
{
    if (PrintRunDepth <= 0 || --PrintRunDepth > 0)
        return;
    if (const std::unique_ptr<TLastJob> job = std::move(PendingLastJob)) {
        try {
            QueueLastPrintInfo(job->Package, job->Left, job->Top, job->PaperWidth, job->PaperHeight);
        } catch (const std::exception &error) {
            LogError(QStringLiteral("print run: last job: ") + QString::fromUtf8(error.what()));
        }
    }
}

bool TFrmMain::ExtLetterIsNew(const QString &key, int kind)
{
    bool isNew = true;
    try {
        // Value_29 is compared as stored: a trimmed comparison could not use the column's index.
        const QString sql = QStringLiteral("select first 1 ID from PP_EXT_LETTER where Value_29 = ? and iType = ?");
        TFireBirdQuery *query = KeptStatementQuery(sql);
        if (OpenSql(query, sql, false, {Md5LowerOfText(key), kind}) && query->Active())
            isNew = query->RecordCount() <= 0;
    } catch (const std::exception &error) {
        LogError(QStringLiteral("ExtLetterIsNew: ") + QString::fromUtf8(error.what()));
        isNew = true;
    }
    return isNew;
}

bool TFrmMain::PrintDataCached(const QString &md5)
{
    bool cached = false;
    try {
        const QString sql = QStringLiteral("select Md5 from PP_PrintDataChache where md5 = ?");
        TFireBirdQuery *query = KeptStatementQuery(sql);
        cached = OpenSql(query, sql, false, {md5}) && query->Active() && query->RecordCount() > 0;
    } catch (const std::exception &error) {
        LogError(QStringLiteral("PrintDataCached: ") + QString::fromUtf8(error.what()));
        cached = false;
    }
    return cached;
}

void TFrmMain::SavePrintDataCache(const QString &md5, const QString &pictureText)
{
    if (pictureText.isEmpty())
        return;
    const QString sql = QStringLiteral("insert into PP_PrintDataChache (ID, innerid, md5, ChacheData) Values "
                                       "(GEN_ID(GEN_PP_PRINTDATACHACHE_ID, 1), ?, ?, ?)");
    TFireBirdQuery *query = NewQuery();
    LastSqlError.clear();
    if (!ExecSql(query, sql, true, {QString::fromLatin1(GetCommFun()->GetID()), md5, pictureText}))
        MessageSink()->MessageBox(QStringLiteral("保存打印历史纪录失败:!\r\n") + sql + LastSqlError,
                                  QStringLiteral("错误"), MB_ICONERROR);
    FreeQuery(query);
}
