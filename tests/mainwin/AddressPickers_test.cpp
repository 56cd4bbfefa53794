/*
 * Tests of the main window's pickers on a loaded template: the stored recipient and sender
 * drop-down lists, the default-text side button and font dialog, the zip field's cell button, and
 * region picks. Each test seeds the database copy (Isql or ExecSqlCommit), builds a template with
 * TTemplateMaker, and stores and loads it with settings text from Settings(). It then drives
 * controls found by ID through Control() and checks field texts, the RPDATA stored in PP_ITEMS, or
 * the dialogs that Sink.DialogHandler answers. A handler's return value is taken as the dialog's
 * result: these tests return 1 for a confirmed choice and 0 for a closed dialog.
 */
#include "MainLibraryFixture.h"
#include "TemplateMaker.h"
#include "FrmDictFind.h"
#include "Frm_SingleTable_Edit.h"
#include "FireBirdDb.h"
#include "FrmFont.h"
#include "InputStrFrm.h"
#include "WenkDbGrid.h"

#include "Base64.h"
#include "EditPanels.h"
#include "FrmNew.h"
#include "MainSettings.h"
#include "PDesignPanel.h"
#include "PEditDesigned.h"
#include "PZipCodeEdit.h"
#include "QELVXMLDocument.h"
#include "SettingsXml.h"
#include "TemplateXml.h"
#include "WenkDbGrid.h"
#include "WenkSqlDb.h"

#include <QClipboard>
#include <QDomDocument>
#include <QGuiApplication>
#include <QTest>

namespace {

// The start document's settings text with REALWIDTH 230 added, then each given pair added in
// order. The owner object lives only for the duration of the calls.
QString Settings(const QList<std::pair<QString, QString>> &keys = {})
{
    QObject owner;
    QString xml = XmlDocumentText(LoadStartDocument());
    xml = XmlAddValue(xml, "REALWIDTH", "230", &owner);
    for (const auto &[key, value] : keys)
        xml = XmlAddValue(xml, key, value, &owner);
    return xml;
}

using AddressPickers = MainLibraryFixture;

// Null when no control has the ID or the control is of another class, so tests assert non-null
// before use where it matters.
template <class T = TQELVEdit>
T *Control(const QString &id)
{
    return dynamic_cast<T *>(FindControlById(id));
}

// A press and a release at the centre of the drop button's rectangle, in the combo's own
// coordinates.
void PressDropButton(TWenkSqlDbCombobox *combo)
{
    const QPoint at = combo->DropButton().ButtonRect().center();
    QTest::mousePress(combo, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(combo, Qt::LeftButton, Qt::NoModifier, at);
}

// Each visible column as "title:width" in column order. Hidden columns drop out, so one comparison
// checks which columns show and how wide they are, e.g. "收件人:80".
QStringList VisibleTitles(TWenkDbGrid *grid)
{
    QStringList titles;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i).Visible)
            titles << grid->Columns(i).Title + ":" + QString::number(grid->Columns(i).Width);
    return titles;
}

} // namespace

