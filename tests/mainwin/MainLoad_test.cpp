/*
 * Checks how the main window loads a stored template: the page settings it reads, the controls it
 * rebuilds, and how those controls are wired to the window's buttons, dialogs and data.
 * TTemplateMaker builds controls on a designer page the way the designer does and writes them as
 * template XML; Settings builds the matching settings XML from the start document plus chosen
 * keys. The fixture's StoreAndLoad puts both into the database and loads them, and LoadTemplate
 * reloads the current node. Controls are then found by the ids they had at making time with
 * FindControlById. Some tests flip globals (BoAnalyseDestination, a file read fault) and set them
 * back before they end.
 */
#include "MainLibraryFixture.h"

#include "Base64.h"
#include "EditPanels.h"
#include "FileReplace.h"
#include "FrmNew.h"
#include "NumEdit.h"
#include "XWin32.h"
#include "PDesignPanel.h"
#include "PEditDesigned.h"
#include "PPersonCardCode.h"
#include "PProductSerial.h"
#include "PZipCodeEdit.h"
#include "PngButton.h"
#include "ProgramOptions.h"
#include "QELVXMLDocument.h"
#include "SettingsXml.h"
#include "ShownCaption.h"
#include "TemplateXml.h"
#include "WenkSqlDb.h"
#include "XAdditional.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolBox>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <functional>

namespace {

// Controls made on a designer page and written as template XML, as the designer saves them.
class TTemplateMaker {
public:
    // The designer globals are set before the page exists, so the controls made on it register as
    // designer controls and get distinct ids.
    TTemplateMaker()
    {
        DesignerOpen = true;
        DesignerControlList.clear();
        LastAppliedPropertyIndex = -1;
        Page = std::make_unique<TEditPanels>(0, &Host);
    }
    ~TTemplateMaker()
    {
        // The page goes first, while DesignerOpen is still true and the control list is still in
        // place, and the globals are reset after it.
        Page.reset();
        DesignerControlList.clear();
        DesignerOpen = false;
        LastAppliedPropertyIndex = -1;
    }
    template <class T>
    T *Make(const QString &className)
    {
        // The result is nullptr when the class name makes nothing or makes a control of some other
        // type.
        return dynamic_cast<T *>(CreatePrintControl(className, Page->DesignPanel));
    }
    QString Xml() { return SaveTemplateXml(Page.get(), nullptr); }

    // Host is declared before Page, so even without the destructor's reset the page that points at
    // it would be destroyed first.
    TJvDesignScrollBox Host;
    std::unique_ptr<TEditPanels> Page;
};

// Each pair is added in order to the text of the start settings document; owner lives only as long
// as this call. An empty list returns the start document unchanged.
QString Settings(const QList<std::pair<QString, QString>> &keys)
{
    QObject owner;
    QString xml = XmlDocumentText(LoadStartDocument());
    for (const auto &[key, value] : keys)
        xml = XmlAddValue(xml, key, value, &owner);
    return xml;
}

// The side button is a sibling of the field named "TAddrBtn" whose FieldControl property points
// back at the field; nullptr means the field has no side button.
TPNGButton *SideButtonOf(QWidget *field)
{
    for (TPNGButton *button : field->parentWidget()->findChildren<TPNGButton *>("TAddrBtn"))
        if (button->property("FieldControl").value<QObject *>() == field)
            return button;
    return nullptr;
}

} // namespace

using MainLoad = MainLibraryFixture;

