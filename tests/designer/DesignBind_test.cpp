/*
 * Tests the designer's data-binding panel against the Firebird database opened in each test's
 * setup. Sources are inserted as rows of PP_DataBind and dictionary data into PP_DICTDIR and
 * PP_DICTDETAIL, and the panel is driven through its radio buttons, combo boxes and tool buttons.
 * The DesignBind fixture opens the database after the base setup; in teardown it runs the base
 * teardown, then frees the config query and closes the database. Restore writes a binding straight
 * into a control, Select makes the panel show it, and Choose emits activated as a user pick would.
 * Results are read from the bindings, the combo items, the recorded boxes and the settings XML of
 * the last save.
 */
#include "DesignFixture.h"

#include "Base64.h"
#include "CodePage.h"
#include "ConfigRows.h"
#include "FireBirdDb.h"
#include "FrmClearBind.h"
#include "FrmDataBind.h"
#include "FrmDict.h"
#include "SettingsXml.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The workbook name that the source opener looks for beside the program when a stored path no
// longer exists; the opening test copies it into the test folder first.
const QString TestWorkbook = QStringLiteral("qelv_test_{B8D39A16-E518-43D8-BE6C-D19012E10B6E}.xls");

class DesignBind : public DesignFixture {
protected:
    DesignBind() : DesignFixture(true) {}
    void SetUp() override
    {
        DesignFixture::SetUp();
        OpenMainDatabase("db\\QELV_DATA3.FDB");
    }
    void TearDown() override
    {
        DesignFixture::TearDown();
        FreeConfigQuery();
        CloseMainDatabase();
    }

    // Fixture files are read from the source tree, never from the test folder, so tests copy them
    // in before use.
    static QString Fixture(const QString &name) { return SourceFolder() + QStringLiteral("tests/data/databind/") + name; }

