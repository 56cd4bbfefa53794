#include "FrmView.h"
#include "FrmViewType.h"

#include "CodePage.h"
#include "FileLog.h"
#include "HistoryFixture.h"
#include "NumEdit.h"
#include "PrintDialogs.h"
#include "PrintRender.h"
#include "WenkDbGrid.h"
#include "WenkSqlDb.h"
#include "XAdditional.h"
#include "XStandard.h"
#include "XWin32.h"

#include <QDir>
#include <QDirIterator>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSplitter>

namespace {

const QDateTime Day(int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

// A filled box and a line of text: easy to find on a page.
QList<PrintItem> PageItems(const QString &text = QStringLiteral("张三 O'Brien"))
{
    return {MakeShapeItem({100, 100, 300, 200}, 0, 1, true),
            MakeTextItem(text, {50, 400, 400, 430}, QStringLiteral("Arial"), 14)};
}

// The package drawn straight onto a picture of the size the browser should choose.
QImage RenderedDirectly(const QList<PrintItem> &items, const QSize &size, const QColor &fill)
{
    QImage image = WhitePage(size.width(), size.height());
    image.fill(fill);
    QPainter painter(&image);
    RenderPrintPackage(BuildPrintPackage(items), &painter, 0, 0, rlAll);
    painter.end();
    return image;
}

QColor PictureFill(const TFrmView &view)
{
    return view.ScrollBox1->widget()->palette().color(QPalette::Window);
}

// The ids the grid lists, top to bottom.
QList<qint64> ListedIds(const TFrmView &view)
{
    QList<qint64> ids;
    TDataSet *data = view.ListData();
    const int id = data->FieldByName(QStringLiteral("ID"))->Index();
    for (int row = 0; row < data->RecordCount(); ++row)
        ids << data->ValueAt(row, id).toLongLong();
    return ids;
}

// The box of the dark pixels of a page.
QRect InkBox(const QImage &page)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 100)
                box |= QRect(x, y, 1, 1);
    return box;
}

class FrmViewTest : public HistoryFixture {
protected:
    // Some error log of the run holds the text.
    static bool ErrorLogged(const QString &text)
    {
        TLog *log = LogWriter();
        if (!log)
            return false;
        log->Flush();
        QDirIterator files(log->Dir(), {"*_Error.log"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && FromCodePage(file.readAll()).contains(text))
                return true;
        }
        return false;
    }
};

} // namespace

TEST(FrmViewType, ChoiceDialog)
{
    TFrmViewType dialog;
    EXPECT_EQ(dialog.windowTitle(), "选择查看历史纪录的方式");
    EXPECT_EQ(dialog.XRadioButton1->text(), "以图像形式查看(数据可重新打印)");
    EXPECT_EQ(dialog.XRadioButton2->text(), "以文本形式查看(数据可导出Excel)");
    EXPECT_EQ(dialog.XRadioButton3->text(), "删除寄件人信息");
    EXPECT_EQ(dialog.XRadioButton4->text(), "删除收件人信息");
    EXPECT_TRUE(dialog.XRadioButton3->isHidden());
    EXPECT_TRUE(dialog.XRadioButton4->isHidden());
    EXPECT_EQ(dialog.ChosenView(), 0);
    dialog.XRadioButton3->show();
    dialog.XRadioButton3->setChecked(true);
    dialog.show();
    dialog.XButton1->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.ChosenView(), 2);
}

