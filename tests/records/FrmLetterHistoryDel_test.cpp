/*
 * Tests TFrm_Letter_HistoryDel, which lists print-history rows of one kind from PP_EXT_LETTER and
 * deletes the current one. Insert writes rows with the numbered Value_ columns first and the fixed
 * columns after. Shown and Rows read only the grid's visible columns from its model. The cases
 * check the titles for each kind, the order newest first, that rows with another status stay out
 * of the list, and that a delete is asked for and acts on a 64-bit ID.
 */
#include "FrmLetterHistoryDel.h"

#include "DataSetModel.h"
#include "FileLog.h"
#include "FrmDict.h"
#include "MessageSink.h"
#include "TestSupport.h"
#include "XStandard.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Id, iType, Status and an ISO stamp for CreateDateTime, plus text for the numbered Value_
// columns.
struct TStoredRow {
    qint64 Id;
    int Kind;
    int Status;
    const char *Stamp;
    QList<QPair<int, QString>> Values;     // column number, text
};

class FrmLetterHistoryDel : public ::testing::Test {
protected:
    void SetUp() override { OpenMainDatabase("db\\QELV_DATA3.FDB"); }
    void TearDown() override
    {
        CloseMainDatabase();
        StopLogWriter();
    }
    // A row as the print history writer lays it out: the stored columns first, then the fixed ones.
    static void Insert(const TStoredRow &row)
    {
        QString columns;
        QString markers;
        TSqlParams params;
        // Columns, ? markers and params are built in the same order, so each text binds to its own
        // Value_ column.
        for (const auto &[column, text] : row.Values) {
            columns += QStringLiteral("Value_%1, ").arg(column);
            markers += QStringLiteral("?, ");
            params << text;
        }
        // The remaining markers bind ID, iType, CreateDateTime and Status in that order, and the
        // other fixed columns are literals.
        params << row.Id << row.Kind << QDateTime::fromString(row.Stamp, Qt::ISODate) << row.Status;
        ASSERT_TRUE(ExecSqlCommit("insert into PP_EXT_LETTER (" + columns + "Value_29, Value_30, ID, InnerID, AppId, "
                                  "OpCode, PrintID, ExtId, iType, CreateDateTime, Status, Title, TitleId) Values (" +
                                      markers + "'0123456789abcdef0123456789abcdef', '模板', ?, UUID_TO_CHAR(GEN_UUID()), "
                                      "29, -99, 0, 0, ?, ?, ?, '模板', 0)",
                                  params))
            << LastSqlError.toStdString();
    }
    // Shown columns as (field, title) and the rows of the shown columns, as the grid presents them.
    static QStringList Shown(TFrm_Letter_HistoryDel &form)
    {
        QStringList shown;
        const TDataSetModel *model = form.DBGrid1->Model();
        // Model column numbers match grid column numbers, so hidden grid columns are skipped in
        // both helpers.
        for (int column = 0; column < model->columnCount(); ++column)
            if (!form.DBGrid1->isColumnHidden(column))
                shown << model->Columns()[column].FieldName + "=" + model->headerData(column, Qt::Horizontal).toString();
        return shown;
    }
    static QStringList Rows(TFrm_Letter_HistoryDel &form)
    {
        QStringList rows;
        const TDataSetModel *model = form.DBGrid1->Model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                if (!form.DBGrid1->isColumnHidden(column))
                    cells << model->data(model->index(row, column)).toString();
            rows << cells.join('|');
        }
        return rows;
    }

    TTempProgramFolder Folder{true};
    TRecordingMessageSink Sink;
    TMessageSinkGuard Guard{&Sink};
};

