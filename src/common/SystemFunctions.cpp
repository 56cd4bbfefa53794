/*
 * Answers questions about the operating system and the program's own files. It decodes the raw
 * Windows version, checks product types and compares major/minor versions. Registry queries are
 * delegated to the Registry helpers, and the PDF key is created at most once per process.
 */
#include "SystemFunctions.h"

#include "SystemInfo.h"

#include <QFileInfo>
#include <mutex>

#ifndef QELV_FILE_VERSION
#error "QELV_FILE_VERSION comes from the build (the project version)"
#endif

namespace {
std::once_flag pdfKeyOnce;
const char *const ownPrograms[] = {"QelvLetter", "Ulmo"};
} // namespace

bool IsWindows7()
{
    const quint32 raw = RawWindowsVersion();
    // The major version is in the low byte and the minor in the next byte, so 6.1 is the only
    // match.
    return (raw & 0xFF) == 6 && ((raw >> 8) & 0xFF) == 1;
}

bool IsWindows8()
{
    const quint32 raw = RawWindowsVersion();
    const quint32 minor = (raw >> 8) & 0xFF;
    return (raw & 0xFF) == 6 && (minor == 2 || minor == 3);
}

bool IsServerWindows()
{
    const TWindowsVersion version = WindowsVersion();
    // Version 5.2 counts as a server regardless of product type.
    if (version.Major == 5 && version.Minor == 2)
        return true;
    if (version.Major == 6)
        return version.ProductType == 2 || version.ProductType == 3;
    return false;
}

bool ProgIdRegistered(const QString &progId)
{
    return Registry::ProgIdRegistered(progId);
}

bool IsExcelInstalled()
{
    return ProgIdRegistered(QStringLiteral("Excel.Application"));
}

QString GetFileVersionText(const QString &filePath)
{
    const QFileInfo info(filePath);
    if (filePath.isEmpty() || !info.isFile())
        return QString();
    // Only files named in ownPrograms report the build version; any other existing file gives an
    // empty string.
    for (const char *name : ownPrograms)
        if (info.fileName() == QLatin1String(name))
            return QStringLiteral(QELV_FILE_VERSION);
    return QString();
}

QString GetSystemFolder()
{
    return QStringLiteral("/usr/bin");
}

bool VersionNotNewer(int majorA, int minorA, int majorB, int minorB)
{
    // A version of 0.0 is never newer than anything. Otherwise (2,9) against (3,0) gives true, and
    // (3,5) against (3,4) gives false.
    if (majorA == 0 && minorA == 0)
        return true;
    if (majorA != majorB)
        return majorA < majorB;
    return minorA <= minorB;
}

void RegisterFileAssociation()
{
}

void OpenPdfRegistryKey()
{
    // call_once makes repeated calls, even from several threads, create the key only once.
    std::call_once(pdfKeyOnce, [] {
        Registry::CreateKey(QStringLiteral("PDf"));
    });
}