// Every stored form of a record, each the only row of the list.
TEST_F(FrmViewTest, RecordsShowTheirPage)
{
    const QList<PrintItem> items = PageItems();
    const QByteArray a4 = Record(items, 210, 297, false, 1.5, -2.25);
    const QString zipped = EncodeHistoryRecord(a4, true);
    static const struct {
        const char *Rule;
        int Form;                   // 0 zipped, 1 plain, 2 older header, 3 header cut, 4 stream cut, 5 wide paper
        QSize Picture;              // empty: no picture
        const char *Panel1;
        const char *Panel2;
    } rows[] = {
        {"zlib and base64 \"_\"", 0, {794, 1123}, "  打印水平偏移1.50毫米 垂直偏移-2.25毫米",
         "  纸张水平宽度210.00毫米 纸张垂直高度297.00毫米"},
        {"plain base64 shows the same page", 1, {794, 1123}, "  打印水平偏移1.50毫米 垂直偏移-2.25毫米",
         "  纸张水平宽度210.00毫米 纸张垂直高度297.00毫米"},
        {"158-byte header: as far as the items reach, no status", 2, {400, 430}, "", ""},
        {"record shorter than its header: no picture", 3, {}, "", ""},
        {"zlib stream cut short: no picture", 4, {}, "", ""},
        {"600 mm wide paper is capped at 2048 pixels", 5, {2048, 378}, "  打印水平偏移0.00毫米 垂直偏移0.00毫米",
         "  纸张水平宽度600.00毫米 纸张垂直高度100.00毫米"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Rule);
        ASSERT_TRUE(ExecSqlCommit(QStringLiteral("delete from PP_PrintHistory")));
        switch (row.Form) {
        case 0: AddHistory("甲", a4, true, Day(1)); break;
        case 1: AddHistory("甲", a4, false, Day(1)); break;
        case 2: AddHistory("甲", Record(items, 210, 297, true), true, Day(1)); break;
        case 3: AddHistory("甲", a4.left(200), true, Day(1)); break;
        case 4:
            ExecSqlCommit(QStringLiteral("insert into PP_PrintHistory (ID, innerid, Title, PrintData, isGZip) "
                                         "values (9, 'X9', '甲', ?, 1)"),
                          {zipped.left(zipped.size() / 2)});
            break;
        case 5: AddHistory("甲", Record(items, 600, 100), true, Day(1)); break;
        }
        TFrmView view;
        ASSERT_EQ(view.ListData()->RecordCount(), 1);
        EXPECT_EQ(view.StatusPanelText(1), QString::fromUtf8(row.Panel1));
        EXPECT_EQ(view.StatusPanelText(2), QString::fromUtf8(row.Panel2));
        if (row.Picture.isEmpty()) {
            EXPECT_TRUE(view.PageImage().isNull());
            const QString innerId = view.ListData()->FieldByName("innerid")->AsString();
            EXPECT_TRUE(ErrorLogged(QStringLiteral("历史记录 %1: ").arg(innerId))) << "a damaged record is logged";
            continue;
        }
        ASSERT_EQ(view.PageImage().size(), row.Picture);
        EXPECT_EQ(view.Image1->pos(), QPoint(5, 5));
        EXPECT_EQ(view.PageImage(), RenderedDirectly(items, row.Picture, PictureFill(view)));
    }
}

// Wrapped lines are moved down once per loaded record, not at every repaint; a resize or a moved
// splitter leaves the page shown as it is, a new colour of the picture area draws it on that colour;
// what the window paints, band by band, is the page's picture pixel for pixel.
TEST_F(FrmViewTest, RepaintsDoNotMoveWrappedLines)
{
    PrintItem wrapped = MakeTextItem(QStringLiteral("第二行"), {50, 300, 300, 330});
    wrapped.SetLineIndex(1);
    AddHistory("甲", Record({wrapped}), true, Day(1));
    TFrmView view;
    view.show();
    const QImage first = view.PageImage();
    PrintItem moved = wrapped;
    moved.SetRect({50, 325, 300, 355});
    EXPECT_EQ(first, RenderedDirectly({moved}, first.size(), PictureFill(view)));
    view.resize(view.width() - 50, view.height() - 40);
    view.Splitter1->setSizes({300, 700});
    emit view.Splitter1->splitterMoved(300, 1);
    EXPECT_EQ(view.PageImage(), first);
    EXPECT_EQ(view.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32), first)
        << "the painted page differs from its picture";
    QPalette palette = view.ScrollBox1->widget()->palette();
    palette.setColor(QPalette::Window, QColor(200, 220, 240));
    view.ScrollBox1->widget()->setPalette(palette);
    view.resize(view.width() + 50, view.height());
    EXPECT_EQ(view.PageImage(), RenderedDirectly({moved}, first.size(), QColor(200, 220, 240)));
}

