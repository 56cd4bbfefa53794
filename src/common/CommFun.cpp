/*
 * Makes control IDs by taking the text digest of a new GUID's text and returning it as upper-case
 * hexadecimal, and builds the framework version label from the program file's version. It passes
 * wait-window calls straight through, and hands out one shared instance that is created on first
 * use.
 */
#include "CommFun.h"

#include "AppFolder.h"
#include "CodePage.h"
#include "Md5Digest.h"
#include "SystemFunctions.h"
#include "WaitFrmUtils.h"
#include "WenkComm.h"

#include <memory>
#include <mutex>

namespace {
// An empty GUID text gives an empty ID, so a failed GUID reaches callers as an empty ID and not as
// the digest of nothing.
QString ControlIdOf(const QString &guidText)
{
    if (guidText.isEmpty())
        return QString();
    return Md5DigestToHex(Md5DigestOfText(guidText)).toUpper();
}

QString NewGuidText()
{
    QUuid guid;
    NewGuid(guid);
    // A null GUID becomes empty text, which ControlIdOf then passes on as an empty ID.
    return guid.isNull() ? QString() : GuidToText(guid);
}
} // namespace

TCommFun::TCommFun() = default;
TCommFun::~TCommFun() = default;

QByteArray TCommFun::GetID()
{
    // Through the code page and back, as the ID always was (a GUID text is plain ASCII).
    return ControlIdOf(FromCodePage(ToCodePage(NewGuidText()))).toLatin1();
}

QString TCommFun::GetStrID()
{
    return ControlIdOf(NewGuidText());
}

QString TCommFun::FrameVer() const
{
    return QStringLiteral(" 框架版本:") + GetFileVersionText(ProgramFilePath());
}

void TCommFun::ShowWait(const QString &message)
{
    ShowWaitWindow(message);
}

void TCommFun::UpdateWait(const QString &message)
{
    UpdateWaitWindow(message);
}

void TCommFun::HideWait()
{
    HideWaitWindow();
}

TCommFun *GetCommFun()
{
    static std::unique_ptr<TCommFun> commFun;
    static std::once_flag once;
    // call_once creates the instance only once, even when the first calls race. The static
    // unique_ptr frees it at program end.
    std::call_once(once, [] { commFun = std::make_unique<TCommFun>(); });
    return commFun.get();
}
