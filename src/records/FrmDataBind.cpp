/*
 * Manages the external data sources kept in PP_DataBind: Excel or CSV files and OLE DB connection
 * strings. TFrmDataBinds shows the rows through the shared DataBindQuery and hooks its open and
 * scroll events, so the title and value edits follow the grid row. Its buttons insert, rename,
 * re-point and delete rows and edit their SQL, and each action ends with a reload of the list.
 * TFrmNewConns collects the kind, title and value of a new source and tests the connection, and
 * TConnsSqlEdit_Frm edits the read and write statements. The free functions build workbook
 * connection strings and probe which provider can open a given workbook.
 */
#include "FrmDataBind.h"

#include "AppFolder.h"
#include "Base64.h"
#include "DataSetModel.h"
#include "FileLog.h"
#include "InputStrFrm.h"
#include "MessageBoxes.h"
#include "MessageSink.h"
#include "PlainText.h"
#include "PYCode.h"
#include "QELVInterface.h"
#include "SystemInfo.h"
#include "XStandard.h"
#include "XWin32.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

const QString DataBindFileHint =
    QStringLiteral("选择一个excel文件，作为外部数据源；Excel文件必须符合规范，详情请查看帮助文件");
const QString DataBindConnHint = QStringLiteral("配置数据库连接设置");

namespace {
// Filters use the "description|patterns" form handed to MessageSink()->OpenFileName; kind 0 rows
// pick with the Excel filter and kind 2 rows with the CSV filter.
const QString kExcelFilter = QStringLiteral("Excel文件|*.xls;*.xlsx");
const QString kCsvFilter = QStringLiteral("CSV文件|*.csv");
// Ordered by id, so a new row, whose ID comes from the generator, sorts last; XBitBtn2Click relies
// on this when it calls Last().
const QString kListSql = QStringLiteral("select * from PP_DataBind order by id");
// Used by XBitBtn1Click: it changes only BindValue and finds the row by InnerId, which stays the
// same across reloads while the grid position does not.
const QString kRepointSql = QStringLiteral("update PP_DataBind  Set  BindValue = ? where InnerId = ? ");

// Sets the object name, and sets the text only for widget types that have setText; the
// requires-expression is checked at compile time, so group boxes and memos pass through with the
// text ignored.
template <class T>
T *Named(T *widget, const char *name, const QString &text = QString())
{
    widget->setObjectName(QString::fromLatin1(name));
    if constexpr (requires { widget->setText(text); })
        widget->setText(text);
    return widget;
}

// Shows connection strings with their passwords hidden.
class TMaskedValueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the painted text is masked; the model's data is unchanged, so the window keeps working
    // with the full connection string.
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        return MaskConnectionPasswords(QStyledItemDelegate::displayText(value, locale));
    }
};

// For a bare file name, absolutePath resolves against the current working directory; the result
// becomes DefaultDir in the ODBC string.
QString FolderOf(const QString &file)
{
    return QFileInfo(file).absolutePath();
}
} // namespace

// Jet string with HDR=YES, so the first row holds column names, and IMEX=1, so mixed columns are
// read as text; excel8 selects "Excel 8.0" and otherwise "Excel 5.0". Example: ("a.xls", true)
// gives Data Source=a.xls with Extended Properties="Excel 8.0;HDR=YES;IMEX=1".
QString JetExcelConnectionString(const QString &file, bool excel8)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=%1; Extended Properties=\"%2;HDR=YES;IMEX=1\";"
                          "Persist Security Info=False")
        .arg(file, excel8 ? QStringLiteral("Excel 8.0") : QStringLiteral("Excel 5.0"));
}

// ODBC variant through MSDASQL: DBQ is the workbook and DefaultDir its folder from FolderOf; the
// driver and buffer settings are fixed.
QString OdbcExcelConnectionString(const QString &file)
{
    return QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=Excel Files;DBQ=%1;"
                          "DefaultDir=%2;DriverId=790;MaxBufferSize=2048;PageTimeout=5;\"")
        .arg(file, FolderOf(file));
}

// Cancelling InputText gives back the preset unchanged, so a caller cannot tell a cancel from an
// edit that kept the text.
QString EditConnectionString(const QString &initial)
{
    QString text;
    if (!InputText(QStringLiteral("数据库连接参数"), initial, text))
        return initial;
    return text;
}