// ID 5000000000 is beyond 32 bits. Rows 3 and 7 have non-zero status, and row 4 is kind 1. Row 5's
// stamp is older than row 6's, so it is listed after it.
const TStoredRow kRows[] = {
    {1, 0, 0, "2016-05-01T08:00:00", {{1, " 公司甲 "}, {2, "张三"}, {3, "北京"}, {4, "海淀区一号"}}},
    {2, 0, 0, "2016-05-03T08:00:00", {{1, "公司乙"}, {2, "李四"}, {4, "朝阳区二号"}}},
    {3, 0, 1, "2016-05-04T08:00:00", {{1, "已删除"}, {2, "王五"}, {4, "不列出"}}},
    {4, 1, 0, "2016-05-05T08:00:00", {{1, "运单"}, {2, "赵六"}, {4, "运单地址"}, {31, "SF100"}}},
    {5000000000LL, 2, 0, "2016-05-02T08:00:00", {{16, "寄件人甲"}, {17, "上海"}, {18, "021-1"}, {19, "浦东一号"}}},
    {6, 2, 0, "2016-05-06T08:00:00", {{16, "寄件人乙"}, {17, "杭州"}, {19, "西湖二号"}}},
    {7, 2, 2, "2016-05-07T08:00:00", {{16, "删掉的寄件人"}, {19, "无"}}},
};

} // namespace

TEST_F(FrmLetterHistoryDel, ListsOneKindNewestFirstWithoutDeletedRows)
{
    for (const TStoredRow &row : kRows)
        Insert(row);
    static const struct {
        int Kind;
        QStringList Columns;
        QStringList Rows;
    } cases[] = {
        {0,
         {"ID=编号", "Value_1=收件公司/单位", "Value_2=收件人", "Value_4=地址"},
         {"2|公司乙|李四|朝阳区二号", "1|公司甲|张三|海淀区一号"}},
        {2,
         {"ID=编号", "Value_1=寄件人名称", "Value_2=寄件人城市", "Value_4=地址"},
         {"6|寄件人乙|杭州|西湖二号", "5000000000|寄件人甲|上海|浦东一号"}},
    };
    // Kind 0 lists row 2 before row 1, shows " 公司甲 " trimmed, and leaves out row 3 and the Value_3
    // column. Kind 2 uses other titles for the same fields.
    for (const auto &c : cases) {
        TFrm_Letter_HistoryDel form;
        form.Kind = c.Kind;
        form.OpenRecords();
        EXPECT_EQ(Shown(form), c.Columns) << c.Kind;
        EXPECT_EQ(Rows(form), c.Rows) << c.Kind;
        EXPECT_EQ(form.DBGrid1->Model()->Columns().front().TitleAlignment, Qt::AlignCenter);
    }
}

TEST_F(FrmLetterHistoryDel, DeletesTheCurrentRowByItsWideIdAfterConfirmation)
{
    for (const TStoredRow &row : kRows)
        Insert(row);
    {
        TFrm_Letter_HistoryDel form;
        form.Kind = 2;
        form.OpenRecords();
        ASSERT_TRUE(form.Query->Locate("ID", 5000000000LL));
        // The first confirmation is answered No, so two rows remain. The second click removes row
        // 5, and the list is opened again.
        Sink.BoxAnswers = {IDNO};
        form.XBitBtn1Click();
        ASSERT_NE(Sink.LastBox(), nullptr);
        EXPECT_EQ(Sink.LastBox()->Text, "确定要删除?");
        EXPECT_EQ(Sink.LastBox()->Caption, "提示:");
        EXPECT_EQ(form.Query->RecordCount(), 2);
        form.XBitBtn1Click();
        EXPECT_EQ(Rows(form), QStringList({"6|寄件人乙|杭州|西湖二号"})) << "the list is opened again";
    }
    {
        // Nothing of kind 0 with another status than 0 is listed; an empty list deletes nothing.
        ASSERT_TRUE(ExecSqlCommit("delete from PP_EXT_LETTER where iType = 0 and STATUS = 0"));
        TFrm_Letter_HistoryDel form;
        form.Kind = 0;
        form.OpenRecords();
        EXPECT_TRUE(Rows(form).isEmpty());
        Sink.Requests.clear();
        form.XBitBtn1Click();
        // An empty list asks nothing.
        EXPECT_EQ(Sink.LastBox(), nullptr);
    }
    CloseMainDatabase();
    const QString out = RunIsql(Folder.File("db/QELV_DATA3.FDB"), "set list on;\nselect list(ID, ',') as IDS from "
                                                                    "(select ID from PP_EXT_LETTER order by ID);\n");
    // 1 and 2 went by SQL and 5 by the form. 3, 4 and 7 stay although they were never listed, and
    // the ordered subquery keeps list() in ID order.
    EXPECT_TRUE(out.contains("\n3,4,6,7\n")) << out.toStdString();
}
