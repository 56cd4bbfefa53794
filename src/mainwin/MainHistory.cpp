#include "Main.h"

#include "AppGlobals.h"
#include "CommFun.h"
#include "DesignedControls.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "FormatSettings.h"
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

// The value's stored text for the non-text types; empty for a type that is not stored.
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

// The statement failed: undo what the transaction holds of this print's rows.
void RollbackMain()
{
    try {
        if (MainTransaction && MainTransaction->InTransaction())
            MainTransaction->Rollback();
    } catch (const std::exception &error) {
        LogError(QStringLiteral("SaveExtLetter: rollback: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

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
    // fails (no id, a statement refused, an exception) is undone alone, and the rows of the same print
    // waiting in the transaction for one commit are committed as they would be after a refused
    // statement, never left for a later commit.
    // Each statement is kept prepared: a batch runs the same ones for every page.
    const auto run = [](const QString &sql, const TSqlParams &params = {}) {
        return ExecSql(KeptStatementQuery(sql), sql, false, params);
    };
    LastSqlError.clear();
    const bool savepoint = run(QStringLiteral("savepoint EXT_LETTER_ROW"));
    bool ok = savepoint;
    QString failure;
    try {
        const qint64 id = ok ? ExtLetterIdSource(QStringLiteral("GEN_PP_EXTDATA_ID")) : -1;
        if (ok && id < 0) {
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
            ok = run(insertLetter, params);
            if (ok && kind == 1) {
                const QString history = printData();
                const QString innerId = QString::fromLatin1(GetCommFun()->GetID());
                ok = run(QStringLiteral("insert into PP_PrintHistory (ID, innerid, Title, PrintData, isGZip, OPID, OPNAME, "
                                        "CREATEDATE, LinkId) Values (Gen_Id(GEN_PP_PRINTHISTORY_ID, 1), ?, ?, ?, 1, ?, ?, "
                                        "Current_timestamp, ?)"),
                         {innerId, title, history, CurrentOperatorId, SqlSafeText(CurrentOperatorName, false), id});
            }
        }
    } catch (const std::exception &error) {
        ok = false;
        failure = QStringLiteral("\r\n") + QString::fromUtf8(error.what());
    }
    if (!ok && (!savepoint || !run(QStringLiteral("rollback to savepoint EXT_LETTER_ROW"))))
        RollbackMain();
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
    // The page's rows go in with one commit: the recipient's row and a new sender's beside the
    // waybill row, each undone alone when its statement fails. When the database refuses that commit
    // with a sender row in it, the rows are written again without it, so a new sender cannot take
    // away the waybill row; the user is told of the sender row as of any row.
    const bool senderIsNew = ExtLetterIsNew(stored.SenderKey, 2);
    // The history text is made once, though the rows may be written twice.
    std::optional<QString> history;
    const auto printData = [&] {
        if (!history)
            history = rows.PrintData();
        return *history;
    };
    bool written = false;
    bool senderWritten = false;
    QString failure;
    const auto writeRows = [&](bool withSender) {
        written = senderWritten = false;
        try {
            if (ExtLetterIsNew(stored.RecipientKey, 0))
                SaveExtLetterText(rows.Title, stored.ColumnsA, stored.ColumnsB, stored.ValuesA, stored.ValuesB, rows.LinkId,
                                  0, [] { return QString(); }, rows.Preview, false);
        } catch (const std::exception &error) {
            LogError(QStringLiteral("PrintTemplate: recipient row: ") + QString::fromUtf8(error.what()));
        }
        try {
            written = SaveExtLetterText(rows.Title, stored.ColumnsA, stored.ColumnsB, stored.ValuesA, stored.ValuesB,
                                        rows.LinkId, 1, printData, rows.Preview, false);
        } catch (const std::exception &error) {
            LogError(QStringLiteral("PrintTemplate: waybill row: ") + QString::fromUtf8(error.what()));
        }
        try {
            if (withSender)
                senderWritten = SaveExtLetterText(rows.Title, stored.SenderColumns, QStringList(), stored.SenderValues,
                                                  QVariantList(), rows.LinkId, 2, [] { return QString(); }, rows.Preview,
                                                  false);
        } catch (const std::exception &error) {
            LogError(QStringLiteral("PrintTemplate: sender row: ") + QString::fromUtf8(error.what()));
        }
        try {
            if (written && BeforeRecordRowsCommit)
                BeforeRecordRowsCommit();
            if (MainTransaction->InTransaction())
                MainTransaction->Commit();
            return true;
        } catch (const std::exception &error) {
            failure = QStringLiteral("\r\n") + QString::fromUtf8(error.what());
            RollbackMain();
            return false;
        }
    };
    if (writeRows(senderIsNew))
        return written;
    if (senderWritten && writeRows(false)) {
        ShowError(QStringLiteral("保存打印记录错误") + failure);
        return written;
    }
    ShowError(QStringLiteral("保存打印记录错误") + failure);
    return false;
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
