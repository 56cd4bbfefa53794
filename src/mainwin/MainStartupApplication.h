#pragma once
#include <QApplication>
#include <QStringList>
#include <functional>
#include <memory>

class TFrmMain;

// The program's application object: an exception that escapes an event handler is handed to
// OnException (logged) and dropped, so the program runs on as its message loop would.
class TQelvApplication : public QApplication {
    Q_OBJECT
public:
    TQelvApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
    std::function<void(const QString &message)> OnException;
};

// Starts attaching the main and the area database on threads of their own, first thing in main(),
// so the engine loads while the window is built; the start's open steps take the attachments.
void AttachDatabasesAhead();
// The start of QelvLetter in its order, shared by main() and the tests that drive the real window.
// Before the main window exists: what replaces killed part-way left removed, the windows' style,
// cursors, stand-ins, keys written back, the launch count.
void PrepareProgramStart();
// Creates the main window's content (then runs created, when given), loads the area file, shows it
// maximized and fills the template tree. Throws EProgramExit when the start must end.
void StartMainWindow(TFrmMain &window, const std::function<void()> &created = {});
// After the main window is gone: the databases are closed (side by side) and the cursors released. The engine stays
// up (a process that starts the window again opens them again); main() shuts it down.
void EndProgramRun();

// One run of QelvLetter on the process's application object, as main() runs it after attaching the
// databases ahead: the start's steps, the main window built and shown with the exceptions of its
// handlers going to the user's error box, and at the end the window gone and the databases closed.
// main() runs the event loop in between; the tests that drive the real window run its events.
class TQelvLetterRun {
public:
    explicit TQelvLetterRun(const QStringList &arguments);
    ~TQelvLetterRun();
    TQelvLetterRun(const TQelvLetterRun &) = delete;
    TQelvLetterRun &operator=(const TQelvLetterRun &) = delete;
    // False when the start ended the program; ExitCode then holds its code.
    bool Start();
    TFrmMain *Window() const { return FWindow.get(); }
    int ExitCode = 0;

private:
    QStringList FArguments;
    std::unique_ptr<TFrmMain> FWindow;
};
