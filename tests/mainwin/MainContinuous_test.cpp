#include "PrintFixture.h"

#include "AutoPrintDialogs.h"
#include "CodePage.h"
#include "DesktopAlert.h"
#include "FrmCombineDB.h"
#include "MainExcelRows.h"
#include "PrintLayoutDialogs.h"
#include "PrintPageHeader.h"
#include "PrintRecords.h"
#include "PrintService.h"
#include "PrintServiceStandIns.h"
#include "PrintRender.h"
#include "PrinterHelpers.h"
#include "PrivateCups.h"
#include "ProcessValues.h"
#include "ValidateEdit.h"
#include "WenkSqlDb.h"
#include "XAdditional.h"
#include "XStandard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QTreeWidget>

namespace {

// Left edges of the groups of ink across a page; groups lie at least gap blank columns apart.
QList<int> InkGroups(const QImage &page, int gap)
{
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    QList<int> groups;
    int lastInk = -gap - 1;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y)
            ink = (reinterpret_cast<const QRgb *>(image.constScanLine(y))[x] & 0xffffff) != 0xffffff;
        if (!ink)
            continue;
        if (x - lastInk > gap)
            groups.append(x);
        lastInk = x;
    }
    return groups;
}

// An image printer that keeps, for every document it ends, the ink groups of its page.
class TDocumentPrinter : public ImagePrinterDevice {
public:
    using ImagePrinterDevice::ImagePrinterDevice;
    QList<QList<int>> Documents;
    bool EndDoc() override
    {
        const bool ended = ImagePrinterDevice::EndDoc();
        if (ended) {
            Documents.append(Pages.isEmpty() ? QList<int>() : InkGroups(Pages.first(), 200));
            Pages.clear();
        }
        return ended;
    }
};

void SetEditText(QWidget *edit, const QString &text)
{
    auto *store = Supports<IQELVDBStore>(dynamic_cast<IQELVElment *>(edit)->GetDesign());
    TDataStoreValue value;
    value.ValueType = svtText;
    value.TextValue = text;
    store->SetStoreValue(value);
}

// What the history holds of one printed row: the name and the page record's horizontal offset.
struct TStoredPrint {
    QString Name;
    double OffsetXMm = 0;
    bool operator==(const TStoredPrint &) const = default;
};

class ContinuousPrinting : public PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        Docs.SetUserPaperSize(2300, 200);   // a strip of the form keeps the pages small
        OwnDevice = &Docs;
        Main->AutoPrint->setChecked(true);
        Main->NextRecordCheck->setChecked(false);
        Main->SetUpExcelGrid();
    }
    void TearDown() override
    {
        if (Main) {
            Main->ExcelTabel2 = nullptr;
            Main->ExcelRowsOwner.reset();
        }
        BoAutoTimedPrint = false;
        BoundValuePause = true;
        PrintFixture::TearDown();
    }

    // Rows filled in code: a print field of that name and NAME; moving to a row types its name
    // into the page's name field and notes the picture-wait switch.
    void FillRows(const QString &printField, const QList<QPair<int, QString>> &rows)
    {
        Name = AddEdit(QString(), 10, 10, 2);
        auto data = std::make_shared<TWenkMemoryDataSet>();
        data->FieldDefs().Add(printField, ftInteger, 0);
        data->FieldDefs().Add("NAME", ftString, 20);
        data->Open();
        for (const auto &row : rows)
            data->AppendRecord({row.first, row.second});
        data->AfterScroll = [this](TDataSet *rows) {
            const QString name = rows->FieldByName("NAME")->AsString();
            Arrivals << name + (BoundValuePause ? "" : "(no pause)");
            if (name == ThrowAt)
                throw std::runtime_error("row fill failed");
            SetEditText(Name, name);
        };
        Main->ExcelRowsOwner = data;
        Main->ExcelTabel2 = data.get();
        data->First();
        Arrivals.clear();
    }

    // A CSV file bound to the page's name field, opened as the rows.
    void BindCsv(const QString &text)
    {
        const QString file = Folder.File("rows.csv");
        QFile csv(file);
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write(ToCodePage(text));
        csv.close();
        ASSERT_TRUE(ExecSqlCommit("insert into PP_DATABIND (INNERID, TITLE, BINDVALUE, BINDTYPE) values (?, ?, ?, ?)",
                                  {"ROWS", "rows", file, 2}));
        Name = AddEdit(QString(), 10, 10, 2);
        auto *bind = Supports<IQELVDataBind>(dynamic_cast<IQELVElment *>(Name)->GetDesign());
        bind->SetBindType(2);
        bind->SetBindSource("ROWS");
        bind->SetBindTable("");
        bind->SetBindField("NAME");
        Main->OpenBoundData();
        ASSERT_TRUE(Main->ExcelTabel2 && Main->ExcelTabel2->Active()) << Main->XMemo1->toPlainText().toStdString();
    }

    QList<TStoredPrint> StoredPrints()
    {
        QList<TStoredPrint> prints;
        TFireBirdQuery *query = NewQuery();
        EXPECT_TRUE(OpenSql(query,
                            "select l.VALUE_2, h.PRINTDATA, h.ISGZIP from PP_EXT_LETTER l join PP_PRINTHISTORY h "
                            "on h.LINKID = l.ID where l.ITYPE = 1 order by l.ID",
                            false));
        for (query->First(); !query->Eof(); query->Next()) {
            QByteArray record;
            TPrintPageHeader header;
            EXPECT_TRUE(DecodeHistoryRecord(query->FieldByName("ISGZIP")->AsInteger() == 1,
                                            query->FieldByName("PRINTDATA")->AsString(), record));
            EXPECT_TRUE(ReadPrintPageHeader(record, header));
            prints.append({query->FieldByName("VALUE_2")->AsString(), header.OffsetXMm});
        }
        FreeQuery(query);
        return prints;
    }
    QStringList StoredNames()
    {
        QStringList names;
        for (const TStoredPrint &print : StoredPrints())
            names << print.Name;
        return names;
    }
    // Printer objects as the program asks for them: ending(document) says whether the document-th
    // document (counted over all of them) ends. Documents counts the documents, Printers the
    // objects made, Made the last of them.
    void EndingDocuments(std::function<bool(int document)> ending)
    {
        Documents = 0;
        Printers = 0;
        SetOwnPrinterFactory([this, ending] {
            ++Printers;
            auto printer = std::make_shared<TRunPagePrinter>([this, ending] { return ending(++Documents); });
            printer->LoseAnswers = LoseAnswers;
            Made = printer;
            return printer;
        });
    }
    // Five rows across tiles of 70 mm, three to a sheet, when tiled.
    void TileThree(bool tiled)
    {
        Main->UserPrintSetting = tiled;
        Main->PrintXCount = 3;
        Main->PrintYCount = 1;
        Main->PrintXWidth = 70;
    }
    // A case of a table starts on an empty page with no prints stored.
    void StartCase()
    {
        ASSERT_TRUE(ExecSqlCommit("delete from PP_PRINTHISTORY"));
        ASSERT_TRUE(ExecSqlCommit("delete from PP_EXT_LETTER"));
        MainControlList.clear();
    }
    qsizetype Questions() const
    {
        qsizetype count = 0;
        for (const auto &request : Sink.Requests)
            count += request.Kind == "box" && request.Text == "按[是]继续打印，按[否]终止";
        return count;
    }

    TDocumentPrinter Docs{{QStringLiteral("Image Printer")}, 600, 600};
    QWidget *Name = nullptr;
    QStringList Arrivals;
    QString ThrowAt;
    int Documents = 0;
    int Printers = 0;
    // The printer objects made from now on send a document that does not end whole, and get no answer.
    bool LoseAnswers = false;
    std::shared_ptr<TRunPagePrinter> Made;
};

} // namespace