// Title with a quote, "%" and Chinese; dates by whole days; numbers with a title.
TEST_F(FrmViewTest, FiltersTheList)
{
    const QByteArray record = Record(PageItems());
    AddHistory("O'Brien 运单", record, true, Day(1));      // 1
    AddHistory("满 100% 减", record, true, Day(2));        // 2
    AddHistory("中文标题", record, true, Day(3, 23, 59));  // 3
    AddHistory("其他 x", record, true, Day(4, 0, 0));      // 4
    AddHistory("x 标题", record, true, Day(5));            // 5
    AddHistory("x 十二", record, true, Day(6));            // 6
    TFrmView view;
    EXPECT_EQ(ListedIds(view), QList<qint64>({6, 5, 4, 3, 2, 1}));

    static const struct {
        const char *Rule;
        const char *Title;      // nullptr: criterion not ticked
        int FromDay, ToDay;     // 0: not ticked
        int FromId, ToId;       // 0: not ticked
        QList<qint64> Ids;
    } rows[] = {
        {"a single quote", "'", 0, 0, 0, 0, {1}},
        {"a percent sign is the text's own", "100%", 0, 0, 0, 0, {2}},
        {"Chinese", "中文", 0, 0, 0, 0, {3}},
        {"the second day's 23:59 is in, the next midnight is not", nullptr, 2, 3, 0, 0, {3, 2}},
        {"title x and numbers 1 to 5, newest first", "x", 0, 0, 1, 5, {5, 4}},
        {"all three", "x", 4, 6, 5, 9, {6, 5}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Rule);
        view.CheckBox1->setChecked(row.Title != nullptr);
        view.Edit1->setText(row.Title ? QString::fromUtf8(row.Title) : QString());
        view.CheckBox2->setChecked(row.FromDay != 0);
        view.DateTimePicker1->setDate(QDate(2026, 3, qMax(row.FromDay, 1)));
        view.DateTimePicker2->setDate(QDate(2026, 3, qMax(row.ToDay, 1)));
        view.CheckBox3->setChecked(row.FromId != 0);
        view.IntEdit1->SetValue(row.FromId);
        view.IntEdit2->SetValue(row.ToId);
        view.BtnQuery->click();
        EXPECT_EQ(ListedIds(view), row.Ids);
        EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << Sink.BoxTexts().join('|').toStdString();
    }

    // Nothing ticked: the error, the list as it was.
    view.CheckBox1->setChecked(false);
    view.CheckBox2->setChecked(false);
    view.CheckBox3->setChecked(false);
    Sink.Requests.clear();
    view.BtnQuery->click();
    ASSERT_NE(Sink.LastBox(), nullptr);
    EXPECT_EQ(Sink.LastBox()->Text, "请选择至少一个查询项");
    EXPECT_EQ(Sink.LastBox()->Caption, "错误");
    EXPECT_EQ(ListedIds(view), QList<qint64>({6, 5, 4, 3, 2, 1}));
}