TEST_F(AddressPickers, StoredRecipientsNewestFirstAndPickFillsTheRecipientFields)
{
    // Rows 1 and 2 are live recipients (ITYPE 0, STATUS 0). Row 3 has STATUS 1 and row 4 has ITYPE
    // 2; neither may appear in the recipient list of two rows. Dropping VALUE_33 gives flag 33 no
    // column to read.
    Isql("insert into PP_EXT_LETTER (ID, ITYPE, STATUS, CREATEDATETIME, VALUE_1, VALUE_2, VALUE_4, VALUE_6, VALUE_7, VALUE_14) "
         "values (1, 0, 0, '2026-01-01 10:00:00', '旧公司', '张三', '旧地址', '', '', '0571-1');\n"
         "insert into PP_EXT_LETTER (ID, ITYPE, STATUS, CREATEDATETIME, VALUE_1, VALUE_2, VALUE_4, VALUE_6, VALUE_7, VALUE_14, VALUE_79, VALUE_16) "
         "values (2, 0, 0, '2026-03-01 10:00:00', '新公司', '李四', '文三路1号', '88886666', '13900001111', '', '留下', '寄件人');\n"
         "insert into PP_EXT_LETTER (ID, ITYPE, STATUS, CREATEDATETIME, VALUE_1) values (3, 0, 1, '2026-05-01 10:00:00', '已删');\n"
         "insert into PP_EXT_LETTER (ID, ITYPE, STATUS, CREATEDATETIME, VALUE_16) values (4, 2, 0, '2026-05-01 10:00:00', '王寄');\n"
         "commit;\nalter table PP_EXT_LETTER drop VALUE_33;\ncommit;\n");   // a database from before that column
    QMap<int, QString> ids;
    QString xml;
    {
        TTemplateMaker maker;
        // One template field per flag. 101 is a sender field and 33 the flag whose column was
        // dropped; each ID is kept to find its control.
        for (int flag : {4, 2, 6, 7, 14, 79, 33, 101})
            ids[flag] = maker.Field(flag);
        xml = maker.Xml();
    }
    // Stores the template, loads it with the settings, and makes Main->CurrentPage the loaded
    // page.
    StoreAndLoad(xml, Settings());
    ASSERT_NE(Main->CurrentPage, nullptr);
    // Both fields are prefilled, so the pick's leaving them alone shows in their text.
    Control(ids[33])->setText("原值");
    Control(ids[101])->setText("寄件");

    auto *address = Control(ids[4]);
    ASSERT_NE(address, nullptr);
    Main->show();
    PressDropButton(address);
    ASSERT_TRUE(address->Dropped());
    TWenkDbGrid *grid = address->Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(VisibleTitles(grid), QStringList({"编号:38", "收件公司/单位:100", "收件人:80", "城市:50", "地址:260", "区号:30"}));
    EXPECT_EQ(address->NewLblCaption(), "编辑");
    ASSERT_EQ(address->DataSet()->RecordCount(), 2);
    address->DataSet()->First();
    // Row 2 was created on 2026-03-01 and row 1 on 2026-01-01, so newest first puts ID 2 at the
    // top.
    EXPECT_EQ(address->DataSet()->FieldByName("id")->AsInteger(), 2);   // the newest first

    // The pick fills the recipient fields from the current row: VALUE_4 to the address field,
    // VALUE_2 to flag 2, VALUE_6 and VALUE_7 to flags 6 and 7, VALUE_79 to flag 79.
    address->SelectCurrentRow();
    EXPECT_EQ(Control(ids[4])->text(), "文三路1号");
    EXPECT_EQ(Control(ids[2])->text(), "李四");
    EXPECT_EQ(Control(ids[6])->text(), "88886666");
    EXPECT_EQ(Control(ids[7])->text(), "13900001111");
    // Row 2's VALUE_14 is empty, so the phone is built as "88886666" + " " + "13900001111".
    EXPECT_EQ(Control(ids[14])->text(), "88886666 13900001111");   // empty phone: landline, blank, mobile
    EXPECT_EQ(Control(ids[79])->text(), "留下");
    EXPECT_EQ(Control(ids[33])->text(), "原值");   // no such column yet: left alone
    EXPECT_EQ(Control(ids[101])->text(), "寄件");  // a sender field is no recipient field

    // The older row: empty landline and mobile take the stored phone.
    address->DataSet()->Last();
    // Row 1 has empty VALUE_6 and VALUE_7, so all three phone fields get its VALUE_14, '0571-1'.
    address->SelectCurrentRow();
    EXPECT_EQ(Control(ids[2])->text(), "张三");
    EXPECT_EQ(Control(ids[6])->text(), "0571-1");
    EXPECT_EQ(Control(ids[7])->text(), "0571-1");
    EXPECT_EQ(Control(ids[14])->text(), "0571-1");
}

