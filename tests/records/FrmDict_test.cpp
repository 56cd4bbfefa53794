/*
 * Tests for the data dictionary window TFrmDicts and the entry picker TFrmDictFinds. Categories
 * live in PP_DICTDIR behind the shared DictDirQuery and entries in PP_DICTDETAIL behind
 * DictDetailQuery; locating a category changes which entries DictDetailQuery holds. The window
 * answers through the recording message sink: an input box takes the queued TextAnswers, a yes/no
 * box the queued BoxAnswers, and executed dialogs go to DialogHandler. Both queries are shared
 * globals, so tests also check that the window leaves their AfterScroll and AfterOpen handlers as
 * it found them. After the window is gone, results are read through isql once the program's
 * connection is closed.
 */
#include "FrmDict.h"
#include "FrmDictFind.h"

#include "CodePage.h"
#include "ProgramClock.h"

#include "DataSetModel.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "MessageSink.h"
#include "PSerialStore.h"
#include "TestSupport.h"
#include "XStandard.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FrmDict : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenMainDatabase("db\\QELV_DATA3.FDB");
        // Requests are cleared after opening, so a test sees only the boxes its own steps caused.
        Sink.Requests.clear();
    }
    void TearDown() override
    {
        CloseMainDatabase();
        StopLogWriter();
        // The program clock goes back to the real one so a fixed time set by a test does not last
        // into the next.
        SetProgramNowForTest(nullptr);
    }
    QString ErrorLog()
    {
        // The writer is flushed so every error line logged so far is on disk.
        StartLogWriter()->Flush();
        QString logged;
        QDirIterator it(Folder.Path() + "log", {"*_Error.log"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile log(it.next());
            if (log.open(QIODevice::ReadOnly))
                logged += FromCodePage(log.readAll());
        }
        return logged;
    }
    // What landed, read by Firebird's own tool once our connection is closed.
    QString Isql(const QString &sql)
    {
        CloseMainDatabase();
        return RunIsql(Folder.File("db/QELV_DATA3.FDB"), "set list on;\n" + sql + "\n");
    }
    void AddCategory(TFrmDicts &form, const QString &name)
    {
        // The answer is queued before the click, since the input box takes it during
        // XBitBtn1Click.
        Sink.TextAnswers.push_back(name);
        form.XBitBtn1Click();
    }
    void AddEntry(TFrmDicts &form, const QString &title, const QString &data)
    {
        // Btn1 starts a new entry, Btn5 saves it; the category current at Btn1 receives the entry.
        form.Btn1Click();
        form.XEdit1->setText(title);
        form.XEdit2->setText(data);
        form.Btn5Click();
    }
    static bool LocateCategory(const QString &title)
    {
        // Moving DictDirQuery to the category also changes which entries DictDetailQuery shows.
        return DictDirQuery->Locate("TITLE", title);
    }

    TTempProgramFolder Folder{true};
    TRecordingMessageSink Sink;
    TMessageSinkGuard Guard{&Sink};
};

} // namespace

