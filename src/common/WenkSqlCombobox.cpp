#include "WenkSqlCombobox.h"

#include "CommonResources.h"
#include "FormatSettings.h"
#include "MemDataRoutines.h"
#include "MessageBoxes.h"
#include "PngButton.h"
#include "WenkDbGrid.h"
#include "WenkDbTreeView.h"
#include "WenkSqlDb.h"
#include "WenkSqlNavigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace WenkSqlCombobox {
TLinkLabel::TLinkLabel(QWidget *owner) : TMylinkEx(owner)
{
    QFont linkFont = font();
    linkFont.setPointSize(10);
    setFont(linkFont);
    SetKeepUnderline(true);
    SetFontColor(clBlack);
    SetEntercolor(clBlue);
    SetLeavecolor(clBlack);
    setCursor(Qt::PointingHandCursor);
    SetCaption(QStringLiteral("Link"));
    resize(20, 15);
}
} // namespace WenkSqlCombobox

using WenkSqlCombobox::TLinkLabel;

static bool IsDesignPanel(const QWidget *owner)
{
    return owner && owner->property("Tag").toInt() == 1;
}

TWenkSqlDbCombobox::TWenkSqlDbCombobox(QWidget *owner) : TWenkSqlCustomCombobox(owner)
{
    SetReadOnly(true);
    SetText(QString());
    if (!IsDesignPanel(owner))
        NewDataSet();
}

TWenkSqlDbCombobox::~TWenkSqlDbCombobox()
{
    FDestroying = true;
    FreeDataSet();
}

void TWenkSqlDbCombobox::NewDataSet()
{
    FDataSet = new TWenkMemoryDataSet;
    FDataSet->OnFilter = [this](TDataSet *) { DataFiltered(); };
    if (FGrid)
        FGrid->SetDataSet(FDataSet);
    if (FTree && FShowTreeView)
        FTree->SetDataSet(FDataSet);
}

void TWenkSqlDbCombobox::FreeDataSet()
{
    if (!FDataSet)
        return;
    FDataSet->AfterOpen = nullptr;
    FDataSet->OnFilter = nullptr;
    if (FGrid)
        FGrid->SetDataSet(nullptr);
    if (FTree)
        FTree->SetDataSet(nullptr);
    delete FDataSet;
    FDataSet = nullptr;
}

void TWenkSqlDbCombobox::SetShowNewBtn(bool show)
{
    FShowNewBtn = show;
    if (FNewLbl)
        FNewLbl->setVisible(show);
}

bool TWenkSqlDbCombobox::UseDefaultDb() const
{
    return FDataSet ? FDataSet->UseDefaultDb() : false;
}

void TWenkSqlDbCombobox::SetUseDefaultDb(bool value)
{
    if (FDataSet)
        FDataSet->SetUseDefaultDb(value);
}

void TWenkSqlDbCombobox::SetShowDbSearch(bool show)
{
    FShowDbSearch = show;
    if (FSearch)
        FSearch->setVisible(show);
    if (FTopPanel)
        FTopPanel->setVisible(show);
}

void TWenkSqlDbCombobox::SetShowOkBtn(bool show)
{
    FShowOkBtn = show;
    if (FOkBtn)
        FOkBtn->setVisible(show);
}

QString TWenkSqlDbCombobox::NewLblCaption() const
{
    return FNewLbl ? FNewLbl->Caption() : QString();
}

void TWenkSqlDbCombobox::SetNewLblCaption(const QString &caption)
{
    FNewLblCaption = caption;
    if (FNewLbl)
        FNewLbl->SetCaption(caption);
}

void TWenkSqlDbCombobox::SetSearchFieldName(const QString &name)
{
    FSearchFieldName = name;
    if (FBuilt)
        FSearch->SetSearchFieldName(name);
}

void TWenkSqlDbCombobox::SetDBTreeMasterField(const QString &name)
{
    FTreeMasterField = name;
    if (FTree)
        FTree->MasterField = name;
}

void TWenkSqlDbCombobox::SetDBTreeDetailField(const QString &name)
{
    FTreeDetailField = name;
    if (FTree)
        FTree->DetailField = name;
}

void TWenkSqlDbCombobox::SetDBTreeItemField(const QString &name)
{
    FTreeItemField = name;
    if (FTree)
        FTree->ItemField = name;
}

void TWenkSqlDbCombobox::SetDBTreeIconField(const QString &name)
{
    FTreeIconField = name;
    if (FTree)
        FTree->IconField = name;
}