TEST_F(MainLoad, TwoPassesGiveDistinctControlsLinksAndSkipUnknownClasses)
{
    QString xml, sourceId, followerId, numberId;
    {
        TTemplateMaker maker;
        auto *source = maker.Make<TQELVEdit>("TQELVEdit");
        source->setGeometry(10, 20, 150, 22);
        auto *follower = maker.Make<TQELVEdit>("TQELVEdit");
        follower->setGeometry(10, 60, 150, 22);
        follower->EditDesign()->SetDateLinkId(source->GetID());
        auto *number = maker.Make<TQelvLetterSN>("TQelvLetterSN");
        sourceId = source->GetID();
        followerId = follower->GetID();
        numberId = number->GetID();
        xml = maker.Xml();
    }
    // An element of a class nobody knows stands between the two fields.
    const int at = xml.indexOf("<TQELVEdit", xml.indexOf("<TQELVEdit") + 1);
    xml.insert(at, "<TNoSuchControl TYPE=\"CLASS\"><ControlId VALUE=\"X1\" TYPE=\"CHAR\"/></TNoSuchControl>\r\n");
    // The number field's value is kept in Config.ini under its id, trimmed and upper-cased, and a
    // load shows what is stored there.
    GetConfigIni()->WriteString("LetterSN", numberId.trimmed().toUpper(), "ZT0001");
    const QString innerId = StoreAndLoad(xml, Settings({{"REALWIDTH", "200"}, {"REALHEIGHT", "100"}, {"REALTYPE", "0"},
                                                        {"PRINTLEFT", "-3"}, {"PrintPaperHeight", "140.5"},
                                                        {"BoExprStr", "0"}}));
    EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << Sink.BoxTexts().join("|").toStdString();
    ASSERT_NE(Main->CurrentPage, nullptr);
    EXPECT_EQ(Main->CurrentPage->DBID, innerId);
    EXPECT_EQ(Main->CurrentPage->Title, "快递单");
    EXPECT_EQ(Main->CurrentPage->RealWidth, 200);
    EXPECT_EQ(Main->CurrentPage->OffsetUnit, 0);
    EXPECT_EQ(Main->CurrentPage->PrintLeft, -3);
    // PrintPaperWidth is not among the keys, so it takes REALWIDTH's 200; the caption shows both
    // sizes with two decimals.
    EXPECT_DOUBLE_EQ(Main->CurrentPage->PrintPaperWidth, 200);     // missing: the real width
    EXPECT_DOUBLE_EQ(Main->CurrentPage->PrintPaperHeight, 140.5);
    EXPECT_EQ(Main->CurrentPage->PaperFeedLink->Caption(), "打印走纸宽:[200.00] 高:[140.50]");
    EXPECT_FALSE(Main->ExprEnabled);

    const QList<TQELVEdit *> edits = Main->CurrentPage->DesignPanel->findChildren<TQELVEdit *>();
    ASSERT_EQ(edits.size(), 2);
    // The two edits must get distinct object names, so one cannot hide the other when controls are
    // looked up.
    EXPECT_NE(edits[0]->objectName(), edits[1]->objectName());
    auto *source = dynamic_cast<TQELVEdit *>(FindControlById(sourceId));
    auto *follower = dynamic_cast<TQELVEdit *>(FindControlById(followerId));
    ASSERT_TRUE(source && follower);
    EXPECT_EQ(follower->Link, source);
    auto *number = dynamic_cast<TQelvLetterSN *>(FindControlById(numberId));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->text(), "ZT0001");
    // The unknown element is skipped, so its control id "X1" finds nothing while the controls
    // after it still load.
    EXPECT_EQ(FindControlById("X1"), nullptr);
    // The stored XML is kept word for word, unknown element included.
    EXPECT_EQ(Main->CurrentTemplateXml, xml);

    // The counter rises with every load.
    Main->LoadTemplate();
    // One more load raises the use counter to 3.
    EXPECT_EQ(GetConfigIni()->ReadInteger("histroy", innerId, 0), 3);
}

