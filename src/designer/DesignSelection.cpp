// What a selection on the design page shows: the property grid, the tool-bar states, the binding
// group and the one extension page that suits the control.
#include "Design.h"

#include "Colors.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "FileLog.h"
#include "PDesignPanel.h"
#include "PDesignSurface.h"
#include "PropCaptions.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"
#include "QELVPInspector.h"
#include "StoredValues.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace {

constexpr int BalloonMs = 6000;

// The program's balloon, held a little longer on the barcode page.
void ShowPageBalloon(QWidget *page, const QString &header, const QString &hint)
{
    // A null page gets no balloon at all, so callers may pass a page that was not found.
    if (!page)
        return;
    ShowBalloonHint(page, hint, header);
    // BalloonHint() may give no balloon; when there is one, its hide timer is restarted with
    // BalloonMs, replacing whatever delay ShowBalloonHint gave it.
    if (TBalloonHint *balloon = BalloonHint())
        balloon->HideTimer->start(BalloonMs);
}

// One property whose name the inspector draws in a colour of its own.
struct TNameColorRow {
    const char *Property;
    TColor Color;
    bool RawCaption;    // compared with the name itself, not with its caption
};

// Inspector1AfterItemCreate walks these rows in order and stops at the first match, so a property
// listed twice takes the colour of its earlier row.
const TNameColorRow NameColorRows[] = {
    {"TestObj", 0xFF0000, true},
    {"PAutoSize", 0xFF0000, false},
    {"BoPrintImage", 0xFF0000, false},
    {"QELVCurrencyLink", 0xFF0000, false},
    {"QELVDateStyle", 0xFF0000, false},
    {"QELVDateEditLink", 0xFF0000, false},
    {"QELVCurrencyEditLink", 0xFF0000, false},
    {"QELVEditLink", 0xFF0000, false},
    {"BoNum", clHighlight, false},
    {"ShowMoneyFlag", clHighlight, false},
    {"ShowKFlag", clHighlight, false},
    {"ShowDigits", clHighlight, false},
    {"MoneyFlagType", clHighlight, false},
    {"DbStoreFlag", clActiveCaption, false},
    {"AutoWrapble", 0x0000FF, false},
    {"Left", 0xB05924, false},
    {"Top", 0xB05924, false},
    {"Height", 0xB05924, false},
    {"Width", 0xB05924, false},
};

// Builds a 16x16 icon: an outlined box in the face colour at the top and a 4-pixel bar of the
// chosen colour across rows 12 to 15, with the rest left transparent.
QPixmap ColorGlyph(const QColor &face, TColor color)
{
    // The glyphs' transparent colour would vanish: it is drawn one step off.
    if (color == TColor(0xFF00FF))
        color = TColor(0xFF00FE);
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setPen(face);
    painter.drawRect(2, 1, 11, 9);
    painter.fillRect(QRect(0, 12, 16, 4), TColorToQColor(color));
    return glyph;
}

// Sets the same enabled state on every listed button.
void SetButtonsEnabled(std::initializer_list<QToolButton *> buttons, bool enabled)
{
    for (QToolButton *button : buttons)
        button->setEnabled(enabled);
}

// Unchecks every listed button.
void RaiseButtons(std::initializer_list<QToolButton *> buttons)
{
    for (QToolButton *button : buttons)
        button->setChecked(false);
}

}  // namespace

