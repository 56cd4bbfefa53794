/*
 * Runs the template designer dialog. The constructor builds the tools and starts a timer that
 * repaints clock-driven controls every 500 ms. LoadDesign turns template XML into a page in two
 * passes, creating each control through the design surface; the page is then held in the global
 * CurrentDesignPage, and the dialog deletes it on destruction. SaveDesign hands the template and
 * settings XML to the save callbacks and keeps copies, which QueryClose compares against to decide
 * whether to ask about saving. done and closeEvent share one close sequence, and FClosed makes it
 * run only once.
 */
#include "Design.h"

#include "DesignedControls.h"
#include "EditPanels.h"
#include "MessageBoxes.h"
#include "MessageSink.h"
#include "PDesignPanel.h"
#include "PDesignSurface.h"
#include "PrintControls.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"
#include "QELVPInspector.h"
#include "QELVXMLDocument.h"
#include "SettingsXml.h"
#include "StringList.h"
#include "TemplateTwoPassLoad.h"
#include "TemplateXml.h"
#include "ValidateEdit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QStatusBar>
#include <QTimer>

// After LoadDesign releases the page it is held here, and the dialog destructor deletes it.
TEditPanels *CurrentDesignPage = nullptr;
IQELVElment *SelectedElement = nullptr;
bool DesignerLoading = false;

// Holds the class name of the next control to add; GetAddClass uses it once and then clears it.
QString &PendingAddClass()
{
    return PendingClassName;
}

namespace {

// The kinds whose look follows the clock or a linked field; they are repainted twice a second.
const char *const RefreshedClasses[] = {"TQelvDateEdit", "TQELVZipCodeEdit", "TPersonCardCodeEdit",
                                        "TQelvCnMoneyEdit", "TQelvLetterSN"};

// The template XML of the current page; without a page, the start document as it stands.
QString CurrentTemplateXml(QObject *owner)
{
    // Both callers catch the EXmlError this can throw, for example when the start document cannot
    // be read.
    if (!CurrentDesignPage)
        return XmlDocumentText(LoadStartDocument());
    return SaveTemplateXml(CurrentDesignPage, owner);
}

}  // namespace