TEST_F(MainLoad, WiringGivesDropButtonsSideButtonsHintsAndFormats)
{
    // The dictionary entry's title is stored with blanks around it; the side button's hint below
    // shows it trimmed.
    ExecSqlCommit("insert into PP_DICTDETAIL (ID, INNERID, TITLE, DICTDATA, DIRID) values (1, 'ENTRY1', ' 寄件公司 ', '青松物流', 'DIR1')");
    static const struct {
        int BindType;        // -1: no binding keys
        const char *Source;
        int StoreFlag;
        bool QuickConfig;
        bool DropButton;
        const char *SideHint;   // nullptr: no side button
        // A pointer to the window member whose picture the side button must share, so one table
        // row can name any of the window's picture buttons.
        TPNGButton *TFrmMain::*Pictures;   // the picture button the side button takes its picture from
        TJvValidateEditDisplayFormat Format;
        const char *Rule;
    } rows[] = {
        {-1, "", 0, true, false, "单击设置-->字体", &TFrmMain::FontBtnPng, dfNone, "row 9: a plain field gets the font button"},
        {-1, "", 0, false, false, nullptr, nullptr, dfNone, "row 9 needs ShowRightQuickConfig"},
        {-1, "", 1109, true, false, "单击设置-->计算金额", &TFrmMain::CalcBtnPng, dfCurrency,
         "row 10: the freight field (column 109)"},
        {1, "DIR1", 0, true, true, nullptr, nullptr, dfNone, "rows 3 and 8: a dictionary-bound field drops down"},
        {0, "ENTRY1", 0, true, false, "单击设置-->寄件公司", &TFrmMain::AddrBtnPng, dfNone, "rows 6 and 7: a default text"},
        {-1, "", 101, false, true, nullptr, nullptr, dfNone, "column 16 keeps its drop button"},
        {-1, "", 106, false, false, nullptr, nullptr, dfNone, "column 21 loses it"},
        {-1, "", 1095, false, false, nullptr, nullptr, dfInteger, "row 11: integer columns"},
        {-1, "", 1120, false, false, nullptr, nullptr, dfCurrency, "row 11: currency columns"},
    };
    QString xml;
    QStringList ids;
    QList<std::pair<QString, QString>> keys;
    {
        TTemplateMaker maker;
        int top = 0;
        for (const auto &row : rows) {
            auto *edit = maker.Make<TQELVEdit>("TQELVEdit");
            // Each field goes 30 pixels below the last, starting at y = 30, so no two overlap.
            edit->setGeometry(10, top += 30, 100, 22);
            edit->EditDesign()->SetDbStoreFlag(row.StoreFlag);
            edit->ShowRightQuickConfig = row.QuickConfig;
            if (row.BindType == 1)
                edit->BindDirItemid = 1;
            ids << edit->GetID();
            // The two binding keys per field are named after the field's id; rows with BindType -1
            // add none.
            if (row.BindType >= 0) {
                keys.append({"QELVDataBind_" + edit->GetID() + "DataBindType", QString::number(row.BindType)});
                keys.append({"QELVDataBind_" + edit->GetID() + "DataBindName", row.Source});
            }
        }
        maker.Make<TQelvAreaEdit>("TQelvAreaEdit");
        xml = maker.Xml();
    }
    StoreAndLoad(xml, Settings(keys));
    EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << Sink.BoxTexts().join("|").toStdString();
    for (int index = 0; index < int(std::size(rows)); ++index) {
        const auto &row = rows[index];
        auto *edit = dynamic_cast<TQELVEdit *>(FindControlById(ids[index]));
        ASSERT_NE(edit, nullptr) << row.Rule;
        EXPECT_EQ(edit->DropButtonVisible(), row.DropButton) << row.Rule;
        TPNGButton *side = SideButtonOf(edit);
        EXPECT_EQ(side ? side->toolTip() : QString(), row.SideHint ? QString(row.SideHint) : QString()) << row.Rule;
        if (side) {
            // The side button fills an 18-pixel strip right next to the field, matching its top
            // and height.
            EXPECT_EQ(side->geometry(), QRect(edit->x() + edit->width(), edit->y(), 18, edit->height())) << row.Rule;
            const QPixmap picture = (Main.get()->*row.Pictures)->ImageNormal();
            ASSERT_FALSE(picture.isNull()) << row.Rule;
            EXPECT_EQ(side->ImageNormal().toImage().convertToFormat(QImage::Format_ARGB32),
                      picture.toImage().convertToFormat(QImage::Format_ARGB32))
                << row.Rule;
            // The hover picture must be the very pixmap of the window's button (same cache key),
            // while the normal picture only has to match in pixels.
            EXPECT_EQ(side->ImageOver().cacheKey(), (Main.get()->*row.Pictures)->ImageOver().cacheKey()) << row.Rule;
        }
        EXPECT_EQ(edit->DisplayFormat(), row.Format) << row.Rule;
    }
    // Field 4, bound to ENTRY1 with bind type 0, takes the entry's DICTDATA as both its text and
    // its tooltip.
    auto *bound = dynamic_cast<TQELVEdit *>(FindControlById(ids[4]));
    EXPECT_EQ(bound->Text(), "青松物流");
    EXPECT_EQ(bound->toolTip(), "青松物流");
    EXPECT_EQ(dynamic_cast<TQELVEdit *>(FindControlById(ids[3]))->Text(), "青松物流");   // BindDirItemid 1
    // The area field always gets a drop button and the automatic-sorting hint, with no binding
    // keys at all.
    const QList<TQelvAreaEdit *> areas = Main->CurrentPage->DesignPanel->findChildren<TQelvAreaEdit *>();
    ASSERT_EQ(areas.size(), 1);
    EXPECT_TRUE(areas[0]->DropButtonVisible());
    EXPECT_EQ(areas[0]->toolTip(), "开启自动大头笔-->设置中心-->E项");
}

