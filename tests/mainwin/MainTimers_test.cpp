#include "MainFixture.h"

#include "CodePage.h"
#include "ConfigIni.h"
#include "IniFile.h"
#include "NumEdit.h"
#include "ProgramOptions.h"
#include "XStandard.h"

#include <QFile>

namespace {

// Counts what the timers hand on: saves of the offsets, reloads and recognised addresses.
class TCountingMain : public TFrmMain {
public:
    void cySpeedButton3Click(QObject *) override
    {
        ++Saves;
        OffsetsChanged = false;
    }
    void LoadTemplate() override { ++Loads; }
    void ParseAddressText(const QString &text) override { Parsed << text; }
    void BringToFront() override { ++Raised; }
    int Raised = 0;
    int Saves = 0;
    int Loads = 0;
    QStringList Parsed;
};

class MainTimers : public TMainWindowTest {
protected:
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        Window = std::make_unique<TCountingMain>();
    }
    TCountingMain &Main() { return static_cast<TCountingMain &>(*Window); }
    void WriteHandOver(const QByteArray &text)
    {
        TIniFile(Folder.File("addr.ini")).WriteInteger("addr", "flag", 1);
        QFile file(Folder.File("Addr.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

} // namespace

// Typing "-" then "-5": nothing is saved while the edit holds only the sign; the save comes at
// the first tick more than 350 ms after the previous check.
TEST_F(MainTimers, OffsetsSaveAfterTheDebounce)
{
    static const struct {
        const char *Text;
        qint64 Ticks;
        int Saves;
    } steps[] = {
        {"-", 100500, 0},    // a lone minus: the check time moves on, nothing saved
        {"-5", 100700, 0},   // 200 ms after the last check: too soon
        {"-5", 100900, 1},   // 400 ms after it: saved
        {"-5", 101500, 1},   // saved once; the flag is clear
    };
    for (const auto &step : steps) {
        Main().XEdit3->setText(QString::fromLatin1(step.Text));   // the same text again changes nothing
        Ticks = step.Ticks;
        Main().Timer1Timer(nullptr);
        EXPECT_EQ(Main().Saves, step.Saves) << step.Text << " at " << step.Ticks;
    }
    EXPECT_EQ(Main().LastOffsetCheck, 100900);
}

// The reload flags each give one reload; the closing flag stops every timer.
TEST_F(MainTimers, ReloadFlagsAndClosing)
{
    Main().ReloadRequest = true;
    Main().DesignerClosed = true;
    Main().Timer1Timer(nullptr);
    EXPECT_EQ(Main().Loads, 2);
    Main().Timer1Timer(nullptr);
    EXPECT_EQ(Main().Loads, 2);
    Main().ClosingFlag = true;
    Main().ReloadRequest = true;
    WriteHandOver("x");
    Main().Timer1Timer(nullptr);
    Main().Timer2Timer(nullptr);
    EXPECT_EQ(Main().Loads, 2);
    EXPECT_EQ(TIniFile(Folder.File("addr.ini")).ReadInteger("addr", "flag", 0), 1);
}

// The hand-over: the flag is consumed by one tick, the text read in GBK or by its byte-order mark,
// and a blank text warns instead of recognising.
TEST_F(MainTimers, AddressHandOver)
{
    const QString address = "张三 13800000000 浙江省杭州市余杭区";
    static const struct {
        const char *Encoding;
        bool Blank;
    } cases[] = {{"GBK", false}, {"UTF-8 BOM", false}, {"UTF-16 BOM", false}, {"GBK", true}};
    for (const auto &c : cases) {
        const QString text = c.Blank ? QString("  \r\n") : address;
        QByteArray bytes;
        if (QString(c.Encoding) == "GBK")
            bytes = ToCodePage(text);
        else if (QString(c.Encoding) == "UTF-8 BOM")
            bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        else
            bytes = QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        WriteHandOver(bytes);
        Main().Parsed.clear();
        Main().Raised = 0;
        Sink.Requests.clear();
        Main().Timer2Timer(nullptr);
        EXPECT_EQ(TIniFile(Folder.File("addr.ini")).ReadInteger("addr", "flag", -1), 0) << c.Encoding;
        EXPECT_EQ(Main().AddMemo->toPlainText().trimmed(), text.trimmed()) << c.Encoding;
        if (c.Blank) {
            EXPECT_TRUE(Main().Parsed.isEmpty());
            ASSERT_EQ(Sink.BoxTexts().size(), 1);
            EXPECT_EQ(Sink.BoxTexts().first(), "选择的地址无数据");
        } else {
            EXPECT_EQ(Main().Parsed, QStringList{address}) << c.Encoding;
            EXPECT_EQ(Main().Raised, 1) << c.Encoding;
            EXPECT_TRUE(Sink.Requests.empty());
        }
        Main().Timer2Timer(nullptr);
        EXPECT_EQ(Main().Parsed.size(), c.Blank ? 0 : 1) << "consumed";
    }
}

// The start-up question about print records: once per start, at most four No answers.
TEST_F(MainTimers, PrintRecordsQuestion)
{
    ASSERT_EQ(Create(), -1);
    static const struct {
        bool NoRecords;
        int Asked;          // BoShowPrintSave before
        int Answer;
        bool Question;
        int Row25;          // -1: not written
        int AskedAfter;
        bool NoRecordsAfter;
    } cases[] = {
        {false, 0, IDYES, false, -1, 0, false},   // records on: nothing asked
        {true, 4, IDYES, false, -1, 4, true},     // asked four times already
        {true, 3, IDNO, true, 1, 4, true},
        {true, 0, IDYES, true, 0, 0, false},
    };
    for (const auto &c : cases) {
        ExecSqlCommit("delete from PP_CONFIG where CONFIGID = 25");
        BoNoPrintRecords = c.NoRecords;
        GetConfigIni()->WriteInteger("config", "BoShowPrintSave", c.Asked);
        Sink.Requests.clear();
        Sink.BoxAnswers = {c.Answer};
        Window->Settings.SettingsLoaded = true;
        Window->T3T(nullptr);
        Window->T3T(nullptr);   // acts once per start
        EXPECT_EQ(Sink.Requests.size(), c.Question ? 1u : 0u);
        EXPECT_FALSE(Window->Settings.SettingsLoaded);
        EXPECT_EQ(BoNoPrintRecords, c.NoRecordsAfter);
        EXPECT_EQ(GetConfigIni()->ReadInteger("config", "BoShowPrintSave", -1), c.AskedAfter);
        TFireBirdQuery *query = NewQuery();
        ASSERT_TRUE(OpenSql(query, "select CONFIG_IVALUE from PP_CONFIG where CONFIGID = 25", false));
        EXPECT_EQ(query->RecordCount(), c.Row25 >= 0 ? 1 : 0);
        if (c.Row25 >= 0 && !query->IsEmpty()) {
            EXPECT_EQ(query->FieldByName("CONFIG_IVALUE")->AsInteger(), c.Row25);
        }
        FreeQuery(query);
    }
    ResetProgramOptions();
}