TEST_F(FrmViewTest, DeletesByFilterAndLogsIt)
{
    const QByteArray record = Record(PageItems());
    AddHistory("O'Brien 运单", record, true, Day(1));
    AddHistory("O'Brien 二", record, true, Day(2));
    AddHistory("其他", record, true, Day(3));
    TFrmView view;
    view.CheckBox1->setChecked(true);
    view.Edit1->setText(QStringLiteral("O'Brien"));

    // No keeps every row.
    Sink.BoxAnswers = {IDNO};
    view.BtnBatchDeleteClick();
    ASSERT_NE(Sink.LastBox(), nullptr);
    EXPECT_EQ(Sink.LastBox()->Text, "确定要删除?\r\n将根据查询条件删除\r\n总记录数:3\r\n删除的记录数:2");
    EXPECT_EQ(Sink.LastBox()->Caption, "提示");
    EXPECT_EQ(Sink.LastBox()->Flags & 0xF, unsigned(MB_YESNO));

    Sink.BoxAnswers = {IDYES};
    view.BtnBatchDeleteClick();
    EXPECT_EQ(ListedIds(view), QList<qint64>({3})) << "the list reopens with its own text";
    const QString remaining = Isql(QStringLiteral("select ID from PP_PrintHistory;"));
    const QString log = RunIsql(DatabaseFile(), QStringLiteral("select APPID, IGROUP, OPNAME, MSG from PP_LOG;"));
    EXPECT_TRUE(remaining.contains(QRegularExpression("\\b3\\b"))) << remaining.toStdString();
    EXPECT_FALSE(remaining.contains(QRegularExpression("\\b[12]\\b"))) << remaining.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression("29\\s+5\\s+admin\\s+删除历史记录: 标题含有:O'Brien")))
        << log.toStdString();
}

TEST_F(FrmViewTest, DeletesTheCurrentRowAndListsEveryRowAgain)
{
    const QByteArray record = Record(PageItems());
    AddHistory("甲 x", record, true, Day(1));
    AddHistory("乙 x", record, true, Day(2));
    AddHistory("丙", record, true, Day(3));
    TFrmView view;
    view.CheckBox1->setChecked(true);
    view.Edit1->setText(QStringLiteral("x"));
    view.BtnQuery->click();
    ASSERT_EQ(ListedIds(view), QList<qint64>({2, 1}));

    Sink.BoxAnswers = {IDNO};
    view.BtnDelete->click();
    EXPECT_EQ(ListedIds(view), QList<qint64>({2, 1}));
    EXPECT_EQ(Sink.LastBox()->Text, "确定要删除?");

    Sink.BoxAnswers = {IDYES};
    view.BtnDelete->click();
    EXPECT_EQ(ListedIds(view), QList<qint64>({3, 1}));
    const QString log = Isql(QStringLiteral("select IGROUP, MSG from PP_LOG;"));
    EXPECT_TRUE(log.contains(QRegularExpression("4\\s+删除单条数据 编号:2"))) << log.toStdString();
}

TEST_F(FrmViewTest, ReprintsTheTickedRowsInTickOrder)
{
    // Two records whose text sits at different stored offsets.
    const QList<PrintItem> items = {MakeShapeItem({100, 100, 140, 120}, 0, 1, true)};
    AddHistory(" 甲 ", Record(items, 210, 297, false, 10, 5), true, Day(1));
    AddHistory("乙", Record(items, 210, 297, false, 0, 20), false, Day(2));
    AddHistory("丙", Record(items), true, Day(3));
    TFrmView view;

    // Nothing ticked: asked for a printer first, then told to tick.
    Sink.DialogHandler = [](QDialog *dialog) {
        auto *print = qobject_cast<TFrmPrint *>(dialog);
        print->XListBox1->SetItemIndex(1);
        print->XOk1Click();
        return dialog->result();
    };
    view.BtnReprint->click();
    EXPECT_EQ(Sink.LastBox()->Text, "请选择要打印的数据");
    EXPECT_TRUE(PrintDevice.JobPages.isEmpty());

    // Ticked 1 then 2 by clicks on the tick column (the list shows 2 above 1); Yes for both.
    int tickColumn = -1;
    for (int i = 0; i < view.DBGrid1->ColumnCount(); ++i)
        if (view.DBGrid1->Columns(i).Title == QStringLiteral("打印"))
            tickColumn = i;
    ASSERT_GE(tickColumn, 0);
    for (int row : {2, 1, 0, 0})        // the last two tick 3 and untick it again
        emit view.DBGrid1->clicked(view.DBGrid1->model()->index(row, tickColumn));
    EXPECT_EQ(view.TickedIds(), QList<qint64>({1, 2}));
    Sink.Requests.clear();
    view.BtnReprint->click();
    EXPECT_EQ(PrintDevice.PrinterIndex(), 1);
    EXPECT_EQ(Sink.BoxTexts(), QStringList({"按[是]继续打印，按[否]终止", "按[是]继续打印，按[否]终止"}));
    EXPECT_EQ(Sink.LastBox()->Caption, "继续打印?");
    ASSERT_EQ(PrintDevice.JobTitles, QStringList({"甲_1", "乙_2"}));
    ASSERT_EQ(PrintDevice.JobPages.size(), 2);
    // At 96 dpi the box lies at its design place moved by the stored millimetres.
    const QRect box = InkBox(RenderedDirectly(items, QSize(794, 1123), Qt::white));
    EXPECT_EQ(InkBox(PrintDevice.JobPages[0]), box.translated(38, 19));
    EXPECT_EQ(InkBox(PrintDevice.JobPages[1]), box.translated(0, 76));

    // No at the second of three: the first only.
    view.BtnSelectAll->click();
    EXPECT_EQ(view.TickedIds(), QList<qint64>({3, 2, 1}));
    PrintDevice.JobTitles.clear();
    Sink.BoxAnswers = {IDYES, IDNO};
    view.BtnReprint->click();
    EXPECT_EQ(PrintDevice.JobTitles, QStringList({"丙_3"}));

    // A cancelled printer dialog prints nothing.
    view.BtnSelectNone->click();
    EXPECT_TRUE(view.TickedIds().isEmpty());
    Sink.DialogHandler = [](QDialog *) { return int(QDialog::Rejected); };
    Sink.Requests.clear();
    view.BtnReprint->click();
    EXPECT_EQ(Sink.BoxTexts(), QStringList({"打印被取消"}));
}