TEST_F(MainLoad, MissingRowsAndForeignTextsLeaveWhatWasRead)
{
    // Not a template: no page, the settings still read.
    StoreAndLoad("<Root><Page TYPE=\"OTHER\"/></Root>", Settings({{"REALWIDTH", "300"}}));
    EXPECT_EQ(Main->CurrentPage, nullptr);
    // REALWIDTH was stored upper-case but is read back here in lower case.
    EXPECT_EQ(XmlGetValue(Main->CurrentSettingsXml, "realwidth", Main.get()), "300");
    const QString innerId = Data(Main->TemplateNodeList.first())->InnerId;

    // An ill-formed text, read ahead on a pool thread: its error is shown in its place, with the
    // counter risen and no page.
    ASSERT_TRUE(Main->SaveTemplateData(EncodeStringEx("<Root><Page TYPE=\"CLASS\"><A></Root>"), innerId));
    const int counted = GetConfigIni()->ReadInteger("histroy", innerId, 0);
    Sink.Requests.clear();
    Main->LoadTemplate();
    ASSERT_EQ(Sink.BoxTexts().size(), 1) << Sink.BoxTexts().join("|").toStdString();
    EXPECT_TRUE(Sink.BoxTexts()[0].startsWith("打开模版失败!")) << Sink.BoxTexts()[0].toStdString();
    EXPECT_TRUE(Sink.BoxTexts()[0].contains("<<<XML parse error at line 1")) << Sink.BoxTexts()[0].toStdString();
    EXPECT_EQ(Main->CurrentPage, nullptr);
    EXPECT_EQ(GetConfigIni()->ReadInteger("histroy", innerId, 0), counted + 1);
    // A readable text is put back so that the following loads fail only on missing rows.
    ASSERT_TRUE(Main->SaveTemplateData(EncodeStringEx("<Root><Page TYPE=\"OTHER\"/></Root>"), innerId));

    ExecSqlCommit("delete from PP_CustomData");
    Sink.Requests.clear();
    Main->LoadTemplate();
    EXPECT_EQ(Sink.BoxTexts(), QStringList{"读取模版数据不完整!"});

    ExecSqlCommit("delete from PP_Items");
    Sink.Requests.clear();
    Main->LoadTemplate();
    // With the item row gone, two boxes come in this order: the missing template first, then the
    // incomplete data.
    EXPECT_EQ(Sink.BoxTexts(), (QStringList{"读取模版数据失败,模板不存在!", "读取模版数据不完整!"}));

    // A category selected: nothing is read.
    Tree()->setCurrentItem(Tree()->topLevelItem(0));
    Sink.Requests.clear();
    const int before = GetConfigIni()->ReadInteger("histroy", innerId, 0);
    Main->LoadTemplate();
    EXPECT_TRUE(Sink.BoxTexts().isEmpty());
    EXPECT_EQ(GetConfigIni()->ReadInteger("histroy", innerId, 0), before);
}

// A run setting's caption from the template shows as written on its panel and its page of the bar:
// an "&" in it is no shortcut mark.
TEST_F(MainLoad, ARunSettingsCaptionShowsAnAmpersandAsWritten)
{
    QString xml;
    {
        TTemplateMaker maker;
        // The control is asked for by name only, as QWidget, and its design object is reached
        // through the IQELVElment interface.
        auto *serial = maker.Make<QWidget>("TProductSerial");
        auto *design = dynamic_cast<PProductSerial::TProductSerialDesigned *>(
            dynamic_cast<IQELVElment *>(serial)->GetDesign());
        ASSERT_NE(design, nullptr);
        design->SerialName = QStringLiteral("R&D");
        xml = maker.Xml();
    }
    StoreAndLoad(xml, Settings({{"REALWIDTH", "215"}, {"REALHEIGHT", "140"}}));
    const QList<QGroupBox *> panels = Main->NavigatorBar->findChildren<QGroupBox *>();
    ASSERT_EQ(panels.size(), 1);
    ASSERT_EQ(Main->NavigatorBar->count(), 1);
    // The same caption is checked both as the group box title and as the navigator page's text.
    for (const QString &title : {panels.front()->title(), Main->NavigatorBar->itemText(0)}) {
        EXPECT_EQ(ShownCaption(title), QStringLiteral("R&D")) << title.toStdString();
        EXPECT_FALSE(HasShortcutMark(title)) << title.toStdString();
    }
}

