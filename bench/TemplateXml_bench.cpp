// Template load: the main window's LoadTemplate of a stored waybill (30 controls with their texts,
// bindings and a photo) beside a floor that pays what every load must: QDomDocument::setContent of
// the same text (the previous document freed, as the load frees the previous page) and, on a
// thread meanwhile, the use counter raised in a copy of Config.ini replaced durably as the load
// replaces Config.ini (written beside, synced, renamed, folder synced). Three ways, both sides
// alternating in one run:
//   re-open    the same template every round;
//   different  another template every round (its own texts, bindings and photo);
//   first open each side once in a new process of its own, after the same untimed set-up.
// Bar: at most 3 times the floor, for each. Then the designer's own round trip: a page of 200
// controls saved, loaded in two passes and saved again, each under 0.3 s, the second text equal to
// the first. A benchmark, not a test: the exit code says whether the bars held.
#include "BenchSupport.h"
#include "BenchDatabase.h"
#include "AppFolder.h"
#include "Base64.h"
#include "ConfigIni.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "FireBirdDb.h"
#include "Main.h"
#include "MessageSink.h"
#include "PDesignPanel.h"
#include "PImage.h"
#include "PictureTexts.h"
#include "PLabel.h"
#include "PrintControls.h"
#include "PublishedProps.h"
#include "QELVInterface.h"
#include "SettingsXml.h"
#include "TemplateStandIns.h"
#include "TemplateTwoPassLoad.h"
#include "TemplateXml.h"
#include "TextLocale.h"

#include <QApplication>
#include <QBuffer>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {
int failures = 0;
constexpr int Rounds = 21;
constexpr int Templates = 7;         // the different templates, loaded in turn
constexpr int FirstOpenRuns = 9;     // new processes for each side

struct TControlRow {
    const char *ClassName;
    int Count, Left, Top, Step, Width, Height;
};
// The waybill of the print benchmarks: 21 text fields, 3 dates, 2 currency edits, 2 labels, a
// Code 128, a QR code and a photo.
const TControlRow WaybillControls[] = {
    {"TQELVEdit", 7, 20, 20, 120, 110, 22},  {"TQELVEdit", 7, 20, 50, 120, 110, 22},
    {"TQELVEdit", 7, 20, 80, 120, 110, 22},  {"TQELVDateEdit", 3, 20, 240, 140, 120, 22},
    {"TQELVCurrencyEdit", 2, 460, 240, 140, 120, 22}, {"TQELVLabel", 2, 20, 450, 200, 180, 20},
    {"TQelv1dCode", 1, 20, 280, 0, 300, 70}, {"TQELVQRCode", 1, 340, 280, 0, 120, 120},
    {"TQELVImage", 1, 560, 280, 0, 280, 160},
};

void Report(const char *what, qint64 ms, bool correct)
{
    const bool fast = ms < 300;
    std::printf("%-44s %6lld ms  %s%s\n", what, static_cast<long long>(ms), fast ? "ok" : "TOO SLOW",
                correct ? "" : "  WRONG RESULT");
    if (!fast || !correct)
        ++failures;
}


void SetProperty(QWidget *control, const char *name, const QString &value)
{
    QObject *design = DesignInstanceOf(control);
    if (const TPublishedProperty *property = design ? FindPublishedProperty(design, QString::fromLatin1(name)) : nullptr)
        SetPublishedValueText(design, *property, value);
}

// The photo of template `variant`: the benchmarks' photo with the variant's mark drawn on it.
QByteArray VariantPhoto(int variant)
{
    QImage photo;
    photo.loadFromData(PhotoBytes(), "JPG");
    QPainter painter(&photo);
    painter.fillRect(10 + variant * 20, 10, 15, 15, QColor(variant * 30, 0, 0));
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG", 85);
    return jpeg;
}

// The caption template `variant` gives its first label, to check what was loaded.
QString LabelCaption(int variant)
{
    return QStringLiteral("寄件人签名 %1").arg(variant);
}