// No printer listed is told at once: why the list did not come, or, for a list that came empty,
// that there is no printer.
TEST_F(FrmViewTest, NoPrinterIsToldAtOnce)
{
    struct TUnlisted : ImagePrinterDevice {
        explicit TUnlisted(QString why) : ImagePrinterDevice({}, 96, 96), Why(std::move(why)) {}
        QString ListError() const override { return Why; }
        QString Why;
    };
    const QString why = SpoolerRefusalText(TSpoolerRefusal::ServiceNotAnswering, QString(), QString());
    AddHistory("甲", Record(PageItems()), true, Day(1));
    for (const QString &listError : {QString(), why}) {
        SCOPED_TRACE(listError.toStdString());
        TUnlisted none(listError);
        SetPrinter(&none);
        Sink.Requests.clear();
        TFrmView view;
        view.BtnReprint->click();
        EXPECT_EQ(Sink.BoxTexts(), QStringList({listError.isEmpty() ? QStringLiteral("未发现打印机!") : why}));
        EXPECT_EQ(Sink.LastBox()->Caption, "提示");
    }
    SetPrinter(&PrintDevice);
}

// With no printer installed the reprint lists the PDF entry and writes each ticked row to a file
// of its own under print/, and says where.
TEST_F(FrmViewTest, WithoutAPrinterTheReprintWritesPdfFiles)
{
    QtPrinterDevice pdf;
    SetPrinter(&pdf);
    QStringList told;
    SetPdfJobNotice([&told](const QString &file) { told << file; });
    AddHistory("甲", Record(PageItems(QStringLiteral("收件人 张三"))), true, Day(1));
    AddHistory("乙", Record(PageItems(QStringLiteral("收件人 李四"))), false, Day(2));
    QStringList listed;
    Sink.DialogHandler = [&listed](QDialog *dialog) {
        auto *print = qobject_cast<TFrmPrint *>(dialog);
        for (int row = 0; print && row < print->XListBox1->count(); ++row)
            listed << print->XListBox1->item(row)->text();
        if (print)
            print->XOk1Click();
        return dialog->result();
    };
    TFrmView view;
    view.BtnSelectAll->click();
    view.BtnReprint->click();
    SetPdfJobNotice(nullptr);
    SetPrinter(&PrintDevice);
    EXPECT_EQ(listed, QStringList{PdfPrinterName});
    EXPECT_EQ(Sink.BoxTexts(), QStringList({"按[是]继续打印，按[否]终止", "按[是]继续打印，按[否]终止"}));
    const QStringList files = QDir(Folder.File("print")).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    ASSERT_EQ(told.size(), 2);
    QStringList texts;
    for (const QString &file : told) {
        EXPECT_TRUE(files.contains(QFileInfo(file).fileName())) << file.toStdString();
        QByteArray text;
        ASSERT_EQ(RunProgram("pdftotext", {file, "-"}, QByteArray(), &text), 0);
        texts << QString::fromUtf8(text).simplified();
    }
    // The list shows the newest first, and ticks follow it.
    EXPECT_TRUE(texts[0].contains("李四")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains("张三")) << texts[1].toStdString();
}