TEST_F(MainLoad, SettingsReachTheOffsetFieldsSizeCaptionAndRunSettingBar)
{
    int offsetChanges = 0;
    // Counts every change to the offset field, to show whether the load's writes reached the
    // handlers.
    QObject::connect(Main->XEdit3, &QLineEdit::textChanged, [&] { ++offsetChanges; });

    QString xml;
    {
        TTemplateMaker maker;
        maker.Make<QWidget>("TProductSerial");
        xml = maker.Xml();
    }
    StoreAndLoad(xml, Settings({{"REALWIDTH", "215"}, {"REALHEIGHT", "140"}, {"REALTYPE", "1"}, {"PRINTLEFT", "12"},
                                {"PRINTTOP", "-4"}, {"BoExprStr", "1"}, {"PrintXCount", "3"}}));
    ASSERT_NE(Main->DocInfo, nullptr);
    EXPECT_EQ(Main->DocInfo->text(), "模板真实宽度 215[毫米]   高度140[毫米]");
    EXPECT_TRUE(Main->OffSetRd2->isChecked());
    EXPECT_EQ(Main->XEdit3->text(), "12");
    EXPECT_EQ(Main->XEdit4->text(), "-4");
    // Zero changes, although the field's text became "12", so the values were written while the
    // handlers were detached.
    EXPECT_EQ(offsetChanges, 0);   // put in with the change handlers detached
    EXPECT_EQ(Main->Label1->text(), "毫米");
    EXPECT_TRUE(Main->ExprEnabled);
    EXPECT_EQ(Main->PrintXCount, 3);
    // PrintYWidth is not among the keys, and 10 is what the load leaves in it.
    EXPECT_EQ(Main->PrintYWidth, 10);
    EXPECT_TRUE(Main->JvPageControl1->isTabVisible(Main->JvPageControl1->indexOf(Main->TabSheet2)));
    EXPECT_EQ(Main->NavigatorBar->findChildren<QGroupBox *>().size(), 1);
    EXPECT_EQ(Main->RunSettingBoxes.size(), 1);
    // The load also writes the run-setting panel's width, 200, to the UI section of Config.ini.
    EXPECT_EQ(GetConfigIni()->ReadInteger("UI", "RunSerialWidth", -1), 200);

    // A second load replaces the panels rather than adding to them.
    Main->LoadTemplate();
    EXPECT_EQ(Main->NavigatorBar->findChildren<QGroupBox *>().size(), 1);
}

