// Every state a power cut can leave of the program folder while the program writes its files:
// Config.ini holds the old or the new settings whole, never older than what the user was told was
// done (a print returned, a setting saved), and LastPrintInfo.dat with its Config.ini values gives
// one whole job. In a continuous run each page that printed has its history rows committed before
// the next page ends, and its number is below the one Config.ini keeps from then on.
#include "PrintFixture.h"

#include "IniFile.h"
#include "PoolTask.h"
#include "PowerCutStates.h"
#include "PrintLayoutDialogs.h"
#include "PrintPackage.h"
#include "PrintRecords.h"
#include "WenkSqlDb.h"

#include <QTemporaryDir>
#include <mutex>

namespace {

struct TJob {
    QByteArray Bytes;
    TLastPrintValues Values;
};

bool SameValues(const TLastPrintValues &a, const TLastPrintValues &b)
{
    return a.Left == b.Left && a.Top == b.Top && a.PaperWidth == b.PaperWidth && a.PaperHeight == b.PaperHeight;
}

QString Describe(const TLastPrintValues &v)
{
    return QStringLiteral("%1,%2 %3x%4").arg(v.Left).arg(v.Top).arg(v.PaperWidth).arg(v.PaperHeight);
}

// Whether the text is one of the versions from the oldest allowed on.
bool WholeVersionFrom(const QList<QByteArray> &versions, int oldest, const QByteArray &text)
{
    for (qsizetype index = qMax(0, oldest); index < versions.size(); ++index)
        if (versions[index] == text)
            return true;
    return false;
}

// The history column the waybill number is stored in.
constexpr int NumberColumn = 5;

// The waybill numbers of the committed history, as another connection reads them.
QStringList CommittedNumbers()
{
    TOtherAttachment other;
    const QStringList numbers = other.Column(QStringLiteral("select l.VALUE_%1 from PP_EXT_LETTER l join PP_PRINTHISTORY h "
                                                            "on h.LINKID = l.ID where l.ITYPE = 1 order by l.ID")
                                                 .arg(NumberColumn));
    other.Close();
    return numbers;
}

// A page (or tiled sheet) of a run that printed: the moment its document ended, the numbers the
// committed history held then, and the numbers of the waybill forms it was printed on.
struct TPrintedPage {
    int Moment = 0;
    QStringList Committed;
    QStringList Numbers;
};

} // namespace

