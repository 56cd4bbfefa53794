#pragma once
#include "AppFolder.h"
#include "FileLog.h"
#include "FireBirdDb.h"
#include "FirebirdLocalDb.h"
#include "Launcher.h"
#include "Main.h"
#include "MainDbProvider.h"
#include "MessageSink.h"
#include "ProgramClock.h"
#include "RoadProgram.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A program folder with copies of the built databases, the recording sink and launcher, the
// clock pinned to 2026-03-31 10:00, and a main window made but not yet created.
class TMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramNowForTest([this] { return Now; });
        SetProgramTickCountForTest([this] { return Ticks; });
        Window = std::make_unique<TFrmMain>();
    }
    void TearDown() override
    {
        Window.reset();
        if (TLog *log = LogWriter())
            log->Flush();
        UninstallMainDbProvider();
        CloseLocalDatabase();
        CloseMainDatabase();
        SetProgramNowForTest(nullptr);
        SetProgramTickCountForTest(nullptr);
    }
    // Runs the creation steps; the exit code when the start ended, else -1.
    int Create()
    {
        try {
            Window->FormCreate(Window.get());
        } catch (const EProgramExit &exit) {
            return exit.Code;
        }
        return -1;
    }

    const QTemporaryDir &Users = UserFolders();   // first: before the program folder is set
    TTempProgramFolder Folder{true};
    TRecordingMessageSink Sink;
    TMessageSinkGuard SinkGuard{&Sink};
    TRecordingLauncher Recorder;
    struct TLauncherGuard {
        explicit TLauncherGuard(TLauncher *launcher) { SetLauncher(launcher); }
        ~TLauncherGuard() { SetLauncher(nullptr); }
    } LauncherGuard{&Recorder};
    QDateTime Now{QDate(2026, 3, 31), QTime(10, 0)};
    qint64 Ticks = 100000;
    std::unique_ptr<TFrmMain> Window;
};