// Puts the panes back into the "nothing selected" state. It hides the extension pages, empties the
// inspector and the binding group, and unchecks and disables the text-style buttons and the delete
// button. The font buttons are left for ApplyFontTools to set.
void TFrmDesign::ClearSelectionPanes()
{
    HideExtPages();
    Inspector1->ClearItems();
    // Only direct children of the binding group are hidden, so the group shows none of the
    // previous control's widgets until FillBindGroup runs.
    for (QWidget *child : GroupBox1->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->setVisible(false);
    GroupBox1->setTitle(QStringLiteral("数据绑定,请用鼠标选择一个模版上的组件"));
    RaiseButtons({TextStyleBtn1, TextStyleBtn2, TextStyleBtn3, TextStyleExBtn1, TextStyleExBtn2, TextStyleExBtn3,
                  TextStyleExBtn4});
    SetButtonsEnabled({TextStyleBtn1, TextStyleBtn2, TextStyleBtn3, TextStyleExBtn1, TextStyleExBtn2,
                       TextStyleExBtn3, TextStyleExBtn4, DelBtn}, false);
    TextStyleExBtn3->setVisible(false);
    TextStyleExBtn4->setVisible(false);
}

// Reads the selection from the current page's surface rather than from its argument, then fills
// every pane for the first selected control. The panes are cleared first, so any early return
// leaves them empty.
void TFrmDesign::SelectionChanged(QObject *)
{
    // 1. A serial part being edited would be stored here; no serial page is offered.
    ClearSelectionPanes();

    // With no current page or panel there is no surface, and the selection below is then empty.
    TJvDesignSurface *surface = CurrentDesignPage && CurrentDesignPage->DesignPanel
                                    ? CurrentDesignPage->DesignPanel->Surface() : nullptr;
    const TJvDesignObjectArray selection = surface ? surface->GetSelection() : TJvDesignObjectArray();
    // Only the first selected object counts; if it is not a QWidget, control is null and nothing
    // more happens.
    QWidget *control = selection.isEmpty() ? nullptr : qobject_cast<QWidget *>(selection.first());
    // Nothing selected: the control chosen before stays the tools' target.
    if (!control || (CurrentDesignPage && control == CurrentDesignPage->DesignPanel))
        return;
    // SelectedControl is set before the interface check, so a control without IQELVElment becomes
    // the target while the panes stay cleared.
    SelectedControl = control;
    IQELVElment *element = Supports<IQELVElment>(AsInterface(control));
    if (!element)
        return;
    // Any failure from the design interfaces is logged and swallowed, so the panes may stay partly
    // filled.
    try {
        // Deleting is offered only for controls that expose IQELVElment.
        DelBtn->setEnabled(true);
        SelectedElement = element;
        IQELVDesign *design = element->GetDesign();
        QString caption;
        // GetHelpText fills caption through its reference argument; the same text heads the
        // inspector and goes into the status bar.
        design->GetHelpText(caption);
        Inspector1->ShowObject(design->GetDesignInstance(), caption);
        StatusPanel(0)->setText(caption + QStringLiteral("[按上方的删除组件按钮删除]"));

        // Runs after ClearSelectionPanes, so it re-enables only the tools this design supports.
        ApplyFontTools(design);
        FillBindGroup(design);

        // Each interface is tested on its own, so a design that supports several of them gets
        // several pages shown and filled in this order.
        if (Supports<IQelv1dBarCodeDesign>(design)) {
            ShowExtPage(ExtPanelOf(QStringLiteral("条码")));
            FillBarcodePage();
        }
        if (Supports<IQelvLineDesign>(design)) {
            ShowExtPage(ExtPanelOf(QStringLiteral("直线")));
            FillLinePage();
        }
        if (Supports<IQelvShapeDesign>(design)) {
            ShowExtPage(ExtPanelOf(QStringLiteral("多边型")));
            FillShapePage();
        }
        // The image page is only shown; it has no fill step.
        if (Supports<IQelvImageDesign>(design))
            ShowExtPage(ExtPanelOf(QStringLiteral("图片库")));
        if (Supports<IQELVDBStore>(design)) {
            ShowExtPage(ExtPanelOf(QStringLiteral("快递单数据保存选项")));
            FillStoreOptions();
        }
        // The barcode block runs a second time, this time with a balloon. Because it comes last,
        // it is the final ShowExtPage call for a barcode design.
        if (Supports<IQelv1dBarCodeDesign>(design)) {
            ShowExtPage(ExtPanelOf(QStringLiteral("条码")));
            FillBarcodePage();
            ShowPageBalloon(ExtPanelOf(QStringLiteral("条码")), QStringLiteral("提示"), QStringLiteral("可选择条码类型"));
        }
    } catch (const std::exception &error) {
        // what() is read as UTF-8 text.
        LogError(QStringLiteral("TFrmDesign.SelectionChanged: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        LogError(QStringLiteral("TFrmDesign.SelectionChanged: unknown failure"));
    }
}

// Re-reads the current target into the panes without rebuilding the inspector or the binding
// group.
void TFrmDesign::RefreshPanes()
{
    // Filling a page writes its boxes, whose handlers would come back here.
    if (FRefreshingPanes)
        return;
    // The rollback resets the flag on every return and on exit through an exception.
    const QScopedValueRollback<bool> refreshing(FRefreshingPanes, true);
    // A hidden target counts as gone, just like a null element or control.
    IQELVDesign *design = SelectedElement && SelectedControl && !SelectedControl->isHidden()
                              ? SelectedElement->GetDesign() : nullptr;
    if (!design) {
        // The target went (deleted): nothing of it stays on show.
        SelectedElement = nullptr;
        SelectedControl = nullptr;
        ClearSelectionPanes();
        StatusPanel(0)->clear();
        ApplyFontTools(nullptr);
        return;
    }
    try {
        QString caption;
        design->GetHelpText(caption);
        // The values are refreshed only while the inspector still shows this design's instance.
        // The first top-level item then takes the new caption.
        if (Inspector1->InspectedObject() && Inspector1->InspectedObject() == design->GetDesignInstance()) {
            Inspector1->RefreshValues();
            Inspector1->topLevelItem(0)->setText(0, caption);
            StatusPanel(0)->setText(caption + QStringLiteral("[按上方的删除组件按钮删除]"));
        }
        // The font tools are reapplied on every refresh, so tool-bar states follow edits made in
        // the inspector or on a page.
        ApplyFontTools(design);
        // Only the page on show is filled: a page for another kind keeps what it shows.
        const QString page = VisibleExtPage();
        // These names must match the ones SelectionChanged passes to ExtPanelOf. The image page is
        // not refilled.
        if (page == QStringLiteral("条码"))
            FillBarcodePage();
        else if (page == QStringLiteral("直线"))
            FillLinePage();
        else if (page == QStringLiteral("多边型"))
            FillShapePage();
        else if (page == QStringLiteral("快递单数据保存选项"))
            FillStoreOptions();
        // The selection handles are redrawn, so they follow a changed size or position.
        if (CurrentDesignPage && CurrentDesignPage->DesignPanel)
            CurrentDesignPage->DesignPanel->Surface()->RefreshHandles();
    } catch (const std::exception &error) {
        LogError(QStringLiteral("TFrmDesign.RefreshPanes: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        LogError(QStringLiteral("TFrmDesign.RefreshPanes: unknown failure"));
    }
}

// Sets the tool bar from three interfaces tested one after another: text for font and text style,
// background colour, and extended font style.
void TFrmDesign::ApplyFontTools(IQELVDesign *design)
{
    IQELVTextDesign *text = Supports<IQELVTextDesign>(design);
    // The font buttons are enabled exactly when the design supports IQELVTextDesign.
    SetButtonsEnabled({FontBoldBtn, FontItalicBtn, FontUnderLineBtn, FontStrikeOutBtn, FontColorBtn}, text != nullptr);
    if (text) {
        FontBoldBtn->setChecked(text->GetFontBold());
        FontItalicBtn->setChecked(text->GetFontItalic());
        FontUnderLineBtn->setChecked(text->GetFontUnderLine());
        FontStrikeOutBtn->setChecked(text->GetFontStrikeOut());
        PaintFontColorGlyph(unsigned(text->GetFontColor()));
        {
            // These blockers stop the writes below from emitting change signals to the combo
            // boxes' handlers; they end at the closing brace.
            const QSignalBlocker fontBlocker(FontComboBox);
            const QSignalBlocker sizeBlocker(FontSizeCombobox);
            // A font that is not installed joins the list, so selecting never renames it.
            const QString fontName = text->GetFontName();
            if (FontComboBox->findText(fontName) < 0)
                FontComboBox->addItem(fontName);
            // After a possible addItem, findText always finds the name here.
            FontComboBox->setCurrentIndex(FontComboBox->findText(fontName));
            // A listed size is chosen, not only typed, so that picking a font keeps it.
            const QString size = QString::number(text->GetFontSize());
            // A size missing from the list gives index -1, which clears the selection before the
            // text is typed in. For example, size 9 unlisted leaves index -1 and edit text "9".
            FontSizeCombobox->setCurrentIndex(FontSizeCombobox->findText(size));
            if (FontSizeCombobox->currentIndex() < 0)
                FontSizeCombobox->setEditText(size);
        }
        // The three style buttons depend on IsTextDesign, while the style value itself comes from
        // the design.
        const bool styled = text->IsTextDesign();
        SetButtonsEnabled({TextStyleBtn1, TextStyleBtn2, TextStyleBtn3}, styled);
        if (styled) {
            // Style 2 checks TextStyleBtn2, style 3 checks TextStyleBtn3, and any other value,
            // including 0 and 1, checks TextStyleBtn1.
            const int style = design->GetTextStyle();
            (style == 2 ? TextStyleBtn2 : style == 3 ? TextStyleBtn3 : TextStyleBtn1)->setChecked(true);
        }
    } else {
        // Without text support the combo boxes are emptied; the disabled font buttons keep their
        // checked states.
        ClearFontBoxes();
    }

    // The background button is enabled only with IQELVBakcGroundColor, and its glyph is repainted
    // only then.
    IQELVBakcGroundColor *background = Supports<IQELVBakcGroundColor>(design);
    BkColorBtn->setEnabled(background != nullptr);
    if (background)
        PaintBackColorGlyph(unsigned(background->GetBakcGroundColor()));

    IQELVFontDesign *font = Supports<IQELVFontDesign>(design);
    SetButtonsEnabled({TextStyleExBtn1, TextStyleExBtn2, TextStyleExBtn3, TextStyleExBtn4}, font != nullptr);
    if (font) {
        // Integer division groups the style in steps of 900. Values 0–899 check TextStyleExBtn1,
        // 900–1799 TextStyleExBtn2, 1800–2699 TextStyleExBtn3 and 2700–3599 TextStyleExBtn4. For
        // example, 1800/900 = 2 checks TextStyleExBtn3, while 3600 or -900 falls to the default.
        switch (font->GetFontExtStyle() / 900) {
        case 1: TextStyleExBtn2->setChecked(true); break;
        case 2: TextStyleExBtn3->setChecked(true); break;
        case 3: TextStyleExBtn4->setChecked(true); break;
        default: TextStyleExBtn1->setChecked(true); break;
        }
    }
    // Visibility is set whatever the style, so TextStyleExBtn3 and TextStyleExBtn4 stay hidden
    // even when the switch checks one of them.
    TextStyleExBtn1->setVisible(true);
    TextStyleExBtn2->setVisible(true);
    TextStyleExBtn3->setVisible(false);
    TextStyleExBtn4->setVisible(false);
}

// Selects the control whose caption matches the picked list entry.
void TFrmDesign::PickControlFromList(const QString &caption)
{
    SelectBoundControl(FindControlByCaption(caption));
}

// The font colour glyph has a black outline.
void TFrmDesign::PaintFontColorGlyph(unsigned color)
{
    FontColorBtn->setIcon(QIcon(ColorGlyph(Qt::black, TColor(color))));
}

// The background glyph has a dark grey outline, which tells it apart from the font colour glyph.
void TFrmDesign::PaintBackColorGlyph(unsigned color)
{
    BkColorBtn->setIcon(QIcon(ColorGlyph(Qt::darkGray, TColor(color))));
}

// A property is hidden by the global list first. Only when a control is selected is it then
// checked against that control's class list and marked AutoUpdate.
void TFrmDesign::Inspector1AfterItemCreate(TInspectorItem &item)
{
    item.Hidden = IsHiddenProp(item.Name);
    if (!item.Hidden && SelectedControl) {
        item.Hidden = IsClassHiddenProp(QString::fromLatin1(SelectedControl->metaObject()->className()), item.Name);
        item.AutoUpdate = true;
    }
    // Hidden items get no caption, sort flag or colour.
    if (item.Hidden)
        return;
    item.DisplayName = GetPropCaption(item.Name);
    item.ManualSort = true;
    for (const TNameColorRow &row : NameColorRows) {
        const QString name = QString::fromLatin1(row.Property);
        // Captions are compared with captions, except for rows marked RawCaption. TestObj, for
        // example, matches only when the item's caption is exactly "TestObj".
        if (item.DisplayName == (row.RawCaption ? name : GetPropCaption(name))) {
            item.NameColorFlag = true;
            item.NameColor = TColorToQColor(row.Color);
            break;
        }
    }
}

// Fills the help label with the help text for the focused property.
void TFrmDesign::ShowPropertyHelp(const QString &propertyName)
{
    PropertyHelpLbl->setText(GetPropHelp(propertyName));
}

// Resets both font boxes to no selection and empty text without emitting change signals.
void TFrmDesign::ClearFontBoxes()
{
    const QSignalBlocker fontBlocker(FontComboBox);
    const QSignalBlocker sizeBlocker(FontSizeCombobox);
    FontComboBox->setCurrentIndex(-1);
    FontSizeCombobox->setCurrentIndex(-1);
    FontSizeCombobox->setEditText(QString());
}