class PowerCutTest : public PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        // Settings in the sections the program keeps, the waybill numbers and passwords among them.
        TIniFile ini(Folder.File("Config.ini"));
        ASSERT_TRUE(ini.WriteStrings({
            {"Server", "DbServerName", "127.0.0.1"},
            {"Server", "DbPassword", "masterkey"},
            {"UI", "Style", "3"},
            {"LetterSN", "SF1", "SF1000000001"},
            {"LetterSN", "ZT9", "000123"},
            {"histroy", "T1", "7"},
        }));
        AddEdit(QStringLiteral("运单"), 40, 40);
        Number = dynamic_cast<TQelvLetterSN *>(CreatePrintControl(QStringLiteral("TQelvLetterSN"), Page->DesignPanel));
        ASSERT_NE(Number, nullptr);
        Number->SetID(QStringLiteral("SF1"));
        Number->setText(QStringLiteral("SF1000000001"));
        Number->setGeometry(40, 80, 200, 24);
        Supports<IQELVDBStore>(Number->GetDesign())->SetDbStoreFlag(NumberColumn);
        Main->SetUpExcelGrid();
        // A last job left by a version that kept no digest beside its values.
        ASSERT_TRUE(PrintOwn());
        ASSERT_TRUE(ini.DeleteKey("LastPrintInfo", "LastPrintDigest"));
        ASSERT_TRUE(ini.DeleteKey("LastPrintInfo", "PendingPrintInfo"));
        Jobs.push_back(SettledJob());
    }

    // The last job as the files hold it once every write has ended.
    TJob SettledJob()
    {
        WaitForLastPrintInfo();
        QFile file(Folder.File(QLatin1String(LastPrintInfoFileName)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        TIniFile ini(Folder.File("Config.ini"));
        TJob job;
        job.Bytes = file.readAll();
        job.Values.Left = ini.ReadInteger("LastPrintInfo", "nLeft", 0);
        job.Values.Top = ini.ReadInteger("LastPrintInfo", "nTop", 0);
        job.Values.PaperWidth = ini.ReadFloat("LastPrintInfo", "LastPaperWidth", 0);
        job.Values.PaperHeight = ini.ReadFloat("LastPrintInfo", "LastPaperHeigth", 0);
        return job;
    }

    void TearDown() override
    {
        if (Main) {
            Main->ExcelTabel2 = nullptr;
            Main->ExcelRowsOwner.reset();
        }
        BoAutoTimedPrint = false;
        PrintFixture::TearDown();
    }

    QStringList DoneFiles() const
    {
        return {Folder.File("Config.ini"), Folder.File(QLatin1String(LastPrintInfoFileName))};
    }

    // "快速连续打印" over five rows of the numbered page, with a question between pages or timed,
    // one row a page or `across` tiles a sheet; the end of each document is a page-printed moment.
    // The waybill number is archived, not printed: the forms in the printer carry it, numbered on
    // from the one shown when the run began.
    std::vector<TPrintedPage> RunContinuous(const TPowerCutRecorder &recorder, bool timed, int across)
    {
        const QString first = Number->text();
        const auto formNumber = [&first](int form) {
            return first.left(3) + QString::number(first.mid(3).toLongLong() + form).rightJustified(first.size() - 3, QLatin1Char('0'));
        };
        auto rows = std::make_shared<TWenkMemoryDataSet>();
        rows->FieldDefs().Add("BoPrint", ftInteger, 0);
        rows->Open();
        for (int row = 0; row < 5; ++row)
            rows->AppendRecord({1});
        Main->ExcelRowsOwner = rows;
        Main->ExcelTabel2 = rows.get();
        rows->First();
        Main->AutoPrint->setChecked(true);
        Main->NextRecordCheck->setChecked(false);
        BoAutoTimedPrint = timed;
        Main->UserPrintSetting = across > 1;
        Main->PrintXCount = across;
        Main->PrintYCount = 1;
        Main->PrintXWidth = 70;
        Sink.DialogHandler = [](QDialog *dialog) {
            if (auto *range = qobject_cast<TFrmPrintType *>(dialog))
                range->XRadioButton1->setChecked(true);
            return 1;
        };
        std::vector<TPrintedPage> pages;
        std::mutex pagesMutex;
        int forms = 0;
        SetOwnPrinterFactory([&] {
            return std::make_shared<TRunPagePrinter>([&] {
                TPrintedPage page;
                page.Moment = recorder.Moment();
                page.Committed = CommittedNumbers();
                std::lock_guard<std::mutex> lock(pagesMutex);
                for (int tile = 0; tile < qMin(across, 5 - forms); ++tile)
                    page.Numbers << formNumber(forms + tile);
                forms += int(page.Numbers.size());
                pages.push_back(page);
                return true;
            });
        });
        Main->PNGButton2Click();
        SetOwnPrinterFactory([this] { return std::shared_ptr<PrinterDevice>(OwnDevice, [](PrinterDevice *) {}); });
        Sink.DialogHandler = nullptr;
        return pages;
    }

    // A run's pages against the numbers of their forms: the history committed when each page ended
    // held the pages before it and none of its own, and at the end it holds every page's number,
    // once, in order.
    QStringList CheckPages(const std::vector<TPrintedPage> &pages)
    {
        QStringList failures;
        QStringList printed;
        for (const TPrintedPage &page : pages) {
            const QString numbers = page.Numbers.join(',');
            for (const QString &before : std::as_const(printed))
                if (!page.Committed.contains(before))
                    failures << QStringLiteral("when the page of %1 ended, %2 was not in the committed history (%3)")
                                    .arg(numbers, before, page.Committed.join(','));
            for (const QString &own : page.Numbers)
                if (page.Committed.contains(own))
                    failures << QStringLiteral("%1 was committed before its page (%2) ended").arg(own, numbers);
            printed << page.Numbers;
        }
        QStringList committed = CommittedNumbers();
        if (committed != printed)
            failures << QStringLiteral("the history holds %1 for the pages %2").arg(committed.join(','), printed.join(','));
        return failures;
    }

    // Each state of the recording: failures, described, the first few of them. From the moment a
    // page of a run ended, Config.ini must keep a number above the page's.
    QStringList CheckStates(const TPowerCutRecorder &recorder, const std::vector<TPrintedPage> &pages = {})
    {
        const QString config = Folder.File("Config.ini");
        const QString lastJob = Folder.File(QLatin1String(LastPrintInfoFileName));
        const QList<QByteArray> versions = recorder.Versions(config);
        const QList<QByteArray> jobVersions = recorder.Versions(lastJob);
        QTemporaryDir scratch;
        const QString stateConfig = scratch.filePath("Config.ini");
        QStringList failures;
        int failed = 0;
        const auto fail = [&](const TPowerCutRecorder::TState &state, const QString &what) {
            if (++failed <= 5)
                failures << QStringLiteral("after operation %1: %2").arg(state.Moment).arg(what);
        };
        const int states = recorder.ForEachState([&](const TPowerCutRecorder::TState &state) {
            const QByteArray text = state.Files.value(config);
            if (!state.Files.contains(config) || !WholeVersionFrom(versions, state.ToldVersion.value(config, 0), text)) {
                fail(state, QStringLiteral("Config.ini is no whole version at or after version %1, the last one told done (%2 bytes)")
                                .arg(state.ToldVersion.value(config, 0))
                                .arg(state.Files.contains(config) ? text.size() : -1));
                return;
            }
            if (!state.Files.contains(lastJob)) {
                fail(state, QStringLiteral("no LastPrintInfo.dat"));
                return;
            }
            const QByteArray bytes = state.Files.value(lastJob);
            if (!WholeVersionFrom(jobVersions, state.ToldVersion.value(lastJob, 0), bytes)) {
                fail(state, QStringLiteral("LastPrintInfo.dat is older than the last job told done"));
                return;
            }
            QFile file(stateConfig);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                ADD_FAILURE() << "cannot write " << stateConfig.toStdString();
            file.close();
            const QString kept = TIniFile(stateConfig).ReadString("LetterSN", "SF1", QString());
            for (const TPrintedPage &page : pages)
                if (page.Moment <= state.Moment
                    && !(kept.size() == page.Numbers.last().size() && kept > page.Numbers.last())) {
                    fail(state, QStringLiteral("Config.ini keeps the number %1, not above %2 on a printed page")
                                    .arg(kept, page.Numbers.last()));
                    return;
                }
            const TLastPrintValues values = LastPrintValuesOf(bytes, TIniFile(stateConfig));
            const auto job = std::find_if(Jobs.begin(), Jobs.end(), [&](const TJob &j) { return j.Bytes == bytes; });
            if (job == Jobs.end() || PrintPackage::FromBytes(bytes).IsNull())
                fail(state, QStringLiteral("LastPrintInfo.dat holds no printed job (%1 bytes)").arg(bytes.size()));
            else if (!SameValues(job->Values, values))
                fail(state, QStringLiteral("the job is read with %1 instead of its own %2")
                                .arg(Describe(values), Describe(job->Values)));
        });
        EXPECT_GT(states, 0);
        if (failed > 5)
            failures << QStringLiteral("... %1 failing states in all of %2").arg(failed).arg(states);
        return failures;
    }

    TQelvLetterSN *Number = nullptr;
    std::vector<TJob> Jobs;
};

TEST_F(PowerCutTest, EveryStateKeepsTheSettingsAndOneWholeLastJob)
{
    struct TScenario {
        const char *Name;
        std::function<void(TPowerCutRecorder &recorder)> Run;
    };
    const TScenario scenarios[] = {
        {"the template-open counter, on a pool thread as a load raises it",
         [this](TPowerCutRecorder &recorder) {
             for (int load = 0; load < 3; ++load) {
                 TPoolTask<void> counted([] { GetConfigIni()->IncrementInteger(QStringLiteral("histroy"), QStringLiteral("T1")); });
                 counted.Result();
                 recorder.MarkDone(DoneFiles());
             }
         }},
        {"a print", [this](TPowerCutRecorder &recorder) {
             Page->PrintLeft = 3;
             ASSERT_TRUE(PrintOwn());
             Jobs.push_back(SettledJob());
             recorder.MarkDone(DoneFiles());
         }},
        {"a settings save", [this](TPowerCutRecorder &recorder) {
             WriteBackServerKeys();
             Main->CheckForUpdate(false);
             recorder.MarkDone(DoneFiles());
         }},
        {"a batch of 5 waybills, each at offsets and paper of its own", [this](TPowerCutRecorder &recorder) {
             for (int waybill = 0; waybill < 5; ++waybill) {
                 Page->PrintLeft = 10 + waybill;
                 Page->PrintTop = waybill;
                 Page->PrintPaperWidth = 230 + waybill;
                 ASSERT_TRUE(PrintOwn());
                 Jobs.push_back(SettledJob());
                 recorder.MarkDone(DoneFiles());
             }
         }},
    };
    for (const TScenario &scenario : scenarios) {
        SCOPED_TRACE(scenario.Name);
        TPowerCutRecorder recorder({Folder.Path()});
        scenario.Run(recorder);
        recorder.Stop();
        ASSERT_FALSE(recorder.Operations().empty());
        const QStringList failures = CheckStates(recorder);
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    }
    // The batch advanced the waybill number once per print.
    EXPECT_EQ(GetConfigIni()->ReadString("LetterSN", "SF1", ""), QStringLiteral("SF1000000008"));
    EXPECT_EQ(GetConfigIni()->ReadInteger("histroy", "T1", 0), 10);
}

// "快速连续打印" on the numbered page, with the question between pages and timed, and tiled two to a
// sheet: the numbers on the pages against the committed history and against every state
// Config.ini can be left in.
TEST_F(PowerCutTest, AContinuousRunKeepsEveryPrintedPageAndItsNumber)
{
    static const struct {
        const char *rule;
        bool timed;
        int across;
        size_t documents;
    } cases[] = {
        {"a question between pages", false, 1, 5},
        {"timed", true, 1, 5},
        {"tiled two to a sheet", false, 2, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        ASSERT_TRUE(ExecSqlCommit("delete from PP_PRINTHISTORY"));
        ASSERT_TRUE(ExecSqlCommit("delete from PP_EXT_LETTER"));
        TPowerCutRecorder recorder({Folder.Path()});
        const std::vector<TPrintedPage> pages = RunContinuous(recorder, c.timed, c.across);
        WaitForLastPrintInfo();
        Jobs.push_back(SettledJob());
        recorder.MarkDone(DoneFiles());
        recorder.Stop();
        ASSERT_EQ(pages.size(), c.documents) << Sink.BoxTexts().join('|').toStdString();
        const QStringList pageFailures = CheckPages(pages);
        EXPECT_TRUE(pageFailures.isEmpty()) << pageFailures.join('\n').toStdString();
        const QStringList failures = CheckStates(recorder, pages);
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    }
}
