#pragma once
// The main window with a loaded 230 × 127 mm page on a temporary program folder with its own
// databases, a 600-dpi image printer as the routine's own printer and a recording message sink.
#include "AppFolder.h"
#include "Base64.h"
#include "ConfigIni.h"
#include "DesignedControls.h"
#include "EditPanels.h"
#include "FireBirdDb.h"
#include "Main.h"
#include "MessageSink.h"
#include "PrintControls.h"
#include "PrintRecords.h"
#include "PrinterDevice.h"
#include "ProgramClock.h"
#include "ProgramOptions.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A design object with a stored value and, when asked, a serial counter.
class TStubStoreDesign : public TQelvBaseDesigned, public IQELVDesign, public IQELVDBStore, public IQelvAutoValue,
                         public IQelvQueryPrintInfo {
public:
    int Flag = 0;
    TDataStoreValue Value;
    bool Storable = true;
    int Advanced = 0;            // NextAutoValue calls
    bool RefuseCounter = false;

    QObject *GetDesignInstance() override { return this; }
    int GetTextStyle() override { return 0; }
    void GetName(QString &name) override { name.clear(); }
    void GetHelpText(QString &text) override { text.clear(); }
    void SetName(const QString &) override {}
    QObject *GetDesignObject() override { return this; }
    int GetStoreValueType() override { return Value.ValueType; }
    void GetStoreValue(TDataStoreValue &value) override { value = Value; }
    int GetDbStoreFlag() override { return Flag; }
    void SetDbStoreFlag(int value) override { Flag = value; }
    bool CanStore() override { return Storable; }
    void SetStoreValue(const TDataStoreValue &value) override { Value = value; }
    void NextAutoValue() override { ++Advanced; }
    void GiveBackAutoValue() override { --Advanced; }
    void KeepAutoValue() override {}
    bool CheckPrintCounters(QString &messages) override
    {
        if (RefuseCounter)
            messages += QStringLiteral("计数器已用完\r\n");
        return !RefuseCounter;
    }
};

// A control of the page's list with a stub design object and nothing to print.
class TStubStoreControl : public QWidget, public TQelvInterfaced, public IQELVElment {
public:
    explicit TStubStoreControl(QWidget *parent) : QWidget(parent) { AddDesignedControl(this); }
    ~TStubStoreControl() override { RemoveDesignedControl(Key); }
    TStubStoreDesign Design;
    QString Key = NewUniqueId();
    IQELVDesign *GetDesign() override { return &Design; }
    IQELVPrintData *GetPrintData() override { return nullptr; }
    QString GetID() override { return Key; }
    QString GetRuntimeKey() override { return Key; }
    void Reserved5() override {}
    void Refresh() override {}
};

// An image printer that can refuse to begin or to end a job.
class TFailingPrinter : public ImagePrinterDevice {
public:
    using ImagePrinterDevice::ImagePrinterDevice;
    bool FailBegin = false;
    bool FailEnd = false;
    QPainter *BeginDoc() override { return FailBegin ? nullptr : ImagePrinterDevice::BeginDoc(); }
    bool EndDoc() override
    {
        const bool ended = ImagePrinterDevice::EndDoc();
        return ended && !FailEnd;
    }
};

// Names what came of a print in a failed check.
inline void PrintTo(TPrintOutcome::TKind kind, std::ostream *out)
{
    static const char *const names[] = {"NotPrinted", "Printed", "AnswerLost"};
    *out << names[int(kind)];
}

// An image printer whose refused jobs (RefuseJobs) went out whole and got no answer, when Lose is set:
// the page may be on paper (AnswerLost).
class TAnswerLosingPrinter : public TFailingPrinter {
public:
    using TFailingPrinter::TFailingPrinter;
    bool Lose = false;
    bool AnswerLost() const override { return Lose && !LastError().isEmpty(); }
};

// A printer object whose list did not come (ListError, nothing listed), or, with no words, a list
// that came empty.
class TUnlistedPrinter : public ImagePrinterDevice {
public:
    explicit TUnlistedPrinter(QString why = QString()) : ImagePrinterDevice(QStringList{}, 600, 600), Why(std::move(why)) {}
    QString ListError() const override { return Why; }
    QString Why;
};

