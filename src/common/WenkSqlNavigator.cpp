/*
 * Builds the search bar that sits above a grid: a hinted line edit with a drop button, a picture
 * button and a popup menu. Enter in the edit or a click on the button runs Search, which replaces
 * the memory dataset's filter conditions with a text match on the chosen search field or on every
 * string field; with empty text it switches filtering off and keeps the current record. The drop
 * button rebuilds the menu from the grid's string columns each time it opens, and its items set
 * the search field, toggle filtering, run the advanced filter dialog or export the grid. Actions
 * that touch the data first check that the grid has a memory dataset.
 */
#include "WenkSqlNavigator.h"

#include "CommonResources.h"
#include "ExcelHelp.h"
#include "FormatSettings.h"
#include "MupoButtons.h"
#include "PlainText.h"
#include "WenkDbMunuItem.h"
#include "WenkSqlDb.h"
#include "WenkSqlDbSearch.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPainter>
#include <memory>

TSearchEdit::TSearchEdit(QWidget *owner) : QLineEdit(owner) {}

void TSearchEdit::SetHintString(const QString &hint)
{
    FHintString = hint;
    update();
}

// The font is set before the early return, so the painter carries the 9-point font even when no
// hint is drawn. The hint is right-aligned 25 pixels in from the edge and centred vertically: with
// a 34-pixel edit, a 15-pixel font height and a 12-pixel ascent the baseline lands at (34-15)/2+12
// = 21.
void TSearchEdit::DrawHint(QPainter &painter)
{
    QFont hintFont = font();
    hintFont.setPointSize(9);
    painter.setFont(hintFont);
    if (!text().isEmpty() || hasFocus())
        return;
    painter.setPen(TColorToQColor(clGreen));
    const QFontMetrics metrics(hintFont);
    const int x = width() - metrics.horizontalAdvance(FHintString) - 25;
    painter.drawText(x, (height() - metrics.height()) / 2 + metrics.ascent(), FHintString);
}

void TSearchEdit::paintEvent(QPaintEvent *event)
{
    // The edit paints first, so the hint is drawn over its background.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    DrawHint(painter);
}

void TSearchEdit::keyPressEvent(QKeyEvent *event)
{
    // The base handler runs first, so OnKeyDown sees the text already changed by this key.
    QLineEdit::keyPressEvent(event);
    if (OnKeyDown) {
        // Return and Enter both become 13, the code Search waits for; every other key passes its
        // Qt key code.
        const int key = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) ? 13 : event->key();
        OnKeyDown(this, key);
    }
}

// The drop button is a member built with this edit; its click reaches OnButtonClick with the edit
// as sender.
TCustomDropEdit::TCustomDropEdit(QWidget *owner) : TSearchEdit(owner), FButton(this)
{
    FButton.SetEnabled(true);
    FButton.OnClick = [this] {
        if (OnButtonClick)
            OnButtonClick(this);
    };
}

void TCustomDropEdit::paintEvent(QPaintEvent *event)
{
    TSearchEdit::paintEvent(event);
    // The button is painted after the edit and its hint, so it stays on top.
    FButton.Paint();
}

void TCustomDropEdit::mousePressEvent(QMouseEvent *event)
{
    // A press that the button handles is kept from the edit's own handling; release works the same
    // way below.
    if (!FButton.MousePress(event))
        TSearchEdit::mousePressEvent(event);
}

void TCustomDropEdit::mouseMoveEvent(QMouseEvent *event)
{
    FButton.MouseMove(event);
    TSearchEdit::mouseMoveEvent(event);
}

void TCustomDropEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (!FButton.MouseRelease(event))
        TSearchEdit::mouseReleaseEvent(event);
}

void TCustomDropEdit::leaveEvent(QEvent *event)
{
    FButton.Leave();
    TSearchEdit::leaveEvent(event);
}

void TCustomDropEdit::changeEvent(QEvent *event)
{
    TSearchEdit::changeEvent(event);
    // The button recomputes its margins after layout direction or style changes; enabled and
    // palette changes only repaint.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::StyleChange)
        FButton.UpdateMargins();
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
}

