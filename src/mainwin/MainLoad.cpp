/*
 * Loads the template selected in the library tree into an editable page, then applies its stored
 * settings to the page, the main window and each field. LoadTemplate reads the template row and
 * hands its text to a pool thread to decode and parse. It then drops the old page, reads the
 * settings row, builds the page through BuildEditPanel and applies the settings through
 * ApplyLoadedSettings. ApplyLoadedSettings indexes CurrentSettingsXml once, and SettingText and
 * IndexedText look keys up in that index, so they must run after it. ApplyLoadedSettings then
 * calls WireControl on each field, which hooks handlers, side buttons and dictionary values to the
 * field according to its data binding; CurrentPage, PageList and CurrentTemplateXml are the state
 * these methods share.
 */
#include "Main.h"
#include "WenkSqlDb.h"
#include "MyLinkEx.h"
#include "NumEdit.h"
#include "XWin32.h"
#include "XAdditional.h"
#include "MainLibraryNode.h"

#include "Base64.h"
#include "ConfigIni.h"
#include "DesignedControls.h"
#include "FileLog.h"
#include "MessageSink.h"
#include "PDesignPanel.h"
#include "PngButton.h"
#include "PlainText.h"
#include "PoolTask.h"
#include "QELVControlComm.h"
#include "PPersonCardCode.h"
#include "PZipCodeEdit.h"
#include "PrintControls.h"
#include "ProgramOptions.h"
#include "SettingsXml.h"
#include "StoredValues.h"
#include "TemplateTwoPassLoad.h"
#include "WaitFrmUtils.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QToolBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>
#include <optional>