    // A row of PP_DataBind; the lists are refilled when the designer is open.
    void AddSource(const QString &innerId, const QString &title, const QString &value, int kind)
    {
        // Parameters bind in order InnerId, Title, BindValue and BindType. A failing ASSERT
        // returns only from this helper, which is why callers wrap helpers that use it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(ExecSqlCommit(QStringLiteral("insert into PP_DataBind (InnerId, Title, BindValue, BindType) values (?, ?, ?, ?)"),
                                  {innerId, title, value, kind}))
            << LastSqlError.toStdString();
        if (Form)
            Form->FillBindSources();
    }

    static IQELVDataBind *Bind(QWidget *control)
    {
        return Supports<IQELVDataBind>(AsInterface(DesignInstanceOf(control)));
    }
    // The ID comes from the control itself, not from its design instance; it is used to build
    // settings keys and serial sources.
    static QString IdOf(QWidget *control) { return Supports<IQELVElment>(AsInterface(control))->GetID(); }

    // As the opener restores a stored binding.
    static void Restore(QWidget *control, int type, const QString &source, const QString &table = QString(),
                        const QString &field = QString())
    {
        IQELVDataBind *bind = Bind(control);
        bind->SetBindType(type);
        bind->SetBindSource(source);
        bind->SetBindTable(table);
        bind->SetBindField(field);
    }

    static QStringList Items(QComboBox *combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    // setCurrentIndex emits no activated signal, and the panel reacts to activated, so the signal
    // is emitted by hand with the same index; a missing text stops the helper before any change.
    static void Choose(QComboBox *combo, const QString &text)
    {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    QString SettingsKey(const QString &xml, const QString &key)
    {
        // XmlGetValue needs an owner object, so a local one is made for each lookup.
        QObject owner;
        return XmlGetValue(xml, key, &owner);
    }

    // The designer open, with the workbook "sources.xlsx" copied in as the source "订单表".
    void OpenWithWorkbookSource()
    {
        const QString workbook = Folder.File("sources.xlsx");
        ASSERT_TRUE(QFile::copy(Fixture("sources.xlsx"), workbook));
        Open();
        AddSource("{SRC-XLSX}", "订单表", workbook, 0);
    }

    // Walks backward from the newest save, returning the settings XML of the latest save or an
    // empty string if there was none.
    QString LastSettings() const
    {
        for (auto it = Saved.rbegin(); it != Saved.rend(); ++it)
            if (it->Which == QLatin1String("settings"))
                return it->Xml;
        return QString();
    }
};

TEST_F(DesignBind, ExternalBindingPointedAtASheetAndColumnIsSavedAndShownAgain)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithWorkbookSource());
    QWidget *edit = Place("EditBtn", QPoint(20, 20));
    QWidget *other = Place("EditBtn", QPoint(20, 120));
    ASSERT_TRUE(edit && other);
    // Only the source is stored, with table and field empty, so the panel must list both from the
    // workbook on its own.
    Restore(edit, 2, "{SRC-XLSX}");

    Select(edit);
    // Type 2 shows as RadioButton3; the tables are listed as SHEET1$, 订单$ and the quoted 'MY
    // SHEET$', and before any table is chosen the field list already holds 姓名.
    EXPECT_TRUE(Form->RadioButton3->isChecked());
    EXPECT_EQ(Form->DbConnCombobox->currentText(), QStringLiteral("订单表"));
    EXPECT_EQ(Items(Form->DbTableCombobox), QStringList({"SHEET1$", "订单$", "'MY SHEET$'"}));
    EXPECT_TRUE(Items(Form->CBFieldCombobox).contains(QStringLiteral("姓名")));

    // Choosing 订单$ replaces the field list with exactly that sheet's two columns.
    Choose(Form->DbTableCombobox, QStringLiteral("订单$"));
    EXPECT_EQ(Items(Form->CBFieldCombobox), QStringList({"收货地址", "修改后的收货地址"}));
    Choose(Form->CBFieldCombobox, QStringLiteral("修改后的收货地址"));

    Form->SaveDesign();
    const QString xml = LastSettings();
    const QString prefix = QStringLiteral("QELVDataBind_") + IdOf(edit);
    // Each key is "QELVDataBind_" plus the control ID plus a suffix, and DataBindHelpName holds
    // the chosen field.
    EXPECT_EQ(SettingsKey(xml, prefix + "DataBindType"), QStringLiteral("2"));
    EXPECT_EQ(SettingsKey(xml, prefix + "DataBindName"), QStringLiteral("{SRC-XLSX}"));
    EXPECT_EQ(SettingsKey(xml, prefix + "DataBindTable"), QStringLiteral("订单$"));
    EXPECT_EQ(SettingsKey(xml, prefix + "DataBindHelpName"), QStringLiteral("修改后的收货地址"));

    // An unbound control shows RadioButton1; selecting the edit again must restore source, table
    // and field from its binding.
    Select(other);
    EXPECT_TRUE(Form->RadioButton1->isChecked());
    Select(edit);
    EXPECT_EQ(Form->DbConnCombobox->currentText(), QStringLiteral("订单表"));
    EXPECT_EQ(Form->DbTableCombobox->currentText(), QStringLiteral("订单$"));
    EXPECT_EQ(Form->CBFieldCombobox->currentText(), QStringLiteral("修改后的收货地址"));
    EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << Sink.BoxTexts().join("|").toStdString();
}

// The source chosen again, as a user picks the entry the box already shows: its fields stay listed.
TEST_F(DesignBind, TheSameSourceChosenAgainListsItsFieldsAgain)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithWorkbookSource());
    QWidget *edit = Place("EditBtn", QPoint(20, 20));
    ASSERT_TRUE(edit);
    Restore(edit, 2, "{SRC-XLSX}");
    Select(edit);
    const QStringList fields = Items(Form->CBFieldCombobox);
    ASSERT_TRUE(fields.contains(QStringLiteral("姓名")));

    // Choosing the source the box already shows must leave both the field and table lists as they
    // were.
    Choose(Form->DbConnCombobox, QStringLiteral("订单表"));
    EXPECT_EQ(Items(Form->CBFieldCombobox), fields);
    EXPECT_EQ(Items(Form->DbTableCombobox), QStringList({"SHEET1$", "订单$", "'MY SHEET$'"}));
}

