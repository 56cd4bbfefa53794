/*
 * Opens the selected template in the designer and routes the designer's saves back to storage.
 * AToolBarButton6Click reads the template XML from PP_Items and the settings XML from
 * PP_CustomData. It fills the designer's fields and data bindings from the settings, attaches the
 * save callbacks and runs the designer as a dialog. DesignerOpen and DesignerLoading stay set for
 * the whole call. On the way out it sets ReloadTemplateFlag, which ReloadAfterDesigner consumes to
 * reload the template tree once.
 */
#include "Main.h"
#include "MainLibraryNode.h"

#include "Base64.h"
#include "Design.h"
#include "DesignedControls.h"
#include "MessageSink.h"
#include "ProgramOptions.h"
#include "QELVControlComm.h"
#include "SettingsXml.h"
#include "TemplateXml.h"
#include "ValidateEdit.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

// The designer's fields from the settings XML; missing keys give the defaults in brackets.
void FillDesigner(TFrmDesign *designer, const QString &settings, QObject *owner)
{
    const auto text = [&](const char *key) { return XmlGetValue(settings, QString::fromLatin1(key), owner); };
    const auto integer = [&](const char *key, int defaultValue) {
        bool ok = false;
        // Missing or unparsable text falls back to the default, e.g. REALWIDTH " 300 " gives 300
        // and an empty value gives 1.
        const int value = text(key).trimmed().toInt(&ok);
        return ok ? value : defaultValue;
    };
    const auto real = [&](const char *key, double defaultValue) {
        bool ok = false;
        const double value = text(key).trimmed().toDouble(&ok);
        return ok ? value : defaultValue;
    };
    const int width = integer("REALWIDTH", 1), height = integer("REALHEIGHT", 1);
    designer->XEdit1->setText(QString::number(width));
    designer->XEdit2->setText(QString::number(height));
    designer->XEdit3->setText(QString::number(integer("PRINTLEFT", 0)));
    designer->XEdit4->setText(QString::number(integer("PRINTTOP", 0)));
    // DOCTYPE is capped at the last entry, and a missing value gives -1, which clears the
    // selection. REALTYPE 1 checks OffSetRd2, and any other value checks OffSetRd1.
    if (QComboBox *types = designer->CB_ModelTypeList)
        types->setCurrentIndex(qMin(integer("DOCTYPE", -1), types->count() - 1));
    (integer("REALTYPE", -1) == 1 ? designer->OffSetRd2 : designer->OffSetRd1)->setChecked(true);
    designer->BoUserPrintSetting = integer("BoUserPrintSetting", 0) != 0;
    designer->PrintXCount = integer("PrintXCount", 1);
    designer->PrintXWidth = integer("PrintXWidth", 10);
    designer->PrintYCount = integer("PrintYCount", 1);
    designer->PrintYWidth = integer("PrintYWidth", 10);
    designer->ExprStr = DecodeStringEx(text("ExprStr"));
    designer->SetUseExpr(integer("BoExprStr", -1) == 1);
    // Each merge setting is copied as raw text into the designer member paired with its key,
    // through a pointer to member.
    const std::pair<const char *, QString TFrmDesign::*> merges[] = {
        {"Combine_CB_1", &TFrmDesign::Combine_CB_1},       {"Combine_CB_2", &TFrmDesign::Combine_CB_2},
        {"Combine_CA_1", &TFrmDesign::Combine_CA_1},       {"Combine_CA_2", &TFrmDesign::Combine_CA_2},
        {"Combine_CA_3", &TFrmDesign::Combine_CA_3},       {"Combine_CA_4", &TFrmDesign::Combine_CA_4},
        {"Combine_CA_5", &TFrmDesign::Combine_CA_5},       {"Combine_CB_Use2", &TFrmDesign::Combine_CB_Use2},
        {"Combine_CB_Use3", &TFrmDesign::Combine_CB_Use3}, {"Combine_sEdit_1", &TFrmDesign::Combine_sEdit_1},
        {"Combine_sEdit_2", &TFrmDesign::Combine_sEdit_2}, {"Combine_sEdit_3", &TFrmDesign::Combine_sEdit_3},
    };
    for (const auto &[key, field] : merges)
        designer->*field = text(key);
    // The paper size defaults to the real width and height read above, so a template without paper
    // settings gets its real size.
    designer->PrintPaperWidth = real("PrintPaperWidth", width);
    designer->PrintPaperHeight = real("PrintPaperHeight", height);
}

} // namespace

