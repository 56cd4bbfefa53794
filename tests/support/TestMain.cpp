#include "PrivateCups.h"
#include "TextLocale.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>

// A test folder whose tests need the program's own application object links a definition; the
// others get a plain QApplication.
QApplication *NewTestApplication(int &argc, char **argv) __attribute__((weak));

// Every test binary runs offscreen, with a registry stand-in of its own.
int main(int argc, char **argv)
{
    // No test sees the machine's printers, nor reaches its print service or a server its settings
    // name: libcups answers as on a machine that names none, unless a test starts a scheduler of its own.
    if (!LeaveMachinePrintService()) {
        std::fprintf(stderr, "the test cannot be kept from the machine's print service: %s\n",
                     MachinePrintServiceError().c_str());
        return 1;
    }
    // Under a C locale the tests read and write text as the programs do, isql-fb among them.
    UseUtf8WhenLocaleIsC();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir registryDir;
    if (qEnvironmentVariableIsEmpty("QELV_REGISTRY"))
        qputenv("QELV_REGISTRY", (registryDir.path() + "/registry.ini").toLocal8Bit());
    // Qt warns on every start without a runtime folder; the tests get a private one.
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    // Qt's own settings (the file dialogs' history in QtProject.conf) and those of the programs a test
    // starts go to a folder of the run's own, never to the user's configuration.
    QTemporaryDir configDir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configDir.path()));
    // The engine's lock files go to a folder of this run's own, removed when it ends; isql-fb and the
    // programs a test starts inherit it and so share the locks of the test's own database opens.
    QTemporaryDir lockDir;
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lockDir.path()));
    QTemporaryDir cupsHome;
    qputenv("HOME", QFile::encodeName(cupsHome.path()));
    qputenv("CUPS_SERVERROOT", QFile::encodeName(cupsHome.path()));
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    UseNoPrinter();
    const std::unique_ptr<QApplication> app(NewTestApplication ? NewTestApplication(argc, argv)
                                                               : new QApplication(argc, argv));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
