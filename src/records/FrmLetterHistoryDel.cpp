/*
 * Lists the saved recipient or sender entries of one kind from PP_EXT_LETTER and deletes the
 * selected one. OpenRecords runs ListSql for Kind, binds Query to the grid's model and builds the
 * grid columns from the query's fields. The delete button removes the current row by its id with a
 * separate query, then calls OpenRecords again. Query belongs to the dialog from construction
 * until the destructor, which detaches it from the grid before freeing it.
 */
#include "FrmLetterHistoryDel.h"

#include "DataSetModel.h"
#include "FrmDict.h"
#include "MessageBoxes.h"
#include "XStandard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// Captions of the listed fields by kind; a field of neither kind stays hidden.
const struct {
    const char *Field;
    const char *Recipient;
    const char *Sender;
} kColumnCaptions[] = {
    {"id", "编号", "编号"},
    {"Value_1", "收件公司/单位", "寄件人名称"},
    {"Value_2", "收件人", "寄件人城市"},
    {"Value_3", "城市", "寄件人电话"},
    {"Value_4", "地址", "地址"},
    {"Value_5", "区号", "寄件人公司/单位"},
};
} // namespace

// Kind 2 reads the sender columns Value_16, Value_17 and Value_19; every other kind reads Value_1,
// Value_2 and Value_4. They are aliased as Value_1, Value_2 and Value_4 so that one set of column
// captions fits both kinds. Only rows with STATUS 0 are listed, newest first, and the kind is
// passed as the iType parameter.
QString TFrm_Letter_HistoryDel::ListSql(int kind)
{
    const bool sender = kind == 2;
    return QStringLiteral("select id, Trim(%1) As \"Value_1\", Trim(%2) As \"Value_2\", Trim(%3) As \"Value_4\" "
                          "from PP_EXT_LETTER where iType = ? and STATUS = 0 order by CREATEDATETIME descending")
        .arg(sender ? QStringLiteral("Value_16") : QStringLiteral("Value_1"),
             sender ? QStringLiteral("Value_17") : QStringLiteral("Value_2"),
             sender ? QStringLiteral("Value_19") : QStringLiteral("Value_4"));
}

TFrm_Letter_HistoryDel::TFrm_Letter_HistoryDel(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Letter_HistoryDel"));
    resize(720, 460);
    DBGrid1 = new TDictGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    XBitBtn1 = new TXButton(this);
    XBitBtn1->setObjectName(QStringLiteral("XBitBtn1"));
    XBitBtn1->setText(QStringLiteral("删除"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(XBitBtn1);
    auto *main = new QVBoxLayout(this);
    main->addWidget(DBGrid1, 1);
    main->addLayout(buttons);
    connect(XBitBtn1, &QPushButton::clicked, this, &TFrm_Letter_HistoryDel::XBitBtn1Click);
    Query = NewQuery();
    CentreOnOwner(this);
}

TFrm_Letter_HistoryDel::~TFrm_Letter_HistoryDel()
{
    // The grid lets go of the query before it is freed.
    DBGrid1->Model()->SetDataSet(nullptr);
    FreeQuery(Query);
}

void TFrm_Letter_HistoryDel::OpenRecords()
{
    const QString sql = ListSql(Kind);
    // The error log's size before the call lets LogSwallowedSqlFailure pick out the entries this
    // statement added. The grid is bound to Query even when the open fails.
    const int mark = LastSqlError.size();
    if (!OpenSql(Query, sql, false, {Kind}))
        LogSwallowedSqlFailure(sql, mark);
    TDataSetModel *model = DBGrid1->Model();
    model->SetDataSet(Query);
    QList<TDbGridColumn> columns;
    for (const QString &fieldName : Query->FieldNames()) {
        TDbGridColumn column;
        column.FieldName = fieldName;
        column.Visible = false;
        column.TitleAlignment = Qt::AlignCenter;
        // Every field starts hidden. Value_4, the address, is 300 wide and every other field 120.
        // A field becomes visible, with the sender or recipient caption, only when its name
        // matches a row of kColumnCaptions, ignoring case.
        column.Width = fieldName.compare(QStringLiteral("Value_4"), Qt::CaseInsensitive) == 0 ? 300 : 120;
        for (const auto &caption : kColumnCaptions) {
            if (fieldName.compare(QLatin1String(caption.Field), Qt::CaseInsensitive) == 0) {
                column.Visible = true;
                column.Title = QString::fromUtf8(Kind == 2 ? caption.Sender : caption.Recipient);
            }
        }
        columns.append(column);
    }
    model->SetColumns(columns);
}

void TFrm_Letter_HistoryDel::XBitBtn1Click()
{
    // Does nothing while there is no open, non-empty list.
    if (!Query || !Query->Active() || Query->IsEmpty())
        return;
    if (!ConfirmDelete(QString()))
        return;
    // The id is taken from the current grid row. After the delete the list is reloaded, so the
    // grid no longer shows the deleted row.
    const qint64 id = Query->FieldByName(QStringLiteral("id"))->AsLargeInt();
    const QString sql = QStringLiteral("delete from PP_EXT_LETTER where id = ?;");
    TFireBirdQuery *deleter = NewQuery();
    const int mark = LastSqlError.size();
    if (!ExecSql(deleter, sql, true, {id}))
        LogSwallowedSqlFailure(sql, mark);
    FreeQuery(deleter);
    OpenRecords();
}
