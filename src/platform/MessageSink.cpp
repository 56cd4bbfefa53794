/*
 * Routes the program's questions to the user (message boxes, text prompts, file and folder
 * choosers, modal dialogs) through one replaceable sink: MessageSink() returns the one installed
 * by SetMessageSink, or else a shared Qt sink. TQtMessageSink turns the MB_ flags into a
 * QMessageBox: the icon comes from bits 0xF0, the button set from bits 0x0F and the default button
 * from bits 8-9. The clicked button is then mapped back to its ID value. TRecordingMessageSink
 * shows nothing: it appends every request to Requests and answers from the queued BoxAnswers and
 * TextAnswers, so tests can check what was asked.
 */
#include "MessageSink.h"

#include "PlainText.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {
// Nothing here deletes it; null means the default Qt sink answers.
TMessageSink *currentSink = nullptr;

TMessageSink &DefaultSink()
{
    // Created on the first call, then shared by every caller while no sink is installed.
    static TQtMessageSink sink;
    return sink;
}

// The real box copies its caption and text on Ctrl+C, as the copy hints of the error boxes promise.
class TCopyableMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    // Only one of the buttons ends the box: Esc and the close box do nothing. Qt would take 否 for
    // them, and for "是否保存修改?" 否 throws the work away.
    bool AnswerRequired = false;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Puts "caption\r\ntext" on the clipboard and swallows the key, so the base box does not
        // handle it too.
        if (event->matches(QKeySequence::Copy)) {
            QApplication::clipboard()->setText(windowTitle() + "\r\n" + text());
            return;
        }
        // Esc is swallowed only when no button may be taken for it; otherwise Qt maps it to a
        // button.
        if (AnswerRequired && event->matches(QKeySequence::Cancel))
            return;
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent *event) override
    {
        if (AnswerRequired) {
            // Ignoring the event keeps the box open until a button is pressed.
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};
} // namespace

TMessageSink *MessageSink()
{
    return currentSink ? currentSink : &DefaultSink();
}

void SetMessageSink(TMessageSink *sink)
{
    currentSink = sink;
}

QString ToQtFileFilter(const QString &filter)
{
    // Descriptions and masks alternate, joined by '|'. For example, "文本|*.txt;*.csv|全部|*.*"
    // becomes "文本 (*.txt *.csv);;全部 (*.*)". A trailing description with no masks is dropped,
    // because the loop needs a whole pair.
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts.at(i + 1);
        masks.replace(';', ' ');
        out << parts.at(i) + " (" + masks + ")";
    }
    return out.join(QStringLiteral(";;"));
}

int TQtMessageSink::MessageBox(const QString &text, const QString &caption, unsigned flags)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // A value that matches none of the icon flags leaves the box without an icon.
    switch (flags & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    // A box's text often carries what came from outside (a printer's name, a file, a cell): shown as written.
    TCopyableMessageBox box(icon, caption, QString(), QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    if (flags & MB_TOPMOST)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    struct TButton { QMessageBox::StandardButton Button; int Id; };
    std::vector<TButton> buttons;
    // Any other set, including zero, gives a single OK button.
    switch (flags & 0x0F) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}}; break;
    case MB_YESNOCANCEL: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    for (const TButton &b : buttons)
        box.addButton(b.Button);
    // As the platform's own boxes: a box can be dismissed only when it offers 取消 (which dismissing
    // answers) or has a single button.
    const auto cancel = std::find_if(buttons.begin(), buttons.end(), [](const TButton &b) { return b.Id == IDCANCEL; });
    // For example, MB_YESNO has no 取消 and two buttons, so an answer is required. MB_OKCANCEL and a
    // lone OK can both be dismissed.
    box.AnswerRequired = cancel == buttons.end() && buttons.size() > 1;
    // The index counts from the first button. For example, 0x100 makes the second button the
    // default. An index past the set leaves Qt's own choice.
    const size_t defIndex = (flags >> 8) & 0x3;
    if (defIndex < buttons.size())
        box.setDefaultButton(buttons[defIndex].Button);
    box.exec();
    // When the box was ended without a click, clickedButton gives no button, so no entry matches
    // below.
    const auto clicked = box.standardButton(box.clickedButton());
    for (const TButton &b : buttons)
        if (b.Button == clicked)
            return b.Id;
    // Dismissing the box counts as 取消.
    if (cancel != buttons.end())
        return cancel->Id;
    // A box with one button answers with that button, however it was closed.
    if (buttons.size() == 1)
        return buttons.front().Id;
    // Only ended from outside (the program closing its windows): nothing was agreed to.
    for (const TButton &b : buttons)
        if (b.Id == IDNO || b.Id == IDABORT)
            return b.Id;
    return buttons.front().Id;
}