// Closes the connection and the query and empties the table list first, so nothing from an earlier
// failed try remains; any std::exception from opening or querying gives -1.
int TryExcelConnection(TAdoConnection *connection, TAdoQuery *query, QStringList *tables, bool bracketed)
{
    try {
        connection->Close();
        query->Close();
        query->SqlText.clear();
        tables->clear();
        connection->Open();
        *tables = connection->GetTableNames(false);
        // A workbook with no tables counts as a failure, because there is no sheet to bind.
        if (tables->isEmpty())
            return -1;
        query->Connection = connection;
        // Jet tries wrap the first table name in brackets, while the ODBC try uses it as listed;
        // opening the query checks that a sheet can be read, not only that the connection opens.
        query->SqlText = bracketed ? QStringLiteral("select * from [%1]").arg(tables->first())
                                   : QStringLiteral("select * from %1").arg(tables->first());
        query->Open();
        return 1;
    } catch (const std::exception &) {
        return -1;
    }
}

// Compared case-insensitively with the last path component in LocateBoundWorkbook.
const QString TestWorkbookName = QStringLiteral("qelv_test_{B8D39A16-E518-43D8-BE6C-D19012E10B6E}.xls");

QString LocateBoundWorkbook(const QString &file)
{
    if (QFileInfo::exists(file))
        return file;
    // Takes whichever of '\\' or '/' comes last, so stored paths with either separator work; with
    // no separator slash is -1 and mid(0) is the whole name.
    const int slash = std::max(file.lastIndexOf(QLatin1Char('\\')), file.lastIndexOf(QLatin1Char('/')));
    // Example: a missing "D:\\old\\" path ending in this name gives ProgramFolder() followed by
    // the name; any other missing file is returned unchanged.
    if (file.mid(slash + 1).compare(TestWorkbookName, Qt::CaseInsensitive) == 0)
        return ProgramFolder() + TestWorkbookName;
    return file;
}

// Tries three connection strings in turn on one connection and query and stops at the first that
// opens a sheet. The result names the string that worked (1 Jet Excel 5.0, 2 Jet Excel 8.0, 3
// ODBC), not its place in the order.
int DetectExcelConnection(const QString &fileName)
{
    // isFile rejects directories as well as missing paths.
    if (!QFileInfo(fileName).isFile())
        return -1;
    TAdoConnection connection;
    // No login prompt is shown for any of the tries.
    connection.LoginPrompt = false;
    TAdoQuery query;
    QStringList tables;
    struct TTry {
        int Result;
        QString Text;
        bool Bracketed;
    };
    const TTry odbc{3, OdbcExcelConnectionString(fileName), false};
    const TTry jet5{1, JetExcelConnectionString(fileName, false), true};
    const TTry jet8{2, JetExcelConnectionString(fileName, true), true};
    // Windows major version below 6 tries ODBC first, and later versions try the two Jet strings
    // first; the order only matters when more than one string would work, since the first success
    // wins.
    const std::vector<TTry> tries = WindowsVersion().Major < 6 ? std::vector<TTry>{odbc, jet5, jet8}
                                                               : std::vector<TTry>{jet5, jet8, odbc};
    int result = -1;
    for (const TTry &attempt : tries) {
        connection.Close();
        connection.ConnectionString = attempt.Text;
        if (TryExcelConnection(&connection, &query, &tables, attempt.Bracketed) == 1) {
            result = attempt.Result;
            break;
        }
    }
    // Both are closed whatever the outcome; they are locals, so nothing from the probe outlives
    // the call.
    query.Close();
    connection.Close();
    return result;
}

// ---- TFrmNewConns