TEST_F(DesignBind, ANewSourceRepointsEveryExternallyBoundControlAndClearsTheirValues)
{
    ASSERT_TRUE(QFile::copy(Fixture("sources.xlsx"), Folder.File("a.xlsx")));
    ASSERT_TRUE(QFile::copy(Fixture("sources.xls"), Folder.File("b.xls")));
    Open();
    AddSource("{SRC-A}", "A", Folder.File("a.xlsx"), 0);
    AddSource("{SRC-B}", "B", Folder.File("b.xls"), 0);
    QWidget *first = Place("EditBtn", QPoint(20, 20));
    QWidget *second = Place("EditBtn", QPoint(20, 120));
    QWidget *dictionary = Place("EditBtn", QPoint(20, 220));
    // The first two controls are bound externally to A, the third is a type 0 dictionary binding,
    // and all three start with the value "old".
    Restore(first, 2, "{SRC-A}", "SHEET1$", "姓名");
    Restore(second, 2, "{SRC-A}", "SHEET1$", "数量");
    Restore(dictionary, 0, "{ENTRY}", QString(), "北京");
    for (QWidget *control : {first, second, dictionary})
        Bind(control)->SetBindValue("old");

    Select(first);
    // Choosing B while only first is selected also repoints second, and empties both values; the
    // type 0 control keeps its source and value, and the table list restarts at SHEET1$.
    Choose(Form->DbConnCombobox, "B");
    for (QWidget *control : {first, second}) {
        EXPECT_EQ(Bind(control)->GetBindSource(), QStringLiteral("{SRC-B}"));
        EXPECT_EQ(Bind(control)->GetBindValue(), QString());
    }
    EXPECT_EQ(Bind(dictionary)->GetBindSource(), QStringLiteral("{ENTRY}"));
    EXPECT_EQ(Bind(dictionary)->GetBindValue(), QStringLiteral("old"));
    EXPECT_EQ(Items(Form->DbTableCombobox).value(0), QStringLiteral("SHEET1$"));

    // A table without the second control's field takes it away; the first keeps its field.
    Choose(Form->DbTableCombobox, QStringLiteral("订单$"));
    EXPECT_EQ(Bind(second)->GetBindTable(), QStringLiteral("订单$"));
    EXPECT_EQ(Bind(second)->GetBindField(), QString());
}

TEST_F(DesignBind, TheFirstSourceEntryOpensTheSourceWindowAndLeavesNoSourceChosen)
{
    Open();
    QWidget *edit = Place("EditBtn", QPoint(20, 20));
    Restore(edit, 2, "{NONE}");
    Select(edit);
    QStringList opened;
    Sink.DialogHandler = [&](QDialog *dialog) {
        opened << QString::fromLatin1(dialog->metaObject()->className());
        // A source added meanwhile shows in the refilled list.
        ExecSqlCommit("insert into PP_DataBind (InnerId, Title, BindValue, BindType) values ('{NEW}', '新源', 'x.csv', 2)");
        return 0;
    };
    // The first entry is a command, not a source: choosing it sets currentIndex back to -1 at once
    // and only posts the opening of the source window.
    Choose(Form->DbConnCombobox, QStringLiteral("设置绑定的Excel文件"));
    EXPECT_EQ(Form->DbConnCombobox->currentIndex(), -1);
    EXPECT_TRUE(opened.isEmpty());   // a queued message, not a call
    // processEvents runs the posted message, so TFrmDataBinds opens through the sink; the list is
    // then refilled with the row inserted in the handler, and still nothing is chosen.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, QStringList({"TFrmDataBinds"}));
    EXPECT_EQ(Items(Form->DbConnCombobox), QStringList({"设置绑定的Excel文件", "新源"}));
    EXPECT_EQ(Form->DbConnCombobox->currentIndex(), -1);
}