void TWenkSqlDbSearchPopupMenu::Popup(const QPoint &globalPos)
{
    // The point stays readable in PopupPoint after the call; exec blocks until the menu closes.
    PopupPoint = globalPos;
    exec(globalPos);
}

TWenkSqlDbSearch::TWenkSqlDbSearch(QWidget *owner) : QWidget(owner)
{
    InitCommonResources();
    resize(230, 38);
    FEdit = new TCustomDropEdit(this);
    // The edit fills the bar's height less 2 pixels at top and bottom: 38 - 4 = 34.
    FEdit->setGeometry(2, 2, 210, height() - 2 - 2);
    QFont editFont = FEdit->font();
    editFont.setPointSize(15);
    FEdit->setFont(editFont);
    QPalette palette = FEdit->palette();
    palette.setColor(QPalette::Text, TColorToQColor(clGreen));
    FEdit->setPalette(palette);
    FEdit->SetHintString(QStringLiteral("输入拼音查找(例:张三-->ZS)"));
    FEdit->OnButtonClick = [this](QObject *) { ShowMenu(); };
    // Every key goes to Search, which ignores all but 13.
    FEdit->OnKeyDown = [this](QObject *sender, int key) { Search(sender, key); };

    FButton = new TCustomMupoButton(this);
    QFont buttonFont = FButton->font();
    buttonFont.setPointSize(9);
    FButton->setFont(buttonFont);
    // The button starts 3 pixels right of the edit and 3 below its top: right() is 2 + 210 - 1 =
    // 211, so x = 215, y = 5 and the height is 34 - 5 = 29.
    FButton->setGeometry(FEdit->geometry().right() + 1 + 3, FEdit->y() + 3, 75, FEdit->height() - 5);
    FButton->SetCaption(QStringLiteral(" 搜索 "));
    FButton->SetButtonLayout(2);
    FButton->SetImageNormal(CommonPicture(QStringLiteral("pictures/search1.png")).toImage());
    FButton->SetImageOver(CommonPicture(QStringLiteral("pictures/search2.png")).toImage());
    FButton->SetImageDown(CommonPicture(QStringLiteral("pictures/search3.png")).toImage());
    connect(FButton, &TCustomMupoButton::clicked, this, [this] { SearchButtonClick(); });

    FMenu = new TWenkSqlDbSearchPopupMenu(this);
}

TWenkSqlDbSearch::~TWenkSqlDbSearch() = default;

// The cast means any other dataset type counts as no dataset; without a grid the result is nullptr
// as well.
TCustomWenkMemoryData *TWenkSqlDbSearch::DataSet() const
{
    if (!FDbGrid)
        return nullptr;
    return dynamic_cast<TWenkMemoryDataSet *>(FDbGrid->DataSet());
}

// The name is always stored here but reaches the dataset and the menu only when a memory dataset
// is present, so the grid must be set first.
void TWenkSqlDbSearch::SetSearchFieldName(const QString &name)
{
    FSearchFieldName = name;
    if (TCustomWenkMemoryData *data = DataSet()) {
        data->SetSearchFieldName(name);
        BuildMenu();
    }
}

void TWenkSqlDbSearch::ClearSearchText()
{
    FEdit->setText(QString());
}

void TWenkSqlDbSearch::resizeEvent(QResizeEvent *)
{
    // The edit and the button keep their places whatever the bar's size.
}

void TWenkSqlDbSearch::SearchButtonClick()
{
    // The button searches as Enter in the edit does.
    Search(FEdit, 13);
}