TFrmNewConns::TFrmNewConns(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmNewConns"));
    setWindowTitle(QStringLiteral("新建数据库联接"));
    GroupBox1 = Named(new TXGroupBox(this), "GroupBox1");
    GroupBox1->setTitle(QStringLiteral("数据源类型"));
    Rb1 = Named(new TXRadioButton(GroupBox1), "Rb1", QStringLiteral("Excel"));
    Rb6 = Named(new TXRadioButton(GroupBox1), "Rb6", QStringLiteral("CSV格式(淘宝后台导出格式)"));
    Rb2 = Named(new TXRadioButton(GroupBox1), "Rb2", QStringLiteral("Access(Xp或Win7下)"));
    Rb3 = Named(new TXRadioButton(GroupBox1), "Rb3", QStringLiteral("Sql Server"));
    Rb4 = Named(new TXRadioButton(GroupBox1), "Rb4", QStringLiteral("Oracle"));
    Rb5 = Named(new TXRadioButton(GroupBox1), "Rb5", QStringLiteral("其它类型 --Ado(OleDb)"));
    // Excel is the default kind, which matches the file hint that FormCreate sets on the
    // connection button.
    Rb1->setChecked(true);
    auto *radios = new QGridLayout(GroupBox1);
    int i = 0;
    for (TXRadioButton *rb : {Rb1, Rb6, Rb2, Rb3, Rb4, Rb5}) {
        // Six radios in a two-column grid: i / 2 is the row and i % 2 the column, so Rb1 and Rb6
        // share row 0, and Rb4 and Rb5 share row 2.
        radios->addWidget(rb, i / 2, i % 2);
        ++i;
    }
    XLabel1 = Named(new TXLabel(this), "XLabel1", QStringLiteral("标题"));
    XLabel2 = Named(new TXLabel(this), "XLabel2", QStringLiteral("数据库连接参数"));
    XEdit1 = Named(new TXEdit(this), "XEdit1");
    XEdit2 = Named(new TXEdit(this), "XEdit2");
    // Read-only: the value is filled only by XBitBtn1Click, from the file dialog or the connection
    // editor.
    XEdit2->setReadOnly(true);
    XEdit2->setToolTip(QStringLiteral("外部excel文件的路径"));
    MsgLbl = Named(new TXLabel(this), "MsgLbl");
    XBitBtn1 = Named(new TXButton(this), "XBitBtn1", QStringLiteral("选择连接"));
    BtnSave = Named(new TXButton(this), "BtnSave", QStringLiteral("确定"));
    BtnClose = Named(new TXButton(this), "BtnClose", QStringLiteral("取消"));

    auto *edits = new QGridLayout;
    edits->addWidget(XLabel1, 0, 0);
    edits->addWidget(XEdit1, 0, 1);
    edits->addWidget(XLabel2, 1, 0);
    edits->addWidget(XEdit2, 1, 1);
    edits->addWidget(XBitBtn1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(MsgLbl, 1);
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnClose);
    auto *main = new QVBoxLayout(this);
    main->addWidget(GroupBox1);
    main->addLayout(edits);
    main->addLayout(buttons);

    // Rb1 and Rb6 are the file kinds and share the file hint; the other four radios share the
    // connection hint.
    connect(Rb1, &QRadioButton::clicked, this, &TFrmNewConns::Rb1Click);
    connect(Rb6, &QRadioButton::clicked, this, &TFrmNewConns::Rb1Click);
    for (TXRadioButton *rb : {Rb2, Rb3, Rb4, Rb5})
        connect(rb, &QRadioButton::clicked, this, &TFrmNewConns::Rb2Click);
    connect(XBitBtn1, &QPushButton::clicked, this, &TFrmNewConns::XBitBtn1Click);
    // The handler names do not follow the button names: BtnSave runs XBitBtn2Click and BtnClose
    // runs XBitBtn5Click.
    connect(BtnSave, &QPushButton::clicked, this, &TFrmNewConns::XBitBtn2Click);
    connect(BtnClose, &QPushButton::clicked, this, &TFrmNewConns::XBitBtn5Click);
    FormCreate();
}

void TFrmNewConns::FormCreate()
{
    // Confirmed starts false, so closing the window from its frame counts as a cancel for the
    // caller.
    Confirmed = false;
    XBitBtn1->setToolTip(DataBindFileHint);
    // The width is kept at no less than 480 and the height is set to 280.
    resize(width() < 480 ? 480 : width(), 280);
}

void TFrmNewConns::Rb1Click()
{
    XBitBtn1->setToolTip(DataBindFileHint);
}

void TFrmNewConns::Rb2Click()
{
    XBitBtn1->setToolTip(DataBindConnHint);
}

