#pragma once
#include "MessageSink.h"

#include <QDialog>
#include <QFile>
#include <QtGlobal>

// QELV_MESSAGE_LOG names a file that receives every message box (caption, CR LF, text, a line
// "----") instead of showing it, and the caption of every modal form (answered rejected): the start
// tests run the programs offscreen with nobody to click.
class TUnattendedMessageSink : public TRecordingMessageSink {
public:
    explicit TUnattendedMessageSink(const QString &fileName) : FFileName(fileName) {}
    int MessageBox(const QString &text, const QString &caption, unsigned flags) override
    {
        QFile file(FFileName);
        if (file.open(QIODevice::Append))
            file.write((caption + QStringLiteral("\r\n") + text + QStringLiteral("\r\n----\r\n")).toUtf8());
        return TRecordingMessageSink::MessageBox(text, caption, flags);
    }
    int ExecDialog(QDialog *dialog) override
    {
        QFile file(FFileName);
        if (dialog && file.open(QIODevice::Append))
            file.write((dialog->windowTitle() + QStringLiteral("\r\n----\r\n")).toUtf8());
        return TRecordingMessageSink::ExecDialog(dialog);
    }

private:
    QString FFileName;
};

// Installs the unattended sink when QELV_MESSAGE_LOG is set; the sink lives until the program ends.
inline void InstallUnattendedSinkIfAsked()
{
    const QString fileName = qEnvironmentVariable("QELV_MESSAGE_LOG");
    if (fileName.isEmpty())
        return;
    static TUnattendedMessageSink sink(fileName);
    SetMessageSink(&sink);
}