TEST_F(FrmDict, AddCategoryAndEntryLandAsTheSerialPartReadsThem)
{
    QString innerId;
    {
        TFrmDicts form;
        EXPECT_EQ(form.windowTitle(), "数据字典");
        AddCategory(form, "客户");
        ASSERT_TRUE(LocateCategory("客户"));
        innerId = DictDirQuery->FieldByName("INNERID")->AsString();
        AddEntry(form, "张三", "北京市海淀区");
        // After a save the window leaves edit state 0 with no pending statement and the save
        // button disabled.
        EXPECT_EQ(form.EditState, 0);
        EXPECT_TRUE(form.PendingSql.IsEmpty());
        EXPECT_FALSE(form.Btn5->isEnabled());
        EXPECT_EQ(DictDetailQuery->RecordCount(), 1);
    }
    // Category identifiers are 32 upper-case hexadecimal characters.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(innerId).hasMatch()) << innerId.toStdString();
    // The entry must be readable through SerialStore by the category identifier alone.
    const auto list = SerialStore::ReadDictList(innerId);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().second, "张三");

    // The angle brackets around TITLE show whether blanks were kept or trimmed.
    const QString out = Isql("select '<' || d.TITLE || '>' as T, d.DIRTYPE, d.INNERID as DIR_ID, e.PYM, e.DIRID, "
                             "e.DICTDATA, char_length(e.INNERID) as ENTRY_ID_LENGTH from PP_DICTDIR d "
                             "join PP_DICTDETAIL e on e.DIRID = d.INNERID;");
    EXPECT_TRUE(out.contains(QRegularExpression("T\\s+<客户>"))) << out.toStdString();
    // New categories get DIRTYPE 29, PYM holds the initials of the title and the entry identifier
    // has 32 characters.
    EXPECT_TRUE(out.contains(QRegularExpression("DIRTYPE\\s+29\\b"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("PYM\\s+ZS\\b"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("DIRID\\s+" + innerId))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("DICTDATA\\s+北京市海淀区"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("ENTRY_ID_LENGTH\\s+32\\b"))) << out.toStdString();
}

TEST_F(FrmDict, CategoryNameRules)
{
    // Row 900 has no DIRTYPE and row 901 has DIRTYPE 7; neither blocks a new category of the same
    // title.
    ASSERT_TRUE(ExecSqlCommit("insert into PP_DICTDIR (ID, INNERID, TITLE, DIRTYPE) values (900, 'SHARED', '共享', null)"));
    ASSERT_TRUE(ExecSqlCommit("insert into PP_DICTDIR (ID, INNERID, TITLE, DIRTYPE) values (901, 'OTHER', '别家', 7)"));
    const QString name24(24, QChar(0x5b57));
    static const struct {
        const char *Note;
        // The escape character makes the sink cancel the input box.
        QString Answer;         // "\x1b" cancels the input box
        QString Message;        // empty: accepted silently
        QString Caption;
    } rows[] = {
        {"cancelled box", "\x1b", "请输入有效的分类名称", "提示"},
        {"blanks only", "   ", "请输入有效的分类名称", "提示"},
        {"24 characters pass", name24, "", ""},
        {"25 characters do not", name24 + "x", "新分类名称过长，最长25", "错误"},
        {"surrounding blanks kept", " 带空格 ", "", ""},
        {"same title as typed", " 带空格 ", "分类名称已存在", ""},
        {"leading blank differs", "带空格", "", ""},
        {"a shared category of that title is no duplicate", "共享", "", ""},
        {"another program's category is no duplicate", "别家", "", ""},
    };
    TFrmDicts form;
    for (const auto &row : rows) {
        Sink.Requests.clear();
        AddCategory(form, row.Answer);
        const auto *box = Sink.LastBox();
        if (row.Message.isEmpty()) {
            EXPECT_EQ(box, nullptr) << row.Note;
        } else {
            ASSERT_NE(box, nullptr) << row.Note;
            EXPECT_EQ(box->Text, row.Message) << row.Note;
            EXPECT_EQ(box->Caption, row.Caption) << row.Note;
            // Every refusal uses the error icon, whatever its caption.
            EXPECT_EQ(box->Flags, unsigned(MB_ICONERROR)) << row.Note;
        }
        // The query must stay open after a refused or cancelled name.
        ASSERT_TRUE(DictDirQuery->Active()) << row.Note;
    }
    // The first request of the last attempt is the input box itself, with its caption and prompt.
    EXPECT_EQ(Sink.Requests.front().Caption, "提示");
    EXPECT_EQ(Sink.Requests.front().Text, "请输入新分类名称");
    // Listed: the shared category and this program's, not the other program's.
    QStringList titles;
    for (DictDirQuery->First(); !DictDirQuery->Eof(); DictDirQuery->Next())
        titles << DictDirQuery->FieldByName("TITLE")->AsString();
    // The five accepted additions are listed, then the shared row 900; row 901 with DIRTYPE 7 is
    // absent.
    EXPECT_EQ(titles, QStringList({name24, " 带空格 ", "带空格", "共享", "别家", "共享"}));

    const QString out = Isql("select '<' || TITLE || '>' as T from PP_DICTDIR where DIRTYPE = 29 order by ID;");
    EXPECT_TRUE(out.contains("< 带空格 >")) << out.toStdString();
    EXPECT_TRUE(out.contains("<带空格>")) << out.toStdString();
    // Only one row with the blank-surrounded title exists, so the refused duplicate wrote nothing.
    EXPECT_EQ(out.count("< 带空格 >"), 1) << out.toStdString();
}

TEST_F(FrmDict, EntriesAreStoredAsTypedAndEditedInPlace)
{
    {
        TFrmDicts form;
        AddCategory(form, "甲");
        AddCategory(form, "乙");
        ASSERT_TRUE(LocateCategory("甲"));

        // Every keystroke in the title lands in the data edit; the data edit then changes alone.
        form.Btn1Click();
        EXPECT_EQ(form.EditState, 2);
        EXPECT_TRUE(form.XEdit1->isEnabled());
        EXPECT_FALSE(form.Btn1->isEnabled());
        // While the data edit still matches the title, each typed key copies the title into it.
        QTest::keyClicks(form.XEdit1, "O'Neil");
        EXPECT_EQ(form.XEdit2->text(), "O'Neil");
        QTest::keyClicks(form.XEdit1, " 100%");
        EXPECT_EQ(form.XEdit2->text(), "O'Neil 100%");
        // Changing the data edit by itself leaves the title alone.
        form.XEdit2->setText(" a;b,c -- 'x' ");
        EXPECT_EQ(form.XEdit1->text(), "O'Neil 100%");
        form.Btn5Click();
        ASSERT_EQ(DictDetailQuery->RecordCount(), 1);
        EXPECT_EQ(form.XEdit1->text(), "O'Neil 100%");
        // The edits show trimmed texts, while the rows store them as typed, as the isql output at
        // the end shows.
        EXPECT_EQ(form.XEdit2->text(), "a;b,c -- 'x'") << "the edits show trimmed texts";

        // The category is fixed when "新建" is pressed, not when "保存" is.
        form.Btn1Click();
        // The category moves to 乙 between Btn1 and Btn5, yet the entry is saved into 甲.
        ASSERT_TRUE(LocateCategory("乙"));
        form.XEdit1->setText("李四");
        form.Btn5Click();
        EXPECT_EQ(DictDirQuery->FieldByName("TITLE")->AsString(), "乙") << "the window stays on the current category";
        EXPECT_EQ(DictDetailQuery->RecordCount(), 0);
        ASSERT_TRUE(LocateCategory("甲"));
        ASSERT_EQ(DictDetailQuery->RecordCount(), 2);

        // Editing keeps PYM; cancelling leaves the prepared statement but nothing is written.
        ASSERT_TRUE(DictDetailQuery->Locate("TITLE", "李四"));
        form.Btn2Click();
        // Btn2 starts editing the current entry, edit state 1, with its texts in the edits.
        EXPECT_EQ(form.EditState, 1);
        EXPECT_EQ(form.XEdit1->text(), "李四") << "an edit starts from the shown entry";
        form.XEdit1->setText(" 王五 ");
        form.Btn5Click();
        EXPECT_EQ(DictDetailQuery->FieldByName("TITLE")->AsString(), " 王五 ") << "back on the edited entry";
        form.Btn2Click();
        form.XEdit1->setText("不保存");
        // Btn3 cancels: the state returns to 0 and the save button is disabled, but the prepared
        // statement is kept.
        form.Btn3Click();
        EXPECT_EQ(form.EditState, 0);
        EXPECT_FALSE(form.PendingSql.IsEmpty());
        EXPECT_TRUE(form.XEdit1->isEnabled());
        EXPECT_FALSE(form.Btn5->isEnabled());
        // Clicking the disabled save button writes nothing, so the title stays " 王五 ".
        form.Btn5Click();
        EXPECT_EQ(DictDetailQuery->FieldByName("TITLE")->AsString(), " 王五 ");

        // Deleting asks first; No keeps the entry.
        ASSERT_TRUE(DictDetailQuery->Locate("TITLE", "O'Neil 100%"));
        // IDNO is the only queued answer; the second delete below goes through once the queue is
        // empty.
        Sink.BoxAnswers = {IDNO};
        form.Btn4Click();
        EXPECT_EQ(Sink.LastBox()->Text, "确定删除?");
        EXPECT_EQ(Sink.LastBox()->Flags, unsigned(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(DictDetailQuery->RecordCount(), 2);
        ASSERT_TRUE(DictDetailQuery->Locate("TITLE", " 王五 "));
        form.Btn4Click();
        EXPECT_EQ(DictDetailQuery->RecordCount(), 1);
        // Deleting an entry leaves the current category unchanged.
        EXPECT_EQ(DictDirQuery->FieldByName("TITLE")->AsString(), "甲");
    }
    const QString out = Isql("select '<' || TITLE || '>' as T, '<' || DICTDATA || '>' as D from PP_DICTDETAIL;");
    EXPECT_TRUE(out.contains("<O'Neil 100%>")) << out.toStdString();
    EXPECT_TRUE(out.contains("< a;b,c -- 'x' >")) << out.toStdString();
    // The entry deleted and the edit cancelled leave no trace in the table.
    EXPECT_FALSE(out.contains("王五")) << out.toStdString();
    EXPECT_FALSE(out.contains("不保存")) << out.toStdString();
}

TEST_F(FrmDict, EditedTitleKeepsItsPinyin)
{
    {
        TFrmDicts form;
        AddCategory(form, "甲");
        AddEntry(form, "张三", "张三");
        form.Btn2Click();
        form.XEdit1->setText("李四");
        form.Btn5Click();
    }
    const QString out = Isql("select TITLE, PYM from PP_DICTDETAIL;");
    EXPECT_TRUE(out.contains(QRegularExpression("TITLE\\s+李四"))) << out.toStdString();
    // Renaming keeps the initials of the old title: the renamed entry still has PYM ZS.
    EXPECT_TRUE(out.contains(QRegularExpression("PYM\\s+ZS\\b"))) << out.toStdString();
}

TEST_F(FrmDict, DeletingACategoryLeavesItsEntries)
{
    {
        TFrmDicts form;
        AddCategory(form, "甲");
        AddCategory(form, "乙");
        ASSERT_TRUE(LocateCategory("甲"));
        AddEntry(form, "张三", "张三");
        Sink.BoxAnswers = {IDNO};
        form.XBitBtn2Click();
        // Deleting a category warns that its entries lose their category, in a two-line message.
        EXPECT_EQ(Sink.LastBox()->Text, "确定删除?\r\n删除将导致子项无效!");
        EXPECT_EQ(DictDirQuery->RecordCount(), 2);
        form.XBitBtn2Click();
        EXPECT_EQ(DictDirQuery->RecordCount(), 1);
        EXPECT_EQ(DictDirQuery->FieldByName("TITLE")->AsString(), "乙");
        // With the category gone the window shows 乙, which has no entries.
        EXPECT_EQ(DictDetailQuery->RecordCount(), 0);
    }
    const QString out = Isql("select count(*) as DIRS from PP_DICTDIR; select count(*) as ENTRIES from PP_DICTDETAIL;");
    EXPECT_TRUE(out.contains(QRegularExpression("DIRS\\s+1\\b"))) << out.toStdString();
    // The entry of the deleted category is still in PP_DICTDETAIL.
    EXPECT_TRUE(out.contains(QRegularExpression("ENTRIES\\s+1\\b"))) << out.toStdString();
}

TEST_F(FrmDict, PickModeLeavesTheDoubleClickedEntryAndItsHandlersGoWithIt)
{
    // The handlers other users installed before the window come back when it is freed.
    int previousScrolls = 0;
    // A handler set before the window opens must be in force again once the window is freed.
    DictDetailQuery->AfterScroll = [&previousScrolls](TDataSet *) { ++previousScrolls; };
    {
        TFrmDicts form;
        AddCategory(form, "甲");
        for (const char *title : {"一", "二", "三"})
            AddEntry(form, title, QString(title) + "号");
        // The count restarts here, so only scrolls while in pick mode would be counted.
        previousScrolls = 0;
        // Pick mode hides every editing control and leaves XBitBtn5 and the grids to choose with.
        form.SetPickMode();
        EXPECT_TRUE(form.PickMode);
        EXPECT_EQ(form.XLabel3->text(), "请选择一条数据,请在字典表设置中修改数据");
        for (QWidget *hidden : std::initializer_list<QWidget *>{form.XBitBtn1, form.XBitBtn2, form.XEdit1, form.XEdit2,
                                                                form.XLabel1, form.XLabel2, form.Btn1, form.Btn2,
                                                                form.Btn3, form.Btn4, form.Btn5})
            EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
        EXPECT_FALSE(form.XBitBtn5->isHidden());

        // The handler stands in for the user: it selects row 1 and double-clicks it, which closes
        // the dialog; its result is returned as the exec result.
        Sink.DialogHandler = [&form](QDialog *dialog) {
            // The user clicks the second entry, then double-clicks it.
            const QModelIndex cell = form.DBGrid2->model()->index(1, 1);
            form.DBGrid2->setCurrentIndex(cell);
            emit form.DBGrid2->doubleClicked(cell);
            return dialog->result();
        };
        EXPECT_EQ(MessageSink()->ExecDialog(&form), int(QDialog::Accepted));
        // While the window lives its own AfterScroll handler replaces the earlier one, so the
        // count stays 0.
        EXPECT_EQ(previousScrolls, 0) << "the window's own handler is in force while it lives";
    }
    // The query is left on the double-clicked entry after the window is freed.
    EXPECT_EQ(DictDetailQuery->FieldByName("TITLE")->AsString(), "二");
    EXPECT_EQ(DictDetailQuery->FieldByName("DICTDATA")->AsString(), "二号");

    // The picker reopens and scrolls the query after the window is gone.
    const QString dirId = DictDetailQuery->FieldByName("DIRID")->AsString();
    // Reopening and scrolling twice fires the restored handler three times in all.
    ASSERT_TRUE(OpenSql(DictDetailQuery, "select * from PP_DictDetail where Trim(DirId) = ? ", false, {dirId}));
    DictDetailQuery->Next();
    DictDetailQuery->Last();
    EXPECT_EQ(previousScrolls, 3);
    // AfterOpen had no handler before the window, so none is left behind.
    EXPECT_FALSE(DictDetailQuery->AfterOpen) << "nothing was installed before the window";
    // The handler captures a local, so it is removed before the local goes out of scope.
    DictDetailQuery->AfterScroll = nullptr;
}

TEST_F(FrmDict, EditModeDoubleClickDoesNotClose)
{
    TFrmDicts form;
    AddCategory(form, "甲");
    AddEntry(form, "一", "1");
    // The result is set to -1 beforehand, so any change shows that the double click closed the
    // dialog.
    form.setResult(-1);
    emit form.DBGrid2->doubleClicked(form.DBGrid2->model()->index(0, 1));
    // Outside pick mode a double click does not close the window.
    EXPECT_EQ(form.result(), -1);
}

TEST_F(FrmDict, PickListBrowsesTheCallersQueryOnly)
{
    // The entries have DIRID "CAT " with a trailing blank, which only the Trim in the caller's
    // query matches.
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(ExecSqlCommit("insert into PP_DICTDETAIL (ID, INNERID, TITLE, DICTDATA, PYM, DIRID) "
                                  "values (?, ?, ?, ?, '', 'CAT ')",
                                  {i, QString("E%1").arg(i), QString("标题%1").arg(i), QString("数据%1").arg(i)}));
    const QString sql = "select * from PP_DictDetail where Trim(DirId) = ? ";
    ASSERT_TRUE(OpenSql(DictDetailQuery, sql, false, {"CAT"}));
    // The caller's query stands on row 1, the second entry, before the picker opens.
    DictDetailQuery->Next();
    int opens = 0;
    // An open of the query would show in opens; the picker must browse the caller's query without
    // reopening it.
    DictDetailQuery->AfterOpen = [&opens](TDataSet *) { ++opens; };

    TFrmDictFinds form;
    EXPECT_EQ(form.windowTitle(), "选择数据");
    EXPECT_EQ(form.DBGrid2->currentIndex().row(), 1) << "shows the caller's current row";
    Sink.DialogHandler = [&form](QDialog *dialog) {
        // The result starts at -1 so the check below shows what the button set.
        dialog->setResult(-1);
        form.DBGrid2->setCurrentIndex(form.DBGrid2->model()->index(2, 1));
        // XBitBtn5 closes the picker with Rejected, leaving the query on row 2, the third entry.
        form.XBitBtn5->click();
        return dialog->result();
    };
    EXPECT_EQ(MessageSink()->ExecDialog(&form), int(QDialog::Rejected)) << "closed by its button";
    EXPECT_EQ(DictDetailQuery->FieldByName("DICTDATA")->AsString(), "数据3");
    // The picker leaves the caller's SQL text in place.
    EXPECT_EQ(DictDetailQuery->SQLText(), sql);
    EXPECT_EQ(opens, 0);
    DictDetailQuery->AfterOpen = nullptr;
}

TEST_F(FrmDict, DatabaseFailuresAreSilentButLogged)
{
    // A fixed clock makes the time stamps of the error log lines the same on every run.
    SetProgramNowForTest([] { return QDateTime(QDate(2016, 5, 1), QTime(8, 0)); });
    TFrmDicts form;
    AddCategory(form, "甲");
    // Without the entries table both the insert and the following reselect fail.
    ASSERT_TRUE(ExecSqlCommit("drop table PP_DICTDETAIL")) << LastSqlError.toStdString();
    Sink.Requests.clear();
    AddEntry(form, "张三", "张三");
    // The failure shows no message box, and the window still returns to edit state 0.
    EXPECT_TRUE(Sink.Requests.empty()) << "nothing is shown";
    EXPECT_EQ(form.EditState, 0);
    const QString logged = ErrorLog();
    // Each failed statement is logged with its SQL text and the database's error message, which
    // names the table.
    EXPECT_TRUE(logged.contains("Insert into PP_DictDetail")) << logged.toStdString();
    EXPECT_TRUE(logged.contains("select * from PP_DictDetail where DirId = ? order by id")) << logged.toStdString();
    EXPECT_TRUE(logged.contains("PP_DICTDETAIL")) << "with the database's message";
}