void TWenkSqlDbCombobox::SetDBTreeImages(const QList<QIcon> &images)
{
    FTreeImages = images;
    if (FTree)
        FTree->Images = images;
}

void TWenkSqlDbCombobox::SetNewLblHighlight(bool highlight)
{
    FNewLblHighlight = highlight;
    ApplyNewLblHighlight();
}

void TWenkSqlDbCombobox::ApplyNewLblHighlight()
{
    if (!FNewLblHighlight || !FNewLbl)
        return;
    FNewLbl->SetFontColor(clRed);
    FNewLbl->SetEntercolor(clRed);
    FNewLbl->SetLeavecolor(clRed);
    FNewLbl->update();
}

void TWenkSqlDbCombobox::SetGridBoWheel(bool on)
{
    FGridBoWheel = on;
    if (FGrid)
        FGrid->SetMouseWheelEnabled(on);
}

void TWenkSqlDbCombobox::SetShowTreeView(bool value)
{
    try {
        SetCodeField(FCodeField);
        SetNameField(FNameField);
        SetDBTreeItemField(FTreeItemField);
        SetDBTreeMasterField(FTreeMasterField);
        SetDBTreeDetailField(FTreeDetailField);
        SetDBTreeIconField(FTreeIconField);
    } catch (...) {
    }
    FShowTreeView = value;
    if (FLoadingPanel)
        FLoadingPanel->setText(QStringLiteral("请重新启动程序，以便刷新数据..."));
    if (!FTree)
        return;
    if (value) {
        FTree->SetDataSet(FDataSet);
        FGrid->hide();
        FTree->show();
    } else {
        FTree->SetDataSet(nullptr);
    }
}

QString TWenkSqlDbCombobox::FieldAsString(const QString &fieldName) const
{
    if (!FDataSet)
        return QString();
    return FDataSet->FieldByName(fieldName)->AsString();
}

qint64 TWenkSqlDbCombobox::FieldAsInt64(const QString &fieldName) const
{
    if (!FDataSet)
        return 0;
    return FDataSet->FieldByName(fieldName)->AsLargeInt();
}

void TWenkSqlDbCombobox::LoadFromDataSet(TDataSet *source, const QStringList &extraFieldNames,
                                         const std::vector<TFieldType> &extraFieldTypes)
{
    if (!FDataSet)
        return;
    FreeDataSet();
    NewDataSet();
    FDataSet->AfterOpen = [this](TDataSet *) { AfterDataOpen(); };
    FDataSet->AfterClose = [](TDataSet *) {};
    bool copied = false;
    try {
        CopyDataSetToMemData(source, FDataSet, extraFieldNames, false, extraFieldTypes);
        copied = true;
    } catch (...) {
    }
    if (copied) {
        try {
            if (FDataSet->Active())
                FDataSet->First();
        } catch (...) {
        }
    }
    try {
        AfterDataOpen();
    } catch (...) {
    }
}

void TWenkSqlDbCombobox::SetCodeValue(const QString &value)
{
    FCodeValue = value;
    if (value.trimmed().isEmpty())
        SetText(QString());
    if (!FDataSet || !FDataSet->Active() || FDataSet->IsEmpty()) {
        SetText(QString());
        return;
    }
    const TField *code = FDataSet->FindField(FCodeField.trimmed());
    const TField *name = FDataSet->FindField(FNameField.trimmed());
    if (!code || !name) {
        SetText(QString());
        return;
    }
    const TBookmark bookmark = FDataSet->GetBookmark();
    bool found = false;
    bool sameName = false;
    FDataSet->DisableControls();
    try {
        for (FDataSet->First(); !FDataSet->Eof(); FDataSet->Next()) {
            if (code->AsString() == value) {
                found = true;
                sameName = name->AsString() == text();
                SetText(name->AsString());
                break;
            }
        }
        if (!found && !bookmark.isEmpty() && FDataSet->BookmarkValid(bookmark))
            FDataSet->GotoBookmark(bookmark);
    } catch (...) {
        FDataSet->EnableControls();
        throw;
    }
    FDataSet->EnableControls();
    if (!found)
        SetText(QString());
    // An unchanged text raises no change of its own; the listeners still hear of the pick.
    if (found && sameName && OnChange)
        OnChange(this);
}

