/*
 * Builds the combobox's drop-down and switches what it shows. BuildPopup runs once, at the first
 * PlacePopup, and puts a search bar, grid, tree, loading label and a bottom row of OK, cancel, new
 * and close controls into one vertical layout. ShowLoading shows the loading label. AfterDataOpen,
 * hooked to the dataset's AfterOpen, replaces the label by the grid in list mode or by the tree in
 * tree mode, and ShowTree switches to the tree. All three do nothing to widgets before the pop-up
 * is built, so ShowTree called that early only records FTreeRequested for BuildPopup to apply.
 */
#include "WenkSqlCombobox.h"

#include "CommonResources.h"
#include "PngButton.h"
#include "WenkDbGrid.h"
#include "WenkDbTreeView.h"
#include "WenkSqlDb.h"
#include "WenkSqlNavigator.h"

#include <QLabel>
#include <QVBoxLayout>

// The lookup pop-up: built at the first drop-down, switched between loading, grid and tree.

using WenkSqlCombobox::TLinkLabel;

void TWenkSqlDbCombobox::BuildPopup()
{
    InitCommonResources();
    // Set first, so that ShowLoading and ShowTree at the end of building act instead of returning
    // early.
    FBuilt = true;
    TWenkSqlPopupForm *form = PopupForm();
    form->resize(int(PopupWidth()), int(PopupHeight()));
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    FGrid = new TWenkDbGrid;
    FGrid->SetMouseWheelEnabled(FGridBoWheel);
    FTree = new TWenkDBTreeView;

    FTopPanel = new QWidget(form);
    FTopPanel->setFixedHeight(38);
    FSearch = new TWenkSqlDbSearch(FTopPanel);
    // The search bar spans the pop-up's width inside the 38-pixel top panel.
    FSearch->setGeometry(0, 1, int(PopupWidth()), 33);
    FSearch->BoExcel = false;
    FSearch->Tag = 1;
    layout->addWidget(FTopPanel);

    FGrid->setParent(form);
    // Drops the row indicator and selects whole rows.
    FGrid->SetOptions((FGrid->Options() & ~dgIndicator) | dgRowSelect);
    FGrid->SetReadOnly(true);
    FGrid->SetShowSearch(false);
    FGrid->SetAutoSizeColumns(true);
    FGrid->hide();
    QFont titleFont = FGrid->TitleFont();
    titleFont.setPointSize(11);
    FGrid->SetTitleFont(titleFont);
    QFont gridFont = FGrid->font();
    gridFont.setPointSize(10);
    FGrid->setFont(gridFont);
    FGrid->SetDefaultRowHeight(30);
    FGrid->setFrameShape(QFrame::NoFrame);
    FGrid->SetDrawingStyle(gdsGradient);
    FGrid->SetGradientStartColor(15181688);
    FGrid->SetGradientEndColor(14517314);
    FGrid->SetFixedColor(clBlack);
    FGrid->SetColor(14811135);
    // The handler is read at paint time, so OnDBGridDrawColumnCell can be set or changed after the
    // pop-up is built.
    FGrid->OnDrawColumnCell = [this](QPainter *canvas, const QRect &rect, int column, TField *field, bool selected) {
        if (OnDBGridDrawColumnCell)
            OnDBGridDrawColumnCell(canvas, rect, column, field, selected);
    };
    FSearch->SetDbGrid(FGrid);
    layout->addWidget(FGrid, 1);

    FTree->setParent(form);
    FTree->ReadOnly = true;
    FTree->hide();
    QFont treeFont = FTree->font();
    treeFont.setPointSize(11);
    FTree->setFont(treeFont);
    // Both tree signals pass the tree itself as the sender.
    connect(FTree, &QTreeWidget::itemClicked, this, [this] { TreeClick(FTree); });
    connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this] { TreeDblClick(FTree); });
    layout->addWidget(FTree, 1);
    SetShowTreeView(false);

    FLoadingPanel = new QLabel(QStringLiteral("获取数据中..."), form);
    FLoadingPanel->setAlignment(Qt::AlignCenter);
    FLoadingPanel->setAutoFillBackground(true);
    QPalette loadingColours = FLoadingPanel->palette();
    loadingColours.setColor(QPalette::Window, TColorToQColor(clBtnHighlight));
    FLoadingPanel->setPalette(loadingColours);
    // Grid, tree and loading label all take stretch 1 in the same layout; the show and hide calls
    // decide which one fills the middle.
    layout->addWidget(FLoadingPanel, 1);

    FBottomPanel = new QWidget(form);
    FBottomPanel->setFixedHeight(30);
    layout->addWidget(FBottomPanel);
    QFont smallFont = FBottomPanel->font();
    smallFont.setPointSize(9);
    FOkBtn = new TPNGButton(FBottomPanel);
    FOkBtn->resize(75, 25);
    FOkBtn->setFont(smallFont);
    FOkBtn->move(0, 1);
    FOkBtn->SetCaption(QStringLiteral("确定"));
    FOkBtn->SetButtonLayout(TPNGButton::blImageLeft);
    FOkBtn->SetImageNormal(CommonPicture(QStringLiteral("pictures/ok1_small.png")));
    FOkBtn->SetImageDown(CommonPicture(QStringLiteral("pictures/ok1_small.png")));
    FOkBtn->SetImageOver(CommonPicture(QStringLiteral("pictures/ok2_small.png")));
    connect(FOkBtn, &QAbstractButton::clicked, this, [this] { OkButtonClick(); });
    FCancelBtn = new TPNGButton(FBottomPanel);
    FCancelBtn->resize(50, 22);
    FCancelBtn->setFont(smallFont);
    FCancelBtn->SetCaption(QStringLiteral("取消"));
    FCancelBtn->hide();
    connect(FCancelBtn, &QAbstractButton::clicked, this, [this] { CancelSelection(); });
    // Captures smallFont and the bottom panel by reference. The font colour, the hover colour and
    // the leave colour are all green, so the links do not change colour under the mouse.
    auto makeLink = [&](const QString &caption) {
        auto *link = new TLinkLabel(FBottomPanel);
        link->resize(30, 16);
        link->setFont(smallFont);
        link->SetKeepUnderline(true);
        link->SetFontColor(clGreen);
        link->SetEntercolor(clGreen);
        link->SetLeavecolor(clGreen);
        link->SetCaption(caption);
        return link;
    };
    FNewLbl = makeLink(QStringLiteral("新建"));
    FNewLbl->setVisible(FShowNewBtn);
    connect(FNewLbl, &TMylinkEx::clicked, this, [this] { NewLinkClick(); });
    FCloseLbl = makeLink(QStringLiteral("关闭"));
    connect(FCloseLbl, &TMylinkEx::clicked, this, [this] { CancelSelection(); });

    // FDataSet may be null here; CanDropDown then refuses the drop-down.
    FGrid->SetDataSet(FDataSet);
    // The pop-up is at least 260 high.
    SetPopupHeight(qMax<quint32>(PopupHeight(), 260));
    if (FDataSet) {
        // From now on, opening the dataset swaps the loading label for the grid or the tree. A
        // dataset that was already open before this point is handled once in PlacePopup.
        FDataSet->AfterOpen = [this](TDataSet *) { AfterDataOpen(); };
        FDataSet->AfterClose = [](TDataSet *) {};
    }
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { GridDblClick(); });

    // The search bar is switched on at build, whatever ShowDbSearch was before.
    SetShowDbSearch(true);
    // A blank caption keeps the default "新建".
    if (!FNewLblCaption.trimmed().isEmpty())
        FNewLbl->SetCaption(FNewLblCaption);
    ApplyNewLblHighlight();
    FSearch->SetSearchFieldName(FSearchFieldName);
    FGrid->viewport()->update();
    ShowLoading();
    // A ShowTree call made before the first drop-down takes effect here.
    if (FTreeRequested) {
        SetShowTreeView(true);
        ShowTree();
    }
}

