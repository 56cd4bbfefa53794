#include "IniFile.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Both programs start offscreen in a fresh program folder, close their main window and end with 0.
TEST(Programs, StartAndEndCleanly)
{
    for (const char *program : {"QelvLetter", "Ulmo"}) {
        QTemporaryDir home;
        QByteArray output;
        const int code = RunProgram(BuildProgramFolder() + program, {}, {}, &output, 60000,
                                    {"QELV_HOME=" + home.path(), "QELV_AUTOCLOSE_MS=300", "QT_QPA_PLATFORM=offscreen"});
        EXPECT_EQ(code, 0) << program << ": " << output.constData();
        if (QString::fromLatin1(program) == "QelvLetter") {
            TIniFile ini(home.path() + "/Config.ini");
            EXPECT_EQ(ini.ReadString("Server", "DbServerName", ""), "127.0.0.1");
            EXPECT_EQ(ini.ReadString("Server", "DBServerIP", ""), "127.0.0.1");
            EXPECT_EQ(ini.ReadInteger("Server", "AppServerPort", 0), 3611);
        }
    }
}