// Tiled: the rows of a bound CSV fill the tiles of one sheet left to right, a new sheet after each
// full one (one question between sheets); each tile lies one tile step right of the one before,
// and the history holds every printed row in order with its tile's millimetre offset.
TEST_F(ContinuousPrinting, TiledRowsFillSheetsInRowOrder)
{
    static const struct {
        int across;
        int width;
        int rows;
        int answer;                 // to the question between sheets
        QList<int> tilesPerSheet;
    } cases[] = {
        {3, 70, 7, IDYES, {3, 3, 1}},
        {2, 100, 5, IDYES, {2, 2, 1}},
        {3, 70, 7, IDNO, {3}},      // No after the first sheet: no further (and no empty) sheet
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.across);
        ASSERT_TRUE(ExecSqlCommit("delete from PP_DATABIND"));
        ASSERT_NO_FATAL_FAILURE(StartCase());
        Docs.Documents.clear();
        Sink.Requests.clear();
        Sink.BoxAnswers = {c.answer, c.answer};
        QString csv = "NAME\r\n";
        QStringList names;
        for (int row = 1; row <= c.rows; ++row) {
            names << QStringLiteral("行%1").arg(row);
            csv += names.last() + "\r\n";
        }
        BindCsv(csv);
        Main->ExcelTabel2->Last();    // the range dialog still starts from the first row
        Main->UserPrintSetting = true;
        Main->PrintXCount = c.across;
        Main->PrintYCount = 1;
        Main->PrintXWidth = c.width;

        Main->PNGButton2Click();

        QList<int> tiles;
        for (const QList<int> &document : Docs.Documents)
            tiles << int(document.size());
        EXPECT_EQ(tiles, c.tilesPerSheet);
        EXPECT_EQ(Questions(), c.answer == IDYES ? c.tilesPerSheet.size() - 1 : 1);
        const int step = CmToPixels(&Docs, 1, c.width / 10.0);
        ASSERT_FALSE(Docs.Documents.isEmpty());
        const QList<int> first = Docs.Documents.first();
        for (int tile = 1; tile < first.size(); ++tile)
            EXPECT_EQ(first[tile] - first[0], tile * step);
        QList<TStoredPrint> expected;
        int printed = 0;
        for (int count : c.tilesPerSheet)
            printed += count;
        for (int row = 0; row < printed; ++row)
            expected.append({names[row], double((row % c.across) * c.width)});
        EXPECT_EQ(StoredPrints(), expected);
    }
}

