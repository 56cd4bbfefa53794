// The Excel rows of a page bound through a stored template: the library loads it, the loading
// opens the bound rows, and moving through them fills the page.
#include "MainLibraryFixture.h"

#include "Base64.h"
#include "CodePage.h"
#include "EditPanels.h"
#include "FireBirdDb.h"
#include "FrmNew.h"
#include "HintEdit.h"
#include "MainExcelRows.h"
#include "PDesignPanel.h"
#include "PEditDesigned.h"
#include "ProcessorTimes.h"
#include "QELVXMLDocument.h"
#include "SettingsXml.h"
#include "TemplateXml.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

const char *SqliteOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

QString Fixture(const QString &name)
{
    return SourceFolder() + QStringLiteral("tests/data/databind/") + name;
}

// A template of text fields written as the designer saves it; each field is bound to one field of
// the source's table through the settings.
struct TBoundTemplate {
    struct TField {
        QString BindField;
        int StoreFlag;
    };
    QString Source;
    QString Table;
    QList<TField> Fields;
    bool AddressParser = false;

    // The template XML and the settings XML; ids receives the fields' control ids in order.
    std::pair<QString, QString> Texts(QStringList &ids) const
    {
        QString xml;
        {
            DesignerOpen = true;
            DesignerControlList.clear();
            TJvDesignScrollBox host;
            TEditPanels page(0, &host);
            page.SetBoExcelAddrParser(AddressParser);
            int top = 0;
            for (const TField &field : Fields) {
                auto *edit = dynamic_cast<TQELVEdit *>(CreatePrintControl("TQELVEdit", page.DesignPanel));
                edit->setGeometry(10, top += 30, 200, 22);
                edit->EditDesign()->SetDbStoreFlag(field.StoreFlag);
                ids << edit->GetID();
            }
            xml = SaveTemplateXml(&page, nullptr);
            DesignerControlList.clear();
            DesignerOpen = false;
        }
        QObject owner;
        QString settings = XmlDocumentText(LoadStartDocument());
        for (int i = 0; i < Fields.size(); ++i) {
            const QString prefix = "QELVDataBind_" + ids[i];
            settings = XmlAddValue(settings, prefix + "DataBindType", "2", &owner);
            settings = XmlAddValue(settings, prefix + "DataBindName", Source, &owner);
            settings = XmlAddValue(settings, prefix + "DataBindTable", Table, &owner);
            settings = XmlAddValue(settings, prefix + "DataBindHelpName", Fields[i].BindField, &owner);
        }
        return {xml, settings};
    }
};