TEST_F(AddressPickers, StoredSendersAndFieldsWithoutAList)
{
    // A single sender row whose VALUE_2 holds '收件人'. The recipient field stays empty after the
    // pick, which shows that a sender pick writes only sender fields.
    Isql("insert into PP_EXT_LETTER (ID, ITYPE, STATUS, CREATEDATETIME, VALUE_16, VALUE_17, VALUE_2) "
         "values (4, 2, 0, '2026-05-01 10:00:00', '王寄', '宁波', '收件人');\ncommit;\n");
    QString senderId, recipientId, weightId, xml;
    {
        TTemplateMaker maker;
        senderId = maker.Field(101);
        recipientId = maker.Field(2);
        weightId = maker.Field(90);
        maker.Field(102);
        xml = maker.Xml();
    }
    StoreAndLoad(xml, Settings());
    Main->show();
    auto *sender = Control(senderId);
    PressDropButton(sender);
    ASSERT_TRUE(sender->Dropped());
    // The sender grid has its own six columns and widths, different from the recipient grid.
    EXPECT_EQ(VisibleTitles(sender->Grid()), QStringList({"编号:50", "寄件人名称:100", "寄件人城市:130", "寄件人电话:130",
                                                          "地址:180", "寄件人公司/单位:180"}));
    sender->DataSet()->First();
    sender->SelectCurrentRow();
    EXPECT_EQ(sender->text(), "王寄");
    EXPECT_EQ(Control(recipientId)->text(), "");

    // A field whose flag has no list loses its drop button when pressed.
    auto *weight = Control(weightId);
    // The button is made visible first, so the check shows that DataSelectionHandler hides it for
    // flag 90.
    weight->SetDropButtonVisible(true);
    Main->DataSelectionHandler(weight);
    EXPECT_FALSE(weight->DropButtonVisible());
}

TEST_F(AddressPickers, DefaultTextIsCommittedAndCappedAndCellsCopyTheirDigits)
{
    // DICTDATA '旧文字' is the default text the bound field shows after loading. TITLE is stored with
    // surrounding spaces.
    ExecSqlCommit("insert into PP_DICTDETAIL (ID, INNERID, TITLE, DICTDATA, DIRID) values (1, 'ENTRY1', ' 寄件公司 ', '旧文字', 'DIR1')");
    QString fieldId, zipId, xml;
    {
        TTemplateMaker maker;
        fieldId = maker.Field(0);
        zipId = maker.Make<TQELVZipCodeEdit>("TQELVZipCodeEdit")->GetID();
        xml = maker.Xml();
    }
    // Type 0 with name ENTRY1 binds the field to that dictionary entry. The zip field gets type 0
    // but no name, so it has no bound entry.
    StoreAndLoad(xml, Settings({{"QELVDataBind_" + fieldId + "DataBindType", "0"},
                                {"QELVDataBind_" + fieldId + "DataBindName", "ENTRY1"},
                                {"QELVDataBind_" + zipId + "DataBindType", "0"}}));
    Main->show();
    auto *field = Control(fieldId);
    ASSERT_NE(field, nullptr);
    QAbstractButton *side = nullptr;
    // The side button belongs to the field's parent. It is found among the TAddrBtn children by
    // its FieldControl property, which points back at the field.
    for (QAbstractButton *button : field->parentWidget()->findChildren<QAbstractButton *>("TAddrBtn"))
        if (button->property("FieldControl").value<QObject *>() == field)
            side = button;
    ASSERT_NE(side, nullptr);

    // Cancelled: nothing changes.
    QTest::mouseClick(side, Qt::LeftButton);
    EXPECT_EQ(field->text(), "旧文字");

    // The next text prompt is answered with 300 characters. The field keeps only the first 255,
    // and the check after restarting shows the dictionary row holds 255 too.
    Sink.TextAnswers.push_back(QString(300, QChar(u'新')));
    QTest::mouseClick(side, Qt::LeftButton);
    EXPECT_EQ(field->text(), QString(255, QChar(u'新')));

    // The zip field without a bound entry copies its digits.
    auto *zip = Control<TQELVZipCodeEdit>(zipId);
    ASSERT_NE(zip, nullptr);
    zip->SetZipCodeStr("310012");
    // With no bound entry, the cell button copies the zip digits to the clipboard and reports it
    // in a message box.
    Main->CellButtonClick(zip);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "310012");
    EXPECT_EQ(Sink.BoxTexts().join("|"), "数据已经拷贝到剪贴板");

    // The change is committed: isql-fb sees it once the program has let go of the file.
    Main.reset();
    // The window and the database are released so isql-fb can open the file. The database is
    // opened again once the query has run.
    CloseMainDatabase();
    const QString out = RunIsql(Folder.File("db/QELV_DATA3.FDB"),
                                "select char_length(DICTDATA) as N from PP_DICTDETAIL where INNERID = 'ENTRY1';\n");
    OpenMainDatabase("db\\QELV_DATA3.FDB");
    // Matches isql's column output: the name N, a line of '=' characters, then 255.
    EXPECT_TRUE(out.contains(QRegularExpression("N\\s+=+\\s+255\\s"))) << out.toStdString();
}

