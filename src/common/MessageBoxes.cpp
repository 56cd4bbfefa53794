/*
 * Builds the caption, flags and text for each kind of message box and passes them to
 * ShowMessageBoxEx, the only place here that calls MessageSink()->MessageBox. The copy hint, when
 * asked for, goes before the text and the time after it.
 */
#include "MessageBoxes.h"

#include "ProgramClock.h"

namespace {
const QString CopyHint = QStringLiteral("Ctrl+C 拷贝以下信息:\r\n\r\n");

QString WithCopyHint(const QString &text, bool copyHint)
{
    return copyHint ? CopyHint + text : text;
}
} // namespace

int ShowMessageBoxEx(QWidget *, const QString &text, const QString &caption, unsigned flags, bool addTime)
{
    QString shown = text;
    // A bit test: MB_ICONWARNING (0x30) contains the 0x10 bit of MB_ICONERROR, while
    // MB_ICONINFORMATION (0x40) and MB_ICONQUESTION (0x20) do not.
    if (addTime && (flags & MB_ICONERROR))
        shown += QStringLiteral("\r\n\r\n本机时间:") + ProgramNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return MessageSink()->MessageBox(shown, caption, flags);
}

void ShowWarning(const QString &text, bool copyHint, bool addTime)
{
    ShowMessageBoxEx(nullptr, WithCopyHint(text, copyHint), QStringLiteral("提示"), MB_ICONWARNING, addTime);
}

void ShowError(const QString &text, bool copyHint, bool addTime)
{
    ShowMessageBoxEx(nullptr, WithCopyHint(text, copyHint), QStringLiteral("错误"), MB_ICONERROR, addTime);
}

void ShowInfo(const QString &text, bool copyHint, bool addTime)
{
    ShowMessageBoxEx(nullptr, WithCopyHint(text, copyHint), QStringLiteral("信息"), MB_ICONINFORMATION, addTime);
}

bool AskYesNo(const QString &text, bool defaultYes)
{
    const unsigned flags = MB_YESNO | MB_ICONQUESTION | (defaultYes ? MB_DEFBUTTON1 : MB_DEFBUTTON2);
    // True only for IDYES; any other answer counts as No.
    return ShowMessageBoxEx(nullptr, text, QStringLiteral("请选择    "), flags, false) == IDYES;
}

bool ConfirmDelete(const QString &what)
{
    // A what of only spaces counts as blank; otherwise it is used untrimmed.
    const QString question = what.trimmed().isEmpty() ? QStringLiteral("确定要删除?")
                                                      : QStringLiteral("确定要") + what + QStringLiteral("?");
    return ShowMessageBoxEx(nullptr, question, QStringLiteral("提示:"),
                            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST, false) == IDYES;
}

bool ConfirmDeletePrompt(const QString &what)
{
    return ConfirmDelete(what);
}