void TWenkSqlDbSearch::Search(QObject *sender, int key)
{
    TCustomWenkMemoryData *data = DataSet();
    // Only key 13 from a line edit, on an open memory dataset with at least one grid column, goes
    // on; a non-null data already implies FDbGrid is set.
    if (key != 13 || !data || !data->Active() || !FMenu || FDbGrid->ColumnCount() == 0
        || !qobject_cast<QLineEdit *>(sender))
        return;
    const QString text = FEdit->text();
    if (!text.isEmpty()) {
        // The search replaces any earlier conditions, those of the advanced filter included.
        data->ClearFilterConditions();
        const QString searchField = data->SearchFieldName();
        if (!searchField.isEmpty() && data->FindField(searchField)) {
            // A chosen search field gets one condition; otherwise each string or wide string field
            // gets one joined with Or, so a record matches when any of them matches.
            data->AddTextFilter(searchField, text, false, QStringLiteral("<="));
        } else {
            for (int i = 0; i < data->FieldCount(); ++i) {
                const TField *field = data->Fields(i);
                if (field->DataType() == ftString || field->DataType() == ftWideString)
                    data->AddTextFilter(field->FieldName(), text, true, QStringLiteral("<="));
            }
        }
        // Already filtered: the new conditions need a new pass.
        if (data->Filtered())
            data->Refresh();
        else
            data->SetFiltered(true);
        // Filtered is read again, so the footer is updated only when filtering is on after the
        // step above.
        if (data->Filtered())
            FDbGrid->UpdateFooter();
        return;
    }
    // Empty text on an unfiltered dataset does nothing.
    if (!data->Filtered())
        return;
    // The bookmark keeps the current record across dropping the filter; it is used only when the
    // dataset has rows and the bookmark is still valid.
    const TBookmark bookmark = data->GetBookmark();
    // Controls stay disabled during the change and are enabled again on both the normal path and
    // the exception path, which rethrows.
    data->DisableControls();
    try {
        data->SetFiltered(false);
        data->ClearFilterConditions();
        data->Refresh();
        if (!data->IsEmpty() && !bookmark.isEmpty() && data->BookmarkValid(bookmark))
            data->GotoBookmark(bookmark);
    } catch (...) {
        data->EnableControls();
        throw;
    }
    data->EnableControls();
    // OnFilter runs only on this clearing path, not after a text search.
    if (data->OnFilter)
        data->OnFilter(data);
}

void TWenkSqlDbSearch::ShowMenu()
{
    BuildMenu();
    // Rebuilt before each popup, so the menu shows the current columns, search field and filter
    // state; it opens at the edit's bottom-left corner.
    FMenu->Popup(FEdit->mapToGlobal(FEdit->rect().bottomLeft()));
}