void TFrmMain::AToolBarButton6Click()
{
    // The designer's controls go to their own list while it is open.
    DesignerOpen = true;
    DesignerLoading = true;
    QTreeWidgetItem *node = SelectedNode();
    TRPItem *data = NodeData(node);
    // A missing node, or a node that is not a template, only gets the error box; the flags at the
    // end are still reset.
    if (!data || data->Kind != TemplateKind) {
        ShowLibraryError(QStringLiteral("未选择模板"));
    } else {
        // A copy is taken before the dialog runs, so the title and id used afterwards are those of
        // the node when the designer opened.
        const TRPItem item = *data;
        TFireBirdQuery *query = NewQuery();
        if (!OpenSql(query, QStringLiteral("select ID, InnerID, RPData from PP_Items where InnerID = :InnerID;"), false,
                     {SqlSafeText(item.InnerId, false)})
            || query->IsEmpty()) {
            ShowLibraryError(QStringLiteral("读取模版数据失败!"));
        } else {
            const QString templateXml = DecodeStringEx(query->FieldByName(QStringLiteral("RPData"))->AsString());
            std::unique_ptr<TFrmDesign> designer;
            try {
                designer = std::make_unique<TFrmDesign>(this);
                QString settingsXml;
                // A failure while reading or applying the settings is reported, but the designer
                // still opens with whatever was filled. Missing settings leave settingsXml empty,
                // so every field takes its default.
                try {
                    if (OpenSql(query, QStringLiteral("select  InnerID, CustomData from PP_CustomData where InnerID = :InnerID"),
                                false, {SqlSafeText(item.InnerId, false)})
                        && !query->IsEmpty())
                        settingsXml = DecodeStringEx(query->FieldByName(QStringLiteral("CustomData"))->AsString());
                    else
                        ShowLibraryError(QStringLiteral("读取设计模版数据不完整!"));
                    designer->SavedSettingsXml = settingsXml;
                    FillDesigner(designer.get(), settingsXml, this);
                } catch (const std::exception &failure) {
                    ShowLibraryError(QStringLiteral("打开设计模版失败!\r\n请重新运行程序...\r\n错误明细:") + QString::fromUtf8(failure.what()));
                }
                designer->ExcelProviderType = ExcelProviderType;
                designer->FillBindSources();
                TEditPanels *page = designer->LoadDesign(templateXml);
                // Called once on the settings text and owner that the XmlGetValueIndexed lookups
                // below use.
                XmlIndexValues(settingsXml, this);
                // Only controls whose design instance supports IQELVDataBind get bindings, keyed
                // by the prefix plus the element id. For example, element id 7 reads
                // QELVDataBind_7DataBindType. A control whose binding throws is skipped silently.
                for (QWidget *control : DesignerControlList) {
                    auto *element = control ? Supports<IQELVElment>(AsInterface(control)) : nullptr;
                    auto *bind = element ? Supports<IQELVDataBind>(AsInterface(DesignInstanceOf(control))) : nullptr;
                    if (!bind)
                        continue;
                    try {
                        const QString prefix = QStringLiteral("QELVDataBind_") + element->GetID();
                        const auto value = [&](const char *suffix) {
                            return XmlGetValueIndexed(settingsXml, prefix + QString::fromLatin1(suffix), this);
                        };
                        bool ok = false;
                        const int type = value("DataBindType").trimmed().toInt(&ok);
                        // An unreadable bind type becomes -1.
                        bind->SetBindType(ok ? type : -1);
                        bind->SetBindSource(value("DataBindName"));
                        bind->SetBindTable(value("DataBindTable"));
                        bind->SetBindField(value("DataBindHelpName"));
                    } catch (...) {
                    }
                }
                designer->SavedTemplateXml = templateXml;
                if (page) {
                    page->Title = item.Title;
                    page->DBID = item.InnerId;
                    // A page without a picture takes the template's real size from its settings.
                    page->RealWidth = designer->XEdit1->text().toInt();
                    page->RealHeight = designer->XEdit2->text().toInt();
                    page->ApplyBackground();
                    page->SetPanelVisible(true);
                }
                designer->MarkCurrentPage();
                // Saves made inside the designer come back through these callbacks: template XML
                // goes to PP_Items and settings XML to PP_CustomData. The settings callback
                // ignores its keep flag.
                designer->OnSaveTemplateXml = [this](const QString &xml, const QString &innerId, bool keep) {
                    SaveDesignXml(xml, innerId, keep);
                };
                designer->OnSaveSettingsXml = [this](const QString &xml, const QString &innerId, bool) {
                    SaveDesignAttributes(xml, innerId);
                };
                designer->setWindowState(designer->windowState() | Qt::WindowMaximized);
                designer->setWindowTitle(designer->windowTitle() + QStringLiteral("--") + item.Title);
                // Cleared before the dialog runs. It is cleared again at the end for the paths
                // that never get here.
                DesignerLoading = false;
                designer->RunBatchFont();
                // In batch font mode no dialog is shown, and the designer is destroyed right after
                // RunBatchFont.
                if (!TFrmDesign::BatchFontMode)
                    MessageSink()->ExecDialog(designer.get());
            } catch (const std::exception &failure) {
                ShowLibraryError(QStringLiteral("打开设计模版失败!\r\n请重新运行程序...\r\n错误明细:") + QString::fromUtf8(failure.what()));
            }
            // The designer is destroyed and the control list emptied on both the normal and the
            // exception path, before the query is freed.
            designer.reset();
            DesignerControlList.clear();
        }
        FreeQuery(query);
    }
    DesignerLoading = false;
    DesignerOpen = false;
    // Set even when opening failed, so the next ReloadAfterDesigner call reloads the tree.
    ReloadTemplateFlag = true;
}

void TFrmMain::ReloadAfterDesigner()
{
    if (!ReloadTemplateFlag)
        return;
    // The flag is cleared before LoadTemplate, so a LoadTemplate that throws is not retried on the
    // next call.
    ReloadTemplateFlag = false;
    LoadTemplate();
}
