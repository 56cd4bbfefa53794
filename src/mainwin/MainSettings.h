#pragma once
#include "WenkSqlText.h"

#include <QString>
#include <functional>
#include <memory>

class TFrmConfig;
class TWenkMemoryDataSet;

// The main window's settings load at start-up: program options from PP_CONFIG and the
// in-program schema steps, run once per start. Owned by TFrmMain.
class TMainSettings {
public:
    TMainSettings();
    ~TMainSettings();

    // Reads the options and, when a marker asks for it, runs the schema steps.
    void LoadSettings();
    // Runs every step whose marker was read as not done and that has not run in this start;
    // true when none of the steps run by this call failed.
    bool UpgradeSchema();
    bool SettingsLoaded = false;

    // The regions (provinces, cities, counties) as one tree, filled once by LoadSettings.
    std::unique_ptr<TWenkMemoryDataSet> RegionTreeData;
    // The statements of step 21, one a line.
    TWenkSqlText Letter_Update_1;

    // Runs one schema statement and raises when it or its commit fails. Empty: the main
    // database's script runner (RunScriptStatement). Tests put a recording runner here.
    std::function<void(const QString &statement)> StatementRunner;
    static void RunScriptStatement(const QString &statement);

    // The region tree's statement: counties under their city, cities under their province.
    static const QString RegionTreeSql;

private:
    enum TStepIndex { Step18, Step21, Step28, Step30, Step40, Step41, StepCount };
    struct TStepState {
        bool Gate = false;  // its marker was read as not done
        bool Ran = false;   // already run in this start
    };

    bool MarkerDone(int configId);
    bool RunStep(TStepIndex step);
    // The step's statements in the current transaction; true when the step failed.
    bool RunStepStatements(TStepIndex step);
    bool RunCountedStep(int marker, const QString &first, const QString &existsSql, const QString &object,
                        const std::function<bool()> &rest);
    bool Run(const QString &statement);
    bool ObjectExists(const QString &sql, const QString &name);
    QString RestartStatement(const QString &generator, qint64 value);
    // False when the row or its commit failed (the commit also ends a step's statements).
    bool WriteMarker(int configId, bool done);

    TStepState FSteps[StepCount];
    // The hidden settings window the markers are written through, made for the first marker of
    // a load and freed at its end: its loading reads no marker row, so one serves them all.
    std::unique_ptr<TFrmConfig> FMarkerForm;
};