// A waybill as the designer writes it: each field named and bound to a column of its own, with its
// lead and trail texts, the labels captioned, the photo set.
QString WaybillXml(int variant)
{
    DesignerOpen = true;
    TJvDesignScrollBox host;
    TEditPanels page(0, &host);
    int field = 0;
    for (const TControlRow &row : WaybillControls)
        for (int i = 0; i < row.Count; ++i) {
            QWidget *control = CreatePrintControl(QString::fromLatin1(row.ClassName), page.DesignPanel);
            control->setGeometry(row.Left + i * row.Step + variant, row.Top, row.Width, row.Height);
            ++field;
            SetProperty(control, "ControlName", QStringLiteral("字段%1_%2").arg(field).arg(variant));
            SetProperty(control, "Expr", QStringLiteral("[收件人%1]+\"-\"+[单号%2]").arg(field).arg(variant));
            SetProperty(control, "StarStr", QStringLiteral("（%1").arg(variant));
            SetProperty(control, "EndStr", QStringLiteral("）"));
            SetProperty(control, "BindDirItemid", QString::number(field + variant * 100));
            SetProperty(control, "LableCaption", field == 27 ? LabelCaption(variant) : QStringLiteral("说明 %1").arg(field));
        }
    auto *photo = page.DesignPanel->findChild<TQELVImage *>();
    const QByteArray photoBytes = VariantPhoto(variant);
    photo->ImageDesign()->SetImageBase64(BufferToBase64(photoBytes.constData(), photoBytes.size()));
    const QString xml = SaveTemplateXml(&page, nullptr);
    DesignerControlList.clear();
    DesignerOpen = false;
    return xml;
}

// Whether the main window shows template `variant`: its controls, its label caption, the photo.
bool ShowsTemplate(const TFrmMain &main, int variant)
{
    if (!main.CurrentPage || MainControlList.size() < 30 || main.CurrentPage->RealWidth != 231) {
        std::printf("template %d: %d controls, width %d\n", variant, int(MainControlList.size()),
                    main.CurrentPage ? main.CurrentPage->RealWidth : -1);
        return false;
    }
    bool captioned = false;
    for (const TPCostomLabel *label : main.CurrentPage->DesignPanel->findChildren<TPCostomLabel *>())
        captioned = captioned || label->Caption() == LabelCaption(variant);
    const TPCostomImage *photo = main.CurrentPage->DesignPanel->findChild<TPCostomImage *>();
    const bool pictured = photo && photo->HasPicture() && photo->Graphic()->Width() == 400;
    if (!captioned || !pictured)
        std::printf("template %d: %s, %s\n", variant, captioned ? "captioned" : "not captioned", pictured ? "photo" : "no photo");
    return captioned && pictured;
}

// The library node of template `variant`.
QTreeWidgetItem *TemplateNode(const TFrmMain &main, int variant)
{
    for (QTreeWidgetItem *node : main.TemplateNodeList)
        if (const TRPItem *item = TFrmMain::NodeData(node); item && item->InnerId == QStringLiteral("T%1").arg(variant))
            return node;
    return nullptr;
}

// The floor's use counter: a copy of Config.ini in the same folder whose last line counts the opens.
QString CounterFile(const QString &folder)
{
    return folder + QStringLiteral("/floor-counter.ini");
}