namespace {

// Read from the index ApplyLoadedSettings builds first, so the settings text is parsed once.
QString SettingText(TFrmMain *main, const QString &key)
{
    return XmlGetValueIndexed(main->CurrentSettingsXml, key, main);
}

// Falls back to defaultValue when the trimmed text is empty or not a whole number, e.g. "12 "
// gives 12 while "12px" gives the default.
int SettingInt(TFrmMain *main, const QString &key, int defaultValue)
{
    bool ok = false;
    const int value = SettingText(main, key).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

// Same fallback for decimals; ApplyLoadedSettings passes the page's integer width or height as the
// default for the paper size.
double SettingReal(TFrmMain *main, const QString &key, double defaultValue)
{
    bool ok = false;
    const double value = SettingText(main, key).trimmed().toDouble(&ok);
    return ok ? value : defaultValue;
}

// Reads through the same index as SettingText; WireControl uses it for the per-field binding keys.
QString IndexedText(TFrmMain *main, const QString &key)
{
    return XmlGetValueIndexed(main->CurrentSettingsXml, key, main);
}

int IndexedInt(TFrmMain *main, const QString &key, int defaultValue)
{
    bool ok = false;
    const int value = IndexedText(main, key).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

// Caption of the settings-read error box near the end of LoadTemplate.
const QString OpenFailedCaption = QStringLiteral("打开模版失败!");

} // namespace

// Builds a page from template text, or from nodes the caller already read, makes it CurrentPage
// and adds it to PageList. Returns nullptr for blank text or a missing scroll box, leaving the old
// page in place, and also for a failed load, which leaves no current page.
TEditPanels *TFrmMain::BuildEditPanel(const QString &xml, TTemplateRead *read)
{
    if (QStringView(xml).trimmed().isEmpty() || !XScrollBox1)
        return nullptr;
    // The old page's controls leave the control list first, so IDs resolve to the new page only.
    if (CurrentPage) {
        PageList.Delete(PageList.IndexOf(CurrentPage));
        CurrentPage = nullptr;
    }
    // A parse failure from the pool thread is raised only now, after the old page has left the
    // list, so the caller's error box leaves no current page behind.
    if (read && read->Failure)
        std::rethrow_exception(read->Failure);
    // The factory runs for each control the load creates: dictionary edits get their selection
    // handler, and zip-code or person-card cell editors get a "..." button that calls
    // CellButtonClick.
    std::unique_ptr<TEditPanels> page =
        LoadTemplateInTwoPasses(read ? read->Root : ReadTemplateNodes(xml), XScrollBox1,
                                [this](const QString &className, QWidget *panel) -> QWidget * {
            QWidget *control = CreatePrintControl(className, panel);
            if (auto *edit = qobject_cast<TQELVEdit *>(control)) {
                edit->OnDropButtonClick = [this](QObject *sender) { DataSelectionHandler(sender); };
                // This first visibility only needs a positive store flag; the pass after the load
                // narrows it.
                edit->SetDropButtonVisible(edit->DbStoreFlag > 0);
            } else if (auto *cells = qobject_cast<TPCustomZipCodeEdit *>(control);
                       cells && (qobject_cast<TQELVZipCodeEdit *>(control) || qobject_cast<TPersonCardCodeEdit *>(control))) {
                cells->SetOnBtnClick([this, cells] { CellButtonClick(cells); });
                if (auto *button = cells->findChild<QToolButton *>()) {
                    button->setText(QStringLiteral("..."));
                    if (XImage1)
                        button->setIcon(QIcon(XImage1->Picture()));
                }
            }
            return control;
        });
    if (!page)
        return nullptr;
    // The new page starts on its first paper with its design panel inactive.
    page->PaperIndex = 0;
    if (page->DesignPanel)
        page->DesignPanel->SetActive(false);
    // release() is paired with Add, so the page is not freed when the unique_ptr goes out of
    // scope.
    CurrentPage = page.release();
    PageList.Add(CurrentPage);
    if (!CurrentPage->DesignPanel)
        return CurrentPage;
    for (TPCostomEdit *field : CurrentPage->DesignPanel->findChildren<TPCostomEdit *>()) {
        if (auto *edit = qobject_cast<TQELVEdit *>(field)) {
            const int flag = edit->DbStoreFlag;
            if (flag > 0) {
                const int column = StoreFlagToColumn(flag);
                // Example: flag 5 keeps its button, while a flag above 36 keeps it only when
                // StoreFlagToColumn maps it into columns 16 to 20; flags of 0 or less keep the
                // hidden state the factory gave them.
                edit->SetDropButtonVisible((flag >= 1 && flag <= 36) || (column >= 16 && column <= 20));
            }
        } else if (qobject_cast<TQelvAreaEdit *>(field)) {
            field->SetDropButtonVisible(true);
        }
    }
    for (TQelvLetterSN *number : CurrentPage->DesignPanel->findChildren<TQelvLetterSN *>()) {
        auto *element = dynamic_cast<IQELVElment *>(AsInterface(number));
        const QString key = element ? element->GetID().trimmed().toUpper() : QString();
        QString value;
        // Each serial-number field shows the value stored under its upper-cased ID in the LetterSN
        // section of Config.ini; a field without an ID reads nothing and shows empty text.
        const int failure = key.isEmpty() ? 0 : GetConfigIni()->ReadStringOrError(QStringLiteral("LetterSN"), key, value);
        number->setText(value);
        // A nonzero result is an errno value, turned into a message with the ini file's name; zero
        // clears any earlier message.
        number->StoreReadFailure = failure ? QStringLiteral("无法读取 %1: %2").arg(GetConfigIni()->FileName(),
                                                                                  QString::fromLocal8Bit(std::strerror(failure)))
                                           : QString();
    }
    return CurrentPage;
}

// Reloads the page for the tree's selected node. Only a template node loads; for a category or no
// selection the old page stays and only the window state is reset. Read and build failures of
// std::exception kind end in error boxes.
void TFrmMain::LoadTemplate()
{
    // A new template starts without pending offset changes and without the previous rows.
    OffsetsChanged = false;
    if (ExcelTabel2 && ExcelTabel2->Active())
        ExcelTabel2->Close();
    if (XMemo1) {
        // An empty memo with nothing to undo is only told that its text changed, as clearing it
        // would tell it; clearing it would rebuild its document for nothing.
        QTextDocument *memo = XMemo1->document();
        if (memo->isEmpty() && !memo->isUndoAvailable() && !memo->isRedoAvailable())
            emit XMemo1->textChanged();
        else
            XMemo1->clear();
    }
    if (NavigatorBar)
        NavigatorBar->hide();
    if (JvPageControl1) {
        // The page control shows only when Help/HelpList reads 1; -1 when the key is absent keeps
        // it as it was.
        if (GetConfigIni()->ReadInteger(QStringLiteral("Help"), QStringLiteral("HelpList"), -1) == 1)
            JvPageControl1->show();
        if (TabSheet2)
            JvPageControl1->setTabVisible(JvPageControl1->indexOf(TabSheet2), false);
        JvPageControl1->setCurrentIndex(0);
    }
    QTreeWidgetItem *node = SelectedNode();
    const TRPItem *data = NodeData(node);
    // Categories and an empty selection give no item, which skips every database read below.
    const std::optional<TRPItem> item = data && data->Kind == TemplateKind ? std::optional<TRPItem>(*data) : std::nullopt;
    // A template's row is read before the wait window comes up and the old page goes, so that its
    // text is decoded and read into nodes on a pool thread meanwhile. What the read meets is kept
    // and shown in its place below, once the page has gone.
    std::exception_ptr readFailure;
    bool missing = false;
    std::optional<TPoolTask<TTemplateRead>> readAhead;
    if (item) {
        const QString sql = QStringLiteral("select ID, InnerID, RPData, ITEMTYPE from PP_Items where InnerID = :InnerID");
        TFireBirdQuery *query = KeptStatementQuery(sql);
        try {
            // A failed open becomes an exception so that it lands in readFailure with the other
            // read errors and is shown later, after the page has gone.
            if (!OpenSql(query, sql, false, {SqlSafeText(item->InnerId, false)}))
                throw EDatabaseError(LastSqlError);
            missing = query->IsEmpty();
            if (!missing)
                readAhead.emplace([stored = query->FieldByName(QStringLiteral("RPData"))->AsString()] {
                    TTemplateRead read;
                    read.Xml = DecodeStringEx(stored);
                    // Blank decoded text leaves Root empty; BuildEditPanel then returns nullptr
                    // for it and no error box appears.
                    if (!QStringView(read.Xml).trimmed().isEmpty()) {
                        try {
                            read.Root = ReadTemplateNodes(read.Xml);
                        } catch (...) {
                            // Parse errors are kept in the result rather than thrown on the pool
                            // thread; BuildEditPanel rethrows them on this thread.
                            read.Failure = std::current_exception();
                        }
                    }
                    return read;
                });
        } catch (...) {
            readFailure = std::current_exception();
        }
        query->Close();   // the template's text is taken
    }
    ShowWaitWindow(QStringLiteral("加载模板..."));
    if (item) {
        // Written on every load: Config.ini, which also holds the waybill numbers, is replaced with
        // its syncs on a pool thread while the old page goes and the new one is built, and is
        // written when the load ends.
        TPoolTask<void> counted([ini = GetConfigIni(), key = item->InnerId.trimmed()] {
            // Counts one more open of this template under its trimmed id in the histroy section.
            ini->IncrementInteger(QStringLiteral("histroy"), key);
        });
        // The old page goes only when a template is being loaded.
        if (CurrentPage) {
            PageList.Clear();
            CurrentPage = nullptr;
        }
        // The settings row is read while the template's text is still read; it is applied, or
        // what its read met is shown, once the page is built.
        QString settingsXml;
        bool settingsMissing = false;
        std::exception_ptr settingsFailure;
        const QString settingsSql = QStringLiteral("select  InnerID, CustomData from PP_CustomData where InnerID = :InnerID");
        TFireBirdQuery *query = KeptStatementQuery(settingsSql);
        try {
            if (!OpenSql(query, settingsSql, false, {SqlSafeText(item->InnerId, false)}))
                throw EDatabaseError(LastSqlError);
            settingsMissing = query->IsEmpty();
            if (!settingsMissing)
                settingsXml = DecodeStringEx(query->FieldByName(QStringLiteral("CustomData"))->AsString());
        } catch (...) {
            settingsFailure = std::current_exception();
        }
        query->Close();

        try {
            // The template step and the settings step sit in separate try blocks, so settings are
            // still read in and shown or applied when the template failed to build.
            if (readFailure)
                std::rethrow_exception(readFailure);
            if (missing) {
                ShowLibraryError(QStringLiteral("读取模版数据失败,模板不存在!"));
            } else {
                // Result() hands over the pool thread's read; the settings query above ran while
                // it was still working.
                TTemplateRead read = readAhead->Result();
                CurrentTemplateXml = read.Xml;
                // A blank template builds no page and shows no error.
                if (TEditPanels *page = BuildEditPanel(CurrentTemplateXml, &read)) {
                    page->Title = item->Title;
                    page->DBID = item->InnerId;
                    page->RepaintPanel();
                    page->SetPanelVisible(true);
                }
            }
        } catch (const std::exception &failure) {
            ShowLibraryError(QStringLiteral("打开模版失败!\r\n产生此问题的原因可能是:\r\n1  程序内部缓存已满， 请重新启动程序\r\n"
                                            "2  模板底图过大， 请缩小底图\r\n3  缺少操作系统内置的XML组件，请修复操作系统内置的XML组件\r\n<<<")
                                 + QString::fromUtf8(failure.what()),
                             QStringLiteral("打开模版失败!>>>"));
        }

        try {
            if (settingsFailure)
                std::rethrow_exception(settingsFailure);
            if (settingsMissing) {
                ShowLibraryError(QStringLiteral("读取模版数据不完整!"));
            } else {
                // CurrentSettingsXml changes only when the settings row was read; with no page,
                // ApplyLoadedSettings skips the page's fields but still wires controls.
                CurrentSettingsXml = settingsXml;
                ApplyLoadedSettings();
            }
        } catch (const std::exception &failure) {
            ShowLibraryError(QStringLiteral("打开模版失败!\r\n产生此问题的原因可能是底图过大\r\n") + QString::fromUtf8(failure.what()),
                             OpenFailedCaption);
        }
    }
    HideWaitWindow();
    if (ReplaceExcelBtn)
        ReplaceExcelBtn->hide();
    if (cySpeedButton9)
        cySpeedButton9->hide();
    // The data panel is collapsed to 1 pixel and reopened to 192 below only when some field is
    // bound to the sheet rows (bind type 2) and SetupExcelRows bound them.
    if (DbPanel)
        DbPanel->setFixedHeight(1);
    try {
        bool bound = false;
        // Any error from the binding check or SetupExcelRows is dropped, and the rest of the load
        // goes on.
        for (QWidget *control : CurrentControlList())
            if (auto *bind = Supports<IQELVDataBind>(AsInterface(DesignInstanceOf(control))); bind && bind->GetBindType() == 2)
                bound = true;
        if (bound) {
            SetupExcelRows();
            if (ExcelRowsBound() && DbPanel) {
                if (RunPanel)
                    RunPanel->hide();
                DbPanel->setFixedHeight(192);
                DbPanel->show();
                if (RunPanel)
                    RunPanel->show();
            }
        }
    } catch (...) {
    }
    for (QWidget *control : CurrentControlList()) {
        if (!control)
            break;
        if (auto *serial = Supports<IQELVSerialDesign>(AsInterface(DesignInstanceOf(control)))) {
            QString text;
            serial->GetSerialText(text);
        }
    }
}

// Applies CurrentSettingsXml: page size, offsets and print options onto CurrentPage and its
// labels, then per-field binding through WireControl, then the navigation pane of run settings and
// the formula handlers. Absent or unreadable numbers take the defaults given here, e.g. a missing
// REALWIDTH gives 1.
void TFrmMain::ApplyLoadedSettings()
{
    // Must come first: every SettingText and IndexedText call below reads from this index, not
    // from the raw text.
    XmlIndexValues(CurrentSettingsXml, this);
    if (TEditPanels *page = CurrentPage) {
        page->RealWidth = SettingInt(this, QStringLiteral("REALWIDTH"), 1);
        page->RealHeight = SettingInt(this, QStringLiteral("REALHEIGHT"), 1);
        page->PrintLeft = SettingInt(this, QStringLiteral("PRINTLEFT"), 0);
        page->PrintTop = SettingInt(this, QStringLiteral("PRINTTOP"), 0);
        page->OffsetUnit = SettingInt(this, QStringLiteral("REALTYPE"), -1);
        page->DocType = SettingInt(this, QStringLiteral("DOCTYPE"), -1);
        // The paper size defaults to the page's print range, e.g. REALWIDTH 100 with no
        // PrintPaperWidth gives 100.0.
        page->PrintPaperWidth = SettingReal(this, QStringLiteral("PrintPaperWidth"), page->RealWidth);
        page->SetPrintPaperHeight(SettingReal(this, QStringLiteral("PrintPaperHeight"), page->RealHeight));
        if (page->PaperFeedLink) {
            // Two decimals, e.g. a width of 100 shows as [100.00].
            page->PaperFeedLink->SetCaption(QStringLiteral("打印走纸宽:[%1] 高:[%2]")
                                                .arg(page->PrintPaperWidth, 0, 'f', 2)
                                                .arg(page->PrintPaperHeight, 0, 'f', 2));
            // Earlier connections from this link to this window are dropped first, so loading
            // twice does not run the handler twice per click.
            QObject::disconnect(page->PaperFeedLink, &TMylinkEx::clicked, this, nullptr);
            connect(page->PaperFeedLink, &TMylinkEx::clicked, this, [this] { cySpeedButton10Click(); });
            page->PaperFeedLink->show();
        }
        if (page->PrintRangeLink) {
            page->PrintRangeLink->SetCaption(
                QStringLiteral("模板打印范围宽:[%1] 高:[%2]").arg(page->RealWidth).arg(page->RealHeight));
            QObject::disconnect(page->PrintRangeLink, &TMylinkEx::clicked, this, nullptr);
            connect(page->PrintRangeLink, &TMylinkEx::clicked, this, [this] { cySpeedButton15Click(); });
            page->PrintRangeLink->show();
        }
        if (page->DefaultPrinterLink) {
            page->DefaultPrinterLink->SetCaption(QStringLiteral("设置模板默认打印机"));
            QObject::disconnect(page->DefaultPrinterLink, &TMylinkEx::clicked, this, nullptr);
            connect(page->DefaultPrinterLink, &TMylinkEx::clicked, this, [this] { Button1Click(nullptr); });
            page->DefaultPrinterLink->show();
        }
        // The links stand above the page's fields, each as wide as its words: a field placed under a
        // link neither hides it nor loses more of its own area to it than the words cover.
        for (TMylinkEx *link : {page->PaperFeedLink, page->PrintRangeLink, page->DefaultPrinterLink})
            if (link) {
                link->adjustSize();
                link->raise();
            }

        UserPrintSetting = SettingInt(this, QStringLiteral("BoUserPrintSetting"), 0) != 0;
        PrintXCount = SettingInt(this, QStringLiteral("PrintXCount"), 1);
        PrintXWidth = SettingInt(this, QStringLiteral("PrintXWidth"), 10);
        PrintYCount = SettingInt(this, QStringLiteral("PrintYCount"), 1);
        PrintYWidth = SettingInt(this, QStringLiteral("PrintYWidth"), 10);
        ExprText = DecodeStringEx(SettingText(this, QStringLiteral("ExprStr")));
        SetExprEnabled(SettingInt(this, QStringLiteral("BoExprStr"), -1) == 1);

        // Unit 1 checks the second radio button; every other value, the default -1 included,
        // checks the first.
        if (OffSetRd1 && OffSetRd2)
            (page->OffsetUnit == 1 ? OffSetRd2 : OffSetRd1)->setChecked(true);
        for (auto [edit, value] : {std::pair{XEdit3, page->PrintLeft}, std::pair{XEdit4, page->PrintTop}}) {
            if (!edit)
                continue;
            // blockSignals returns the previous state, which is restored afterwards, so writing
            // the offsets runs none of the edits' change handlers.
            const bool blocked = edit->blockSignals(true);
            edit->setText(QString::number(value));
            edit->blockSignals(blocked);
        }
        // OffsetUnit 0 is pixels and 1 millimetres; any other value leaves the labels as they
        // were.
        const QString unit = page->OffsetUnit == 0 ? QStringLiteral("像素") : page->OffsetUnit == 1 ? QStringLiteral("毫米") : QString();
        if (!unit.isEmpty())
            for (QLabel *label : {Label1, Label2})
                if (label)
                    label->setText(unit);
        if (DocInfo)
            DocInfo->setText(QStringLiteral("模板真实宽度 %1[毫米]   高度%2[毫米]").arg(page->RealWidth).arg(page->RealHeight));
        page->ApplyBackground();
    }

    // Each field is wired on its own: a failure is logged and the next field is still wired.
    for (QWidget *control : CurrentControlList()) {
        if (!control)
            continue;
        try {
            WireControl(control);
        } catch (const std::exception &failure) {
            LogError(QStringLiteral("wiring of %1 stopped: %2").arg(control->objectName(), QString::fromUtf8(failure.what())));
        }
    }

    if (NavigatorBar)
        FreeNavigatorPanels();
    // RunSettingBoxes holds only the scroll areas built below for the current page.
    RunSettingBoxes.clear();
    for (QWidget *control : CurrentControlList()) {
        auto *runSetting = control ? Supports<IQelvSerialRunSetting>(AsInterface(DesignInstanceOf(control))) : nullptr;
        if (!runSetting)
            continue;
        if (JvPageControl1) {
            JvPageControl1->show();
            if (TabSheet2)
                JvPageControl1->setTabVisible(JvPageControl1->indexOf(TabSheet2), true);
            JvPageControl1->setCurrentIndex(0);
            TIniFile *ini = GetConfigIni();
            TIniReadFailures failures;
            // The width read (200 when absent) is written back unless failures reports any, so an
            // absent key gets written on first use.
            const int width = ini->ReadInteger(QStringLiteral("UI"), QStringLiteral("RunSerialWidth"), 200);
            JvPageControl1->resize(width, JvPageControl1->height());
            if (!failures.Any())
                ini->WriteInteger(QStringLiteral("UI"), QStringLiteral("RunSerialWidth"), width);
        }
        if (!NavigatorBar)
            continue;
        NavigatorBar->show();
        NavigatorBar->resize(350, NavigatorBar->height());
        // One page of the navigation pane a panel, captioned by the control.
        auto *panel = new QGroupBox;
        // Each run-setting control gets a 260-pixel-high group box as wide as the bar, holding a
        // resizable scroll area whose inner widget the control fills and captions.
        panel->setFixedSize(NavigatorBar->width(), 260);
        auto *box = new QScrollArea(panel);
        box->setGeometry(panel->contentsRect());
        auto *inner = new QWidget;
        box->setWidget(inner);
        box->setWidgetResizable(true);
        RunSettingBoxes.append(box);
        QString caption;
        runSetting->BuildRunSettings(inner, caption);
        panel->setTitle(PlainCaption(caption));
        NavigatorBar->addItem(panel, PlainCaption(caption));
    }
    // Formula handlers go in only when BoExprStr was 1; errors while installing them are dropped.
    if (ExprEnabled) {
        try {
            InstallFormulaHandlers();
        } catch (...) {
        }
    }
    // The bar is scrolled back to the top only when it is a QScrollArea.
    if (auto *bar = qobject_cast<QScrollArea *>(NavigatorBar))
        bar->verticalScrollBar()->setValue(0);
}

// Wires one field from the indexed settings: binding, drop lists, dictionary value, side buttons
// and number format. Controls without IQELVElment are left alone, and everything past step 1 is
// skipped when the design instance has no IQELVDataBind. Bind type -1 (absent) means no binding, 0
// takes one PP_DictDetail row by its innerid, and 1 offers the rows of a PP_DictDetail DirId
// through the drop button.
void TFrmMain::WireControl(QWidget *control)
{
    if (!Supports<IQELVElment>(AsInterface(control)))
        return;
    auto *edit = qobject_cast<TQELVEdit *>(control);
    // 1
    if (edit)
        edit->ShowLoading();
    // 2
    auto *bind = Supports<IQELVDataBind>(AsInterface(DesignInstanceOf(control)));
    if (!bind)
        return;
    auto *element = Supports<IQELVElment>(AsInterface(control));
    // Keys are this prefix plus a suffix, e.g. ID "E1" reads QELVDataBind_E1DataBindType.
    const QString prefix = QStringLiteral("QELVDataBind_") + element->GetID();
    bind->SetBindType(IndexedInt(this, prefix + QStringLiteral("DataBindType"), -1));
    bind->SetBindSource(IndexedText(this, prefix + QStringLiteral("DataBindName")));
    bind->SetBindTable(IndexedText(this, prefix + QStringLiteral("DataBindTable")));
    bind->SetBindField(IndexedText(this, prefix + QStringLiteral("DataBindHelpName")));
    // The address-parser box mirrors the page's flag; signals are blocked, so setting it runs no
    // handler.
    if (CbAddrparser && CurrentPage) {
        const bool blocked = CbAddrparser->blockSignals(true);
        CbAddrparser->setChecked(CurrentPage->BoExcelAddrParser);
        CbAddrparser->blockSignals(blocked);
    }
    const int bindType = bind->GetBindType();
    const QString source = bind->GetBindSource();
    // 3
    if (edit && bindType == 1) {
        edit->OnDropButtonClick = [this](QObject *sender) { DataSelectionHandler(sender); };
        edit->SetDropButtonVisible(true);
        // A negative BindDirItemid presets nothing. Otherwise the text becomes the DictData of the
        // row whose id matches; with several matches the last one wins, and with none the text
        // stays.
        if (edit->BindDirItemid >= 0) {
            TFireBirdQuery *query = NewQuery();
            if (OpenSql(query,
                        QStringLiteral("select id, Trim(Title) As \"Title\", Trim(DictData) As \"DictData\" from PP_DictDetail "
                                       "where Trim(DirId) = :DirId "),
                        false, {source.trimmed()}))
                for (query->First(); !query->Eof(); query->Next())
                    if (query->FieldByName(QStringLiteral("id"))->AsInteger() == edit->BindDirItemid)
                        edit->setText(query->FieldByName(QStringLiteral("DictData"))->AsString());
            FreeQuery(query);
        }
    }
    // 4
    if (edit) {
        // Store flag 4 runs RecogniseArea on each change of the text.
        if (edit->DbStoreFlag == 4)
            edit->OnChange = [this](QObject *sender) { RecogniseArea(sender); };
        edit->ShowLoading();
    }
    // 5
    if (auto *area = qobject_cast<TQelvAreaEdit *>(control)) {
        area->OnSelectData = [this](QObject *sender) { RegionPicked(sender); };
        area->SetPopupWidth(260);
        area->SetPopupHeight(350);
        area->SetCodeField(QStringLiteral("id"));
        area->SetNameField(QStringLiteral("name"));
        area->SetDBTreeItemField(QStringLiteral("name"));
        area->SetDBTreeMasterField(QStringLiteral("id"));
        area->SetDBTreeDetailField(QStringLiteral("PARAID"));
        area->SetDBTreeIconField(QStringLiteral("itype"));
        area->SetShowDbSearch(false);
        area->SetShowNewBtn(false);
        // The region tree comes from Settings.RegionTreeData, its rows linked by id and PARAID and
        // labelled by name.
        area->LoadFromDataSet(Settings.RegionTreeData.get());
        area->SetShowTreeView(true);
        area->SetDropButtonVisible(true);
        area->SetShowButton(true);
        area->setToolTip(BoAnalyseDestination ? QStringLiteral("关闭自动大头笔-->设置中心-->E项")
                                            : QStringLiteral("开启自动大头笔-->设置中心-->E项"));
    }
    // 6 and 7
    if (bindType == 0 && !source.trimmed().isEmpty()) {
        // With no matching row the bind value and tooltip stay unset and the side button gets an
        // empty entry title.
        QString entryTitle;
        TFireBirdQuery *query = NewQuery();
        if (OpenSql(query, QStringLiteral("select * from PP_DictDetail where Trim(innerid) = Trim(:InnerID);"), false, {source})
            && !query->IsEmpty()) {
            const QString value = query->FieldByName(QStringLiteral("DictData"))->AsString();
            entryTitle = query->FieldByName(QStringLiteral("Title"))->AsString().trimmed();
            bind->SetBindValue(value);
            control->setToolTip(PlainToolTip(value));
        }
        FreeQuery(query);
        if (edit && edit->ShowRightQuickConfig) {
            QWidget *button = PlaceSideButton(edit, QStringLiteral("单击设置-->") + entryTitle, AddrBtnPng);
            button->setProperty("EntryId", source);
            button->setProperty("EntryTitle", entryTitle);
        }
    }
    // 8
    if (edit && bindType == 1) {
        edit->SetDropButtonVisible(true);
        edit->SetShowButton(true);
    }
    // 9 and 10
    if (edit && edit->ShowRightQuickConfig && bindType < 1 && source.trimmed().isEmpty() && edit->DbStoreFlag != 1109) {
        QWidget *button = PlaceSideButton(edit, QStringLiteral("单击设置-->字体"), FontBtnPng);
        button->setProperty("FontButton", true);
    }
    if (edit && edit->DbStoreFlag == 1109) {
        QWidget *button = PlaceSideButton(edit, QStringLiteral("单击设置-->计算金额"), CalcBtnPng);
        if (auto *tool = qobject_cast<QAbstractButton *>(button))
            connect(tool, &QAbstractButton::clicked, this, [this, button] { FreightButtonClick(button); });
    }
    // 11
    if (edit) {
        // Example: a column of 95 shows integers, 105 currency and 130 no format; columns outside
        // these ranges keep their format.
        const int column = StoreFlagToColumn(edit->DbStoreFlag);
        if ((column >= 90 && column <= 99) || (column >= 110 && column <= 119))
            edit->SetDisplayFormat(dfInteger);
        else if ((column >= 100 && column <= 109) || (column >= 120 && column <= 129))
            edit->SetDisplayFormat(dfCurrency);
        else if (column == 130)
            edit->SetDisplayFormat(dfNone);
    }
}

// Puts an 18-pixel-wide button against the field's right edge, e.g. a field at x 100 that is 200
// wide gets a button at x 300 with the field's top and height. The field, the template text and
// the template id go onto the button as properties; images are copied only when both the button
// and pictures allow it.
QWidget *TFrmMain::PlaceSideButton(QWidget *field, const QString &hint, const TPNGButton *pictures)
{
    QWidget *button = NewAddrBtn(field->parentWidget());
    if (auto *picture = qobject_cast<TPNGButton *>(button); picture && pictures) {
        picture->SetImageNormal(pictures->ImageNormal());
        picture->SetImageOver(pictures->ImageOver());
    }
    button->setGeometry(field->x() + field->width(), field->y(), 18, field->height());
    button->setToolTip(PlainToolTip(hint));
    button->setProperty("FieldControl", QVariant::fromValue<QObject *>(field));
    button->setProperty("TemplateText", CurrentTemplateXml);
    button->setProperty("TemplateId", CurrentPage ? CurrentPage->DBID : QString());
    button->show();
    return button;
}

// Side buttons are named TAddrBtn and pass themselves to AddrBtnClick when clicked.
QWidget *TFrmMain::NewAddrBtn(QWidget *parent)
{
    auto *button = new TPNGButton(parent);
    button->setObjectName(QStringLiteral("TAddrBtn"));
    connect(button, &QAbstractButton::clicked, this, [this, button] { AddrBtnClick(button); });
    button->setToolTip(QStringLiteral("点此设置"));
    return button;
}

void TFrmMain::SetExprEnabled(bool enabled)
{
    ExprEnabled = enabled;
}

void TFrmMain::RotateAllControls(bool on)
{
    for (QWidget *control : CurrentControlList())
        if (auto *font = control ? Supports<IQELVFontDesign>(AsInterface(DesignInstanceOf(control))) : nullptr)
            font->SetFontExtStyle(on ? 900 : 0);
}

// Selects and loads each tree node whose record id matches; the walk goes on after a match, so
// duplicate ids load once per node.
void TFrmMain::SelectSearchedTemplate(int recordId)
{
    if (!QelvDocTreeView)
        return;
    for (QTreeWidgetItemIterator it(QelvDocTreeView); *it; ++it)
        if (TRPItem *data = NodeData(*it); data && data->DbId == recordId) {
            QelvDocTreeView->setCurrentItem(*it);
            LoadTemplate();
        }
}