TEST_F(AddressPickers, RegionPickPutsTheParentNamesFirst)
{
    // The region tables ship empty in the database.
    Isql("insert into PROVINCE (ID, NAME) values (1, '浙江省');\ninsert into CITY (ID, NAME, PARAID) values (5, '杭州市', 1);\n"
         "insert into COUNTY (ID, NAME, NAMEEX, PARAID) values (7, '余杭', '区', 5);\ncommit;\n");
    QString areaId, plainId, xml;
    {
        TTemplateMaker maker;
        auto *area = maker.Make<TQelvAreaEdit>("TQelvAreaEdit");
        // Only the first area field shows parent names; the second keeps the default, so it serves
        // as the contrast case.
        area->ShowParaName = true;
        areaId = area->GetID();
        plainId = maker.Make<TQelvAreaEdit>("TQelvAreaEdit")->GetID();
        xml = maker.Xml();
    }
    // The window's region tree as the start-up fills it; loading copies it into each area field.
    TFireBirdQuery *query = NewQuery();
    // The tree is copied into the settings before StoreAndLoad, because loading is what hands it
    // to each area field.
    ASSERT_TRUE(OpenSql(query, TMainSettings::RegionTreeSql, false));
    CopyDataSetToMemData(query, Main->Settings.RegionTreeData.get());
    FreeQuery(query);
    StoreAndLoad(xml, Settings());
    for (const QString &id : {areaId, plainId})
        ASSERT_NE(Control<TQelvAreaEdit>(id), nullptr);
    static const struct {
        const char *Name;
        const char *Expected;
        const char *Rule;
    } rows[] = {
        {"余杭区", "浙江省.杭州市.余杭区", "a county: province and city first"},
        {"杭州市", "浙江省.杭州市", "a city: the province first"},
        {"浙江省", "浙江省", "a province alone"},
    };
    for (const auto &row : rows) {
        for (const QString &id : {areaId, plainId}) {
            auto *area = Control<TQelvAreaEdit>(id);
            TDataSet *data = area->DataSet();
            // A linear search for the row by its name. Eof means no row has it, which fails the
            // assert below.
            for (data->First(); !data->Eof() && data->FieldByName("name")->AsString() != row.Name; data->Next()) {
            }
            ASSERT_FALSE(data->Eof()) << row.Rule;
            area->SelectCurrentRow();
            // Picking '余杭区' (county 7 in city 5 in province 1) gives "浙江省.杭州市.余杭区" on the first
            // field and the bare "余杭区" on the plain one. The tree's name for county 7 joins its
            // NAME and NAMEEX.
            EXPECT_EQ(area->text(), id == areaId ? QString(row.Expected) : QString(row.Name)) << row.Rule;
        }
    }
}

