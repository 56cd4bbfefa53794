#pragma once
#include "Launcher.h"
#include "OutsideReaders.h"
#include "RoadInput.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

class TFrmMain;
class TQelvLetterRun;

// The user's folders of the test process (registry stand-in, desktop data, the log writer's
// folder): one temporary folder for the whole run, set before the first use. The offscreen
// platform's notes about window calls it cannot honour are kept out of the test log.
const QTemporaryDir &UserFolders();

// QelvLetter started in this process the way main() starts it (the databases attached ahead, the
// program's run with its application object), on a fresh copy of the built program folder, with the
// real message boxes and dialogs (answered with the road helpers), a recording launcher (nothing
// opens a browser) and the program clock pinned to `Now`.
class TRoadProgram {
public:
    // launchesBefore: the starts update.ini has counted (the first two open the product page).
    explicit TRoadProgram(int launchesBefore = 2);
    ~TRoadProgram();                     // closes a window still open; the folder goes
    // Starts the program on the folder (again after Close); false when the start ended.
    bool Start();
    // The main window's close box; true when the window closed. The questions it asks go to the
    // answers the road armed.
    bool CloseWindow();
    // Ends the run as a user does: the close box, and "关闭程序" when the backup reminder asks;
    // then the run ends as main() ends it after its loop, so outside readers can open the databases.
    void Close();
    TFrmMain *Window() const;
    QString Folder() const;              // ends with "/"
    QString File(const QString &relative) const;
    // The newest PDF the program wrote under print/; empty when none.
    QString NewestPdf() const;
    // The PDFs under print/, by name.
    QStringList PdfFiles() const;

    TRecordingLauncher Launcher;
    QDateTime Now{QDate(2026, 3, 31), QTime(10, 0)};
    qint64 Ticks = 100000;
    int ExitCode = -1;                   // the code of an ended start

private:
    void EndRun();

    const QTemporaryDir &FUsers = UserFolders();
    QTemporaryDir FFolder;
    std::unique_ptr<TQelvLetterRun> FRun;
};