void TFrmNewConns::XBitBtn1Click()
{
    // Clears the last result and closes any connection left open, then picks a value for the
    // checked kind and tests it.
    MsgLbl->clear();
    TestConnection.Close();
    if (Rb1->isChecked()) {
        const QString file = MessageSink()->OpenFileName(QString(), QString(), kExcelFilter);
        if (!file.isEmpty()) {
            XEdit2->setText(file);
            // Only the Jet Excel 5.0 string is tested here, not the other strings that
            // DetectExcelConnection tries.
            TestConnection.ConnectionString = JetExcelConnectionString(file, false);
        }
    } else if (Rb6->isChecked()) {
        const QString file = MessageSink()->OpenFileName(QString(), QString(), kCsvFilter);
        if (!file.isEmpty())
            XEdit2->setText(file);
        // CSV files are not tested: the method returns before the test, so MsgLbl stays empty.
        return;
    } else {
        // Rb5 starts from an empty preset; the other connection kinds start from a provider
        // template for the user to complete.
        QString initial;
        if (Rb2->isChecked())
            initial = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.mdb;Persist Security Info=False");
        else if (Rb3->isChecked())
            initial = QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa");
        else if (Rb4->isChecked())
            initial = QStringLiteral("Provider=MSDAORA.1;Persist Security Info=False");
        // Cancelling the editor keeps the template, which is then shown and tested as it stands.
        TestConnection.ConnectionString = EditConnectionString(initial);
        XEdit2->setText(TestConnection.ConnectionString);
    }
    try {
        // ADO counts this timeout in seconds, so an unreachable server fails after about 10
        // seconds.
        TestConnection.ConnectionTimeout = 10;
        TestConnection.Open();
        MsgLbl->setText(QStringLiteral("连接数据库成功!"));
    } catch (const std::exception &) {
        MsgLbl->setText(QStringLiteral("连接数据库失败!"));
    }
    // Closed again whether or not it opened: the test only reports a result.
    TestConnection.Close();
}

void TFrmNewConns::XBitBtn2Click()
{
    Confirmed = true;
    // Maps the radios to the stored BINDTYPE: 0 for Excel, 2 for CSV, and 1 for every
    // connection-string type (Access, SQL Server, Oracle, other). The caller reads Kind, Confirmed
    // and the edits after the dialog closes.
    Kind = Rb1->isChecked() ? 0 : Rb6->isChecked() ? 2 : 1;
    accept();
}

void TFrmNewConns::XBitBtn5Click()
{
    Confirmed = false;
    reject();
}

// ---- TConnsSqlEdit_Frm

TConnsSqlEdit_Frm::TConnsSqlEdit_Frm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ConnsSqlEdit_Frm"));
    setWindowTitle(QStringLiteral("Sql编辑"));
    resize(560, 400);
    PageControl1 = Named(new TXPageControl(this), "PageControl1");
    auto *readPage = new QWidget;
    cb_ReadSql = Named(new TXCheckBox(readPage), "cb_ReadSql", QStringLiteral("启用读取SQL"));
    ReadSqlMemo = Named(new TXMemo(readPage), "ReadSqlMemo");
    // Blue text only in the read memo.
    QPalette blue = ReadSqlMemo->palette();
    blue.setColor(QPalette::Text, Qt::blue);
    ReadSqlMemo->setPalette(blue);
    auto *readLayout = new QVBoxLayout(readPage);
    readLayout->addWidget(cb_ReadSql);
    readLayout->addWidget(ReadSqlMemo, 1);

    auto *writePage = new QWidget;
    cb_WriteSQL = Named(new TXCheckBox(writePage), "cb_WriteSQL", QStringLiteral("启用写入Sql"));
    Cb_WriteSqlTrans = Named(new TXCheckBox(writePage), "Cb_WriteSqlTrans", QStringLiteral("启用事务"));
    CB_BOSAVEWRITESQLERROR = Named(new TXCheckBox(writePage), "CB_BOSAVEWRITESQLERROR", QStringLiteral("记录写入错误的SQL"));
    XButton1 = Named(new TXButton(writePage), "XButton1", QStringLiteral("订单号"));
    XButton2 = Named(new TXButton(writePage), "XButton2", QStringLiteral("面单号"));
    XButton3 = Named(new TXButton(writePage), "XButton3", QStringLiteral("面单/快递名称"));
    WriteSqlMemo = Named(new TXMemo(writePage), "WriteSqlMemo");
    auto *checks = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{cb_WriteSQL, Cb_WriteSqlTrans, CB_BOSAVEWRITESQLERROR})
        checks->addWidget(w);
    auto *placeholders = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{XButton1, XButton2, XButton3})
        placeholders->addWidget(w);
    auto *writeLayout = new QVBoxLayout(writePage);
    writeLayout->addLayout(checks);
    writeLayout->addLayout(placeholders);
    writeLayout->addWidget(WriteSqlMemo, 1);

    PageControl1->addTab(readPage, QStringLiteral("读取SQL"));
    PageControl1->addTab(writePage, QStringLiteral("写入SQL"));
    (new QVBoxLayout(this))->addWidget(PageControl1);

    // At most 1000 characters in each memo.
    for (TXMemo *memo : {ReadSqlMemo, WriteSqlMemo})
        connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
            // Text longer than 1000 characters is cut back to 1000. The blocker stops setPlainText
            // from running this handler again, and the cursor is moved to the end because
            // setPlainText resets it. Example: pasting 1200 characters keeps the first 1000.
            if (memo->toPlainText().size() > 1000) {
                const QSignalBlocker block(memo);
                memo->setPlainText(memo->toPlainText().left(1000));
                memo->moveCursor(QTextCursor::End);
            }
        });
    connect(XButton1, &QPushButton::clicked, this, &TConnsSqlEdit_Frm::XButton1Click);
    connect(XButton2, &QPushButton::clicked, this, &TConnsSqlEdit_Frm::XButton2Click);
    connect(XButton3, &QPushButton::clicked, this, &TConnsSqlEdit_Frm::XButton3Click);
}