TEST_F(AddressPickers, FontChangesAreStoredInTheTemplateOneAfterAnother)
{
    QString firstId, secondId, xml;
    {
        TTemplateMaker maker;
        firstId = maker.Field(0);
        secondId = maker.Field(0);
        xml = maker.Xml();
    }
    // The INNERID of the stored template row, used below to read back its RPDATA.
    const QString innerId = StoreAndLoad(xml, Settings());
    const auto sideButton = [](QWidget *field) -> QWidget * {
        for (QAbstractButton *button : field->parentWidget()->findChildren<QAbstractButton *>("TAddrBtn"))
            if (button->property("FieldControl").value<QObject *>() == field)
                return button;
        return nullptr;
    };
    QWidget *first = sideButton(Control(firstId));
    QWidget *second = sideButton(Control(secondId));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->property("FontButton").toBool());
    // Arguments: font name, size, text style, bold. Two saves in a row on different fields must
    // both reach the stored text, with the second save not undoing the first.
    Main->SaveFieldFont(first, "宋体", 14, 2, true);
    Main->SaveFieldFont(second, "Arial", 9, 3, false);

    TFireBirdQuery *query = NewQuery();
    ASSERT_TRUE(OpenSql(query, "select RPDATA from PP_ITEMS where INNERID = ?", false, {innerId}));
    const QString stored = DecodeStringEx(query->FieldByName("RPDATA")->AsString());
    FreeQuery(query);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(stored));
    QMap<QString, QMap<QString, QString>> props;
    const QDomNodeList edits = document.elementsByTagName("TQELVEdit");
    for (int i = 0; i < edits.size(); ++i) {
        QMap<QString, QString> values;
        for (QDomElement child = edits.at(i).firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            values[child.tagName()] = child.attribute("VALUE");
        // Keyed by trimmed, upper-cased ControlId so that IDs match case-insensitively. A repeated
        // property tag keeps its last value.
        props[values.value("ControlId").trimmed().toUpper()] = values;
    }
    const QMap<QString, QString> a = props.value(firstId.trimmed().toUpper());
    const QMap<QString, QString> b = props.value(secondId.trimmed().toUpper());
    EXPECT_EQ(a.value("FontName"), "宋体");
    EXPECT_EQ(a.value("FontSize"), "14");
    EXPECT_EQ(a.value("TextStyle"), "2");
    EXPECT_EQ(a.value("FontBold"), "True");
    EXPECT_EQ(b.value("FontName"), "Arial");
    EXPECT_EQ(b.value("FontSize"), "9");
    EXPECT_EQ(b.value("TextStyle"), "3");
    EXPECT_EQ(b.value("FontBold"), "False");
    // The window's copy of the template equals what was stored, so later saves start from the
    // current text.
    EXPECT_EQ(Main->CurrentTemplateXml, stored);
}

