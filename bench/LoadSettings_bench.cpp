// Times the settings load at start-up on a copy of the built main database: the first start
// (all five schema steps) and a settled start (median of 10). Targets: 3 s and 100 ms.
#include "BenchSupport.h"
#include "AppFolder.h"
#include "ConfigRows.h"
#include "FireBirdDb.h"
#include "MainSettings.h"
#include "ProgramOptions.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
qint64 TimedLoad(bool &loaded)
{
    QElapsedTimer timer;
    timer.start();
    TMainSettings settings;
    settings.LoadSettings();
    loaded = settings.SettingsLoaded;
    return timer.elapsed();
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    if (!StageProgramFolder(home))
        return 1;
    OpenMainDatabase("db\\QELV_DATA3.FDB");
    bool loaded = false;
    const qint64 firstMs = TimedLoad(loaded);
    bool ok = loaded;
    std::vector<qint64> settled;
    for (int i = 0; i < 10; ++i) {
        settled.push_back(TimedLoad(loaded));
        ok = ok && loaded;
    }
    ReloadConfig();
    for (int marker : {18, 21, 28, 30, 40})
        ok = ok && ReadConfigInt(ConfigQuery(), marker, 0) == 1;
    std::sort(settled.begin(), settled.end());
    FreeConfigQuery();
    CloseMainDatabase();
    ShutdownFirebird();
    std::printf("first start %lld ms (target <= 3000), settled start median %lld ms (target <= 100), markers %s\n",
                firstMs, settled[settled.size() / 2], ok ? "all done" : "NOT DONE");
    return ok ? 0 : 1;
}