// Copies a placeholder token to the clipboard for pasting into the write SQL and confirms with an
// info box.
void TConnsSqlEdit_Frm::CopyPlaceholder(const QString &placeholder)
{
    QGuiApplication::clipboard()->setText(placeholder);
    ShowInfo(placeholder + QStringLiteral("\r\n已被拷贝到剪贴板"), true, false);
}

void TConnsSqlEdit_Frm::XButton1Click()
{
    // The three buttons copy the order-number, waybill-number and waybill-name tokens exactly as
    // written here.
    CopyPlaceholder(QStringLiteral("$|<订单号>|"));
}

void TConnsSqlEdit_Frm::XButton2Click()
{
    CopyPlaceholder(QStringLiteral("$|<面单号>|"));
}

void TConnsSqlEdit_Frm::XButton3Click()
{
    CopyPlaceholder(QStringLiteral("$|<面单名称>|"));
}

// ---- TFrmDataBinds

TFrmDataBinds::TFrmDataBinds(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmDataBinds"));
    setWindowTitle(QStringLiteral("外部数据源设置"));
    resize(720, 460);
    DBGrid1 = Named(new TDictGrid(this), "DBGrid1");
    // Column 2 is BindValue in the column list that FormCreate passes, so only the bound value is
    // masked in the grid.
    DBGrid1->setItemDelegateForColumn(2, new TMaskedValueDelegate(DBGrid1));
    XLabel1 = Named(new TXLabel(this), "XLabel1", QStringLiteral("标题"));
    XLabel2 = Named(new TXLabel(this), "XLabel2", QStringLiteral("数据库连接参数"));
    XEdit1 = Named(new TXEdit(this), "XEdit1");
    XEdit2 = Named(new TXEdit(this), "XEdit2");
    XEdit2->setReadOnly(true);
    XEdit2->setToolTip(QStringLiteral("外部excel文件的路径"));
    BtnNew = Named(new TXButton(this), "BtnNew", QStringLiteral("新建"));
    BtnEdit = Named(new TXButton(this), "BtnEdit", QStringLiteral("修改标题"));
    BtnDel = Named(new TXButton(this), "BtnDel", QStringLiteral("删除"));
    XBitBtn1 = Named(new TXButton(this), "XBitBtn1", QStringLiteral("选择连接"));
    XBitBtn1->setToolTip(QStringLiteral("编辑数据库联接"));
    BtnClose = Named(new TXButton(this), "BtnClose", QStringLiteral("关闭"));
    SqlEditBtn = Named(new TXButton(this), "SqlEditBtn", QStringLiteral("编辑SQL"));
    Button1 = Named(new TXButton(this), "Button1", QStringLiteral("Button1"));
    // Both buttons are hidden, but their handlers are still connected below.
    SqlEditBtn->hide();
    Button1->hide();

    auto *edits = new QGridLayout;
    edits->addWidget(XLabel1, 0, 0);
    edits->addWidget(XEdit1, 0, 1);
    edits->addWidget(XLabel2, 1, 0);
    edits->addWidget(XEdit2, 1, 1);
    edits->addWidget(XBitBtn1, 1, 2);
    auto *buttons = new QHBoxLayout;
    for (TXButton *b : {BtnNew, BtnEdit, BtnDel, SqlEditBtn, Button1})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BtnClose);
    auto *main = new QVBoxLayout(this);
    main->addWidget(DBGrid1, 1);
    main->addLayout(edits);
    main->addLayout(buttons);

    connect(BtnNew, &QPushButton::clicked, this, &TFrmDataBinds::XBitBtn2Click);
    connect(BtnEdit, &QPushButton::clicked, this, &TFrmDataBinds::Btn2Click);
    connect(XBitBtn1, &QPushButton::clicked, this, &TFrmDataBinds::XBitBtn1Click);
    connect(BtnDel, &QPushButton::clicked, this, &TFrmDataBinds::XBitBtn3Click);
    connect(BtnClose, &QPushButton::clicked, this, &TFrmDataBinds::XBitBtn5Click);
    connect(SqlEditBtn, &QPushButton::clicked, this, &TFrmDataBinds::SqlEditBtnClick);
    connect(Button1, &QPushButton::clicked, this, &TFrmDataBinds::Button1Click);

    // Centred on the desktop.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    FormCreate();
}

