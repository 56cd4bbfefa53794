/*
 * Tests for the external data source window TFrmDataBinds and its dialogs TFrmNewConns and
 * TConnsSqlEdit_Frm. Every dialog, input box and message box goes through the recording message
 * sink: DialogHandler answers a dialog when it is executed, while TextAnswers and BoxAnswers queue
 * answers to input and message boxes in the order the window asks. Results are checked on the
 * shared DataBindQuery while the window lives, then through isql on PP_DATABIND once the program's
 * connection is closed, and in the log files for what must not be written there.
 */
#include "FrmDataBind.h"

#include "FileLog.h"
#include "FireBirdDb.h"
#include "InputStrFrm.h"
#include "MessageSink.h"
#include "TestSupport.h"
#include "ValidateEdit.h"
#include "XStandard.h"

#include <QDirIterator>
#include <QFile>
#include <QStyledItemDelegate>
#include <gtest/gtest.h>

namespace {

QString Fixture(const QString &name)
{
    // Fixture files live under the source folder, so the same paths work from any build folder.
    return SourceFolder() + QStringLiteral("tests/data/databind/") + name;
}

class FrmDataBind : public ::testing::Test {
protected:
    void SetUp() override { OpenMainDatabase("db\\QELV_DATA3.FDB"); }
    void TearDown() override
    {
        CloseMainDatabase();
        StopLogWriter();
    }
    QString Isql(const QString &sql)
    {
        // The program's connection is closed first and stays closed, so Isql is only called at the
        // end of a test.
        CloseMainDatabase();
        // "set list on" makes isql print each column as "NAME value" on its own line, the form the
        // regular expressions below match.
        return RunIsql(Folder.File("db/QELV_DATA3.FDB"), "set list on;\n" + sql + "\n");
    }
    QString Logs()
    {
        // The log writer is flushed first so every line written so far is in the files.
        StartLogWriter()->Flush();
        QString all;
        // Log files are gathered from every subfolder of the log folder and joined in the order
        // found.
        QDirIterator it(Folder.Path() + "log", {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile log(it.next());
            if (log.open(QIODevice::ReadOnly))
                all += QString::fromLocal8Bit(log.readAll());
        }
        return all;
    }
    // "新建" with the dialog answered: kind by radio button, title and value typed in.
    void AddSource(TFrmDataBinds &form, int radio, const QString &title, const QString &value, bool confirm = true)
    {
        // The handler captures by value, so it is still valid when the dialog is executed inside
        // form.XBitBtn2Click.
        Sink.DialogHandler = [=](QDialog *dialog) {
            auto *conns = qobject_cast<TFrmNewConns *>(dialog);
            // Dialogs other than the new-connection one are closed with 0.
            if (!conns)
                return 0;
            QList<TXRadioButton *> radios = {conns->Rb1, conns->Rb2, conns->Rb3, conns->Rb4, conns->Rb5, conns->Rb6};
            // radio counts from 1, matching Rb1 to Rb6.
            radios[radio - 1]->setChecked(true);
            conns->XEdit1->setText(title);
            conns->XEdit2->setText(value);
            if (confirm)
                conns->XBitBtn2Click();
            // The returned 1 or 0 stands for the exec result: 1 for a confirmed dialog, 0 for a
            // cancelled one.
            return confirm ? 1 : 0;
        };
        form.XBitBtn2Click();
        // Cleared so later dialogs of the test are not answered by this handler.
        Sink.DialogHandler = nullptr;
    }

    TTempProgramFolder Folder{true};
    TRecordingMessageSink Sink;
    // Declared after Sink, so the guard is destroyed first and the sink is uninstalled before it
    // goes away.
    TMessageSinkGuard Guard{&Sink};
};

} // namespace

TEST_F(FrmDataBind, WindowsOpenWithTheirCaptionsAndControls)
{
    TFrmDataBinds form;
    EXPECT_EQ(form.windowTitle(), "外部数据源设置");
    for (const char *name : {"DBGrid1", "XEdit1", "XEdit2", "BtnNew", "BtnEdit", "BtnDel", "XBitBtn1", "BtnClose"})
        EXPECT_NE(form.findChild<QWidget *>(name), nullptr) << name;
    EXPECT_EQ(form.BtnEdit->text(), "修改标题");
    EXPECT_TRUE(form.SqlEditBtn->isHidden());
    EXPECT_TRUE(form.Button1->isHidden());
    // Opening the window opens the shared query.
    EXPECT_TRUE(DataBindQuery->Active());

    TFrmNewConns conns;
    EXPECT_EQ(conns.windowTitle(), "新建数据库联接");
    EXPECT_TRUE(conns.Rb1->isChecked());
    // The dialog has a fixed height of 280.
    EXPECT_EQ(conns.height(), 280);
    EXPECT_EQ(conns.XBitBtn1->toolTip(), DataBindFileHint);
    // The button hint follows the chosen kind: Rb1 and Rb6 show the file hint, Rb3 the connection
    // hint.
    conns.Rb3->click();
    EXPECT_EQ(conns.XBitBtn1->toolTip(), DataBindConnHint);
    conns.Rb6->click();
    EXPECT_EQ(conns.XBitBtn1->toolTip(), DataBindFileHint);
    conns.XBitBtn2Click();
    // Confirming with Rb6 chosen records Kind 2.
    EXPECT_EQ(conns.Kind, 2);
}

TEST_F(FrmDataBind, NewRenameRepointAndDeleteBindEveryValue)
{
    // A quote, a semicolon and a comment marker show whether values are bound as parameters rather
    // than pasted into SQL text.
    const QString tricky = "O'Neil; --x";
    const QString excel = Fixture("sources.xls");
    {
        TFrmDataBinds form;
        AddSource(form, 1, tricky, excel);
        AddSource(form, 6, "店铺CSV", "");                         // CSV without a file is accepted
        // Of the five attempts three are refused or cancelled: a missing value is refused for
        // Excel but not for CSV, and a missing title is refused too; the cancelled dialog shows no
        // box.
        AddSource(form, 1, "无文件", "");                           // Excel without a file is refused
        AddSource(form, 1, "取消", excel, false);                   // a cancelled dialog too
        AddSource(form, 1, "", excel);                              // no title
        EXPECT_EQ(Sink.BoxTexts(), QStringList({"数据库连接参数不能为空", "数据库连接参数不能为空", "标题不能为空"}));
        ASSERT_EQ(DataBindQuery->RecordCount(), 2);
        // After adding, the last new row is the current one and its title is in XEdit1.
        EXPECT_EQ(form.XEdit1->text(), "店铺CSV");                  // the new row is current

        DataBindQuery->First();
        EXPECT_EQ(form.XEdit1->text(), tricky);
        EXPECT_EQ(form.XEdit2->text(), excel);
        form.XEdit1->setText("改名'--");
        // Btn2Click saves the typed title for the current row.
        form.Btn2Click();
        EXPECT_EQ(form.XEdit1->text(), "改名'--");

        // Re-point the Excel source to another file.
        Sink.TextAnswers.push_back(Fixture("sources.xlsx"));
        form.XBitBtn1Click();
        EXPECT_EQ(form.XEdit2->text(), Fixture("sources.xlsx"));

        // A too long title fails and says so; the row keeps its title.
        Sink.Requests.clear();
        // 300 characters exceed what the TITLE column holds, so the update fails and the edit goes
        // back to the stored title.
        form.XEdit1->setText(QString(300, QChar(u'长')));
        form.Btn2Click();
        ASSERT_NE(Sink.LastBox(), nullptr);
        EXPECT_TRUE(Sink.LastBox()->Text.contains("保存失败:")) << Sink.LastBox()->Text.toStdString();
        EXPECT_EQ(form.XEdit1->text(), "改名'--");

        // Delete the CSV source.
        DataBindQuery->Last();
        // Deletion asks first; IDYES confirms it.
        Sink.BoxAnswers.push_back(IDYES);
        form.XBitBtn3Click();
        EXPECT_EQ(DataBindQuery->RecordCount(), 1);
    }
    // INNERID is checked only by its length, 36 characters.
    const QString out = Isql("select ID, TITLE, BINDVALUE, PYM, BINDTYPE, char_length(INNERID) as L, BOREADSQL from PP_DATABIND;");
    EXPECT_TRUE(out.contains("改名'--")) << out.toStdString();
    EXPECT_TRUE(out.contains(Fixture("sources.xlsx"))) << out.toStdString();
    // The remaining Excel source has BINDTYPE 0 and BOREADSQL 0; the CSV source is gone.
    EXPECT_TRUE(out.contains(QRegularExpression("BINDTYPE\\s+0"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("L\\s+36"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("BOREADSQL\\s+0"))) << out.toStdString();
    EXPECT_FALSE(out.contains("店铺CSV")) << out.toStdString();
}

TEST_F(FrmDataBind, ConnectionPasswordsStayHiddenAndCancelledLinkKeepsTheString)
{
    const QString conn = "Provider=MSDASQL.1;Extended Properties=\"DSN=shop;Password=s3cr3t\"";
    {
        TFrmDataBinds form;
        AddSource(form, 3, "数据库", conn);
        // The edit masks the password with six asterisks while CurrentValue still returns the full
        // string.
        EXPECT_EQ(form.XEdit2->text(), "Provider=MSDASQL.1;Extended Properties=\"DSN=shop;Password=******\"");
        EXPECT_EQ(form.CurrentValue(), conn);
        // The data-link box cancelled: the string goes back unchanged, password included.
        Sink.DialogHandler = [](QDialog *) { return 0; };
        form.XBitBtn1Click();
        Sink.DialogHandler = nullptr;
        form.XEdit1->setText("数据库2");
        form.Btn2Click();
        EXPECT_FALSE(form.XBitBtn1->toolTip().contains("s3cr3t"));
        // Every cell of the grid is checked as its delegate would display it, not only the model
        // value.
        for (int row = 0; row < form.DBGrid1->model()->rowCount(); ++row)
            for (int col = 0; col < form.DBGrid1->model()->columnCount(); ++col)
                EXPECT_FALSE(static_cast<QStyledItemDelegate *>(form.DBGrid1->itemDelegateForIndex(form.DBGrid1->model()->index(row, col)))
                                 ->displayText(form.DBGrid1->model()->index(row, col).data(), QLocale())
                                 .contains("s3cr3t"));
    }
    // Logs closes nothing, so it runs before Isql closes the database.
    EXPECT_FALSE(Logs().contains("s3cr3t"));
    const QString out = Isql("select TITLE, BINDVALUE, BINDTYPE from PP_DATABIND;");
    EXPECT_TRUE(out.contains("数据库2")) << out.toStdString();
    // The database keeps the full string, password included, after the rename.
    EXPECT_TRUE(out.contains(conn)) << out.toStdString();
}

TEST_F(FrmDataBind, HandlersLeaveTheSharedQueryWithTheWindow)
{
    {
        TFrmDataBinds form;
        AddSource(form, 6, "一", "");
    }
    // The shared query outlives the window and must keep working after it is gone.
    ASSERT_TRUE(DataBindQuery);
    // Neither event handler may stay set on the query, since it would call into the destroyed
    // window.
    EXPECT_FALSE(DataBindQuery->AfterScroll);
    EXPECT_FALSE(DataBindQuery->AfterOpen);
    EXPECT_TRUE(OpenSql(DataBindQuery, "select * from PP_DataBind order by id", false));
    DataBindQuery->Last();
}

TEST_F(FrmDataBind, ReservedRowsAndSqlEditor)
{
    {
        TFrmDataBinds form;
        // Button1Click fills the table with 100 reserved rows.
        form.Button1Click();
        EXPECT_EQ(DataBindQuery->RecordCount(), 100);
        DataBindQuery->First();
        // The editor's check box and memo are set and the dialog returns 0, yet the SQL is still
        // saved, as BOWRITESQL 1 below shows.
        Sink.DialogHandler = [](QDialog *dialog) {
            auto *edit = qobject_cast<TConnsSqlEdit_Frm *>(dialog);
            if (edit) {
                edit->cb_WriteSQL->setChecked(true);
                edit->WriteSqlMemo->setPlainText("update t set a = '$|<订单号>|'");
            }
            return 0;
        };
        form.SqlEditBtnClick();
        Sink.DialogHandler = nullptr;
    }
    const QString out = Isql("select count(*) as N, count(BINDTYPE) as K, min(ID) as LO from PP_DATABIND;\n"
                             "select BOWRITESQL, WRITESQL from PP_DATABIND where BOWRITESQL = 1;");
    EXPECT_TRUE(out.contains(QRegularExpression("N\\s+100"))) << out.toStdString();
    // count(BINDTYPE) is 0, so every reserved row has a null BINDTYPE; the lowest ID is 1.
    EXPECT_TRUE(out.contains(QRegularExpression("K\\s+0"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("LO\\s+1\\b"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("BOWRITESQL\\s+1"))) << out.toStdString();
}

TEST(DetectExcelConnection, AnswersByTheFileItReads)
{
    // 1 means the file opened as a workbook; a broken or missing file gives -1.
    EXPECT_EQ(DetectExcelConnection(Fixture("sources.xls")), 1);
    EXPECT_EQ(DetectExcelConnection(Fixture("sources.xlsx")), 1);
    EXPECT_EQ(DetectExcelConnection(Fixture("broken.xls")), -1);
    EXPECT_EQ(DetectExcelConnection(Fixture("missing.xls")), -1);
    // The file sits in the build's bin folder named by QELV_BUILD_BIN.
    EXPECT_EQ(DetectExcelConnection(QString(qgetenv("QELV_BUILD_BIN")) + "/qelv_test_{B8D39A16-E518-43D8-BE6C-D19012E10B6E}.xls"), 1);
}