// Raises the counter as a plain program would keep it on the disk: the file read, its last line's
// number plus one, the text written to a file beside it, synced, renamed over it, the folder synced.
// The old file stays open across the rename and is let go after the timed step (oldCopy), as the
// load lets its old Config.ini go on a pool thread: neither waits for its blocks to be discarded.
bool RaiseCounterDurably(const QString &fileName, int &oldCopy)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = file.readAll();
    file.close();
    const qsizetype line = text.lastIndexOf('=') + 1;
    if (line <= 0)
        return false;
    text = text.left(line) + QByteArray::number(text.mid(line).trimmed().toLongLong() + 1) + "\r\n";
    const QByteArray path = QFile::encodeName(fileName);
    const QByteArray temporary = path + ".new";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fdatasync(fd) == 0;
    oldCopy = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (::close(fd) != 0 || !written || ::rename(temporary.constData(), path.constData()) != 0)
        return false;
    const int folder = ::open(QFile::encodeName(QFileInfo(fileName).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folder >= 0 && ::fsync(folder) == 0;
    if (folder >= 0)
        ::close(folder);
    return synced;
}

// The floor's time for one open: the counter raised on a thread while the previous document is
// freed and the text parsed (the load, too, replaces Config.ini on a pool thread while it builds
// the page), the open ending when both are done.
double FloorMs(const QString &xml, QDomDocument &document, const QString &counterFile, bool &correct)
{
    QElapsedTimer timer;
    timer.start();
    bool raised = false;
    int oldCopy = -1;
    std::thread counter([&] { raised = RaiseCounterDurably(counterFile, oldCopy); });
    document = QDomDocument();
    correct = bool(document.setContent(xml)) && correct;
    counter.join();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (oldCopy >= 0)
        ::close(oldCopy);
    correct = raised && correct;
    return ms;
}

// The floor's counter file as Config.ini stands now (none yet: empty), counting from 0.
bool StartCounterFile(const QString &folder)
{
    QFile ini(ProgramPath(QStringLiteral("Config.ini")));
    const QByteArray settings = ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    QFile counter(CounterFile(folder));
    return counter.open(QIODevice::WriteOnly) && counter.write(settings + "\r\n[floor]\r\nT0=0\r\n") > 0;
}

// How often the load counted template 0 in Config.ini.
int OursCounted()
{
    return GetConfigIni()->ReadInteger(QStringLiteral("histroy"), QStringLiteral("T0"), 0);
}

// The number the floor's counter file ends on.
qint64 CounterValue(const QString &folder)
{
    QFile counter(CounterFile(folder));
    if (!counter.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = counter.readAll();
    return text.mid(text.lastIndexOf('=') + 1).trimmed().toLongLong();
}

// The program folder's database with the templates stored in one category, and each text
// beside it as template<N>.xml for the reference side.
bool StoreTemplates(const QTemporaryDir &folder)
{
    QObject owner;
    QString settings = XmlDocumentText(LoadStartDocument());
    settings = XmlAddValue(settings, QStringLiteral("REALWIDTH"), QStringLiteral("231"), &owner);
    ExecBenchSql(QStringLiteral("insert into PP_List (ID, InnerID, ParaID, Title, AppId) values (1, 'C0', 'RPNULL', '类别', 29)"));
    for (int variant = 0; variant < Templates; ++variant) {
        const QString xml = WaybillXml(variant);
        const QString innerId = QStringLiteral("T%1").arg(variant);
        ExecBenchSql(QStringLiteral("insert into PP_Items (ID, InnerID, ParaID, Title, APPID, ItemType, RPData) values (:ID, :InnerID, 'C0', :Title, 29, 1, :Blob)"),
             {variant + 1, innerId, QStringLiteral("运单 %1").arg(variant), QVariant()}, EncodeStringEx(xml));
        ExecBenchSql(QStringLiteral("insert into PP_CustomData (ID, InnerID, CustomData) values (:ID, :InnerID, :Blob)"),
             {variant + 1, innerId, QVariant()}, EncodeStringEx(settings));
        QFile file(folder.filePath(QStringLiteral("template%1.xml").arg(variant)));
        if (!file.open(QIODevice::WriteOnly) || file.write(xml.toUtf8()) < 0)
            return false;
    }
    return true;
}

QString TemplateText(const QString &folder, int variant)
{
    QFile file(folder + QStringLiteral("/template%1.xml").arg(variant));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A new process's first open of template 0, after the same set-up on both sides (the window, the
// database, the library tree, the text read): "ours" loads it, "dom" parses its text. Writes the
// time in ms to the result file; exit code 1 when the result is wrong.
int FirstOpenChild(const QString &side, const QString &folder, const QString &resultFile)
{
    SetProgramFolderForTest(folder);
    RegisterPrintControls();
    TRecordingMessageSink sink;
    SetMessageSink(&sink);
    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    const QString xml = TemplateText(folder, 0);
    bool correct = !xml.isEmpty();
    double ms = 0;
    {
        TFrmMain main;
        main.InitTemplateLibrary();
        main.BuildTemplateTree();
        main.QelvDocTreeView->setCurrentItem(TemplateNode(main, 0));
        if (side == QLatin1String("ours")) {
            QElapsedTimer timer;
            timer.start();
            main.LoadTemplate();
            ms = double(timer.nsecsElapsed()) / 1e6;
            correct = correct && ShowsTemplate(main, 0);
        } else {
            QDomDocument document;
            correct = StartCounterFile(folder) && correct;
            ms = FloorMs(xml, document, CounterFile(folder), correct);
            correct = CounterValue(folder) == 1 && correct;
        }
    }
    MainControlList.clear();
    CloseMainDatabase();
    SetMessageSink(nullptr);
    QFile result(resultFile);
    if (!result.open(QIODevice::WriteOnly) || result.write(QByteArray::number(ms, 'f', 3)) < 0)
        return 1;
    return correct ? 0 : 1;
}

double FirstOpenRun(const QString &side, const QTemporaryDir &folder)
{
    const QString resultFile = folder.filePath(QStringLiteral("first-open.txt"));
    QFile::remove(resultFile);
    const TChildRun run = RunChild(QCoreApplication::applicationFilePath(), {"--first-open", side, folder.path(), resultFile});
    QFile result(resultFile);
    if (run.ExitCode != 0 || !result.open(QIODevice::ReadOnly)) {
        std::printf("first open (%s): exit code %d\n", qPrintable(side), run.ExitCode);
        return -1;
    }
    return result.readAll().toDouble();
}

void TemplateLoad(const QTemporaryDir &folder)
{
    std::vector<QString> texts;
    for (int variant = 0; variant < Templates; ++variant)
        texts.push_back(TemplateText(folder.path(), variant));
    bool correct = StartCounterFile(folder.path());
    std::vector<double> reopenOurs, reopenDom, differentOurs, differentDom;
    QDomDocument floorDocument;
    const QString counterFile = CounterFile(folder.path());
    int oursCounted = 0;
    {
        TFrmMain main;
        main.InitTemplateLibrary();
        main.BuildTemplateTree();
        correct = main.TemplateNodeList.size() == Templates;
        if (!correct)
            std::printf("%d templates in the library\n", int(main.TemplateNodeList.size()));
        oursCounted = OursCounted();
        QElapsedTimer timer;
        for (int round = 0; round < Rounds && correct; ++round) {
            // Re-open: template 0 again (the first round opens it for the first time and is left out).
            main.QelvDocTreeView->setCurrentItem(TemplateNode(main, 0));
            timer.start();
            main.LoadTemplate();
            const double reopen = double(timer.nsecsElapsed()) / 1e6;
            correct = correct && ShowsTemplate(main, 0);
            const double reopenReference = FloorMs(texts[0], floorDocument, counterFile, correct);
            // Different: templates 1 to 6 in turn, each text new to setContent as well.
            const int variant = 1 + round % (Templates - 1);
            main.QelvDocTreeView->setCurrentItem(TemplateNode(main, variant));
            timer.start();
            main.LoadTemplate();
            differentOurs.push_back(double(timer.nsecsElapsed()) / 1e6);
            correct = correct && ShowsTemplate(main, variant);
            differentDom.push_back(FloorMs(texts[size_t(variant)], floorDocument, counterFile, correct));
            if (round > 0) {
                reopenOurs.push_back(reopen);
                reopenDom.push_back(reopenReference);
            }
        }
    }
    MainControlList.clear();
    // The floor counted every open, as the load did.
    correct = correct && CounterValue(folder.path()) == 2 * Rounds && OursCounted() - oursCounted == Rounds;
    // The new processes open the database themselves: this one lets it go first.
    CloseMainDatabase();
    std::vector<double> firstOurs, firstDom;
    for (int run = 0; run < FirstOpenRuns && correct; ++run) {
        firstOurs.push_back(FirstOpenRun(QStringLiteral("ours"), folder));
        firstDom.push_back(FirstOpenRun(QStringLiteral("dom"), folder));
        correct = firstOurs.back() >= 0 && firstDom.back() >= 0;
    }
    if (!correct) {
        std::printf("WRONG RESULT: a template was not shown as stored, or a first open failed\n");
        ++failures;
        return;
    }
    std::printf("templates of %lld characters; medians of %d alternating rounds, first open of %d new processes a side\n",
                static_cast<long long>(texts[0].size()), Rounds - 1, FirstOpenRuns);
    const struct {
        const char *What;
        const std::vector<double> &Ours, &Reference;
    } Rows[] = {
        {"LoadTemplate re-open / setContent + durable counter", reopenOurs, reopenDom},
        {"LoadTemplate different each round / setContent + durable counter", differentOurs, differentDom},
        {"LoadTemplate first open / setContent + durable counter", firstOurs, firstDom},
    };
    for (const auto &row : Rows)
        if (!ReportRatio(row.What, MedianOf(row.Ours), MedianOf(row.Reference), "ms", 3.0))
            ++failures;
}

void DesignerRoundTrip()
{
    TStandInEditDesign::Register();
    DesignerOpen = true;
    QImage picture(1000, 1400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 90);

    TJvDesignScrollBox host;
    QObject owner;
    QElapsedTimer timer;
    QString first;
    {
        TEditPanels page(0, &host);
        page.SetImageData(BufferToBase64(jpeg.constData(), jpeg.size()));
        for (int i = 0; i < 100; ++i) {
            auto *edit = new TStandInEdit(page.DesignPanel);
            edit->setObjectName(QStringLiteral("StandInEdit%1").arg(i + 1));
            edit->Design->ControlId = QStringLiteral("E%1").arg(i);
            edit->Design->Caption = QStringLiteral("字段 %1").arg(i);
            edit->Design->LinkedId = QStringLiteral("S%1").arg(i);
            auto *shape = new TStandInShape(page.DesignPanel);
            shape->Design->ControlId = QStringLiteral("S%1").arg(i);
        }
        timer.start();
        first = SaveTemplateXml(&page, &owner);
        Report("SaveTemplateXml, 200 controls", timer.elapsed(), first.count("TYPE=\"CLASS\"") == 201);
    }
    timer.start();
    auto page = LoadTemplateInTwoPasses(first, &host, CreateStandIn);
    const qint64 loadMs = timer.elapsed();
    bool linked = DesignerControlList.size() == 200;
    for (const QPointer<QWidget> &entry : DesignerControlList)
        if (auto *edit = dynamic_cast<TStandInEdit *>(entry.data()))
            linked = linked && edit->Design->LinkedControl;
    Report("two-pass load, 200 controls", loadMs, page && linked);
    timer.start();
    const QString second = SaveTemplateXml(page.get(), &owner);
    Report("SaveTemplateXml again", timer.elapsed(), second == first);
    page.reset();
    DesignerControlList.clear();
    DesignerOpen = false;
}
} // namespace

int main(int argc, char **argv)
{
    NameSystemTimeZoneWhenUnset();   // the process starts as the program's does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 5 && arguments[1] == QLatin1String("--first-open"))
        return FirstOpenChild(arguments[2], arguments[3], arguments[4]);

    QTemporaryDir folder;
    if (!StageProgramFolder(folder, {"db/QELV_DATA3.FDB", "qelv.xml"}))
        return 1;
    RegisterPrintControls();
    TRecordingMessageSink sink;
    SetMessageSink(&sink);
    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    const bool stored = StoreTemplates(folder);
    CloseMainDatabase();
    if (!stored) {
        std::printf("the templates could not be stored\n");
        return 1;
    }
    OpenMainDatabase(QStringLiteral("db\\QELV_DATA3.FDB"));
    TemplateLoad(folder);
    SetMessageSink(nullptr);
    DesignerRoundTrip();
    SetProgramFolderForTest(QString());
    return failures == 0 ? 0 : 1;
}

#include "moc_TemplateStandIns.cpp"