TFrmDataBinds::~TFrmDataBinds()
{
    // The shared query outlives the window: its handlers go with it.
    FHooks.clear();
}

void TFrmDataBinds::FormCreate()
{
    // Without the shared query the window stays empty: no hooks are installed and the grid has no
    // data.
    if (!DataBindQuery)
        return;
    try {
        // Closed before hooking, so the Open below raises AfterOpen through the new hook and fills
        // the edits.
        DataBindQuery->Close();
        // Each hook keeps the query's earlier handler and puts it back when the destructor clears
        // FHooks.
        FHooks.push_back(std::make_unique<TDataSetEventHook>(DataBindQuery, &TDataSet::AfterScroll,
                                                             [this] { MainAqr1AfterScroll(); }));
        FHooks.push_back(std::make_unique<TDataSetEventHook>(DataBindQuery, &TDataSet::AfterOpen,
                                                             [this] { MainAqr1AfterOpen(); }));
        DBGrid1->ShowDataSet(DataBindQuery, {{QStringLiteral("ID"), QStringLiteral("编号")},
                                             {QStringLiteral("Title"), QStringLiteral("标题")},
                                             {QStringLiteral("BindValue"), QStringLiteral("外部数据文件")}});
        DataBindQuery->SetSQLText(kListSql + u';');
        DataBindQuery->Open();
    } catch (const std::exception &e) {
        // On failure the error is shown and the window still opens, with an empty grid.
        ShowError(QStringLiteral("调用失败:\r\n") + QString::fromUtf8(e.what()), false, false);
    }
    setWindowState(Qt::WindowNoState);
}

QString TFrmDataBinds::ShownValue(const QString &value)
{
    return MaskConnectionPasswords(value);
}

// Returns empty text when there is no query, the query is closed, it has no rows, or the field is
// unknown; callers test isEmpty to mean "no current row".
QString TFrmDataBinds::CurrentText(const QString &fieldName) const
{
    if (!DataBindQuery || !DataBindQuery->Active() || DataBindQuery->IsEmpty())
        return QString();
    const TField *field = DataBindQuery->FindField(fieldName);
    return field ? field->AsString() : QString();
}

QString TFrmDataBinds::CurrentValue() const
{
    // FValue rather than XEdit2, because the edit shows the masked form.
    return FValue;
}

void TFrmDataBinds::ShowCurrentRow()
{
    XEdit1->setText(CurrentText(QStringLiteral("Title")));
    // FValue keeps the unmasked value; Btn2Click saves FValue, so the masked text in XEdit2 is
    // never written to the table.
    FValue = CurrentText(QStringLiteral("BindValue"));
    XEdit2->setText(ShownValue(FValue));
}

void TFrmDataBinds::MainAqr1AfterOpen()
{
    ShowCurrentRow();
}

void TFrmDataBinds::MainAqr1AfterScroll()
{
    ShowCurrentRow();
    // A BINDTYPE of "1" (connection string) selects the connection hint; the tooltip then adds the
    // masked value from XEdit2.
    const bool connection = CurrentText(QStringLiteral("BINDTYPE")).trimmed() == QStringLiteral("1");
    XBitBtn1->setToolTip(PlainToolTip((connection ? DataBindConnHint : DataBindFileHint) + QStringLiteral("\r\n") + XEdit2->text()));
}

bool TFrmDataBinds::OpenList(bool withSemicolon)
{
    // withSemicolon only changes the text sent; returns false when there is no shared query or
    // OpenSql fails.
    return DataBindQuery && OpenSql(DataBindQuery, withSemicolon ? kListSql + u';' : kListSql, false);
}