// A SQLite database behind the DSN "shop" of a temporary odbc.ini, for the program's ODBC path.
class TOdbcShop {
public:
    TOdbcShop()
    {
        KeepOdbcInstallerLoaded();
        QFile ini(FDir.filePath("odbc.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return;
        ini.write(QStringLiteral("[shop]\nDriver=%1\nDatabase=%2\n")
                      .arg(QString::fromLatin1(SqliteOdbcDriver), FDir.filePath("shop.db"))
                      .toUtf8());
        ini.close();
        QFile inst(FDir.filePath("odbcinst.ini"));
        if (!inst.open(QIODevice::WriteOnly))
            return;
        inst.close();
        qputenv("ODBCSYSINI", FDir.path().toUtf8());
        qputenv("ODBCINI", ini.fileName().toUtf8());
        {
            QSqlDatabase setup = QSqlDatabase::addDatabase("QODBC", "shop-setup");
            setup.setDatabaseName("shop");
            if (setup.open()) {
                QSqlQuery query(setup);
                Ready = query.exec("create table orders (name text, addr text, phone text)")
                        && query.exec("insert into orders values ('张三', '北京市海淀区', '13800000001'), "
                                      "('O''Brien', '上海市浦东新区', '13800000002')");
                setup.close();
            }
        }
        QSqlDatabase::removeDatabase("shop-setup");
    }
    ~TOdbcShop()
    {
        qunsetenv("ODBCSYSINI");
        qunsetenv("ODBCINI");
    }
    static bool Available()
    {
        return QSqlDatabase::isDriverAvailable("QODBC") && QFile::exists(QString::fromLatin1(SqliteOdbcDriver));
    }
    bool Ready = false;

private:
    QTemporaryDir FDir;
};

class MainExcelRowsLoad : public MainLibraryFixture {
protected:
    void SetUp() override
    {
        MainLibraryFixture::SetUp();
        Main->ExcelRowsHook = [this](const QString &member, const QVariant &argument) {
            Calls << member + u':' + argument.toString();
        };
    }
    QString AddSource(int kind, const QString &value)
    {
        const QString innerId = QStringLiteral("SRC-%1").arg(++FSources);
        EXPECT_TRUE(ExecSqlCommit("insert into PP_DATABIND (INNERID, TITLE, BINDVALUE, BINDTYPE) values (?, ?, ?, ?)",
                                  {innerId, "数据源", value, kind}));
        return innerId;
    }
    // Stores the template, loads it through the library and returns the fields in order.
    QList<TQELVEdit *> Load(const TBoundTemplate &bound)
    {
        QStringList ids;
        const auto [xml, settings] = bound.Texts(ids);
        const QString innerId = StoreAndLoad(xml, settings);
        EXPECT_TRUE(Main->CurrentPage && Main->CurrentPage->DBID == innerId) << "the new template is loaded";
        QList<TQELVEdit *> fields;
        for (const QString &id : ids)
            fields << dynamic_cast<TQELVEdit *>(FindControlById(id));
        return fields;
    }

    QStringList Calls;

private:
    int FSources = 0;
};

} // namespace

TEST_F(MainExcelRowsLoad, LoadedPagesShowTheirSourcesRowsAndRowChangesFillThem)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("orders.csv");
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ToCodePage("\"收件人\",\"电话\"\r\n王五,010-1\r\n赵六,010-2\r\n孙七,010-3\r\n"));
    file.close();
    const bool odbc = TOdbcShop::Available();
    const TOdbcShop shop;
    const QString odbcString = "Provider=MSDASQL.1;Persist Security Info=True;Extended Properties=\"DSN=shop;Password=s3cret\"";

    const struct {
        const char *name;
        int kind;
        QString value;
        QString table;
        QString field;
        int rows;
        QString first, second;   // the bound field's value in the first and second row
        QString printField;
        const char *replaceCaption;   // shown for files, hidden (empty) for a database
    } rows[] = {
        {".xls", 0, Fixture("sources.xls"), "Sheet1$", "姓名", 4, "张三", "李四", "Boprint", "替换Excel文件"},
        {".xlsx", 0, Fixture("sources.xlsx"), "Sheet1$", "单号", 4, "123456789012345678", "000123", "Boprint", "替换Excel文件"},
        {"CSV", 2, csv, "", "收件人", 3, "王五", "赵六", "Boprint", "替换CSV文件"},
        {"ODBC table", 1, odbcString, "orders", "name", 2, "张三", "O'Brien", "Boprint", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.kind == 1 && !(odbc && shop.Ready)) {
            ADD_FAILURE() << "SQLite's ODBC driver is needed for the ODBC row";
            continue;
        }
        Main->XMemo1->clear();
        const QList<TQELVEdit *> fields = Load({AddSource(row.kind, row.value), row.table, {{row.field, 0}}});
        ASSERT_EQ(fields.size(), 1);
        ASSERT_NE(fields[0], nullptr);
        TWenkMemoryDataSet *data = Main->ExcelTabel2;
        ASSERT_TRUE(data && data->Active()) << Main->XMemo1->toPlainText().toStdString();
        EXPECT_TRUE(Main->XMemo1->toPlainText().isEmpty()) << Main->XMemo1->toPlainText().toStdString();

        // The panel: its height for bound pages, the row count, the grid with its check boxes.
        EXPECT_EQ(Main->DbPanel->height(), 192);
        EXPECT_FALSE(Main->DbPanel->isHidden());
        EXPECT_EQ(Main->LbRecordCount->text(), QString::number(row.rows) + "行 ");
        EXPECT_TRUE(Main->ExcelGrid->isVisibleTo(Main.get()));
        const int box = Main->ExcelGrid->CheckBoxColumn();
        ASSERT_GE(box, 0);
        EXPECT_EQ(data->Fields(box)->FieldName(), row.printField);
        EXPECT_EQ(Main->ExcelGrid->Columns(box).Title, "<打印>");
        EXPECT_EQ(Main->ExcelGrid->SelectedRows.size(), row.rows);
        for (int r = 0; r < row.rows; ++r)
            EXPECT_TRUE(Main->RowCheckState(Main->ExcelGrid, r)) << "row " << r;
        EXPECT_EQ(Main->ReplaceExcelBtn->isHidden(), QString(row.replaceCaption).isEmpty());
        if (!Main->ReplaceExcelBtn->isHidden()) {
            EXPECT_EQ(Main->ReplaceExcelBtn->text(), row.replaceCaption);
        }

        // The first row fills the page at once; the next row replaces it. No hint or report shows
        // the connection's password.
        data->First();
        EXPECT_EQ(fields[0]->text(), row.first);
        data->Next();
        EXPECT_EQ(fields[0]->text(), row.second);
        for (const QString &shown : {fields[0]->toolTip(), Main->ReplaceExcelBtn->toolTip(), Main->XMemo1->toPlainText()})
            EXPECT_FALSE(shown.contains("s3cret")) << shown.toStdString();

        // A click on a row's box clears its mark and a second click sets it again.
        Main->ExcelGrid->ClickCheckBox(row.rows - 1);
        EXPECT_FALSE(Main->RowCheckState(Main->ExcelGrid, row.rows - 1));
        Main->ExcelGrid->ClickCheckBox(row.rows - 1);
        EXPECT_TRUE(Main->RowCheckState(Main->ExcelGrid, row.rows - 1));
    }
}