// One source-opening case: Value is expanded and stored as the BindValue of a new source of type
// Kind, here 0 for a workbook file, 1 for a connection string and 2 for a CSV file.
struct TOpenCase {
    const char *Comment;
    const char *Value;          // "%1" is the program folder, "%2" the fixture folder
    int Kind;
    const char *Box;            // expected start of the error box; nullptr: none
    bool Listed;                // the table or field list has items afterwards
};

TEST_F(DesignBind, OpeningASourceFindsMovedTestWorkbooksAndReportsFailuresInItsOwnWords)
{
    static const TOpenCase cases[] = {
        {"the test workbook moved away is found beside the program", "C:\\old\\place\\" "qelv_test_{B8D39A16-E518-43D8-BE6C-D19012E10B6E}.xls", 0, nullptr, true},
        {"another moved workbook is not looked for", "C:\\old\\place\\sources.xls", 0, nullptr, false},
        {"a missing CSV file empties the lists silently", "%1missing.csv", 2, nullptr, false},
        {"a file that is no workbook", "%2broken.xls", 0, "打开Excel文件产生一个错误：\r\n", false},
        {"a connection string the stand-in refuses", "Provider=SQLOLEDB;Data Source=x", 1, "打开Excel文件产生一个错误：\r\n", false},
        {"a CSV path that is a folder", "%1folder.csv", 2, "打开CSV文件产生一个错误：\r\n", false},
    };
    // The named workbook is copied into the program folder, where the moved-path case must find
    // it, and folder.csv is created as a directory so that opening it as a CSV fails.
    ASSERT_TRUE(QFile::copy(SourceFolder() + "apps/QelvLetter/" + TestWorkbook, Folder.File(TestWorkbook)));
    ASSERT_TRUE(QDir(Folder.Path()).mkpath("folder.csv"));
    Open();
    QWidget *edit = Place("EditBtn", QPoint(20, 20));
    int row = 0;
    for (const TOpenCase &c : cases) {
        SCOPED_TRACE(c.Comment);
        // Each case gets a new ID ({CASE-0}, {CASE-1} and so on), used as both InnerId and title,
        // and the same control is rebound to it.
        const QString id = QStringLiteral("{CASE-%1}").arg(row++);
        AddSource(id, id, QString::fromUtf8(c.Value).replace("%1", Folder.Path()).replace("%2", Fixture(QString())), c.Kind);
        Sink.Requests.clear();
        Restore(edit, 2, id);
        Select(edit);
        const QStringList boxes = Sink.BoxTexts();
        if (c.Box) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes.first().startsWith(QString::fromUtf8(c.Box))) << boxes.first().toStdString();
            // Error boxes end with two spaces after either the folder.csv path (CSV) or
            // "excelType:1", the latter also for the bad workbook and the connection string.
            EXPECT_TRUE(boxes.first().endsWith(c.Kind == 2 ? QStringLiteral("folder.csv  ") : QStringLiteral("excelType:1  ")))
                << boxes.first().toStdString();
            EXPECT_FALSE(boxes.first().contains("Data Source=x")) << "the connection string stays out of the text";
        } else {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
        }
        // Fields are listed only in the case where the moved test workbook was found.
        EXPECT_EQ(Form->CBFieldCombobox->count() > 0, c.Listed);
    }
}