void TFrmDataBinds::RunRowUpdate(const QString &sql, const TSqlParams &params)
{
    if (!DataBindQuery)
        return;
    // The row is remembered by InnerId. The list is closed and the update runs on a separate query
    // from NewQuery, then the list is reopened and the row is found again. DisableControls and
    // EnableControls keep bound controls from following the close and the reopen.
    const QString innerId = CurrentText(QStringLiteral("InnerId"));
    DataBindQuery->DisableControls();
    DataBindQuery->Close();
    // mark is LastSqlError's length before the update, so the text after it is this call's error;
    // if the log has become shorter than mark, the whole text is shown. Example: 40 characters
    // before and 95 after gives mid(40), the 55 new characters.
    const int mark = int(LastSqlError.size());
    TFireBirdQuery *query = NewQuery();
    const bool done = ExecSql(query, sql, true, params);
    FreeQuery(query);
    QString added;
    if (!done)
        added = mark <= LastSqlError.size() ? LastSqlError.mid(mark) : LastSqlError;
    OpenList(false);
    // The row is located only when the list reopened; otherwise the cursor stays where it is.
    if (!innerId.isEmpty() && DataBindQuery->Active())
        DataBindQuery->Locate(QStringLiteral("InnerId"), innerId);
    DataBindQuery->EnableControls();
    // Refreshes the edits directly, whether or not the reload raised the hooks.
    ShowCurrentRow();
    if (!done)
        ShowError(QStringLiteral("保存失败:") + added, true, false);
}

void TFrmDataBinds::XBitBtn2Click()
{
    TFrmNewConns dialog(this);
    MessageSink()->ExecDialog(&dialog);
    QString title, value;
    int kind = -1;
    // A cancelled dialog leaves the title and value empty and kind at -1, which stops at the first
    // warning below.
    if (dialog.Confirmed) {
        title = dialog.XEdit1->text();
        value = dialog.XEdit2->text();
        kind = dialog.Kind;
    }
    // A CSV source (kind 2) may be saved without a path; every other kind needs a value.
    if (value.trimmed().isEmpty() && kind != 2) {
        MessageSink()->MessageBox(QStringLiteral("数据库连接参数不能为空"), QStringLiteral("无法操作"), MB_ICONWARNING);
        return;
    }
    if (title.trimmed().isEmpty()) {
        MessageSink()->MessageBox(QStringLiteral("标题不能为空"), QStringLiteral("无法操作"), MB_ICONWARNING);
        return;
    }
    if (!DataBindQuery)
        return;
    // ID comes from the generator and INNERID from a new UUID, both made in the database; PYM
    // receives the pinyin initials of the title.
    const QString sql = QStringLiteral(
        " insert into PP_DATABIND (ID, INNERID, TITLE, BINDVALUE, PYM, BINDTYPE)  values (gen_id(GEN_PP_DATABIND_ID, 1), "
        "uuid_to_char(gen_uuid()), ?, ?, ?, ?);");
    const int mark = int(LastSqlError.size());
    // Runs on the shared list query itself, unlike RunRowUpdate; OpenList reopens the list
    // afterwards either way.
    const bool done = ExecSql(DataBindQuery, sql, true, {title, value, PinyinInitials(title), kind});
    // The min clamp makes a mark beyond the end of the log give an empty addition.
    const QString added = done ? QString() : LastSqlError.mid(std::min<qsizetype>(mark, LastSqlError.size()));
    OpenList(false);
    // Last() moves to the new row, which has the highest id under the list's ordering.
    if (DataBindQuery->Active())
        DataBindQuery->Last();
    if (!done)
        ShowError(QStringLiteral("保存失败:") + added, true, false);
}

void TFrmDataBinds::Btn2Click()
{
    // Nothing happens without a current row. FValue is written together with the title, so a
    // rename keeps the stored unmasked value, and PYM is recomputed from the new title.
    if (CurrentText(QStringLiteral("InnerId")).isEmpty())
        return;
    const QString title = XEdit1->text();
    RunRowUpdate(QStringLiteral("update PP_DataBind  Set title = ?, BindValue = ?, PYM = ? where InnerId = ? "),
                 {title, FValue, PinyinInitials(title), CurrentText(QStringLiteral("InnerId"))});
}