// A printer object that lists printers but has no default one (the default it knew is gone and the
// system names no other): SelectDefaultPrinter refuses and LastError says why, until a printer is
// chosen.
class TNoDefaultPrinter : public TFailingPrinter {
public:
    TNoDefaultPrinter() : TFailingPrinter({QStringLiteral("Image Printer")}, 600, 600) { SetUserPaperSize(2300, 1270); }
    inline static const QString Refusal = QStringLiteral("打印机[旧打印机]已不存在");
    bool SelectDefaultPrinter() override
    {
        ++DefaultAsked;
        FRefused = true;
        return false;
    }
    void SetPrinterIndex(int index) override
    {
        FRefused = false;
        TFailingPrinter::SetPrinterIndex(index);
    }
    QString LastError() const override { return FRefused ? Refusal : TFailingPrinter::LastError(); }
    int DefaultAsked = 0;

private:
    bool FRefused = false;
};

// A run's printer object on a strip of the form that keeps the pages small. Once a document ended,
// Ended is told and says whether the job ended. It counts what is asked of it that a run knows
// from its start: the printer list and the orientation.
class TRunPagePrinter : public ImagePrinterDevice {
public:
    explicit TRunPagePrinter(std::function<bool()> ended)
        : ImagePrinterDevice({QStringLiteral("Image Printer")}, 600, 600), Ended(std::move(ended))
    {
        SetUserPaperSize(2300, 200);
    }
    bool EndDoc() override
    {
        FLost = false;
        if (!ImagePrinterDevice::EndDoc())
            return false;
        if (Ended())
            return true;
        FLost = LoseAnswers;
        return false;
    }
    // A document that does not end went out whole and got no answer.
    bool LoseAnswers = false;
    bool AnswerLost() const override { return FLost; }
    QString LastError() const override
    {
        return FLost ? JobAnswerLostText.arg(PrinterName()) : ImagePrinterDevice::LastError();
    }
    QStringList Printers() const override
    {
        ++ListAsked;
        return ImagePrinterDevice::Printers();
    }
    void SetOrientation(TPrinterOrientation orientation) override
    {
        ++OrientationSet;
        ImagePrinterDevice::SetOrientation(orientation);
    }
    mutable int ListAsked = 0;
    int OrientationSet = 0;

private:
    std::function<bool()> Ended;
    bool FLost = false;
};

// A second attachment to the program's database, as another process reads it: each read sees what
// was committed before it.
class TOtherAttachment {
public:
    TOtherAttachment()
    {
        Connection.DatabaseName = ResolveDatabaseFile("db\\QELV_DATA3.FDB");
        Connection.LoginPrompt = false;
        Connection.Params = MainConnectionParams();
        Transaction.Params = QStringList{"read_committed", "rec_version", "nowait"};
        Connection.SetDefaultTransaction(&Transaction);
        Connection.Open();
    }
    // The first column of the rows the statement selects; the read is committed.
    QStringList Column(const QString &sql)
    {
        TFireBirdQuery query;
        query.Database = &Connection;
        query.Transaction = &Transaction;
        query.SetSQLText(sql);
        query.Open();
        QStringList values;
        for (query.First(); !query.Eof(); query.Next())
            values << query.Fields(0)->AsString();
        query.Close();
        Transaction.Commit();
        return values;
    }
    void Close() { Connection.Close(); }

private:
    TFireBirdConnect Connection;
    TFireBirdTransaction Transaction;
};

// A JPEG picture of the given size, as the page keeps it (base64 "_").
inline QString JpegPictureText(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    return EncodeStreamEx(&buffer);
}

class PrintFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The offscreen platform says which window calls it cannot honour (the wait window's raise).
        static const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                if (!message.startsWith(QLatin1String("This plugin does not support")))
                    previous(type, context, message);
            });
        RegisterPrintControls();
        ResetProgramOptions();
        BoAutoPaperFeed = false;
        if (!QFile::exists(Folder.File("qelv.xml"))) {
            ASSERT_TRUE(QFile::copy(ShippedFile("qelv.xml"), Folder.File("qelv.xml")));
        }
        SetProgramFolderForTest(Folder.Path());
        DesignerOpen = false;
        MainControlList.clear();
        OpenMainDatabase("db\\QELV_DATA3.FDB");
        LastSqlError.clear();
        Device.SetUserPaperSize(2300, 1270);   // the form's paper keeps the test pages small
        SetPrinter(&Device);
        SetOwnPrinterFactory([this] { return std::shared_ptr<PrinterDevice>(OwnDevice, [](PrinterDevice *) {}); });
        SetPrintWait([this](quint32 ms) { Waits.push_back(ms); });
        Main = std::make_unique<TFrmMain>();
        // The first start's schema steps (PP_PRINTHISTORY.LINKID among them); the options go
        // back to their initial values for the tests.
        Main->Settings.LoadSettings();
        ResetProgramOptions();
        BoAutoPaperFeed = false;
        Page = new TEditPanels(0, Main->XScrollBox1);
        Main->PageList.Add(Page);
        Main->CurrentPage = Page;
        Page->Title = QStringLiteral("测试运单");
        Page->RealWidth = 230;
        Page->RealHeight = 127;
        Page->PrintPaperWidth = 230;
        Page->PrintPaperHeight = 127;
        Page->OffsetUnit = 1;
        Page->SetImageData(JpegPictureText(869, 480));
    }
    void TearDown() override
    {
        WaitForLastPrintInfo();   // before the folder goes
        if (Main)
            Main->CurrentPage = nullptr;
        Main.reset();
        MainControlList.clear();
        SetOwnPrinterFactory(nullptr);
        SetPrintWait(nullptr);
        SetPrinter(nullptr);
        SetProgramNowForTest(nullptr);
        SetProgramTickCountForTest(nullptr);
        CloseMainDatabase();
        SetProgramFolderForTest(QString());
        ResetProgramOptions();
        BoAutoPaperFeed = false;
    }

    TStubStoreControl *AddStored(int flag, const TDataStoreValue &value)
    {
        auto *control = new TStubStoreControl(Page->DesignPanel);
        control->Design.Flag = flag;
        control->Design.Value = value;
        return control;
    }
    TStubStoreControl *AddText(int flag, const QString &text)
    {
        TDataStoreValue value;
        value.ValueType = svtText;
        value.TextValue = text;
        return AddStored(flag, value);
    }
    // A printing text field of the page at design pixels (x, y).
    QWidget *AddEdit(const QString &text, int x, int y, int flag = -1)
    {
        QWidget *edit = CreatePrintControl(QStringLiteral("TQELVEdit"), Page->DesignPanel);
        edit->setGeometry(x, y, 200, 24);
        auto *element = dynamic_cast<IQELVElment *>(edit);
        auto *store = Supports<IQELVDBStore>(element->GetDesign());
        store->SetDbStoreFlag(flag);
        TDataStoreValue value;
        value.ValueType = svtText;
        value.TextValue = text;
        store->SetStoreValue(value);
        return edit;
    }
    // The last job the print queued is written before the test looks at the files.
    bool Print(TPrintControlDef &control, int choice = 1)
    {
        const bool printed = Main->PrintTemplate(choice, control);
        WaitForLastPrintInfo();
        return printed;
    }
    bool PrintOwn()
    {
        TPrintControlDef control;
        control.BoOwnPrinter = true;
        return Print(control);
    }
    // Closes the connection so isql-fb can open the file.
    QString Isql(const QString &sql)
    {
        CloseMainDatabase();
        const QString out = RunIsql(Folder.File("db/QELV_DATA3.FDB"), sql);
        OpenMainDatabase("db\\QELV_DATA3.FDB");
        return out;
    }
    qint64 Count(const QString &table, const QString &where = QString())
    {
        TFireBirdQuery *query = NewQuery();
        qint64 count = -1;
        if (OpenSql(query, "select count(*) as C from " + table + (where.isEmpty() ? QString() : " where " + where), false))
            count = query->FieldByName("C")->AsLargeInt();
        FreeQuery(query);
        return count;
    }

    TTempProgramFolder Folder{true};
    TRecordingMessageSink Sink;
    TMessageSinkGuard SinkGuard{&Sink};
    TFailingPrinter Device{{QStringLiteral("Image Printer")}, 600, 600};
    PrinterDevice *OwnDevice = &Device;
    std::vector<quint32> Waits;
    std::unique_ptr<TFrmMain> Main;
    TEditPanels *Page = nullptr;
};