// A tiled run without rows to walk fills every tile of one sheet once; with rows but nothing
// printable it prints nothing at all.
TEST_F(ContinuousPrinting, TiledWithoutRowsFillsOneSheet)
{
    AddEdit(QStringLiteral("单张"), 10, 10, 2);
    Main->UserPrintSetting = true;
    Main->PrintXCount = 2;
    Main->PrintYCount = 2;
    Main->PrintXWidth = 100;
    Main->PrintYWidth = 5;
    Main->AutoPrint->setChecked(false);
    Main->PNGButton2Click();
    ASSERT_EQ(Docs.Documents.size(), 1);
    EXPECT_EQ(Docs.Documents.first().size(), 2) << "two tiles across; the second line lies below";
    EXPECT_EQ(Count("PP_EXT_LETTER", "ITYPE = 1"), 4);

    MainControlList.clear();
    Docs.Documents.clear();
    FillRows("BoPrint", {{0, "甲"}, {0, "乙"}});
    Main->AutoPrint->setChecked(true);
    Main->PNGButton2Click();
    EXPECT_TRUE(Docs.Documents.isEmpty()) << "no empty sheet";
    EXPECT_EQ(Count("PP_EXT_LETTER", "ITYPE = 1"), 4);
}

// Rows whose print field is 0 (named BoPrint, or "BoPrint" with its quotes) are neither printed
// nor recorded; leaving them switches the picture wait off, and it is on again afterwards, also
// when filling the page from a row raises.
TEST_F(ContinuousPrinting, SkippedRowsAndThePictureWait)
{
    static const struct {
        const char *field;
        const char *throwAt;
        QStringList printed;
        QStringList arrivals;        // the run starts at the first row and ends by moving past the last
    } cases[] = {
        {"BoPrint", "", {"A", "C", "E"}, {"A", "B", "C(no pause)", "D", "E(no pause)", "E"}},
        {"\"BoPrint\"", "", {"A", "C", "E"}, {"A", "B", "C(no pause)", "D", "E(no pause)", "E"}},
        {"BoPrint", "C", {"A"}, {"A", "B", "C(no pause)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.throwAt);
        ASSERT_NO_FATAL_FAILURE(StartCase());
        Docs.Documents.clear();
        ThrowAt = c.throwAt;
        FillRows(c.field, {{1, "A"}, {0, "B"}, {1, "C"}, {0, "D"}, {1, "E"}});
        Main->PNGButton2Click();
        EXPECT_EQ(Docs.Documents.size(), c.printed.size());
        EXPECT_EQ(StoredNames(), c.printed);
        EXPECT_EQ(Arrivals, c.arrivals);
        EXPECT_TRUE(BoundValuePause);
    }
}

// A run writes every page's rows, each history text the page's own record at level 9, and commits
// them before the next row is filled: another attachment sees the pages before each row as it
// arrives. The last job holds the run's last page.
TEST_F(ContinuousPrinting, EveryPageIsCommittedBeforeTheNextRowAndTheLastIsTheLastJob)
{
    QList<QPair<int, QString>> rows;
    QStringList names;
    for (int row = 0; row < 10; ++row) {
        names << QStringLiteral("行%1").arg(row);
        rows.append({1, names.last()});
    }
    FillRows("BoPrint", rows);
    QFile::remove(ProgramFolder() + QLatin1String(LastPrintInfoFileName));

    TOtherAttachment other;
    const auto committedPages = [&] {
        return other.Column("select count(*) from PP_PRINTHISTORY h join PP_EXT_LETTER l on l.ID = h.LINKID and l.ITYPE = 1")
            .value(0, QStringLiteral("-1"))
            .toInt();
    };
    // Pages committed when each row first arrives.
    QMap<QString, int> seen;
    const auto fill = Main->ExcelTabel2->AfterScroll;
    Main->ExcelTabel2->AfterScroll = [&](TDataSet *data) {
        fill(data);
        const QString name = data->FieldByName("NAME")->AsString();
        if (!seen.contains(name))
            seen[name] = committedPages();
    };
    Main->PNGButton2Click();
    EXPECT_EQ(StoredNames(), names);
    for (int row = 1; row < names.size(); ++row)
        EXPECT_EQ(seen.value(names[row], -1), row) << names[row].toStdString();
    EXPECT_EQ(committedPages(), names.size());
    other.Close();

    TFireBirdQuery *query = NewQuery();
    ASSERT_TRUE(OpenSql(query, "select PRINTDATA from PP_PRINTHISTORY order by ID", false));
    int histories = 0;
    for (query->First(); !query->Eof(); query->Next(), ++histories) {
        const QString text = query->Fields(0)->AsString();
        QByteArray record;
        ASSERT_TRUE(DecodeHistoryRecord(true, text, record));
        EXPECT_EQ(EncodeHistoryRecord(record, true), text);
    }
    FreeQuery(query);
    EXPECT_EQ(histories, names.size());

    TLastJob job;
    ASSERT_TRUE(ReadLastJob(job));
    const auto utf16 = [](const QString &text) {
        return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    EXPECT_TRUE(job.Package.Bytes().contains(utf16(names.last())));
    EXPECT_FALSE(job.Package.Bytes().contains(utf16(names.first())));
}

// A page whose document does not end stops the run on its row, told in one box that names the rows
// not printed and the reason; it keeps nothing: no rows, not the last job and, on a numbered page,
// not its number. The pages before it print and are kept, the last of them as the last job.
TEST_F(ContinuousPrinting, APageThatDoesNotEndStopsTheRunOnItsRow)
{
    static const struct {
        int failing;
        bool numbered;
        QStringList stored;
    } cases[] = {
        {2, false, {"行1"}},
        {3, false, {"行1", "行2"}},
        {2, true, {"行1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failing);
        ASSERT_NO_FATAL_FAILURE(StartCase());
        Sink.Requests.clear();
        FillRows("BoPrint", {{1, "行1"}, {1, "行2"}, {1, "行3"}});
        TStubStoreControl *number = c.numbered ? AddText(3, QStringLiteral("序号")) : nullptr;
        QFile::remove(ProgramFolder() + QLatin1String(LastPrintInfoFileName));
        EndingDocuments([&](int document) { return document != c.failing; });
        Main->PNGButton2Click();
        EXPECT_EQ(Documents, c.failing);
        EXPECT_EQ(StoredNames(), c.stored);
        EXPECT_EQ(Questions(), c.failing) << "no question after the page that did not print";
        EXPECT_EQ(Sink.BoxTexts().filter("打印失败!"), QStringList{RunStoppedText(c.failing, 3, JobNotEndedText)});
        EXPECT_EQ(Main->ExcelTabel2->RecNo(), c.failing);
        if (number) {
            EXPECT_EQ(number->Design.Advanced, c.failing - 1);
        }
        TLastJob job;
        ASSERT_TRUE(ReadLastJob(job));
        const QString last = c.stored.last();
        EXPECT_TRUE(job.Package.Bytes().contains(
            QByteArray(reinterpret_cast<const char *>(last.utf16()), last.size() * 2)));
    }
}

// A tiled sheet is the page in flight: a sheet whose document does not end, or one of whose tiles
// fails while it is drawn, keeps none of its tiles' rows, gives their numbers back, sends nothing
// and stops the run on its first tile's row, told in one box. The sheets before it are kept.
TEST_F(ContinuousPrinting, ATiledSheetThatDidNotPrintStopsTheRun)
{
    static const struct {
        const char *rule;
        int failingDocument;          // 0 none
        int failingDraw;              // the tile drawing of the run that fails, 0 none
        QString reason;
        QStringList stored;
        int documents;                // documents ended, the failing one too
        int stopRow;
    } cases[] = {
        {"the first sheet does not end", 1, 0, JobNotEndedText, {}, 1, 1},
        {"the second sheet does not end", 2, 0, JobNotEndedText, {"行1", "行2", "行3"}, 2, 4},
        {"the second sheet's second tile fails while drawn", 0, 5, "画布失败", {"行1", "行2", "行3"}, 1, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        ASSERT_NO_FATAL_FAILURE(StartCase());
        Sink.Requests.clear();
        FillRows("BoPrint", {{1, "行1"}, {1, "行2"}, {1, "行3"}, {1, "行4"}, {1, "行5"}});
        TStubStoreControl *number = AddText(3, QStringLiteral("序号"));
        TileThree(true);
        QList<QList<int>> inks;
        EndingDocuments([&](int document) {
            inks << InkGroups(Made->Pages.value(0), 200);
            return document != c.failingDocument;
        });
        PrintPageRenderer = [&, draws = 0](const PrintPackage &package, QPainter *canvas, int x, int y) mutable {
            RenderPrintPackage(package, canvas, x, y, rlAll);
            if (++draws == c.failingDraw)
                throw std::runtime_error("画布失败");
        };
        Main->PNGButton2Click();
        PrintPageRenderer = [](const PrintPackage &package, QPainter *canvas, int x, int y) {
            RenderPrintPackage(package, canvas, x, y, rlAll);
        };
        EXPECT_EQ(StoredNames(), c.stored);
        EXPECT_EQ(Documents, c.documents);
        EXPECT_EQ(Printers, 1);
        ASSERT_FALSE(inks.isEmpty());
        EXPECT_EQ(inks.first().size(), 3) << "whole tiles only on the sheet";
        EXPECT_EQ(number->Design.Advanced, c.stored.size());
        EXPECT_EQ(Questions(), c.stored.isEmpty() ? 0 : 1) << "no question after the sheet that did not print";
        EXPECT_EQ(Sink.BoxTexts().filter("打印失败!"), QStringList{RunStoppedText(c.stopRow, 5, c.reason)});
        EXPECT_EQ(Main->ExcelTabel2->RecNo(), c.stopRow);
    }
}

// A page or sheet whose answer never came keeps its rows and numbers (it may be on paper): the run
// stops after it, standing on the first row it did not send, and its one box says the outcome of
// those rows is unknown rather than that they failed.
TEST_F(ContinuousPrinting, ARunStopsAfterAPageOrSheetWhoseAnswerNeverCame)
{
    const QString lost = JobAnswerLostText.arg(QStringLiteral("Image Printer"));
    static const struct {
        const char *rule;
        bool tiled;
        int lostDocument;
        QStringList stored;
        int recNo;                    // where the rows stand; 6 past the last
        QString told;                 // how the box begins
    } cases[] = {
        {"the second page", false, 2, {"行1", "行2"}, 3,
         "连续打印已停止: 无法确认第2行的运单是否已经打印；第3行至第5行的运单未打印，当前数据停在第3行，"},
        {"the last page", false, 5, {"行1", "行2", "行3", "行4", "行5"}, 6, "连续打印已停止: 无法确认第5行的运单是否已经打印。\r\n"},
        {"the first sheet", true, 1, {"行1", "行2", "行3"}, 4,
         "连续打印已停止: 无法确认第1行至第3行的运单是否已经打印；第4行至第5行的运单未打印，当前数据停在第4行，"},
        {"the last sheet", true, 2, {"行1", "行2", "行3", "行4", "行5"}, 6,
         "连续打印已停止: 无法确认第4行至第5行的运单是否已经打印。\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        ASSERT_NO_FATAL_FAILURE(StartCase());
        Sink.Requests.clear();
        FillRows("BoPrint", {{1, "行1"}, {1, "行2"}, {1, "行3"}, {1, "行4"}, {1, "行5"}});
        TStubStoreControl *number = AddText(3, QStringLiteral("序号"));
        TileThree(c.tiled);
        EndingDocuments([&](int document) { return document != c.lostDocument; });
        LoseAnswers = true;
        Main->PNGButton2Click();
        LoseAnswers = false;
        EXPECT_EQ(StoredNames(), c.stored);
        EXPECT_EQ(number->Design.Advanced, c.stored.size()) << "the numbers of the kept rows stay used";
        EXPECT_EQ(Documents, c.lostDocument) << "nothing after it was sent";
        EXPECT_EQ(Main->ExcelTabel2->Eof() ? 6 : Main->ExcelTabel2->RecNo(), c.recNo);
        EXPECT_TRUE(Sink.BoxTexts().filter("打印失败!").isEmpty()) << Sink.BoxTexts().join('|').toStdString();
        const auto box = std::find_if(Sink.Requests.begin(), Sink.Requests.end(),
                                      [](const auto &request) { return request.Caption == AnswerLostCaption; });
        ASSERT_NE(box, Sink.Requests.end()) << Sink.BoxTexts().join('|').toStdString();
        EXPECT_TRUE(box->Text.startsWith(c.told)) << box->Text.toStdString();
        EXPECT_TRUE(box->Text.contains(lost)) << box->Text.toStdString();
    }
}

// A run whose printer object has no default printer (the default it knew is gone) does not start: no
// number moves, nothing is sent, and the printer object's words are told; tiled or not.
TEST_F(ContinuousPrinting, ARunWithoutTheDefaultPrinterNumbersNothing)
{
    for (const bool tiled : {false, true}) {
        SCOPED_TRACE(tiled ? "tiled" : "one page per row");
        ASSERT_NO_FATAL_FAILURE(StartCase());
        Sink.Requests.clear();
        FillRows("BoPrint", {{1, "行1"}, {1, "行2"}, {1, "行3"}});
        TStubStoreControl *number = AddText(3, QStringLiteral("序号"));
        TileThree(tiled);
        auto printer = std::make_shared<TNoDefaultPrinter>();
        SetOwnPrinterFactory([printer] { return printer; });
        Main->PNGButton2Click();
        EXPECT_EQ(printer->DefaultAsked, 1);
        EXPECT_TRUE(printer->Titles.isEmpty()) << "a job went to another queue";
        EXPECT_EQ(number->Design.Advanced, 0);
        EXPECT_TRUE(StoredNames().isEmpty());
        const QStringList failures = Sink.BoxTexts().filter("打印失败!");
        ASSERT_EQ(failures.size(), 1) << Sink.BoxTexts().join('|').toStdString();
        EXPECT_TRUE(failures.first().endsWith(TNoDefaultPrinter::Refusal)) << failures.first().toStdString();
        EXPECT_EQ(Main->ExcelTabel2->RecNo(), 1);
    }
}

// A run prints on one printer object, asked once for what it knows from the start (the printer
// list, the orientation), however many pages or sheets it prints; a print outside a run takes a
// printer object of its own each time.
TEST_F(ContinuousPrinting, ARunPrintsOnOnePrinterObject)
{
    static const struct {
        bool tiled;
        int rows;
        int documents;
    } cases[] = {{false, 2, 2}, {false, 5, 5}, {true, 2, 1}, {true, 5, 2}};
    int listAsked = -1;
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 rows%2").arg(c.rows).arg(c.tiled ? " tiled" : "").toStdString());
        ASSERT_NO_FATAL_FAILURE(StartCase());
        BoLandscapePrint = true;
        QList<QPair<int, QString>> rows;
        for (int row = 1; row <= c.rows; ++row)
            rows.append({1, QStringLiteral("行%1").arg(row)});
        FillRows("BoPrint", rows);
        TileThree(c.tiled);
        EndingDocuments([](int) { return true; });
        Main->PNGButton2Click();
        EXPECT_EQ(Printers, 1);
        EXPECT_EQ(Documents, c.documents);
        EXPECT_EQ(Count("PP_EXT_LETTER", "ITYPE = 1"), c.rows);
        EXPECT_EQ(Made->OrientationSet, 1);
        if (!c.tiled) {
            if (listAsked < 0)
                listAsked = Made->ListAsked;
            EXPECT_EQ(Made->ListAsked, listAsked) << "the printer list is asked once per run, not per page";
        }
    }
    BoLandscapePrint = false;
    Main->ExcelTabel2 = nullptr;
    TileThree(false);
    EndingDocuments([](int) { return true; });
    ASSERT_TRUE(PrintOwn());
    ASSERT_TRUE(PrintOwn());
    EXPECT_EQ(Printers, 2);
}

// With no printer installed, a run's pages become PDF files under print/, one per row, each named
// apart though all end in the same millisecond; the window names the last one.
TEST_F(ContinuousPrinting, RunPagesBecomePdfFilesAndTheLastIsNamed)
{
    FillRows("BoPrint", {{1, "行1"}, {1, "行2"}, {1, "行3"}});
    SetOwnPrinterFactory([] { return std::make_shared<QtPrinterDevice>(); });
    SetProgramNowForTest([] { return QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0, 123)); });
    Main->PNGButton2Click();
    const QStringList files = QDir(Folder.File("print")).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({"20260305100000123.pdf", "20260305100000123_1.pdf", "20260305100000123_2.pdf"}));
    EXPECT_EQ(Main->HintLabel->text(), PdfJobNoticePrefix + Folder.File("print/" + files.value(2)));
    QStringList alerts;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *alert = qobject_cast<TDesktopAlert *>(window); alert && alert->Message->text().startsWith(PdfJobNoticePrefix))
            alerts << alert->Message->text();
    EXPECT_EQ(alerts, QStringList{Main->HintLabel->text()}) << "one alert, naming the last file";
    EXPECT_EQ(StoredNames(), QStringList({"行1", "行2", "行3"}));
    QByteArray text;
    ASSERT_EQ(RunProgram("pdftotext", {Folder.File("print/" + files.value(2)), "-"}, QByteArray(), &text), 0);
    EXPECT_TRUE(text.contains("行3")) << text.constData();
}

// A CSV whose header holds the print field's name with its quotes skips the rows marked 0.
TEST_F(ContinuousPrinting, QuotedPrintColumnOfACsv)
{
    BindCsv("\"\"\"BoPrint\"\"\",NAME\r\n1,甲\r\n0,乙\r\n1,丙\r\n");
    Main->PNGButton2Click();
    EXPECT_EQ(StoredNames(), QStringList({"甲", "丙"}));
    EXPECT_EQ(Docs.Documents.size(), 2);
}

// Untiled: one document per row after each pause; No or an aborted countdown stops; the range
// dialog's second choice starts at the selected row; the print never moves the rows a second time.
TEST_F(ContinuousPrinting, OneDocumentPerRowUntilStopped)
{
    static const struct {
        const char *rule;
        std::vector<int> answers;    // to the questions, in order (Yes when none is left)
        int abortCountdownAt;        // 1-based countdown to abort, 0 none; timed printing when set
        bool fromSelected;
        bool nextRecordTicked;
        QStringList printed;
    } cases[] = {
        {"No at the second row", {IDYES, IDNO}, 0, false, false, {"A"}},
        {"all Yes", {}, 0, false, false, {"A", "B", "C", "D"}},
        {"countdown aborted at once", {}, 1, false, false, {}},
        {"countdown aborted at the third", {}, 3, false, false, {"A", "B"}},
        {"from the selected row", {}, 0, true, false, {"C", "D"}},
        {"rows moved once with the check box ticked", {}, 0, false, true, {"A", "B", "C", "D"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        ASSERT_NO_FATAL_FAILURE(StartCase());
        Docs.Documents.clear();
        Sink.BoxAnswers.assign(c.answers.begin(), c.answers.end());
        BoAutoTimedPrint = c.abortCountdownAt > 0;
        Main->NextRecordCheck->setChecked(c.nextRecordTicked);
        FillRows("BoPrint", {{1, "A"}, {1, "B"}, {1, "C"}, {1, "D"}});
        Main->ExcelTabel2->SetRecNo(3);
        int countdowns = 0;
        QStringList notes;
        Sink.DialogHandler = [&](QDialog *dialog) {
            if (auto *range = qobject_cast<TFrmPrintType *>(dialog)) {
                range->XRadioButton2->setChecked(c.fromSelected);
                range->XRadioButton1->setChecked(!c.fromSelected);
            } else if (auto *countdown = qobject_cast<TFrmAutoPrints *>(dialog)) {
                notes << countdown->Label2->text();
                countdown->Aborted = ++countdowns == c.abortCountdownAt;
            }
            return 1;
        };
        Main->PNGButton2Click();
        EXPECT_EQ(StoredNames(), c.printed);
        EXPECT_EQ(Docs.Documents.size(), c.printed.size());
        if (BoAutoTimedPrint && !notes.isEmpty()) {
            EXPECT_EQ(notes.first(), "更改打印时间间隔:设置中心->B设置项");
        }
    }
}

// Batch recording with the move-on check box unticked records every printable row once (kind 1,
// EXTID 1, as isql-fb reads them), advances the serials once per row, waits 100 ms per row and
// prints nothing.
TEST_F(ContinuousPrinting, BatchRecordingEndsAtTheLastRow)
{
    FillRows("BoPrint", {{1, "A"}, {0, "B"}, {1, "C"}, {1, "D"}});
    TStubStoreControl *serial = AddText(3, QStringLiteral("序号"));
    Sink.BoxAnswers = {IDYES};
    Main->PNGButton42Click();
    EXPECT_EQ(Docs.Titles.size(), 0) << "nothing printed";
    EXPECT_EQ(serial->Design.Advanced, 3);
    EXPECT_EQ(Waits, std::vector<quint32>({100, 100, 100}));
    EXPECT_EQ(StoredNames(), QStringList({"A", "C", "D"}));
    EXPECT_TRUE(Main->ExcelTabel2->Eof());
    EXPECT_TRUE(Sink.BoxTexts().contains("确定要批量录单?"));
    const QString out = Isql("select count(*) from PP_EXT_LETTER where ITYPE = 1 and EXTID = 1;\n"
                             "select count(*) from PP_EXT_LETTER where ITYPE = 1 and EXTID <> 1;\n");
    EXPECT_TRUE(out.contains(QRegularExpression("\\n\\s*3\\s*\\n[\\s\\S]*\\n\\s*0\\s*\\n"))) << out.toStdString();

    // No to the question records nothing.
    Sink.BoxAnswers = {IDNO};
    Main->PNGButton42Click();
    EXPECT_EQ(Count("PP_EXT_LETTER", "ITYPE = 1"), 3);
}

// The single-shot commands: recording without printing, and repeat printing with its count.
TEST_F(ContinuousPrinting, RecordOnceAndRepeatPrinting)
{
    AddEdit(QStringLiteral("张三"), 10, 10, 2);
    static const struct {
        const char *rule;
        bool repeat;
        int answer;          // the question (record) or the dialog's result (repeat)
        int count;           // repeat count
        bool refuse;         // the page has no size: every print fails
        int pages, waybills;
        int failureBoxes;    // "开单数据未保存"
    } cases[] = {
        {"record: No", false, IDNO, 0, false, 0, 0, 0},
        {"record: Yes", false, IDYES, 0, false, 0, 1, 0},
        {"record: refused", false, IDYES, 0, true, 0, 0, 1},
        {"repeat twice", true, 1, 2, false, 2, 2, 0},
        {"repeat: dialog closed", true, 0, 2, false, 0, 0, 0},
        {"repeat: refused twice", true, 1, 2, true, 0, 0, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        ASSERT_TRUE(ExecSqlCommit("delete from PP_PRINTHISTORY"));
        ASSERT_TRUE(ExecSqlCommit("delete from PP_EXT_LETTER"));
        Docs.Documents.clear();
        Sink.Requests.clear();
        Page->RealWidth = c.refuse ? 0 : 230;
        if (c.repeat) {
            Sink.DialogHandler = [&](QDialog *dialog) {
                if (auto *repeat = qobject_cast<TFrmRePrintComm *>(dialog))
                    repeat->RP_edit1->SetAsInteger(c.count);
                return c.answer;
            };
            Main->RepeatPrint();
            EXPECT_EQ(Sink.BoxTexts().value(0), "每次打印均会生成对账记录和历史打印记录");
        } else {
            Sink.BoxAnswers = {c.answer};
            Main->PNGButton39Click();
            EXPECT_EQ(Sink.BoxTexts().value(0), "确定要录单?");
        }
        EXPECT_EQ(Docs.Documents.size(), c.pages);
        EXPECT_EQ(Count("PP_EXT_LETTER", "ITYPE = 1"), c.waybills);
        EXPECT_EQ(Sink.BoxTexts().count("开单数据未保存"), c.failureBoxes);
    }
}

// 录单 and 批量录单 put nothing on paper: they ask the print service nothing (here one that never
// answers) and record each waybill at once, its offsets kept in printer pixels taken at the program's
// own resolution.
TEST_F(ContinuousPrinting, RecordingAsksThePrintServiceNothing)
{
    TSilentPrintService silent;
    ASSERT_TRUE(silent.Listening());
    PointCupsAt(silent.Socket());
    SetOwnPrinterFactory(nullptr);   // the program's own printer object, which asks the service
    Page->OffsetUnit = 0;
    Page->PrintLeft = OwnPrintResolution;   // an inch, in printer pixels
    FillRows("BoPrint", {{1, "A"}, {1, "B"}});
    QElapsedTimer clock;
    clock.start();
    Sink.BoxAnswers = {IDYES};
    Main->PNGButton39Click();
    Sink.BoxAnswers = {IDYES};
    Main->PNGButton42Click();
    const qint64 took = clock.elapsed();
    UseNoPrinter();
    EXPECT_EQ(silent.Connections(), 0) << "the print service was asked";
    EXPECT_LT(took, PrintServiceSilenceSeconds * 1000LL);
    const QString told = Sink.BoxTexts().join('|');
    EXPECT_FALSE(told.contains("无法生成预览") || told.contains("开单数据未保存")) << told.toStdString();
    const QList<TStoredPrint> stored = StoredPrints();
    ASSERT_EQ(StoredNames(), QStringList({"A", "A", "B"}));
    for (const TStoredPrint &print : stored)
        EXPECT_NEAR(print.OffsetXMm, 25.4, 1e-9) << print.Name.toStdString();
}

// Select none sets every print field to 0 and keeps the current row; select all marks every row
// again. Both leave the row fill and the picture wait on; a sheet without "BoPrint" is unchanged.
TEST_F(ContinuousPrinting, SelectAllAndNone)
{
    FillRows("BoPrint", {{1, "A"}, {1, "B"}, {0, "C"}});
    TDataSet *rows = Main->ExcelTabel2;
    rows->SetRecNo(2);
    Arrivals.clear();
    Main->ExcelGrid->SelectedRows = {rows->GetBookmark()};
    Main->cySpeedButton2Click();
    EXPECT_EQ(rows->RecNo(), 2);
    EXPECT_TRUE(Main->ExcelGrid->SelectedRows.isEmpty());
    EXPECT_TRUE(ExcelRowFill);
    EXPECT_TRUE(BoundValuePause);
    for (rows->First(); !rows->Eof(); rows->Next())
        EXPECT_EQ(rows->FieldByName("BoPrint")->AsInteger(), 0);

    rows->SetRecNo(3);
    Main->cySpeedButton1Click();
    EXPECT_EQ(rows->RecNo(), 3);
    EXPECT_EQ(Main->ExcelGrid->SelectedRows.size(), 3);
    for (rows->First(); !rows->Eof(); rows->Next())
        EXPECT_EQ(rows->FieldByName("BoPrint")->AsInteger(), 1);
    EXPECT_TRUE(ExcelRowFill);
    EXPECT_TRUE(BoundValuePause);

    MainControlList.clear();
    FillRows("Other", {{5, "A"}});
    Main->cySpeedButton2Click();
    EXPECT_EQ(Main->ExcelTabel2->FieldByName("Other")->AsInteger(), 5);
}

// Merging rows of one recipient: without rows "未绑定Excel"; the dialog's settings are stored and
// become current for a template node only; "保存设置并且合并数据" merges on the settings just chosen.
TEST_F(ContinuousPrinting, MergeRowsOfOneRecipient)
{
    Main->cySpeedButton9Click();
    ASSERT_NE(Sink.LastBox(), nullptr);
    EXPECT_EQ(Sink.LastBox()->Text, "未绑定Excel");

    TRPItem category;
    category.Kind = 1;
    category.InnerId = "DIR";
    TRPItem templ;
    templ.Kind = 2;
    templ.InnerId = "TPL";
    static const struct {
        const char *rule;
        bool templateNode;
        bool merge;
        bool stored;
        int rows;
    } cases[] = {
        {"category node: nothing stored", false, false, false, 3},
        {"template node: stored", true, false, true, 3},
        {"template node: stored and merged", true, true, true, 2},
    };
    const QString startXml = "<QELV><REALWIDTH VALUE=\"100\"/></QELV>";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        ASSERT_TRUE(ExecSqlCommit("delete from PP_CUSTOMDATA"));
        MainControlList.clear();
        FillRows("BoPrint", {{1, "A"}, {1, "A"}, {1, "B"}});
        Main->CurrentSettingsXml = startXml;
        Main->QelvDocTreeView->clear();
        auto *node = new QTreeWidgetItem(Main->QelvDocTreeView);
        node->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(c.templateNode ? &templ : &category)));
        Main->QelvDocTreeView->setCurrentItem(node);
        Sink.DialogHandler = [&](QDialog *dialog) {
            auto *merge = qobject_cast<TFrmCombineDB *>(dialog);
            EXPECT_NE(merge, nullptr);
            if (!merge)
                return 0;
            merge->CB_1->setCurrentIndex(merge->CB_1->findText("NAME"));
            merge->CA_1->setCurrentIndex(merge->CA_1->findText("NAME"));
            (c.merge ? merge->BtnSaveAndMerge : merge->BtnSave)->click();
            return 1;
        };
        Main->cySpeedButton9Click();
        EXPECT_EQ(Count("PP_CUSTOMDATA", "INNERID = 'TPL'"), c.stored ? 1 : 0);
        EXPECT_EQ(Main->CurrentSettingsXml.contains("COMBINE_CB_1"), c.stored) << Main->CurrentSettingsXml.toStdString();
        EXPECT_EQ(Main->ExcelTabel2->RecordCount(), c.rows);
    }
    Main->QelvDocTreeView->clear();
}