void TWenkSqlDbCombobox::SelectCurrentRow()
{
    ClosePopup();
    bool codeFound = false;
    bool nameFound = false;
    const QString codeName = FCodeField.trimmed().toUpper();
    const QString nameName = FNameField.trimmed().toUpper();
    for (int i = 0; FDataSet && FDataSet->Active() && i < FDataSet->FieldCount(); ++i) {
        const TField *field = FDataSet->Fields(i);
        const QString upper = field->FieldName().trimmed().toUpper();
        if (upper == codeName) {
            SetCodeValue(field->AsString());
            codeFound = true;
        }
        if (upper == nameName) {
            SetText(field->AsString());
            // The pick ends the edit as leaving the control would.
            QMetaObject::invokeMethod(this, [this] {
                QFocusEvent leave(QEvent::FocusOut, Qt::OtherFocusReason);
                focusOutEvent(&leave);
            }, Qt::QueuedConnection);
            nameFound = true;
        }
    }
    if (!codeFound || !nameFound) {
        SetCodeValue(QString());
        SetText(QString());
        ShowMessageBoxEx(this, Format(QStringLiteral("字段[%s]或字段[%s]未找到"), {FCodeField, FNameField}),
                         QStringLiteral("选则无效"), MB_ICONERROR, true);
        return;
    }
    if (OnSelectData)
        OnSelectData(this);
    if (!ReadOnly()) {
        try {
            setFocus();
            setCursorPosition(text().length());
            update();
        } catch (...) {
        }
    }
}

void TWenkSqlDbCombobox::CancelSelection()
{
    ClosePopup();
    FCodeValue.clear();
    SetText(QString());
}

void TWenkSqlDbCombobox::OkButtonClick()
{
    if (FDataSet && FDataSet->Active())
        SelectCurrentRow();
    else
        ClosePopup();
}

void TWenkSqlDbCombobox::GridDblClick()
{
    if (FInGridDblClick)
        return;
    FInGridDblClick = true;
    try {
        SelectCurrentRow();
    } catch (...) {
    }
    FInGridDblClick = false;
}

void TWenkSqlDbCombobox::TreeClick(QObject *sender)
{
    auto *tree = dynamic_cast<TWenkDBTreeView *>(sender);
    if (!tree || !FDataSet || !FDataSet->Active())
        return;
    if (const TField *master = FDataSet->FindField(tree->MasterField.trimmed()))
        SetCodeValue(master->AsString());
}

void TWenkSqlDbCombobox::TreeDblClick(QObject *sender)
{
    auto *tree = dynamic_cast<TWenkDBTreeView *>(sender);
    if (!tree || !FDataSet || !FDataSet->Active())
        return;
    const TField *master = FDataSet->FindField(tree->MasterField.trimmed());
    if (!master)
        return;
    SetCodeValue(master->AsString());
    if (const TField *name = FDataSet->FindField(FNameField.trimmed()))
        SetText(name->AsString());
    TogglePopup();
    try {
        if (OnSelectData)
            OnSelectData(this);
    } catch (...) {
    }
}

void TWenkSqlDbCombobox::NewLinkClick()
{
    if (!OnAddRecord || !FDataSet || !FDataSet->Active())
        return;
    OnAddRecord(this, FDataSet);
    PopupForm()->close();
    if (FSql.Text().trimmed().isEmpty())
        return;
    // Reloaded through the program's data provider; without one the list stays closed.
    FDataSet->Close();
    MemDataOpenSql(FDataSet, FSql.Text());
}

void TWenkSqlDbCombobox::DataFiltered()
{
    // The dataset reports each record it filters; the tree is rebuilt once the pass is over.
    if (!FShowTreeView || !FTree)
        return;
    QTimer::singleShot(0, FTree, [this] {
        if (FShowTreeView && FTree) {
            FTree->RefreshTree();
            FTree->expandAll();
        }
    });
}

TWenkSqlPopupForm *TWenkSqlDbCombobox::CreatePopupForm()
{
    TWenkSqlPopupForm *form = OnCreatePopupForm ? OnCreatePopupForm(nullptr) : nullptr;
    return form ? form : new TWenkSqlDbPopupForm;
}

void TWenkSqlDbCombobox::PopupResized()
{
    if (FBuilt)
        FSearch->resize(int(PopupWidth()), FSearch->height());
}

void TWenkSqlDbCombobox::paintEvent(QPaintEvent *event)
{
    TWenkSqlCustomCombobox::paintEvent(event);
    if (OnPaintSqlComBoBox && FDataSet) {
        QPainter painter(this);
        OnPaintSqlComBoBox(this, &painter, rect());
    }
}