// The page's default-printer link runs the window's default-printer command; area fields take the
// window's region tree and name the state of automatic sorting codes; cell buttons carry the
// window's glyph.
TEST_F(MainLoad, PrinterLinkAreaFieldsAndCellButtonsAreWired)
{
    ExecSqlCommit("insert into PROVINCE (ID, NAME) values (1, '浙江省')");
    ExecSqlCommit("insert into CITY (ID, NAME, PARAID) values (5, '杭州市', 1)");
    ExecSqlCommit("insert into COUNTY (ID, NAME, NAMEEX, PARAID) values (7, '余杭', '区', 5)");
    TFireBirdQuery *regions = NewQuery();
    ASSERT_TRUE(OpenSql(regions, TMainSettings::RegionTreeSql, false));
    // The region rows are copied into the window's region data before the template loads, so area
    // fields can take them when wired.
    CopyDataSetToMemData(regions, Main->Settings.RegionTreeData.get());
    FreeQuery(regions);

    QString areaId, zipId, cardId, xml;
    {
        TTemplateMaker maker;
        areaId = maker.Make<TQelvAreaEdit>("TQelvAreaEdit")->GetID();
        zipId = maker.Make<TQELVZipCodeEdit>("TQELVZipCodeEdit")->GetID();
        cardId = maker.Make<TPersonCardCodeEdit>("TPersonCardCodeEdit")->GetID();
        xml = maker.Xml();
    }
    StoreAndLoad(xml, Settings({}));

    static const struct {
        bool On;
        const char *Hint;
    } settings[] = {
        {false, "开启自动大头笔-->设置中心-->E项"},
        {true, "关闭自动大头笔-->设置中心-->E项"},
    };
    for (const auto &setting : settings) {
        // The global switch is read at load time, so each setting needs its own LoadTemplate
        // before its hint is checked.
        BoAnalyseDestination = setting.On;
        Main->LoadTemplate();
        auto *area = dynamic_cast<TQelvAreaEdit *>(FindControlById(areaId));
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->toolTip(), setting.Hint);
        QStringList names;
        TDataSet *data = area->DataSet();
        for (data->First(); !data->Eof(); data->Next())
            names << data->FieldByName("name")->AsString().trimmed();
        names.sort();
        EXPECT_EQ(names, QStringList({"余杭区", "杭州市", "浙江省"}));
    }
    // The switch is set back so that later tests start with automatic sorting off.
    BoAnalyseDestination = false;

    ASSERT_NE(Main->XImage1, nullptr);
    const QImage glyph = Main->XImage1->Picture().toImage();
    EXPECT_FALSE(glyph.isNull());
    // Zip code and ID card fields both get a "..." tool button showing the window's XImage1
    // picture, compared pixel by pixel at the picture's own size and format.
    for (const QString &id : {zipId, cardId}) {
        QWidget *cells = FindControlById(id);
        ASSERT_NE(cells, nullptr);
        auto *button = cells->findChild<QToolButton *>();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), "...");
        EXPECT_EQ(button->icon().pixmap(glyph.size()).toImage().convertToFormat(glyph.format()), glyph);
    }

    // Reloading connects the link once: one click, one dialog.
    QStringList shown;
    // Each opened dialog's title is recorded, and 0 is returned so the dialog is not answered.
    Dialogs = [&shown](QDialog *dialog) {
        shown << dialog->windowTitle();
        return 0;
    };
    ASSERT_NE(Main->CurrentPage->DefaultPrinterLink, nullptr);
    EXPECT_FALSE(Main->CurrentPage->DefaultPrinterLink->isHidden());
    // The page has been loaded three times by now, yet one click must open exactly one dialog.
    emit Main->CurrentPage->DefaultPrinterLink->clicked();
    EXPECT_EQ(shown, QStringList{"设置模板默认打印机"});
}

TEST_F(MainLoad, EachLoadClearsTheNotesMemoAndTellsItsChangeHandler)
{
    QString xml;
    {
        TTemplateMaker maker;
        maker.Make<TQELVEdit>("TQELVEdit")->setGeometry(10, 20, 150, 22);
        xml = maker.Xml();
    }
    // The memo has its full height from the start: a load does not push what stands above it.
    ASSERT_EQ(Main->XMemo1->height(), 89);
    StoreAndLoad(xml, Settings({{"REALWIDTH", "200"}}));
    EXPECT_EQ(Main->XMemo1->height(), 89);

    struct TMemoCase {
        const char *Name;
        std::function<void(QPlainTextEdit *)> Fill;
    };
    // The second case leaves the memo empty but with a redo step available, so a load must clear
    // the undo history too, not just the text.
    const TMemoCase cases[] = {
        {"notes", [](QPlainTextEdit *memo) { memo->appendPlainText("打开模板数据绑定中设置的Excel文件错误:"); }},
        {"typed and taken back", [](QPlainTextEdit *memo) {
             memo->insertPlainText("x");
             memo->undo();
         }},
    };
    for (const TMemoCase &row : cases) {
        row.Fill(Main->XMemo1);
        int changes = 0;
        // The counter is connected only around the load, so only the load's own change signals are
        // counted.
        const QMetaObject::Connection counted =
            QObject::connect(Main->XMemo1, &QPlainTextEdit::textChanged, [&changes] { ++changes; });
        Main->LoadTemplate();
        QObject::disconnect(counted);
        EXPECT_TRUE(Main->XMemo1->document()->isEmpty()) << row.Name;
        EXPECT_FALSE(Main->XMemo1->document()->isUndoAvailable()) << row.Name;
        EXPECT_FALSE(Main->XMemo1->document()->isRedoAvailable()) << row.Name;
        EXPECT_GE(changes, 1) << row.Name;
    }
}