TFrmDesign::TFrmDesign(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("设计器"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    BuildWindow();
    BuildBindTools(ToolButton13->parentWidget());
    BuildExprTools(ToolButton13->parentWidget());

    // 1. Page strings, the card-number button, the hidden formula button, the extension panel,
    //    dictionary binding mode, no page.
    FPageStrings = std::make_unique<TStringList>();
    ShowBindPanel(0);
    CurrentDesignPage = nullptr;
    // 2.-5. Inspector, scroll box and tool states are made by BuildWindow.
    for (int size = 1; size <= 72; ++size)
        FontSizeCombobox->addItem(QString::number(size));
    ClearFontBoxes();
    TextStyleExBtn1->setVisible(true);
    TextStyleExBtn2->setVisible(true);
    TextStyleExBtn3->setVisible(false);
    TextStyleExBtn4->setVisible(false);
    // 6. Palette.
    LayoutPalette();
    // 9. Control list.
    RefreshControlList();
    // 10. The document-type list stays hidden; two binding options are never offered.
    CB_ModelTypeList->setVisible(false);
    RadioButton3->setText(QStringLiteral("---------"));
    RadioButton4->setText(QStringLiteral("---------"));
    RadioButton3->setVisible(false);
    RadioButton4->setVisible(false);
    RadioButton3->setEnabled(false);
    // 12.-13.
    FPageStrings2 = std::make_unique<TStringList>();
    LoadGoodsNameCaptions();

    // The timer is a child of the dialog, so Qt deletes it along with the dialog.
    FRefreshTimer = new QTimer(this);
    FRefreshTimer->setInterval(500);
    connect(FRefreshTimer, &QTimer::timeout, this, &TFrmDesign::RefreshTimerTick);
    FRefreshTimer->start();
}

TFrmDesign::~TFrmDesign()
{
    FRefreshTimer->stop();
    FreeExprWindow();
    Inspector1->ClearItems();
    SelectedElement = nullptr;
    PendingAddClass().clear();
    // The global is reset before the delete, so nothing can reach the page through it while it is
    // being destroyed.
    TEditPanels *page = CurrentDesignPage;
    CurrentDesignPage = nullptr;
    delete page;
}

TEditPanels *TFrmDesign::LoadDesign(const QString &xml)
{
    // Blank or whitespace-only XML returns nullptr and leaves the current page untouched.
    if (xml.trimmed().isEmpty())
        return nullptr;
    TJvDesignSurface *surface = nullptr;
    auto prepare = [&](TEditPanels *page, const TTemplateNode &root) {
        // This is set before any control is created, and is reset below when loading throws or
        // returns no page.
        CurrentDesignPage = page;
        TQELVDesignPanel *panel = page->DesignPanel;
        surface = panel->Surface();
        panel->SetDrawRules(false);
        panel->SetActive(true);
        // The Delete key on the surface is refused with a message; controls are removed only
        // through the delete button.
        surface->OnDelete = [this](QObject *sender) { RefuseDeleteKey(sender); };
        // The settings-style "Title" key of the text, read from the text already read.
        for (const TTemplateNode &child : root.Children)
            if (child.Tag.compare(QLatin1String("Title"), Qt::CaseInsensitive) == 0) {
                page->Title = child.Value;
                break;
            }
        // Mouse-down on the page is given an empty handler.
        page->SetOnPanelMouseDown([](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {});
        panel->SetOnGetAddClass([this](QObject *sender, QString &className) { GetAddClass(sender, className); });
        panel->setVisible(true);
        panel->setEnabled(true);
    };
    // Controls are made through the surface, as a click would make them, without firing the
    // selection handler for each one.
    auto create = [&](const QString &className, QWidget *) -> QWidget * {
        surface->PendingClass = className;
        // The selection handler and PendingClass are restored on both the normal and the exception
        // path, so a failed creation leaves the surface as it was.
        const TDesignNotifyEvent selectionChange = surface->OnSelectionChange;
        surface->OnSelectionChange = nullptr;
        QWidget *control = nullptr;
        try {
            control = surface->AddNewControl();
        } catch (...) {
            surface->OnSelectionChange = selectionChange;
            surface->PendingClass.clear();
            throw;
        }
        surface->OnSelectionChange = selectionChange;
        surface->PendingClass.clear();
        return control;
    };
    std::unique_ptr<TEditPanels> page;
    try {
        // The loader owns the page until it returns; if it throws, the page is already gone, so
        // the global set by prepare must not keep pointing at it.
        page = LoadTemplateInTwoPasses(xml, DesignScrollBox, create, prepare);
    } catch (...) {
        CurrentDesignPage = nullptr;   // the page went with the failure
        throw;
    }
    if (!page) {
        CurrentDesignPage = nullptr;
        return nullptr;
    }
    // surface was set by prepare, which has run whenever a page comes back.
    surface->ClearSelection();
    // These handlers are attached only after every control exists.
    page->DesignPanel->SetOnSelectionChange([this](QObject *sender) { SelectionChanged(sender); });
    page->DesignPanel->SetOnChange([this](QObject *) { RefreshPanes(); });
    // Ownership passes from the unique_ptr to the global.
    CurrentDesignPage = page.release();
    RefreshControlList();
    return CurrentDesignPage;
}

void TFrmDesign::SaveDesign()
{
    // Both texts are built before either callback runs, so a failure stores neither half.
    QString templateXml, settingsXml;
    try {
        if (OnSaveTemplateXml)
            templateXml = CurrentTemplateXml(this);
        if (OnSaveSettingsXml)
            settingsXml = BuildSettingsXml();
    } catch (const EXmlError &error) {
        ShowError(error.Message());
        return;
    }
    // Without a page, the callbacks receive an empty DBID.
    const QString dbid = CurrentDesignPage ? CurrentDesignPage->DBID : QString();
    if (OnSaveTemplateXml) {
        OnSaveTemplateXml(templateXml, dbid, false);
        // The saved copies are what QueryClose compares against, so once they are updated the next
        // close finds no change.
        SavedTemplateXml = templateXml;
    }
    if (OnSaveSettingsXml) {
        SavedSettingsXml = settingsXml;
        OnSaveSettingsXml(settingsXml, dbid, false);
    }
}

void TFrmDesign::MarkCurrentPage()
{
    // Only a flag of 0 is raised to 1; any other value is left unchanged.
    if (CurrentDesignPage && CurrentDesignPage->PageFlag == 0)
        CurrentDesignPage->PageFlag = 1;
}

void TFrmDesign::RefreshControlList()
{
    Cb_ControlList->clear();
    // QPointer yields null for controls that have been destroyed; an exception from any one
    // control is swallowed so the rest are still listed.
    for (const QPointer<QWidget> &control : CurrentControlList()) {
        try {
            if (!control || control->isHidden())
                continue;
            IQELVElment *element = Supports<IQELVElment>(AsInterface(control));
            IQELVDesign *design = element ? element->GetDesign() : nullptr;
            if (!design || !Supports<IQELVDesign>(design))
                continue;
            QString caption;
            design->GetHelpText(caption);
            Cb_ControlList->addItem(caption);
        } catch (...) {
        }
    }
    // The list is left with no item selected.
    Cb_ControlList->setCurrentIndex(-1);
}

void TFrmDesign::GetAddClass(QObject *, QString &className)
{
    // A pending class replaces className only when it is non-empty, and it is always cleared so it
    // applies to a single addition.
    if (!PendingAddClass().isEmpty())
        className = PendingAddClass();
    PendingAddClass().clear();
    RefreshControlList();
}

void TFrmDesign::RefuseDeleteKey(QObject *)
{
    MessageSink()->MessageBox(QStringLiteral("请使用[删除组件]按钮删除，不支持Del键"), QStringLiteral("无法操作"),
                              MB_OK | MB_ICONERROR);
}

void TFrmDesign::RefreshTimerTick()
{
    // Called every 500 ms and repaints every control of each listed class.
    for (const char *className : RefreshedClasses)
        RefreshControlsOfClass(QString::fromLatin1(className));
}

bool TFrmDesign::QueryClose()
{
    // The settings XML is built only when the template is unchanged, since one difference is
    // enough to ask.
    bool changed = false;
    QString settingsXml;
    try {
        if (OnSaveTemplateXml && CurrentTemplateXml(this) != SavedTemplateXml)
            changed = true;
        if (!changed && OnSaveSettingsXml && BuildSettingsXml() != SavedSettingsXml)
            changed = true;
    } catch (const EXmlError &error) {
        // Nothing can be saved without the start document: say why and close.
        ShowError(error.Message());
        // Close is never refused: every path returns true.
        return true;
    }
    if (changed && MessageSink()->MessageBox(QStringLiteral("是否保存修改?"), QStringLiteral("提示"),
                                             MB_YESNO | MB_ICONQUESTION) == IDYES)
        SaveDesign();
    return true;
}

void TFrmDesign::ClearSelectionState()
{
    DesignerLoading = false;
    SelectedControl = nullptr;
    SelectedElement = nullptr;
    Inspector1->ClearItems();
    ClearFontBoxes();
}

void TFrmDesign::done(int result)
{
    // A single close can pass through both done and closeEvent; FClosed makes the save prompt and
    // cleanup run once.
    if (!FClosed) {
        FClosed = true;
        FreeExprWindow();
        QueryClose();
        ClearSelectionState();
    }
    QDialog::done(result);
}

void TFrmDesign::closeEvent(QCloseEvent *event)
{
    if (!FClosed) {
        FClosed = true;
        FreeExprWindow();
        QueryClose();
        ClearSelectionState();
    }
    QDialog::closeEvent(event);
    // The event is accepted after the base handler, so the window always closes.
    event->accept();
}