TEST_F(DesignBind, ACsvSourceListsItsGbkFieldsWithoutTables)
{
    QFile csv(Folder.File("orders.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    // The CSV is written through ToCodePage rather than as UTF-8, so the field names listed below
    // show it is read back with the same code page.
    csv.write(ToCodePage(QStringLiteral("收件人,电话,地址\r\n张三,138,北京\r\n")));
    csv.close();
    Open();
    AddSource("{CSV}", "CSV", csv.fileName(), 2);
    QWidget *edit = Place("EditBtn", QPoint(20, 20));
    Restore(edit, 2, "{CSV}", "---", "电话");
    Select(edit);
    // A CSV source has no tables: the box holds only the stored "---" and is disabled, while the
    // stored field 电话 is selected.
    EXPECT_EQ(Items(Form->DbTableCombobox), QStringList({"---"}));
    EXPECT_FALSE(Form->DbTableCombobox->isEnabled());
    EXPECT_EQ(Items(Form->CBFieldCombobox), QStringList({"收件人", "电话", "地址"}));
    EXPECT_EQ(Form->CBFieldCombobox->currentText(), QStringLiteral("电话"));
    EXPECT_TRUE(Sink.BoxTexts().isEmpty());
}

struct TBatchCase {
    const char *Comment;
    bool Entries, Categories, Quick;
    // Expected[i] is the binding type of the control that started with type i, and -1 means
    // unbound.
    int Expected[5];    // the types of controls bound with types 0 to 4 afterwards
};

TEST_F(DesignBind, BatchUnbindingFollowsTheBoxes)
{
    static const TBatchCase cases[] = {
        {"defaults: external and serial bindings go, dictionary ones stay", false, false, true, {0, 1, -1, -1, -1}},
        {"entries and categories ticked as well", true, true, true, {-1, -1, -1, -1, -1}},
        // The hidden boxes stay ticked whatever "快速取消数据绑定" says; type 4 goes only with it.
        {"quick unbinding off", false, false, false, {0, 1, -1, -1, 4}},
        {"only entries", true, false, false, {-1, 1, -1, -1, 4}},
    };
    Open();
    QList<QWidget *> controls;
    for (int i = 0; i < 5; ++i)
        controls << Place("EditBtn", QPoint(20, 20 + 60 * i));
    for (const TBatchCase &c : cases) {
        SCOPED_TRACE(c.Comment);
        // Each case rebinds all five controls from scratch, control i with type i, source S<i>,
        // table T and field F, so no case depends on the one before.
        for (int type = 0; type < 5; ++type) {
            Restore(controls[type], type, QStringLiteral("S%1").arg(type), "T", "F");
            Bind(controls[type])->SetBindType(type);
        }
        Select(controls[4]);
        // dynamic_cast lets any other dialog through with result 0; the boxes are set while the
        // dialog is open.
        Sink.DialogHandler = [&c](QDialog *dialog) {
            auto *form = dynamic_cast<TFrmClearBind *>(dialog);
            if (!form)
                return 0;
            EXPECT_EQ(form->windowTitle(), QStringLiteral("批量取消绑定"));
            form->CheckBox1->setChecked(c.Entries);
            form->CheckBox2->setChecked(c.Categories);
            form->CheckBox5->setChecked(c.Quick);
            return 0;   // closed without "确定": the boxes still count
        };
        // Tracing the defaults: types 2, 3 and 4 are unbound, while 0 and 1 stay. Ticking entries
        // also removes 0, ticking categories also removes 1, and with the quick box off type 4
        // stays.
        Form->BitBtn3->click();
        for (int type = 0; type < 5; ++type) {
            EXPECT_EQ(Bind(controls[type])->GetBindType(), c.Expected[type]) << "type " << type;
            // An unbound control also loses its source and field.
            if (c.Expected[type] == -1) {
                EXPECT_EQ(Bind(controls[type])->GetBindSource(), QString());
                EXPECT_EQ(Bind(controls[type])->GetBindField(), QString());
            }
        }
        EXPECT_EQ(Form->SelectedControl.data(), controls[4]) << "the control selected before is selected again";
    }
}

TEST_F(DesignBind, TheClearBindDialogsQuickBoxRechecksTheHiddenOnes)
{
    TFrmClearBind dialog;
    EXPECT_FALSE(dialog.CheckBox1->isChecked());
    EXPECT_FALSE(dialog.CheckBox2->isChecked());
    EXPECT_TRUE(dialog.CheckBox3->isHidden());
    EXPECT_TRUE(dialog.CheckBox4->isHidden());
    // Clearing box 5 first makes the later tick a real change, and that tick re-ticks the hidden
    // boxes 3 and 4 after they were cleared by hand.
    dialog.CheckBox5->setChecked(false);
    dialog.CheckBox3->setChecked(false);
    dialog.CheckBox4->setChecked(false);
    dialog.CheckBox5->setChecked(true);
    EXPECT_TRUE(dialog.CheckBox3->isChecked());
    EXPECT_TRUE(dialog.CheckBox4->isChecked());
}

TEST_F(DesignBind, DictionaryEntriesAndCategoriesAreBoundAndUnbound)
{
    ASSERT_TRUE(ExecSqlCommit("insert into PP_DICTDIR (ID, INNERID, TITLE, DIRTYPE) values (901, '{DIR-A}', '城市', null)"));
    ASSERT_TRUE(ExecSqlCommit("insert into PP_DICTDIR (ID, INNERID, TITLE, DIRTYPE) values (902, '{DIR-B}', '别的程序', 7)"));
    ASSERT_TRUE(ExecSqlCommit("insert into PP_DICTDETAIL (ID, INNERID, TITLE, DICTDATA, PYM, DIRID) "
                              "values (903, '{ENTRY-1}', '北京', '北京市', 'BJ', '{DIR-A}')"));
    Open();
    EXPECT_TRUE(Items(Form->Cb_DictDir).contains(QStringLiteral("城市")));
    // Only categories with a null DIRTYPE are listed; the one with type 7 stays out.
    EXPECT_FALSE(Items(Form->Cb_DictDir).contains(QStringLiteral("别的程序")));
    QWidget *edit = Place("EditBtn", QPoint(20, 20));
    Select(edit);

    Sink.DialogHandler = [&](QDialog *dialog) {
        auto *dicts = dynamic_cast<TFrmDicts *>(dialog);
        // The dictionary window opens in pick mode, and the loop stops at {DIR-A} or at the end of
        // the query.
        EXPECT_TRUE(dicts && dicts->PickMode);
        // The category and entry made above are the current ones.
        while (DictDirQuery->FieldByName("INNERID")->AsString() != "{DIR-A}" && !DictDirQuery->Eof())
            DictDirQuery->Next();
        return 0;   // left with "关闭": the current entry is the pick
    };
    Form->XBitBtn2->click();
    // An entry binding is type 0, with the entry's INNERID as source and its TITLE as field;
    // EdBindId shows the title.
    EXPECT_EQ(Form->EdBindId->text(), QStringLiteral("北京"));
    EXPECT_EQ(Bind(edit)->GetBindType(), 0);
    EXPECT_EQ(Bind(edit)->GetBindSource(), QStringLiteral("{ENTRY-1}"));
    EXPECT_EQ(Bind(edit)->GetBindField(), QStringLiteral("北京"));

    // RadioButton2 together with a category choice gives type 1, with the category's INNERID as
    // source.
    Form->RadioButton2->click();
    Choose(Form->Cb_DictDir, QStringLiteral("城市"));
    EXPECT_EQ(Bind(edit)->GetBindType(), 1);
    EXPECT_EQ(Bind(edit)->GetBindSource(), QStringLiteral("{DIR-A}"));
    // A label has no binding interface, so the group title switches to the unsupported text;
    // selecting the edit again restores its category view.
    Select(Place("LabelBtn", QPoint(300, 300)));
    EXPECT_EQ(Form->GroupBox1->title(), QStringLiteral("数据绑定(此控件不支持)\r\n请用鼠标选择一个模版上的组件"));
    Select(edit);
    EXPECT_TRUE(Form->RadioButton2->isChecked());
    EXPECT_EQ(Form->Cb_DictDir->currentText(), QStringLiteral("城市"));

    // BitBtn2 unbinds the control (type -1, empty source), and the panel falls back to
    // RadioButton1.
    Form->BitBtn2->click();
    EXPECT_EQ(Bind(edit)->GetBindType(), -1);
    EXPECT_EQ(Bind(edit)->GetBindSource(), QString());
    EXPECT_TRUE(Form->RadioButton1->isChecked()) << "an unbound control shows the entry inputs";

    // BitBtn1 only shows an information box with an OK button and the given caption and text.
    Form->BitBtn1->click();
    ASSERT_NE(Sink.LastBox(), nullptr);
    EXPECT_EQ(Sink.LastBox()->Caption, QStringLiteral("提示"));
    EXPECT_EQ(Sink.LastBox()->Flags, unsigned(MB_OK | MB_ICONINFORMATION));
    EXPECT_TRUE(Sink.LastBox()->Text.startsWith(QStringLiteral("  请勿为一个模版设置多个Excel文件")));
}

TEST_F(DesignBind, TheSourceToolsRefillTheListsAndTheExternalOneStartsHidden)
{
    Open();
    // ToolButton8 starts hidden; ToolButton7 opens TFrmDicts, and afterwards the category list is
    // refilled with a category added meanwhile.
    EXPECT_TRUE(Form->ToolButton8->isHidden());
    EXPECT_FALSE(Form->ToolButton7->isHidden());
    QStringList opened;
    Sink.DialogHandler = [&](QDialog *dialog) {
        opened << QString::fromLatin1(dialog->metaObject()->className());
        ExecSqlCommit("insert into PP_DICTDIR (ID, INNERID, TITLE, DIRTYPE) values (911, '{DIR-N}', '新分类', null)");
        return 0;
    };
    Form->ToolButton7->click();
    EXPECT_EQ(opened, QStringList({"TFrmDicts"}));
    EXPECT_TRUE(Items(Form->Cb_DictDir).contains(QStringLiteral("新分类")));
}

TEST_F(DesignBind, ABarcodeTakesAProductSerialOfTheTemplate)
{
    Open();
    QWidget *barcode = Place("PQelv1dCodeBtn", QPoint(20, 20));
    // With PendingAddClass set, the next panel click adds a product serial control, which becomes
    // the last entry of DesignerControlList.
    PendingAddClass() = ProductSerialClassName();
    const int before = int(DesignerControlList.size());
    Click(Panel(), QPoint(20, 200));
    ASSERT_GT(int(DesignerControlList.size()), before);
    QWidget *serial = DesignerControlList.last();
    QWidget *edit = Place("EditBtn", QPoint(300, 20));

    Select(edit);
    // RadioButton4 is disabled for a text field and enabled and checked for the barcode bound with
    // type 3.
    EXPECT_FALSE(Form->RadioButton4->isEnabled()) << "a text field takes no serial";
    // The serial's ID is stored in lower case to test the case-insensitive match checked below.
    Restore(barcode, 3, IdOf(serial).toLower());
    Select(barcode);
    EXPECT_TRUE(Form->RadioButton4->isEnabled());
    EXPECT_TRUE(Form->RadioButton4->isChecked());
    EXPECT_EQ(Items(Form->SerialCombobox), QStringList({CaptionOf(serial)}));
    EXPECT_EQ(Form->SerialCombobox->currentIndex(), 0) << "the ID matches without regard to case";

    // The source is cleared first, so choosing the serial must write its ID back in its own case.
    Bind(barcode)->SetBindSource(QString());
    Choose(Form->SerialCombobox, CaptionOf(serial));
    EXPECT_EQ(Bind(barcode)->GetBindType(), 3);
    EXPECT_EQ(Bind(barcode)->GetBindSource(), IdOf(serial));
}

}  // namespace
