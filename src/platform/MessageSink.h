#pragma once
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class QDialog;
class QWidget;

// Windows message-box flags and answers keep their values: callers and tests speak them.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONASTERISK = 0x40,
    MB_DEFBUTTON1 = 0x0,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_APPLMODAL = 0x0,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
    MB_TOPMOST = 0x40000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Everything modal goes through one sink: message boxes, input boxes, file dialogs and modal forms.
// The programs install the Qt sink; tests install a recording one that answers from a script.
class TMessageSink {
public:
    virtual ~TMessageSink() = default;
    virtual int MessageBox(const QString &text, const QString &caption, unsigned flags) = 0;
    // Returns false when cancelled; value holds the default on entry.
    virtual bool InputQuery(const QString &caption, const QString &prompt, QString &value) = 0;
    // Empty text when cancelled. filter uses the "名称|*.ext|..." form of the program's dialogs.
    virtual QString OpenFileName(const QString &caption, const QString &folder, const QString &filter) = 0;
    virtual QString SaveFileName(const QString &caption, const QString &fileName, const QString &filter) = 0;
    virtual QString SelectFolder(const QString &caption, const QString &folder) = 0;
    // Shows a modal form and returns its result code (QDialog::Accepted = 1, Rejected = 0).
    virtual int ExecDialog(QDialog *dialog) = 0;
};

TMessageSink *MessageSink();
// Installs a sink (the caller keeps ownership); nullptr restores the default Qt sink.
void SetMessageSink(TMessageSink *sink);

// The real sink: Qt dialogs, parented to the active window.
class TQtMessageSink : public TMessageSink {
public:
    int MessageBox(const QString &text, const QString &caption, unsigned flags) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override;
    QString OpenFileName(const QString &caption, const QString &folder, const QString &filter) override;
    QString SaveFileName(const QString &caption, const QString &fileName, const QString &filter) override;
    QString SelectFolder(const QString &caption, const QString &folder) override;
    int ExecDialog(QDialog *dialog) override;
};
// "名称|*.a;*.b|其他|*.*" -> "名称 (*.a *.b);;其他 (*.*)"
QString ToQtFileFilter(const QString &filter);

// A sink for tests: records every request and answers from queued replies (defaults when empty).
class TRecordingMessageSink : public TMessageSink {
public:
    struct TRequest {
        QString Kind;      // "box", "input", "open", "save", "folder", "dialog"
        QString Text;
        QString Caption;
        unsigned Flags = 0;
        QDialog *Dialog = nullptr;
    };
    std::vector<TRequest> Requests;
    std::deque<int> BoxAnswers;             // default IDOK, or IDYES for MB_YESNO boxes
    std::deque<QString> TextAnswers;        // for input boxes and file dialogs; "\x1b" cancels
    // Called with the dialog before it would be shown; returns the result code.
    std::function<int(QDialog *)> DialogHandler;

    int MessageBox(const QString &text, const QString &caption, unsigned flags) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override;
    QString OpenFileName(const QString &caption, const QString &folder, const QString &filter) override;
    QString SaveFileName(const QString &caption, const QString &fileName, const QString &filter) override;
    QString SelectFolder(const QString &caption, const QString &folder) override;
    int ExecDialog(QDialog *dialog) override;

    QStringList BoxTexts() const;
    const TRequest *LastBox() const;
};

// Installs a sink for the lifetime of the guard.
class TMessageSinkGuard {
public:
    explicit TMessageSinkGuard(TMessageSink *sink) : FPrevious(MessageSink()) { SetMessageSink(sink); }
    ~TMessageSinkGuard() { SetMessageSink(FPrevious); }
private:
    TMessageSink *FPrevious;
};
