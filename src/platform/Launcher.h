#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <vector>

// Opens addresses in the browser and starts other programs. One replaceable object, so tests
// record what the program asked for instead of starting anything.
class TLauncher {
public:
    virtual ~TLauncher() = default;
    // A web address or a local file; false when nothing could open it. Qt's own note that it found no
    // program for the page stays off the terminal: the caller tells the user where the user looks.
    virtual bool OpenUrl(const QString &url);
    // Starts a program detached, with an argument list (never a shell string).
    virtual bool StartProgram(const QString &program, const QStringList &arguments = {},
                              const QString &workingFolder = {});
    // The same for upkeep done in the background: the program runs only when a processor is idle.
    virtual bool StartBackgroundProgram(const QString &program, const QStringList &arguments = {});

private:
    bool SpawnDetached(const QString &program, const QStringList &arguments, const QString &workingFolder);
};

// What OpenUrl hands the desktop for a text: an existing local file as a file URL, anything else as
// the address the user would have typed.
QUrl LaunchTarget(const QString &url);

// A program's name and its arguments as the argument vector posix_spawn takes, in the local 8-bit
// encoding; it lives as long as the object.
class TSpawnArguments {
public:
    TSpawnArguments(const QString &program, const QStringList &arguments);
    char *const *Argv() const { return FArgv.data(); }

private:
    std::vector<QByteArray> FTexts;
    std::vector<char *> FArgv;
};

// The page as the user knows it: a local file's path, otherwise the address.
QString PageName(const QString &url);

// Opens a page through the process-wide launcher; when nothing could open it, the notice installed
// by SetUnopenedPageNotice is given the page's name. A page that fails while no notice is installed
// (the start, before the main window) waits for the next notice to be installed.
bool OpenPage(const QString &url);
using TUnopenedPageNotice = std::function<void(const QString &page)>;
void SetUnopenedPageNotice(TUnopenedPageNotice notice);

// The process-wide launcher; a default one until SetLauncher installs another.
TLauncher *Launcher();
// Installs a launcher (tests); nullptr puts the default back. The caller keeps ownership.
void SetLauncher(TLauncher *launcher);

// Records every request and starts nothing (tests).
class TRecordingLauncher : public TLauncher {
public:
    bool OpenUrl(const QString &url) override
    {
        Urls << url;
        return Answer;
    }
    bool StartProgram(const QString &program, const QStringList &arguments = {},
                      const QString &workingFolder = {}) override
    {
        Programs << (QStringList{program} + arguments).join(QLatin1Char(' '));
        (void)workingFolder;
        return Answer;
    }
    bool StartBackgroundProgram(const QString &program, const QStringList &arguments = {}) override
    {
        return StartProgram(program, arguments);
    }
    QStringList Urls;
    QStringList Programs;   // program and its arguments, one line each
    bool Answer = true;
};