void TWenkSqlDbSearch::BuildMenu()
{
    TCustomWenkMemoryData *data = DataSet();
    if (!FMenu || !data || !data->Active() || !FDbGrid || FDbGrid->ColumnCount() == 0)
        return;
    // clear removes the old items; the old action groups are children of the menu and are deleted
    // here so they do not pile up across rebuilds.
    FMenu->clear();
    for (QActionGroup *group : FMenu->findChildren<QActionGroup *>())
        delete group;
    auto *radios = new QActionGroup(FMenu);
    // One exclusive group holds the column items and the all-fields item, so at most one of them
    // is checked.
    radios->setExclusive(true);
    auto newItem = [this](const QString &caption, int tag) {
        auto *item = new TWenkDbMunuItem(FMenu);
        item->setText(caption);
        item->Tag = tag;
        FMenu->addAction(item);
        return item;
    };
    const QString current = data->SearchFieldName();
    // Columns without a field or of no string type get no item; Tag holds the grid column for
    // column items and -1 for the others.
    for (int column = 0; column < FDbGrid->ColumnCount(); ++column) {
        const TField *field = FDbGrid->ColumnField(column);
        if (!field || (field->DataType() != ftString && field->DataType() != ftWideString))
            continue;
        const QString title = FDbGrid->model()->headerData(column, Qt::Horizontal).toString();
        const QString caption = Format(QStringLiteral("默认对[%s]字段查找"), {title});
        TWenkDbMunuItem *item = newItem(PlainCaption(caption), column);
        item->setToolTip(PlainToolTip(caption));
        item->FieldName = field->FieldName();
        item->setCheckable(true);
        item->setActionGroup(radios);
        item->setChecked(current == field->FieldName());
        const QString fieldName = field->FieldName();
        // The field name is captured by value, so each item sets its own field; it changes only
        // the dataset's search field, not FSearchFieldName, and repaints the grid.
        connect(item, &QAction::triggered, this, [this, fieldName] {
            if (TCustomWenkMemoryData *target = DataSet()) {
                target->SetSearchFieldName(fieldName);
                FDbGrid->viewport()->update();
            }
        });
    }
    TWenkDbMunuItem *all = newItem(QStringLiteral("全部字符类型字段"), -1);
    all->setCheckable(true);
    all->setActionGroup(radios);
    // Checked when the dataset has no search field, which is when Search uses every string field.
    all->setChecked(current.isEmpty());
    connect(all, &QAction::triggered, this, [this] {
        if (TCustomWenkMemoryData *target = DataSet()) {
            target->SetSearchFieldName(QString());
            FDbGrid->viewport()->update();
        }
    });
    FMenu->addSeparator();
    // The caption names the action a click performs, taken from the state when the menu is built;
    // ToggleFilter updates it after a click.
    TWenkDbMunuItem *filter = newItem(data->Filtered() ? QStringLiteral("关闭过滤") : QStringLiteral("启用过滤"), -1);
    filter->setCheckable(true);
    filter->setChecked(data->Filtered());
    connect(filter, &QAction::triggered, this, [this, filter] { ToggleFilter(filter); });
    TWenkDbMunuItem *advanced = newItem(QStringLiteral("高级过滤"), -1);
    advanced->setIcon(CommonPicture(QStringLiteral("pictures/Find.png")));
    connect(advanced, &QAction::triggered, this, [this] { AdvancedFilter(); });
    // BoExcel decides whether the export item appears.
    if (BoExcel) {
        TWenkDbMunuItem *excel = newItem(QStringLiteral("导出到Excel"), -1);
        excel->setIcon(CommonPicture(QStringLiteral("pictures/Excel2.png")));
        connect(excel, &QAction::triggered, this, [this] { ExportToExcel(); });
    }
}

void TWenkSqlDbSearch::ToggleFilter(TWenkDbMunuItem *item)
{
    TCustomWenkMemoryData *data = DataSet();
    if (!data || !data->Active())
        return;
    // Toggling keeps the current conditions; only the Filtered flag changes.
    data->SetFiltered(!data->Filtered());
    item->setChecked(data->Filtered());
    item->setText(data->Filtered() ? QStringLiteral("关闭过滤") : QStringLiteral("启用过滤"));
}

void TWenkSqlDbSearch::AdvancedFilter()
{
    TCustomWenkMemoryData *data = DataSet();
    if (!data || !data->Active())
        return;
    try {
        // The form is owned here and destroyed on every way out, exceptions included.
        auto form = std::make_unique<TDbSearchFrm>(this);
        // Captions and field names go in grid column order, so the same position in both lists
        // names one column.
        for (int column = 0; column < FDbGrid->ColumnCount(); ++column) {
            form->CaptionList().Add(FDbGrid->model()->headerData(column, Qt::Horizontal).toString());
            form->FieldNameList().Add(FDbGrid->Columns(column).FieldName);
        }
        form->SetDataSet(data);
        form->PrepareColumns();
        form->ShowModal();
        // An unconfirmed dialog leaves the grid's filter as it was.
        if (!form->Confirmed())
            return;
        // Filtering stays off while the rows are applied and is turned back on only when every row
        // converted; otherwise the dataset ends unfiltered with no conditions.
        data->SetFiltered(false);
        data->ClearFilterConditions();
        if (form->ApplyConditions()) {
            data->SetFiltered(true);
        } else {
            data->ClearFilterConditions();
        }
    } catch (...) {
        // The advanced filter never reports a failure; the grid stays as it is.
    }
}

void TWenkSqlDbSearch::ExportToExcel()
{
    if (!FDbGrid || !DataSet())
        return;
    // The progress dialog lives on the stack for the length of the export.
    QProgressDialog progress(this);
    progress.setWindowTitle(QStringLiteral("Excel 导出中"));
    ExportGridToExcelWithProgress(FDbGrid, &progress);
}