TEST_F(MainExcelRowsLoad, AddressParsingTakesTheRecipientAddressColumnOrTheRowText)
{
    const QString source = AddSource(0, Fixture("sources.xlsx"));
    const struct {
        const char *name;
        QList<TBoundTemplate::TField> fields;
        QString parsedSecondRow;   // what the address parser gets for the second row
    } rows[] = {
        // The recipient-address field (store flag 4) bound to a column of the rows: that column.
        {"address column", {{"姓名", 0}, {"日期", 4}}, "1999-12-31"},
        // No bound recipient-address field: the whole row's text.
        {"row text", {{"姓名", 0}, {"日期", 0}}, "李四"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TBoundTemplate bound{source, "Sheet1$", row.fields, true};
        Load(bound);
        ASSERT_TRUE(Main->ExcelTabel2 && Main->ExcelTabel2->Active()) << Main->XMemo1->toPlainText().toStdString();
        EXPECT_TRUE(Main->CbAddrparser->isChecked()) << "the page's switch sets the box";
        Main->ExcelTabel2->First();
        Calls.clear();
        Main->ExcelTabel2->Next();
        ASSERT_EQ(Calls.size(), 1);
        EXPECT_TRUE(Calls[0].startsWith("ParseAddressText:")) << Calls[0].toStdString();
        if (QString(row.name) == "row text") {
            EXPECT_TRUE(Calls[0].contains(row.parsedSecondRow)) << Calls[0].toStdString();
        } else {
            EXPECT_EQ(Calls[0], "ParseAddressText:" + row.parsedSecondRow);
        }
    }
}

TEST_F(MainExcelRowsLoad, AFailedOpenLeavesItsReportAndTheNextLoadClosesTheRows)
{
    const QString source = AddSource(0, Fixture("sources.xls"));
    Load({source, "Sheet1$", {{"姓名", 0}}});
    ASSERT_TRUE(Main->ExcelTabel2 && Main->ExcelTabel2->Active());

    // A binding to a workbook that is gone: the rows close, the report stays and the panel is
    // still there to show it.
    const QString gone = AddSource(0, "/nowhere/gone.xls");
    const QList<TQELVEdit *> fields = Load({gone, "Sheet1$", {{"姓名", 0}}});
    EXPECT_FALSE(Main->ExcelTabel2->Active());
    EXPECT_EQ(Main->XMemo1->toPlainText().split('\n'),
              QStringList({"打开模板数据绑定中设置的Excel文件错误:", "Excel文件:[/nowhere/gone.xls]", "不存在 "}));
    EXPECT_EQ(Main->DbPanelCaption->text(), "未打开Excel");
    EXPECT_EQ(Main->DbPanel->height(), 192);
    EXPECT_FALSE(Main->ExcelGrid->isVisibleTo(Main.get()));
    ASSERT_EQ(fields.size(), 1);
    EXPECT_TRUE(fields[0]->text().isEmpty());
}

// A CSV of one row of 100,000 fields binds through the main window in at most twice the processor
// time of reading it into rows, and a second; each column shows at the width the row gives it (the
// print column 60, a short value 120, a long one its text's width) with its field's caption.
// Binding does no work that grows faster than the fields do: a grid sized one column at a time
// would break the bound.
TEST_F(MainExcelRowsLoad, AOneRowCsvOfAHundredThousandFieldsBindsInTwiceItsReading)
{
    constexpr int Fields = 100'000;
    const QString longValue = QStringLiteral("北京市海淀区中关村大街一号院三号楼二单元五层五百零一室");
    QTemporaryDir dir;
    const QString csv = dir.filePath("wide.csv");
    {
        QByteArray header, values;
        for (int i = 0; i < Fields; ++i) {
            header += (i ? ",F" : "F") + QByteArray::number(i);
            values += (i ? "," : "") + (i == 1 ? ToCodePage(longValue) : QByteArray::number(i % 10));
        }
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(header + "\r\n" + values + "\r\n"), header.size() + values.size() + 4);
    }

    double start = ProcessSeconds();
    {
        std::unique_ptr<TQELVCsvDataSet> read(NewCsvDataSet());
        read->FileName = csv;
        read->Open();
        TWenkMemoryDataSet rows;
        CopyDataSetToMemData(read.get(), &rows, {QStringLiteral("Boprint")});
        ASSERT_EQ(rows.FieldCount(), Fields + 1);
    }
    const double reading = ProcessSeconds() - start;

    start = ProcessSeconds();
    const QList<TQELVEdit *> fields = Load({AddSource(2, csv), "", {{"F1", 0}}});
    QCoreApplication::processEvents();
    const double binding = ProcessSeconds() - start;
    TWenkMemoryDataSet *data = Main->ExcelTabel2;
    ASSERT_TRUE(data && data->Active()) << Main->XMemo1->toPlainText().toStdString();
    ASSERT_EQ(data->FieldCount(), Fields + 1);
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0]->text(), longValue);
    EXPECT_LT(binding, 2 * reading + 1) << "reading the file took " << reading << " s of processor time";

    TExcelDbGrid *grid = Main->ExcelGrid;
    const QFontMetrics metrics(grid->font());
    ASSERT_GT(metrics.horizontalAdvance(longValue), 120) << "the long value is wider than the least width";
    static const struct {
        const char *Field;
        const char *Caption;
        int Width;      // 0: the long value's text width
    } columns[] = {{"Boprint", "<打印>", 60}, {"F0", "F0", 120}, {"F1", "F1", 0}, {"F99999", "F99999", 120}};
    for (const auto &column : columns) {
        const int c = data->FieldByName(column.Field)->Index();
        const int width = column.Width ? column.Width : metrics.horizontalAdvance(longValue);
        EXPECT_EQ(grid->Columns(c).Width, width) << column.Field;
        EXPECT_EQ(grid->columnWidth(c), width) << column.Field;
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), column.Caption);
    }
    EXPECT_EQ(grid->CheckBoxColumn(), data->FieldByName("Boprint")->Index());
}