void TFrmDataBinds::XBitBtn1Click()
{
    // Re-points the current row: kinds 0 and 2 pick a file with the matching filter, and kind 1
    // edits the connection string. For kind 1 a cancelled edit still counts as chosen and writes
    // the old value back; a cancelled file pick or any other kind only refreshes XEdit2.
    const QString innerId = CurrentText(QStringLiteral("InnerId"));
    const int kind = CurrentText(QStringLiteral("BINDTYPE")).trimmed().toInt();
    bool chosen = false;
    if (!innerId.isEmpty()) {
        if (kind == 0 || kind == 2) {
            const QString file = MessageSink()->OpenFileName(QString(), QString(), kind == 0 ? kExcelFilter : kCsvFilter);
            if (!file.isEmpty()) {
                FValue = file;
                chosen = true;
            }
        } else if (kind == 1) {
            FValue = EditConnectionString(FValue);
            chosen = true;
        }
        XEdit2->setText(ShownValue(FValue));
    }
    if (chosen)
        RunRowUpdate(kRepointSql, {FValue, innerId});
    XBitBtn1->setToolTip(PlainToolTip(DataBindFileHint + QStringLiteral("\r\n") + XEdit2->text()));
}

void TFrmDataBinds::XBitBtn3Click()
{
    // Only IDYES goes on. The delete then runs on a separate query while the list is closed, and
    // the list is reopened afterwards.
    if (MessageSink()->MessageBox(QStringLiteral("确定要删除?"), QStringLiteral("提示"), MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    if (!DataBindQuery)
        return;
    const QString innerId = CurrentText(QStringLiteral("innerid")).trimmed();
    DataBindQuery->Close();
    TFireBirdQuery *query = NewQuery();
    ExecSql(query, QStringLiteral("delete from PP_DataBind where innerid = ?"), true, {innerId});
    FreeQuery(query);
    OpenList(true);
}

void TFrmDataBinds::XBitBtn5Click()
{
    close();
}

void TFrmDataBinds::SqlEditBtnClick()
{
    // Loads the current row's flags and its two statements into the dialog; the statements are
    // decoded with DecodeStringEx. A flag counts as checked only when it is 1.
    if (!DataBindQuery)
        return;
    TConnsSqlEdit_Frm dialog(this);
    dialog.cb_ReadSql->setChecked(CurrentText(QStringLiteral("BOREADSQL")).toInt() == 1);
    dialog.cb_WriteSQL->setChecked(CurrentText(QStringLiteral("BOWRITESQL")).toInt() == 1);
    dialog.Cb_WriteSqlTrans->setChecked(CurrentText(QStringLiteral("BOWRITESQLTRANS")).toInt() == 1);
    dialog.CB_BOSAVEWRITESQLERROR->setChecked(CurrentText(QStringLiteral("BOSAVEWRITESQLERROR")).toInt() == 1);
    dialog.ReadSqlMemo->setPlainText(DecodeStringEx(CurrentText(QStringLiteral("READSQL"))));
    dialog.WriteSqlMemo->setPlainText(DecodeStringEx(CurrentText(QStringLiteral("WRITESQL"))));
    MessageSink()->ExecDialog(&dialog);
    // Writes everything back after the dialog closes, whichever way it was closed; the statements
    // are encoded with EncodeStringEx, and the key is trimmed on both sides, so stored padding
    // still matches.
    RunRowUpdate(QStringLiteral("update PP_DataBind  Set BOREADSQL = ?, BOWRITESQL = ?, BOWRITESQLTRANS = ?, "
                                "BOSAVEWRITESQLERROR = ?, READSQL = ?, WRITESQL = ? where trim(InnerId) = trim(?) "),
                 {int(dialog.cb_ReadSql->isChecked()), int(dialog.cb_WriteSQL->isChecked()),
                  int(dialog.Cb_WriteSqlTrans->isChecked()), int(dialog.CB_BOSAVEWRITESQLERROR->isChecked()),
                  EncodeStringEx(dialog.ReadSqlMemo->toPlainText()), EncodeStringEx(dialog.WriteSqlMemo->toPlainText()),
                  CurrentText(QStringLiteral("InnerId")).trimmed()});
}

void TFrmDataBinds::Button1Click()
{
    // Inserts 100 rows titled 预保留项[1] to 预保留项[100], each with an empty BindValue and a fresh
    // InnerId from NewUniqueId, through ExecSqlCommit, then reloads the list.
    for (int n = 1; n <= 100; ++n) {
        const QString title = QStringLiteral("预保留项[%1]").arg(n);
        ExecSqlCommit(QStringLiteral("Insert into PP_DataBind  (Title, BindValue, PYM, Innerid)  Values (?, ?, ?, ?) "),
                      {title, QString(), PinyinInitials(title), NewUniqueId()});
    }
    OpenList(false);
}
