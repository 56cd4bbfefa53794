#pragma once
#include "MessageSink.h"

#include <QString>

class QWidget;

// The program's message boxes. All of them go through MessageSink(), with the Windows flags
// (MB_ICONERROR, MB_YESNO, ...) and answers (IDOK, IDYES, IDNO).

// Shows a box (the owner is not used). With addTime, boxes whose flags hold the error bit 0x10
// (error and warning boxes) get CR LF CR LF "本机时间:" and the local date and time appended.
int ShowMessageBoxEx(QWidget *owner, const QString &text, const QString &caption, unsigned flags, bool addTime);
// Caption "提示", warning icon; copyHint puts "Ctrl+C 拷贝以下信息:" and a blank line before the text.
void ShowWarning(const QString &text, bool copyHint = false, bool addTime = false);
// Caption "错误", error icon.
void ShowError(const QString &text, bool copyHint = false, bool addTime = false);
// Caption "信息", information icon; the time is never added.
void ShowInfo(const QString &text, bool copyHint = false, bool addTime = false);
// Yes/No question, caption "请选择    "; with defaultYes false, No is the default button.
bool AskYesNo(const QString &text, bool defaultYes = true);
// "确定要" + what + "?" (or "确定要删除?" for a blank what), caption "提示:", No as default, top-most.
bool ConfirmDelete(const QString &what);
// The same question under the name the memory-dataset routines use.
bool ConfirmDeletePrompt(const QString &what);
