#include "ConfigIni.h"

#include "AppFolder.h"
#include "FileLog.h"
#include "FormatSettings.h"
#include "MessageSink.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <memory>
#include <mutex>

namespace {

std::mutex untoldMutex;
QStringList untoldFailures;   // failures met since the user was last told, each once

// One message box for the failures a burst of writes met (a settings save writes many keys), shown
// by the window thread whichever thread wrote.
void TellUserLater(const QString &text)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    {
        std::lock_guard<std::mutex> lock(untoldMutex);
        if (untoldFailures.contains(text))
            return;
        untoldFailures << text;
        if (untoldFailures.size() > 1)
            return;   // the box is asked for already
    }
    QMetaObject::invokeMethod(application, [] {
        QStringList failures;
        {
            std::lock_guard<std::mutex> lock(untoldMutex);
            failures.swap(untoldFailures);
        }
        MessageSink()->MessageBox(failures.join(QStringLiteral("\r\n")), QStringLiteral("错误"), MB_ICONERROR);
    }, Qt::QueuedConnection);
}

// The user's words for each kind of INI failure, ahead of the file's name and the reason.
const struct {
    TIniFailure Failure;
    const char16_t *Text;
} FailureTexts[] = {
    {TIniFailure::Read, u"读取配置文件失败: "},
    {TIniFailure::Write, u"写入配置文件失败: "},
    {TIniFailure::WrittenUnconfirmed, u"配置已写入，但未能确认已保存到磁盘(断电后可能恢复为旧的配置): "},
};

void LogIniFailure(TIniFailure failure, const QString &fileName, const QString &reason)
{
    QString text;
    for (const auto &row : FailureTexts)
        if (row.Failure == failure)
            text = QString::fromUtf16(row.Text);
    text += fileName + QStringLiteral(": ") + reason;
    LogError(text);
    TellUserLater(text);
}

// Every program that reads its settings through this unit also gets failed INI reads and writes in
// its error log.
[[maybe_unused]] const bool IniFailuresLogged = (SetIniFailureReporter(LogIniFailure), true);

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
    TIniReadFailures failures;
    const QString value = ini->ReadString(QStringLiteral("Log"), QStringLiteral("BoLog"), QString());
    if (StrToIntDef(value, 0) != 0) {
        LogMessage(QStringLiteral("  ") + text);
        return;
    }
    // Switched off: make sure the key is there for the user to find, without a write per call.
    if (value != QStringLiteral("0") && !failures.Any())
        ini->WriteString(QStringLiteral("Log"), QStringLiteral("BoLog"), QStringLiteral("0"));
}

void DebugTrace(const QString &) {}

void WriteBackServerKeys()
{
    try {
        TIniFile ini(ProgramFolder() + QStringLiteral("Config.ini"));
        const QString section = QStringLiteral("Server");
        TIniReadFailures failures;
        const std::vector<TIniValue> values = {
            {section, QStringLiteral("DbServerName"),
             ini.ReadString(section, QStringLiteral("DbServerName"), QStringLiteral("127.0.0.1"))},
            {section, QStringLiteral("DBServerIP"),
             ini.ReadString(section, QStringLiteral("DBServerIP"), QStringLiteral("127.0.0.1"))},
            {section, QStringLiteral("AppServerPort"),
             QString::number(ini.ReadInteger(section, QStringLiteral("AppServerPort"), 3611))},
        };
        // Defaults in place of values that could not be read would replace the stored ones.
        if (!failures.Any())
            ini.WriteStrings(values);
    } catch (...) {
    }
}
