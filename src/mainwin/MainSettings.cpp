#include "MainSettings.h"

#include "ConfigRows.h"
#include "DbError.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "FrmConfig.h"
#include "ProgramOptions.h"
#include "WenkSqlDb.h"

#include <algorithm>
#include <iterator>
#include <utility>

const QString TMainSettings::RegionTreeSql = QStringLiteral(
    "select ID as id, NAME || coalesce(NAMEEX, '') as name, cast(10000 + PARAID as bigint) as PARAID,\r\n"
    "  2 as itype, PARAID as PARAID2 from COUNTY\r\n"
    "union all\r\n"
    "select cast(10000 + ID as integer), NAME, cast(100000 + PARAID as bigint), 1, PARAID from CITY\r\n"
    "union all\r\n"
    "select cast(100000 + ID as integer), NAME, cast(-1 as bigint), 0, -1 from PROVINCE");

namespace {

// Markers that start the schema pass, in the order they are read after the options.
const int kLateMarkers[] = {28, 29, 30, 31, 32, 37, 38, 40, 41};

const char *const kStep18[] = {"CREATE DOMAIN UINT64 AS BIGINT;", "ALTER TABLE PP_PRINTHISTORY ADD LINKID UINT64   "};
const char *const kStep21[] = {
    "CREATE DOMAIN UUIDXSTRSMALL2 AS VARCHAR(32) CHARACTER SET UTF8 COLLATE UTF8;",
    "ALTER TABLE PP_EXT_LETTER ADD VALUE_32 UUIDXSTRSMALL2;",
    "ALTER TABLE PP_EXT_LETTER ADD VALUE_33 UUIDXSTRSMALL2;",
    "ALTER TABLE PP_EXT_LETTER ADD VALUE_34 UUIDXSTRSMALL2;",
    "ALTER TABLE PP_EXT_LETTER ADD VALUE_35 UUIDXSTRSMALL2;",
    "ALTER TABLE PP_EXT_LETTER ADD VALUE_36 UUIDXSTRSMALL2;",
};
const char *const kStep28[] = {
    "create table PP_Log (ID   UINT64, Appid   UINT64, OpName UNAMEID, Dt  TIMESTAMP, iGroup BIGINT, Msg UMEMOID);",
    "  create asc index PP_Log_Index_1 on PP_Log (ID, Appid, OpName, Dt, Msg, iGroup);",
    "  CREATE SEQUENCE GEN_PP_LOG;",
};
const char *const kStep40 = " ALTER TABLE PP_EXT_LETTER ADD VALUE_130 UUIDXSTR; ";
// The waybill query reads the newest record numbers first through this index instead of sorting
// every row; a database made before it shipped gets it here, once (its build reads the table once).
const char *const kStep41Index = "PP_EXT_LETTER_ID_DESC";
const char *const kStep41 = "CREATE DESCENDING INDEX PP_EXT_LETTER_ID_DESC ON PP_EXT_LETTER (ID);";

// Step 30's generators with the values their RESTART statements give.
const struct {
    const char *Name;
    qint64 Restart;
} kStep30Generators[] = {{"GEN_PP_COUNTY", 3131}, {"GEN_PP_CITY", 345}};
const char *const kStep30Index =
    "  create asc index PP_Log_Index_1 on PP_Log (ID, Appid, OpName, Dt, Msg, iGroup);";

const int kStepMarkers[] = {18, 21, 28, 30, 40, 41};

const QString kRelationExists =
    QStringLiteral("select count(*) as N from RDB$RELATIONS where upper(trim(RDB$RELATION_NAME)) = upper(?)");
const QString kGeneratorExists =
    QStringLiteral("select count(*) as N from RDB$GENERATORS where upper(trim(RDB$GENERATOR_NAME)) = upper(?)");
const QString kIndexExists =
    QStringLiteral("select count(*) as N from RDB$INDICES where upper(trim(RDB$INDEX_NAME)) = upper(?)");

} // namespace

TMainSettings::TMainSettings() : RegionTreeData(std::make_unique<TWenkMemoryDataSet>())
{
    for (const char *line : kStep21)
        Letter_Update_1.Sql().Add(QString::fromLatin1(line));
}

TMainSettings::~TMainSettings() = default;

