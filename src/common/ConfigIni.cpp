#include "ConfigIni.h"

#include "AppFolder.h"
#include "FileLog.h"
#include "FormatSettings.h"

#include <memory>
#include <mutex>

namespace {

void LogIniWriteFailure(const QString &fileName, const QString &reason)
{
    LogError(QStringLiteral("写入配置文件失败: ") + fileName + QStringLiteral(": ") + reason);
}

// Every program that reads its settings through this unit also gets failed INI writes in its error log.
[[maybe_unused]] const bool IniFailuresLogged = (SetIniWriteFailureReporter(LogIniWriteFailure), true);

} // namespace

TIniFile *GetConfigIni()
{
    // One object per program folder: tests move the folder, the program never does.
    static std::mutex mutex;
    static std::unique_ptr<TIniFile> ini;
    std::lock_guard<std::mutex> lock(mutex);
    const QString fileName = ProgramFolder() + QStringLiteral("Config.ini");
    if (!ini || ini->FileName() != fileName)
        ini = std::make_unique<TIniFile>(fileName);
    return ini.get();
}

void TraceIfEnabled(const QString &text)
{
    TIniFile *ini = GetConfigIni();
    const QString value = ini->ReadString(QStringLiteral("Log"), QStringLiteral("BoLog"), QString());
    if (StrToIntDef(value, 0) != 0) {
        LogMessage(QStringLiteral("  ") + text);
        return;
    }
    // Switched off: make sure the key is there for the user to find, without a write per call.
    if (value != QStringLiteral("0"))
        ini->WriteString(QStringLiteral("Log"), QStringLiteral("BoLog"), QStringLiteral("0"));
}

void DebugTrace(const QString &) {}

void WriteBackServerKeys()
{
    try {
        TIniFile ini(ProgramFolder() + QStringLiteral("Config.ini"));
        const QString section = QStringLiteral("Server");
        ini.WriteStrings({
            {section, QStringLiteral("DbServerName"),
             ini.ReadString(section, QStringLiteral("DbServerName"), QStringLiteral("127.0.0.1"))},
            {section, QStringLiteral("DBServerIP"),
             ini.ReadString(section, QStringLiteral("DBServerIP"), QStringLiteral("127.0.0.1"))},
            {section, QStringLiteral("AppServerPort"),
             QString::number(ini.ReadInteger(section, QStringLiteral("AppServerPort"), 3611))},
        });
    } catch (...) {
    }
}