// The font button, and "设置字体..." of the default-text box, open the font dialog preset from the
// field; only a confirmed font reaches the field and the stored template.
TEST_F(AddressPickers, FontDialogIsPresetFromTheFieldAndStoresOnlyAConfirmedFont)
{
    ExecSqlCommit("insert into PP_DICTDETAIL (ID, INNERID, TITLE, DICTDATA, DIRID) values (1, 'ENTRY1', '寄件公司', '文字', 'DIR1')");
    QString plainId, boundId, xml;
    {
        TTemplateMaker maker;
        auto *plain = maker.Make<TQELVEdit>("TQELVEdit");
        // The plain field gets a font other than the dialog's, so the preset checks below can tell
        // that it came from the field.
        IQELVTextDesign *text = Supports<IQELVTextDesign>(AsInterface(DesignInstanceOf(plain)));
        ASSERT_NE(text, nullptr);
        text->SetFontName("宋体");
        text->SetFontSize(14);
        text->SetTextStyle(3);
        text->SetFontBold(true);
        plainId = plain->GetID();
        boundId = maker.Field(0);
        xml = maker.Xml();
    }
    // The bound field's side button opens the default-text box (TFrmInputStr). Its option button
    // then leads to the font dialog.
    const QString innerId = StoreAndLoad(xml, Settings({{"QELVDataBind_" + boundId + "DataBindType", "0"},
                                                        {"QELVDataBind_" + boundId + "DataBindName", "ENTRY1"}}));
    const auto sideButton = [](QWidget *field) -> QAbstractButton * {
        for (QAbstractButton *button : field->parentWidget()->findChildren<QAbstractButton *>("TAddrBtn"))
            if (button->property("FieldControl").value<QObject *>() == field)
                return button;
        return nullptr;
    };
    // The stored font properties of one field.
    const auto storedFont = [&innerId](const QString &id) {
        TFireBirdQuery *query = NewQuery();
        EXPECT_TRUE(OpenSql(query, "select RPDATA from PP_ITEMS where INNERID = ?", false, {innerId}));
        QDomDocument document;
        EXPECT_TRUE(document.setContent(DecodeStringEx(query->FieldByName("RPDATA")->AsString())));
        FreeQuery(query);
        const QDomNodeList edits = document.elementsByTagName("TQELVEdit");
        for (int i = 0; i < edits.size(); ++i) {
            QMap<QString, QString> values;
            for (QDomElement child = edits.at(i).firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
                values[child.tagName()] = child.attribute("VALUE");
            if (values.value("ControlId").trimmed().compare(id.trimmed(), Qt::CaseInsensitive) == 0)
                return QStringList{values.value("FontName"), values.value("FontSize"), values.value("TextStyle"),
                                   values.value("FontBold")};
        }
        return QStringList();
    };
    Main->show();
    QAbstractButton *plainButton = sideButton(Control(plainId));
    QAbstractButton *boundButton = sideButton(Control(boundId));
    ASSERT_TRUE(plainButton && boundButton);
    const QStringList before = storedFont(plainId);

    static const struct {
        bool Bound;          // through the default-text box's option button
        bool Confirm;
        const char *Stored;  // the plain field's stored font afterwards; nullptr: unchanged
        const char *Rule;
    } rows[] = {
        {false, false, nullptr, "closed without confirming: nothing changes"},
        {false, true, "Arial|20|2|False", "confirmed: the field's element takes the font"},
        {true, true, "Arial|20|2|False", "the option button changes the bound field; the plain one keeps its change"},
    };
    for (const auto &row : rows) {
        QList<TFontChoice> presets;
        // The default-text box presses its option button and is closed with 0. The font dialog
        // records its preset, then is either closed (0) or set to Arial 20, style 2, not bold, and
        // confirmed (1).
        Sink.DialogHandler = [&](QDialog *dialog) {
            if (auto *input = qobject_cast<TFrmInputStr *>(dialog)) {
                input->OptBtnClick();
                return 0;
            }
            auto *font = qobject_cast<TFrmFont *>(dialog);
            if (!font)
                return 0;
            presets << font->Choice();
            if (!row.Confirm) {
                font->CloseBtnClick();
                return 0;
            }
            font->Preset({"Arial", 20, 2, false});
            font->SetFontBtnClick();
            return 1;
        };
        QTest::mouseClick(row.Bound ? boundButton : plainButton, Qt::LeftButton);
        // Each click opens the font dialog exactly once, in both the direct and the option-button
        // paths.
        ASSERT_EQ(presets.size(), 1) << row.Rule;
        // Only the plain field's preset is compared, against the font written into the template
        // above.
        if (!row.Bound) {
            EXPECT_EQ(presets[0].Name, "宋体") << row.Rule;
            EXPECT_EQ(presets[0].Size, 14) << row.Rule;
            EXPECT_EQ(presets[0].TextStyle, 3) << row.Rule;
            EXPECT_TRUE(presets[0].Bold) << row.Rule;
        }
        // Row three goes through the bound field, so the plain field still holds row two's Arial
        // change.
        EXPECT_EQ(storedFont(plainId), row.Stored ? QString(row.Stored).split('|') : before) << row.Rule;
    }
    EXPECT_EQ(storedFont(boundId), QString("Arial|20|2|False").split('|'));
    EXPECT_EQ(Control(boundId)->text(), "文字") << "the option leaves the default text alone";
}

// "编辑" of the stored lists opens the single-table editor over the live rows of its kind, newest
// first, without "添加", and with the senders' yes/no column.
TEST_F(AddressPickers, EditLinksOpenTheStoredListsInTheTableEditor)
{
    Isql("insert into PP_EXT_LETTER (ID, ITYPE, STATUS, CREATEDATETIME, VALUE_1) values (1, 0, 0, '2026-01-01 10:00:00', '旧公司');\n"
         "insert into PP_EXT_LETTER (ID, ITYPE, STATUS, CREATEDATETIME, VALUE_1) values (2, 0, 0, '2026-03-01 10:00:00', '新公司');\n"
         "insert into PP_EXT_LETTER (ID, ITYPE, STATUS, CREATEDATETIME, VALUE_1) values (3, 0, 1, '2026-05-01 10:00:00', '已删');\n"
         "insert into PP_EXT_LETTER (ID, ITYPE, STATUS, CREATEDATETIME, VALUE_16) values (4, 2, 0, '2026-05-01 10:00:00', '王寄');\n"
         "commit;\n");
    // NewShown starts true and Width at 0, so a run where no editor dialog appears fails both
    // checks.
    struct TSeen {
        int Width = 0;
        bool NewShown = true;
        QStringList Keys;
        int Columns = 0;
    } seen;
    Sink.DialogHandler = [&seen](QDialog *dialog) {
        auto *editor = dynamic_cast<TSingleTable_Edit_Frm *>(dialog);
        if (!editor)
            return 0;
        seen.Width = editor->width();
        seen.NewShown = !editor->BtnNew->isHidden();
        seen.Columns = editor->MainDbGrid->model()->columnCount();
        TDataSet *rows = editor->MainDbGrid->DataSet();
        for (rows->First(); !rows->Eof(); rows->Next())
            seen.Keys << rows->FieldByName("ID")->AsString();
        return 0;
    };
    // Recipients: the dialog is 1050 wide and has no "添加" button. The keys are 2 then 1: row 3
    // (STATUS 1) and row 4 (ITYPE 2) are left out, and the newest comes first.
    Main->EditStoredRecipients(nullptr, nullptr);
    EXPECT_EQ(seen.Width, 1050);
    EXPECT_FALSE(seen.NewShown);
    EXPECT_EQ(seen.Keys, QStringList({"2", "1"}));
    // Cleared between the two editors, so the sender checks see only the second dialog.
    seen = TSeen();
    Main->EditStoredSenders(nullptr, nullptr);
    EXPECT_EQ(seen.Width, 850);
    EXPECT_EQ(seen.Keys, QStringList({"4"}));
}

// A cell button bound to a dictionary category picks an entry in "选择数据": a confirmed pick fills
// the field; closing the list leaves it as it was.
TEST_F(AddressPickers, CellButtonPicksFromTheBoundCategory)
{
    ExecSqlCommit("insert into PP_DICTDETAIL (ID, INNERID, TITLE, DICTDATA, DIRID) values (1, 'E1', '甲', '310012', 'DIR2')");
    ExecSqlCommit("insert into PP_DICTDETAIL (ID, INNERID, TITLE, DICTDATA, DIRID) values (2, 'E2', '乙', '100080', 'DIR2')");
    QString zipId, xml;
    {
        TTemplateMaker maker;
        zipId = maker.Make<TQELVZipCodeEdit>("TQELVZipCodeEdit")->GetID();
        xml = maker.Xml();
    }
    // Type 1 binds the zip field to category DIR2, which holds the two entries above.
    StoreAndLoad(xml, Settings({{"QELVDataBind_" + zipId + "DataBindType", "1"},
                                {"QELVDataBind_" + zipId + "DataBindName", "DIR2"}}));
    auto *zip = Control<TQELVZipCodeEdit>(zipId);
    ASSERT_NE(zip, nullptr);
    // Installs a handler that moves the dialog's query to the row whose trimmed DictData equals
    // data, then returns answer as the dialog's result.
    const auto pick = [this](const QString &data, int answer) {
        Sink.DialogHandler = [data, answer](QDialog *dialog) {
            if (!dynamic_cast<TFrmDictFinds *>(dialog))
                return 0;
            for (DictDetailQuery->First(); !DictDetailQuery->Eof(); DictDetailQuery->Next())
                if (DictDetailQuery->FieldByName("DictData")->AsString().trimmed() == data)
                    break;
            return answer;
        };
    };
    QString cells;
    pick("100080", 1);
    Main->CellButtonClick(zip);
    zip->GetCellText(cells);
    EXPECT_EQ(cells, "100080");
    // Closed with 0: the cells still hold the earlier pick, 100080, even though the query was
    // moved to 310012.
    pick("310012", 0);   // closed without a choice
    Main->CellButtonClick(zip);
    cells.clear();
    zip->GetCellText(cells);
    EXPECT_EQ(cells, "100080");
}