// A waybill number whose Config.ini cannot be read when the template opens (other than missing) is
// not taken for an empty one: printing and recording refuse, saying which file and why, and nothing
// is written back. Once the file reads again, the next open brings the number back and it prints.
TEST_F(MainLoad, ANumberThatCouldNotBeReadRefusesToPrint)
{
    QString xml, numberId;
    {
        TTemplateMaker maker;
        maker.Make<TQELVEdit>("TQELVEdit")->setGeometry(10, 20, 150, 22);
        numberId = maker.Make<TQelvLetterSN>("TQelvLetterSN")->GetID();
        xml = maker.Xml();
    }
    // The number's Config.ini key is its id, trimmed and upper-cased.
    const QString key = numberId.trimmed().toUpper();
    const QString config = GetConfigIni()->FileName();
    StoreAndLoad(xml, Settings({{"REALWIDTH", "200"}, {"REALHEIGHT", "100"}}));
    ASSERT_TRUE(GetConfigIni()->WriteString("LetterSN", key, "ZT000041"));
    const auto readAll = [&config] {
        QFile file(config);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto pdfs = [this] { return QDir(Folder.File("print")).entryList({"*.pdf"}, QDir::Files).size(); };
    const auto number = [this]() -> TQelvLetterSN * {
        const QList<TQelvLetterSN *> numbers = Main->CurrentPage->DesignPanel->findChildren<TQelvLetterSN *>();
        return numbers.isEmpty() ? nullptr : numbers.first();
    };

    // Each errno is tried in turn, to show that any read error other than a missing file is
    // treated the same way.
    for (const int error : {EIO, EMFILE, EACCES}) {
        SCOPED_TRACE(std::strerror(error));
        // Reading fails only for Config.ini and with the chosen errno; every other file reads
        // normally.
        SetFileReadFault([&](const QString &fileName) { return fileName == config ? error : 0; });
        Main->LoadTemplate();
        // The fault is lifted right after the load, so the print attempts below could read the
        // file, yet they still refuse because the load could not read the number.
        SetFileReadFault(nullptr);
        ASSERT_NE(number(), nullptr);
        const QByteArray before = readAll();
        // The expected text names the file and the system's wording for the error, decoded in the
        // local 8-bit encoding as strerror returns it.
        const QString told = QStringLiteral("无法读取 %1: %2").arg(config, QString::fromLocal8Bit(std::strerror(error)));
        Sink.Requests.clear();
        TPrintControlDef control;
        control.BoOwnPrinter = true;
        EXPECT_FALSE(Main->PrintTemplate(1, control));
        // Preview with recording on covers the path that records without printing; it must refuse
        // just as printing does.
        control.BoPreview = control.BoRecordInPreview = true;   // recording without printing
        EXPECT_FALSE(Main->PrintTemplate(1, control));
        // Both refusals give the same message, so it is found twice.
        EXPECT_EQ(Sink.BoxTexts().filter(told).size(), 2) << Sink.BoxTexts().join('|').toStdString();
        EXPECT_TRUE(number()->text().isEmpty());
        EXPECT_EQ(readAll(), before);
        EXPECT_EQ(pdfs(), 0);
    }
    // After all three errors PP_EXT_LETTER has no rows; the pattern matches a line holding only 0
    // in isql's output.
    EXPECT_TRUE(Isql("select count(*) from PP_EXT_LETTER;").contains(QRegularExpression("\\n\\s*0\\s*\\n")));

    // With no fault in place, this load reads the number again.
    Main->LoadTemplate();
    ASSERT_NE(number(), nullptr);
    EXPECT_EQ(number()->text(), "ZT000041");
    TPrintControlDef control;
    control.BoOwnPrinter = true;
    EXPECT_TRUE(Main->PrintTemplate(1, control));
    // A successful print moves the stored number on by one, from ZT000041 to ZT000042, and writes
    // exactly one PDF.
    EXPECT_EQ(GetConfigIni()->ReadString("LetterSN", key, QString()), "ZT000042");
    EXPECT_EQ(pdfs(), 1);
}
