// Every state a power cut can leave of the program folder while the program writes its files:
// Config.ini holds the old or the new settings whole (the waybill numbers with them, never older than
// what was already on the disk), and LastPrintInfo.dat with its Config.ini values gives one whole job.
#include "PrintFixture.h"

#include "IniFile.h"
#include "PoolTask.h"
#include "PowerCutStates.h"
#include "PrintPackage.h"
#include "PrintRecords.h"

#include <QTemporaryDir>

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

    // Each state of the recording: failures, described, the first few of them.
    QStringList CheckStates(const TPowerCutRecorder &recorder)
    {
        const QString config = Folder.File("Config.ini");
        const QString lastJob = Folder.File(QLatin1String(LastPrintInfoFileName));
        const QList<QByteArray> versions = recorder.Versions(config);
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
            bool whole = false;
            for (qsizetype index = qMax(0, state.DurableVersion.value(config, 0)); index < versions.size(); ++index)
                whole = whole || (state.Files.contains(config) && versions[index] == text);
            if (!whole) {
                fail(state, QStringLiteral("Config.ini is no whole version at or after the durable one (%1 bytes)")
                                .arg(state.Files.contains(config) ? text.size() : -1));
                return;
            }
            if (!state.Files.contains(lastJob)) {
                fail(state, QStringLiteral("no LastPrintInfo.dat"));
                return;
            }
            const QByteArray bytes = state.Files.value(lastJob);
            QFile file(stateConfig);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                ADD_FAILURE() << "cannot write " << stateConfig.toStdString();
            file.close();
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
        std::function<void()> Run;
    };
    const TScenario scenarios[] = {
        {"the template-open counter, on a pool thread as a load raises it",
         [] {
             for (int load = 0; load < 3; ++load) {
                 TPoolTask<void> counted([] { GetConfigIni()->IncrementInteger(QStringLiteral("histroy"), QStringLiteral("T1")); });
                 counted.Result();
             }
         }},
        {"a print", [this] {
             Page->PrintLeft = 3;
             ASSERT_TRUE(PrintOwn());
             Jobs.push_back(SettledJob());
         }},
        {"a settings save", [this] {
             WriteBackServerKeys();
             Main->CheckForUpdate(false);
         }},
        {"a batch of 5 waybills, each at offsets and paper of its own", [this] {
             for (int waybill = 0; waybill < 5; ++waybill) {
                 Page->PrintLeft = 10 + waybill;
                 Page->PrintTop = waybill;
                 Page->PrintPaperWidth = 230 + waybill;
                 ASSERT_TRUE(PrintOwn());
                 Jobs.push_back(SettledJob());
             }
         }},
    };
    for (const TScenario &scenario : scenarios) {
        SCOPED_TRACE(scenario.Name);
        TPowerCutRecorder recorder({Folder.Path()});
        scenario.Run();
        recorder.Stop();
        ASSERT_FALSE(recorder.Operations().empty());
        const QStringList failures = CheckStates(recorder);
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    }
    // The batch advanced the waybill number once per print.
    EXPECT_EQ(GetConfigIni()->ReadString("LetterSN", "SF1", ""), QStringLiteral("SF1000000008"));
    EXPECT_EQ(GetConfigIni()->ReadInteger("histroy", "T1", 0), 10);
}
