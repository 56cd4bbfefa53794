/*
 * The quick-pick dialog is a fixed-size box holding a check box, a combo box of names and an OK
 * button, and ShowDbQuickSelect runs the whole cycle. It fills List from an SQL statement, copies
 * the names into the combo, sets the check box, preselects an id, runs the dialog and reads the
 * selection back. Each id sits beside its name in List and is recovered by index through IdAt.
 * This works because FillDbUiList keeps combo index i equal to List index i. List is made in
 * FormCreate during construction and freed in FormDestroy from the destructor.
 */
#include "FrmDbQuickSelect.h"

#include "CommonResources.h"
#include "FireBirdDb.h"
#include "MessageSink.h"
#include "XStandard.h"
#include "XWin32.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

TDbQuickSelectFrm::TDbQuickSelectFrm(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setFixedSize(518, 142);
    XCheckBox1 = new TXCheckBox(this);
    XCheckBox1->setObjectName(QStringLiteral("XCheckBox1"));
    XCheckBox1->setGeometry(24, 48, 145, 17);

    DbUiImages = new TXImageList(this);
    DbUiImages->Add(CommonPicture(QStringLiteral("pictures/tick.png")));

    DbUiList = new TXComboBox(this);
    DbUiList->setObjectName(QStringLiteral("DbUiList"));
    DbUiList->setGeometry(192, 46, 289, 23);
    DbUiList->setIconSize(QSize(16, 16));

    XButton1 = new TXButton(this);
    XButton1->setObjectName(QStringLiteral("XButton1"));
    XButton1->setGeometry(406, 96, 75, 25);
    XButton1->setText(QStringLiteral("确定"));

    connect(XButton1, &QPushButton::clicked, this, &QDialog::accept);
    // Any change of selection, by the user or by code, re-ticks the entries.
    connect(DbUiList, &QComboBox::currentIndexChanged, this, &TDbQuickSelectFrm::DbUiListChange);

    // Centred on the main window (the active one), or on the desktop when there is none.
    QRect area;
    if (QWidget *main = QApplication::activeWindow())
        area = main->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // QRect::center uses right = left + width - 1, so a 1920x1080 area at 0,0 gives (959,539);
    // minus half the 518x142 size (259,71) the box lands at (700,468).
    move(area.center() - QPoint(width() / 2, height() / 2));
    // Runs last, so List exists before the caller touches the form.
    FormCreate();
}

TDbQuickSelectFrm::~TDbQuickSelectFrm()
{
    FormDestroy();
}

void TDbQuickSelectFrm::FormCreate()
{
    List = new TStringList;
}

void TDbQuickSelectFrm::FormDestroy()
{
    delete List;
    List = nullptr;
}

qint64 TDbQuickSelectFrm::IdAt(int index) const
{
    // Index -1 (nothing selected) and any index past the end both give 0 instead of reading
    // outside List.
    if (index < 0 || index >= List->Count())
        return 0;
    // The id was stored in the object-pointer slot of List, so it is read back through intptr_t.
    return static_cast<qint64>(reinterpret_cast<intptr_t>(List->Objects(index)));
}

void TDbQuickSelectFrm::FillDbUiList()
{
    // Blocks currentIndexChanged while the list is rebuilt, so DbUiListChange never runs against a
    // half-filled combo.
    const QSignalBlocker blocker(DbUiList);
    DbUiList->clear();
    for (int i = 0; i < List->Count(); ++i)
        DbUiList->addItem(List->Strings(i));
    // No entry is selected after filling; SelectId or the user picks one later.
    DbUiList->setCurrentIndex(-1);
}

bool TDbQuickSelectFrm::SelectId(qint64 id)
{
    // Linear search; when two entries share an id, the first one wins.
    for (int i = 0; i < List->Count(); ++i) {
        if (IdAt(i) == id) {
            DbUiList->setCurrentIndex(i);
            // Called directly as well, because no change signal fires when index i was already
            // current, and the tick must still be drawn.
            DbUiListChange();
            return true;
        }
    }
    return false;
}

void TDbQuickSelectFrm::DbUiListChange()
{
    // Picture 0 is the tick added in the constructor.
    const QIcon tick(DbUiImages->Picture(0));
    // Every other entry loses its icon, so at most one entry carries the tick; with no current
    // entry, none does.
    for (int i = 0; i < DbUiList->count(); ++i)
        DbUiList->setItemIcon(i, i == DbUiList->currentIndex() ? tick : QIcon());
}

bool ShowDbQuickSelect(const QString &checkCaption, bool checked, const QString &nameField,
                       TDbQuickSelectResult &result, const QString &sql, const QString &idField,
                       qint64 preselectedId, const QVariantList &params)
{
    // Made on the stack with no owner; it is destroyed on return, which frees List.
    TDbQuickSelectFrm form(nullptr);
    FillListFromSql(sql, nameField, idField, form.List, params);
    form.FillDbUiList();
    form.XCheckBox1->setText(checkCaption);
    form.XCheckBox1->setChecked(checked);
    form.SelectId(preselectedId);
    // The dialog's result is not read, so however the box is closed, the selected entry is still
    // reported.
    MessageSink()->ExecDialog(&form);
    const int index = form.DbUiList->currentIndex();
    // Nothing picked: the caller keeps what it had.
    if (index < 0 || index >= form.List->Count())
        return false;
    // The result is written only on this path, which leaves the caller's values untouched on the
    // false return.
    result.Checked = form.XCheckBox1->isChecked();
    result.Id = form.IdAt(index);
    return true;
}