// The window with a page, written for a reviewer.
TEST_F(FrmViewTest, WindowPicture)
{
    const QByteArray record = Record(PageItems(QStringLiteral("收件人: 张三  电话 13800000000")), 230, 127);
    AddHistory("中通快递", record, true, Day(1));
    AddHistory("顺丰快递", record, false, Day(2));
    TFrmView view;
    view.setWindowState(Qt::WindowNoState);
    view.resize(1280, 760);
    view.show();
    view.BtnNext->click();
    EXPECT_EQ(view.ListData()->RecNo(), 2);
    const QString file = ReviewFolder() + "FrmView.png";
    ASSERT_TRUE(view.grab().save(file));
    EXPECT_FALSE(QImage(file).isNull());
}

// A long history is read a page at a time: the newest page at opening, the next pages when the
// grid reaches its last row, when "后一条记录" passes it and when every row is ticked.
TEST_F(FrmViewTest, ReadsALongListPageByPage)
{
    const int rows = 2 * TFrmView::ListPageRows + 50;
    const QByteArray record = Record(PageItems());
    for (int i = 0; i < rows; ++i)
        AddHistory(QStringLiteral("运单 %1").arg(i + 1), record, true, Day(1).addSecs(60 * i));
    QList<qint64> newestFirst;
    for (int id = rows; id >= 1; --id)
        newestFirst << id;

    TFrmView view;
    EXPECT_EQ(ListedIds(view), newestFirst.mid(0, TFrmView::ListPageRows));
    EXPECT_FALSE(view.AllRowsFetched());
    EXPECT_EQ(view.ListData()->RecNo(), 1);
    const QByteArray firstPage = view.CurrentRecord();
    ASSERT_FALSE(firstPage.isEmpty());

    // The grid asks for more at its last row; the current row and its page stay.
    QAbstractItemModel *model = view.DBGrid1->model();
    ASSERT_TRUE(model->canFetchMore(QModelIndex()));
    model->fetchMore(QModelIndex());
    EXPECT_EQ(model->rowCount(), 2 * TFrmView::ListPageRows);
    EXPECT_EQ(ListedIds(view), newestFirst.mid(0, 2 * TFrmView::ListPageRows));
    EXPECT_EQ(view.ListData()->RecNo(), 1);
    EXPECT_EQ(view.CurrentRecord(), firstPage);

    // "后一条记录" past the last row read reads the rest and moves on.
    view.ListData()->Last();
    view.BtnNextClick();
    EXPECT_EQ(view.ListData()->RecNo(), 2 * TFrmView::ListPageRows + 1);
    EXPECT_EQ(ListedIds(view), newestFirst);
    EXPECT_TRUE(view.AllRowsFetched());
    EXPECT_FALSE(model->canFetchMore(QModelIndex()));

    // A filter opens again from its own newest page; ticking every row reads all of it.
    view.CheckBox1->setChecked(true);
    view.Edit1->setText(QStringLiteral("运单"));
    view.BtnQuery->click();
    EXPECT_EQ(view.ListData()->RecordCount(), TFrmView::ListPageRows);
    view.BtnSelectAllClick();
    EXPECT_EQ(ListedIds(view), newestFirst);
    EXPECT_EQ(view.TickedIds(), newestFirst);
    EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << Sink.BoxTexts().join('|').toStdString();
}
