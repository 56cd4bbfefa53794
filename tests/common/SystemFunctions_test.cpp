/*
 * Tests the Windows version predicates against versions injected with SetWindowsVersionForTest,
 * and the major-then-minor version comparison. It also tests the file version, system folder and
 * registry functions as this build provides them. The injected version is reset at the end of the
 * first test so later tests see the default.
 */
#include "SystemFunctions.h"
#include "SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SystemFunctions, WindowsVersionTests)
{
    static const struct {
        int major, minor, productType;
        bool windows7, windows8, server;
    } cases[] = {
        {10, 0, 1, false, false, false},   // the default: a 10.0 workstation
        {10, 0, 3, false, false, false},   // major 10 is never a server here
        {6, 1, 1, true, false, false},
        {6, 1, 3, true, false, true},
        {6, 2, 1, false, true, false},
        {6, 3, 2, false, true, true},      // domain controller
        {6, 0, 1, false, false, false},
        {5, 2, 1, false, false, true},     // 5.2 always counts as a server
        {5, 1, 1, false, false, false},
    };
    // Each case replaces the version the predicates see: 6.1 is Windows 7, 6.2 and 6.3 count as
    // Windows 8, and for 6.x a product type other than 1 counts as a server.
    for (const auto &c : cases) {
        TWindowsVersion version;
        version.Major = c.major;
        version.Minor = c.minor;
        version.ProductType = c.productType;
        SetWindowsVersionForTest(version);
        EXPECT_EQ(IsWindows7(), c.windows7) << c.major << "." << c.minor;
        EXPECT_EQ(IsWindows8(), c.windows8) << c.major << "." << c.minor;
        EXPECT_EQ(IsServerWindows(), c.server) << c.major << "." << c.minor << " type " << c.productType;
    }
    // Resetting returns to the default 10.0 workstation, which is not Windows 7.
    ResetWindowsVersionForTest();
    EXPECT_FALSE(IsWindows7());
}

TEST(SystemFunctions, VersionNotNewer)
{
    static const struct {
        int majorA, minorA, majorB, minorB;
        bool notNewer;
    } cases[] = {
        {0, 0, 1, 0, true},    // 0.0 is never newer
        {0, 0, 0, 0, true},
        {1, 2, 1, 2, true},
        {1, 3, 1, 2, false},
        {1, 1, 1, 2, true},
        {2, 0, 1, 9, false},   // major first
        {1, 9, 2, 0, true},
        {0, 1, 0, 0, false},
    };
    // The first version is compared with the second by major, then minor: 2.0 is newer than 1.9
    // despite the smaller minor, and 0.1 is newer than 0.0.
    for (const auto &c : cases)
        EXPECT_EQ(VersionNotNewer(c.majorA, c.minorA, c.majorB, c.minorB), c.notNewer)
            << c.majorA << "." << c.minorA << " vs " << c.majorB << "." << c.minorB;
}

TEST(SystemFunctions, FilesRegistryAndFolders)
{
    QTemporaryDir dir;
    // The files are created empty, so any version text they report comes from the name alone.
    for (const char *name : {"QelvLetter", "Ulmo", "Other"})
        QFile(dir.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    EXPECT_EQ(GetFileVersionText(dir.filePath(QStringLiteral("QelvLetter"))), QStringLiteral("5.0.3.0"));
    EXPECT_EQ(GetFileVersionText(dir.filePath(QStringLiteral("Ulmo"))), QStringLiteral("5.0.3.0"));
    EXPECT_EQ(GetFileVersionText(dir.filePath(QStringLiteral("Other"))), QString());
    EXPECT_EQ(GetFileVersionText(dir.filePath(QStringLiteral("missing/QelvLetter"))), QString());
    EXPECT_EQ(GetSystemFolder(), QStringLiteral("/usr/bin"));

    EXPECT_FALSE(IsExcelInstalled());
    // Registering the Excel ProgId makes IsExcelInstalled true, and unregistering it makes it
    // false again.
    Registry::RegisterProgId(QStringLiteral("Excel.Application"));
    EXPECT_TRUE(IsExcelInstalled());
    EXPECT_TRUE(ProgIdRegistered(QStringLiteral("Excel.Application")));
    Registry::UnregisterProgId(QStringLiteral("Excel.Application"));
    EXPECT_FALSE(IsExcelInstalled());

    EXPECT_FALSE(Registry::KeyExists(QStringLiteral("PDf")));
    // Opening the PDF key twice must not fail, and afterwards the key "PDf" exists.
    OpenPdfRegistryKey();
    OpenPdfRegistryKey();
    EXPECT_TRUE(Registry::KeyExists(QStringLiteral("PDf")));
    // Nothing is checked after this call; the test only requires it to return.
    RegisterFileAssociation();
}