void TWenkSqlDbCombobox::BuildPopup()
{
    InitCommonResources();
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
    FSearch->setGeometry(0, 1, int(PopupWidth()), 33);
    FSearch->BoExcel = false;
    FSearch->Tag = 1;
    layout->addWidget(FTopPanel);

    FGrid->setParent(form);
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

    FGrid->SetDataSet(FDataSet);
    SetPopupHeight(qMax<quint32>(PopupHeight(), 260));
    if (FDataSet) {
        FDataSet->AfterOpen = [this](TDataSet *) { AfterDataOpen(); };
        FDataSet->AfterClose = [](TDataSet *) {};
    }
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { GridDblClick(); });

    SetShowDbSearch(true);
    if (!FNewLblCaption.trimmed().isEmpty())
        FNewLbl->SetCaption(FNewLblCaption);
    ApplyNewLblHighlight();
    FSearch->SetSearchFieldName(FSearchFieldName);
    FGrid->viewport()->update();
    ShowLoading();
    if (FTreeRequested) {
        SetShowTreeView(true);
        ShowTree();
    }
}

void TWenkSqlDbCombobox::ShowLoading()
{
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
    if (FShowTreeView) {
        FTree->show();
        FTree->SetDataSet(FDataSet);
        FTree->RefreshTree();
        FTree->expandAll();
    }
    if (!FDataSet || !FDataSet->Active())
        return;
    const int hidden = int(qMin<quint32>(HideFieldCount, quint32(FDataSet->FieldCount())));
    for (int i = 0; i < hidden; ++i)
        FDataSet->Fields(i)->SetVisible(false);
    TDataSetModel *model = FGrid->Model();
    if (!model->HasOwnColumns())
        model->ClearColumns();
    FGrid->SetAutoSizeColumns(false);
    for (int column = 0; column < FGrid->ColumnCount(); ++column) {
        TDbGridColumn &entry = FGrid->Columns(column);
        const TField *field = FGrid->ColumnField(column);
        const bool text = field && (field->DataType() == ftString || field->DataType() == ftWideString);
        entry.Alignment = (text ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
        entry.TitleAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
        if (OnDbGridShowColumns) {
            int width = entry.Width;
            QString caption = model->headerData(column, Qt::Horizontal).toString();
            OnDbGridShowColumns(this, entry, width, caption);
            if (caption.trimmed().isEmpty())
                caption = QStringLiteral(" ");
            entry.Title = caption;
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
    if (FDataSet && !FDataSet->Active() && !FLoading) {
        FLoading = true;
        ShowLoading();
    }
    TWenkSqlCustomCombobox::PlacePopup();
    const int formWidth = PopupForm()->width();
    FOkBtn->move((formWidth - FOkBtn->width()) / 2, 3);
    FCancelBtn->move((formWidth / 10) * 6, FOkBtn->y());
    const int linkTop = FOkBtn->y() + 5;
    FCloseLbl->move(formWidth - 38, linkTop);
    FNewLbl->move(FCloseLbl->x() - FNewLbl->width() - 2, linkTop);
    const int limit = FShowNewBtn ? FNewLbl->x() : FCancelBtn->x();
    if (FOkBtn->x() + FOkBtn->width() > limit)
        FOkBtn->move(limit - FOkBtn->width() - 7, FOkBtn->y());
    FOkBtn->update();
    FSearch->ClearSearchText();
    if (!FAfterOpenFired && FDataSet && FDataSet->Active() && FDataSet->AfterOpen) {
        FAfterOpenFired = true;
        FDataSet->AfterOpen(FDataSet);
    }
}

int BooleanToInt(bool value)
{
    return value ? 1 : 0;
}

bool IntToBoolean(int value)
{
    return value != 0;
}

void WaitWithMessages(quint32 milliseconds)
{
    const qint64 limit = qMin<qint64>(milliseconds, 60000);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < limit) {
        QThread::msleep(100);
        QCoreApplication::processEvents();
    }
}

TStringList &ProvinceNames()
{
    static TStringList list;
    return list;
}

TStringList &PlaceNames()
{
    static TStringList list;
    return list;
}

TStringList &PlaceSuffixes()
{
    static TStringList list;
    return list;
}

TStringList &SurnameNames()
{
    static TStringList list;
    return list;
}