void TWenkSqlDbCombobox::ShowLoading()
{
    // No effect before the pop-up is built.
    if (!FBuilt)
        return;
    FLoadingPanel->show();
    FGrid->hide();
    if (FShowDbSearch)
        FSearch->setVisible(FLoadingPanel->isHidden());
    FTree->hide();
    if (FShowTreeView)
        ShowTree();
}

void TWenkSqlDbCombobox::ShowTree()
{
    // Recorded even before building, so BuildPopup can switch to the tree later.
    FTreeRequested = true;
    if (FBuilt) {
        FTree->show();
        FLoadingPanel->hide();
        FGrid->hide();
        FTree->MasterField = FTreeMasterField;
        FTree->clear();
        FTree->RefreshTree();
    }
    AfterDataOpen();
    // FLoading stays true after AfterDataOpen has cleared it, so PlacePopup does not show the
    // loading view again.
    FLoading = true;
}

void TWenkSqlDbCombobox::AfterDataOpen()
{
    if (!FBuilt)
        return;
    FLoading = false;
    FLoadingPanel->hide();
    FGrid->hide();
    if (FShowDbSearch) {
        FSearch->show();
        FTopPanel->show();
    }
    FTree->hide();
    // The tree is bound to the dataset again and rebuilt on each open.
    if (FShowTreeView) {
        FTree->show();
        FTree->SetDataSet(FDataSet);
        FTree->RefreshTree();
        FTree->expandAll();
    }
    // With no open dataset nothing shows between the panels in list mode, since the grid stayed
    // hidden.
    if (!FDataSet || !FDataSet->Active())
        return;
    // Clamped to the field count: HideFieldCount 5 on 3 fields hides all 3.
    const int hidden = int(qMin<quint32>(HideFieldCount, quint32(FDataSet->FieldCount())));
    for (int i = 0; i < hidden; ++i)
        FDataSet->Fields(i)->SetVisible(false);
    TDataSetModel *model = FGrid->Model();
    if (!model->HasOwnColumns())
        model->ClearColumns();
    // Autosizing is off while the loop sets column widths, and is switched back on only after
    // ColumnsChanged.
    FGrid->SetAutoSizeColumns(false);
    for (int column = 0; column < FGrid->ColumnCount(); ++column) {
        TDbGridColumn &entry = FGrid->Columns(column);
        const TField *field = FGrid->ColumnField(column);
        // A column without a field counts as not text and is centred.
        const bool text = field && (field->DataType() == ftString || field->DataType() == ftWideString);
        entry.Alignment = (text ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
        entry.TitleAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
        if (OnDbGridShowColumns) {
            int width = entry.Width;
            QString caption = model->headerData(column, Qt::Horizontal).toString();
            OnDbGridShowColumns(this, entry, width, caption);
            // A blank caption becomes a single space.
            if (caption.trimmed().isEmpty())
                caption = QStringLiteral(" ");
            entry.Title = caption;
            // A width of 0 or less from the handler keeps the grid's own width.
            if (width > 0)
                entry.Width = width;
        }
    }
    FGrid->ColumnsChanged();
    FGrid->SetAutoSizeColumns(true);
    // The grid shows in list mode; in tree mode the tree alone fills the pop-up.
    FGrid->setVisible(!FShowTreeView);
    FGrid->viewport()->update();
}

void TWenkSqlDbCombobox::PlacePopup()
{
    if (!FBuilt)
        BuildPopup();
    // A closed dataset shows the loading view unless loading is already marked.
    if (FDataSet && !FDataSet->Active() && !FLoading) {
        FLoading = true;
        ShowLoading();
    }
    TWenkSqlCustomCombobox::PlacePopup();
    const int formWidth = PopupForm()->width();
    // The OK button is centred and Cancel is placed at six tenths of the width. For a form 200
    // wide, OK goes to x 62 and Cancel to x 120. OK then ends at 137, past the limit of 120 when
    // New is hidden, so it moves to 120 - 75 - 7 = 38.
    FOkBtn->move((formWidth - FOkBtn->width()) / 2, 3);
    FCancelBtn->move((formWidth / 10) * 6, FOkBtn->y());
    const int linkTop = FOkBtn->y() + 5;
    FCloseLbl->move(formWidth - 38, linkTop);
    FNewLbl->move(FCloseLbl->x() - FNewLbl->width() - 2, linkTop);
    const int limit = FShowNewBtn ? FNewLbl->x() : FCancelBtn->x();
    if (FOkBtn->x() + FOkBtn->width() > limit)
        FOkBtn->move(limit - FOkBtn->width() - 7, FOkBtn->y());
    FOkBtn->update();
    // Each drop-down starts with an empty search.
    FSearch->ClearSearchText();
    // A dataset opened before the hook was installed at build gets its AfterOpen here.
    // FAfterOpenFired is never cleared, so this runs only on the first drop-down that finds the
    // dataset open.
    if (!FAfterOpenFired && FDataSet && FDataSet->Active() && FDataSet->AfterOpen) {
        FAfterOpenFired = true;
        FDataSet->AfterOpen(FDataSet);
    }
}