bool TQtMessageSink::InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    // The prompt is shown as written, as a box's text is. Qt's dialog offers no format of its own: its
    // label is made empty first, then made plain, before the prompt reaches it.
    dialog.setLabelText(QString());
    MakePlain(dialog.findChild<QLabel *>());
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

QString TQtMessageSink::OpenFileName(const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, ToQtFileFilter(filter));
}

QString TQtMessageSink::SaveFileName(const QString &caption, const QString &fileName, const QString &filter)
{
    // The program asks its own overwrite questions where it has them.
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, fileName, ToQtFileFilter(filter), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString TQtMessageSink::SelectFolder(const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, folder);
}

int TQtMessageSink::ExecDialog(QDialog *dialog)
{
    // A null dialog answers 0 and nothing is shown.
    return dialog ? dialog->exec() : 0;
}

int TRecordingMessageSink::MessageBox(const QString &text, const QString &caption, unsigned flags)
{
    // The box is recorded before it is answered, so BoxTexts and LastBox see it even when an
    // answer was queued.
    Requests.push_back({QStringLiteral("box"), text, caption, flags, nullptr});
    if (!BoxAnswers.empty()) {
        const int answer = BoxAnswers.front();
        BoxAnswers.pop_front();
        return answer;
    }
    // With no queued answer the agreeing one is given: IDYES for the yes/no sets, otherwise IDOK.
    const unsigned set = flags & 0x0F;
    return (set == MB_YESNO || set == MB_YESNOCANCEL) ? IDYES : IDOK;
}

namespace {
bool TakeText(std::deque<QString> &answers, QString &value)
{
    if (answers.empty())
        return false;
    const QString answer = answers.front();
    answers.pop_front();
    // A lone escape character in the queue stands for the user cancelling. It is used up all the
    // same, and value stays as it was.
    if (answer == QStringLiteral("\x1b"))
        return false;
    value = answer;
    return true;
}
} // namespace

bool TRecordingMessageSink::InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    Requests.push_back({QStringLiteral("input"), prompt, caption, 0, nullptr});
    return TakeText(TextAnswers, value);
}

QString TRecordingMessageSink::OpenFileName(const QString &caption, const QString &folder, const QString &filter)
{
    // Text holds the folder and the filter joined by '|', so a test can check both.
    Requests.push_back({QStringLiteral("open"), folder + "|" + filter, caption, 0, nullptr});
    QString value;
    // An empty result means cancelled or nothing queued, as an empty result from the Qt file
    // dialogs does.
    return TakeText(TextAnswers, value) ? value : QString();
}

QString TRecordingMessageSink::SaveFileName(const QString &caption, const QString &fileName, const QString &filter)
{
    Requests.push_back({QStringLiteral("save"), fileName + "|" + filter, caption, 0, nullptr});
    QString value;
    return TakeText(TextAnswers, value) ? value : QString();
}

QString TRecordingMessageSink::SelectFolder(const QString &caption, const QString &folder)
{
    Requests.push_back({QStringLiteral("folder"), folder, caption, 0, nullptr});
    QString value;
    return TakeText(TextAnswers, value) ? value : QString();
}

int TRecordingMessageSink::ExecDialog(QDialog *dialog)
{
    // The dialog's title and pointer are kept. DialogHandler decides the result if one is set,
    // otherwise 0.
    Requests.push_back({QStringLiteral("dialog"), dialog ? dialog->windowTitle() : QString(), QString(), 0, dialog});
    if (DialogHandler)
        return DialogHandler(dialog);
    return 0;
}

QStringList TRecordingMessageSink::BoxTexts() const
{
    QStringList out;
    // Texts come out in the order the boxes were asked; other kinds of request are skipped.
    for (const TRequest &r : Requests)
        if (r.Kind == QStringLiteral("box"))
            out << r.Text;
    return out;
}

const TRecordingMessageSink::TRequest *TRecordingMessageSink::LastBox() const
{
    // Searching from the end finds the most recent box. The pointer stays valid only until
    // Requests next grows or is cleared.
    for (auto it = Requests.rbegin(); it != Requests.rend(); ++it)
        if (it->Kind == QStringLiteral("box"))
            return &*it;
    return nullptr;
}