void TMainSettings::RunScriptStatement(const QString &statement)
{
    if (!MainSqlScript || !MainTransaction)
        throw EDatabaseError(QStringLiteral("the main database is not open"));
    MainSqlScript->SetScriptText(statement);
    try {
        MainSqlScript->ExecuteScript();
        // Inside a step the step's one commit follows its last statement (RunStep).
        if (MainSqlScript->AutoDDL)
            MainTransaction->CommitRetaining();
    } catch (...) {
        // A statement that fails while it runs leaves nothing behind; one that fails at its
        // commit (Firebird finishes some DDL there) must not stay pending for the next.
        if (MainSqlScript->AutoDDL) {
            try {
                if (MainTransaction->InTransaction())
                    MainTransaction->Rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

bool TMainSettings::Run(const QString &statement)
{
    try {
        if (StatementRunner)
            StatementRunner(statement);
        else
            RunScriptStatement(statement);
        return true;
    } catch (const std::exception &error) {
        LogError(QStringLiteral("数据库结构升级语句失败: ") + ExceptionMessage(error) + QStringLiteral("\r\n") + statement);
        return false;
    }
}

bool TMainSettings::ObjectExists(const QString &sql, const QString &name)
{
    TFireBirdQuery *query = NewQuery();
    bool exists = false;
    if (OpenSql(query, sql, false, {name})) {
        try {
            exists = query->FieldByName(QStringLiteral("N"))->AsInteger() > 0;
        } catch (const std::exception &) {
        }
    }
    FreeQuery(query);
    return exists;
}

// Restarting never moves a generator back: ids it already gave out would come again.
QString TMainSettings::RestartStatement(const QString &generator, qint64 value)
{
    TFireBirdQuery *query = NewQuery();
    if (OpenSql(query, QStringLiteral("select gen_id(%1, 0) as N from RDB$DATABASE").arg(generator), false)) {
        try {
            value = std::max(value, query->FieldByName(QStringLiteral("N"))->AsLargeInt());
        } catch (const std::exception &) {
        }
    }
    FreeQuery(query);
    return QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2;").arg(generator).arg(value);
}

// Markers go through a settings window that is created for them and never shown.
bool TMainSettings::WriteMarker(int configId, bool done)
{
    if (!FMarkerForm)
        FMarkerForm = std::make_unique<TFrmConfig>();
    return FMarkerForm->ReplaceConfigInt(configId, done ? 1 : 0);
}

// A failed first statement counts the step as done (its marker written at once) when the object
// it creates is there after all; the remaining statements then run without deciding the marker.
bool TMainSettings::RunCountedStep(int marker, const QString &first, const QString &existsSql, const QString &object,
                                   const std::function<bool()> &rest)
{
    if (Run(first))
        return rest();
    if (!ObjectExists(existsSql, object)) {
        rest();
        return false;
    }
    WriteConfigInt(marker, 1);
    rest();
    return true;
}

// Each commit of DDL writes the system pages it touched, one synchronous write at a time: a
// step's statements are committed together, by the commit of its marker. Should that commit fail,
// they are undone and run again one commit each, so only a statement that fails on its own counts.
bool TMainSettings::RunStep(TStepIndex step)
{
    const int marker = kStepMarkers[step];
    if (MainSqlScript && MainTransaction) {
        const bool autoDDL = std::exchange(MainSqlScript->AutoDDL, false);
        const bool failed = RunStepStatements(step);
        MainSqlScript->AutoDDL = autoDDL;
        if (WriteMarker(marker, !failed))
            return !failed;
        LogError(QStringLiteral("数据库结构升级步骤 %1 提交失败, 逐条重做").arg(marker));
    }
    const bool failed = RunStepStatements(step);
    WriteMarker(marker, !failed);
    return !failed;
}

bool TMainSettings::RunStepStatements(TStepIndex step)
{
    bool failed = false;
    switch (step) {
    case Step18:
        Run(QString::fromLatin1(kStep18[0]));   // the domain may exist already
        failed = !Run(QString::fromLatin1(kStep18[1]));
        break;
    case Step21:
        for (int i = 0; i < Letter_Update_1.Sql().Count(); ++i) {
            const QString line = Letter_Update_1.Sql()[i];
            if (!line.trimmed().isEmpty() && !Run(line))
                failed = true;
        }
        break;
    case Step28: {
        QStringList rest;
        for (size_t i = 1; i < std::size(kStep28); ++i)
            rest << QString::fromLatin1(kStep28[i]);
        failed = !RunCountedStep(28, QString::fromLatin1(kStep28[0]), kRelationExists, QStringLiteral("PP_LOG"),
                                 [&] {
                                     bool ok = true;
                                     for (const QString &statement : rest)
                                         ok = Run(statement) && ok;
                                     return ok;
                                 });
        break;
    }
    case Step30: {
        const QString county = QString::fromLatin1(kStep30Generators[0].Name);
        failed = !RunCountedStep(30, QStringLiteral("CREATE SEQUENCE %1;").arg(county), kGeneratorExists, county, [&] {
            bool ok = Run(RestartStatement(county, kStep30Generators[0].Restart));
            const QString city = QString::fromLatin1(kStep30Generators[1].Name);
            ok = Run(QStringLiteral("CREATE SEQUENCE %1;").arg(city)) && ok;
            ok = Run(RestartStatement(city, kStep30Generators[1].Restart)) && ok;
            return Run(QString::fromLatin1(kStep30Index)) && ok;
        });
        break;
    }
    case Step40:
        failed = !Run(QString::fromLatin1(kStep40));
        break;
    case Step41:
        failed = !RunCountedStep(41, QString::fromLatin1(kStep41), kIndexExists, QString::fromLatin1(kStep41Index),
                                 [] { return true; });
        break;
    case StepCount:
        break;
    }
    return failed;
}

bool TMainSettings::UpgradeSchema()
{
    bool ok = true;
    for (int step = Step18; step < StepCount; ++step) {
        TStepState &state = FSteps[step];
        if (!state.Gate || state.Ran)
            continue;
        state.Ran = true;
        if (!RunStep(TStepIndex(step)))
            ok = false;
    }
    return ok;
}

bool TMainSettings::MarkerDone(int configId)
{
    // The settings' rows are read once with the settings (a failed read was logged there and counts
    // as not done); a step's statements may add rows, so the rows are read again after one runs.
    return ReadConfigInt(ConfigQuery(), configId, 0) == 1;
}

void TMainSettings::LoadSettings()
{
    try {
        RegionTreeData = std::make_unique<TWenkMemoryDataSet>();
    } catch (...) {
    }
    // The region tables may not exist yet: the tree then stays empty.
    TFireBirdQuery *regions = SharedQueries[1];
    try {
        if (OpenSql(regions, RegionTreeSql, false))
            CopyDataSetToMemData(regions, RegionTreeData.get());
    } catch (...) {
    }
    try {
        if (regions)
            regions->Close();
    } catch (...) {
    }

    ReloadConfig();
    TFireBirdQuery *rows = ConfigQuery();
    try {
        BoGlobalOffset = ReadConfigInt(rows, 1, 0) != 0;
        GlobalOffsetX = ReadConfigInt(rows, 2, 0);
        GlobalOffsetY = ReadConfigInt(rows, 3, 0);
        BoAutoTimedPrint = ReadConfigInt(rows, 4, 0) != 0;
        AutoPrintInterval = ReadConfigInt(rows, 5, 0);
        OffsetUnit = ReadConfigInt(rows, 6, 0);
        BoAutoPaperFeed = ReadConfigInt(rows, 7, 0) == 1;
        MaxStoreTextLen = std::max(MaxStoreTextLen, ReadConfigInt(rows, 8, 0));
        BoMaskPhoneSymbols = ReadConfigInt(rows, 9, 0) == 1;
        BoPaperWidthCompensation = ReadConfigInt(rows, 10, 0) != 1;
        StatementDecimals = std::max(ReadConfigInt(rows, 12, 0), 3);
        BoLandscapePrint = ReadConfigInt(rows, 16, 0) != 1;

        for (int marker : {18, 21}) {
            FSteps[marker == 18 ? Step18 : Step21].Gate = !MarkerDone(marker);
            if (FSteps[marker == 18 ? Step18 : Step21].Gate) {
                UpgradeSchema();
                ReloadConfig();
            }
        }
        if (MarkerDone(24))
            BoAnalyseDestination = true;
        if (MarkerDone(25))
            BoNoPrintRecords = true;
        SettingsLoaded = true;

        BoUseModifiedAddress = ReadConfigInt(rows, 33, 0) == 1;
        SourceAddressField = ReadConfigText(rows, 34, QString());
        ModifiedAddressField = ReadConfigText(rows, 35, QString());
        BoPreferExcel = ReadConfigInt(rows, 36, 0) == 1;

        for (int marker : kLateMarkers) {
            // The snapshot may have been reloaded by a step's own write.
            const bool notDone = ReadConfigInt(ConfigQuery(), marker, 0) != 1;
            if (marker == 28)
                FSteps[Step28].Gate = notDone;
            else if (marker == 30)
                FSteps[Step30].Gate = notDone;
            else if (marker == 40)
                FSteps[Step40].Gate = notDone;
            else if (marker == 41)
                FSteps[Step41].Gate = notDone;
            if (notDone)
                UpgradeSchema();
        }
    } catch (const std::exception &error) {
        LogError(QStringLiteral("读取设置中断: ") + ExceptionMessage(error));
    }
    FMarkerForm.reset();
}
