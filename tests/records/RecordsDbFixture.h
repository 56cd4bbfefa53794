#pragma once
#include "ConfigRows.h"
#include "FireBirdDb.h"
#include "MainDbProvider.h"
#include "MessageSink.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

// A records window's test: a copy of the built databases as the program folder, the main database
// open with the in-program provider, and message boxes recorded.
class RecordsDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QELV_HOME", Folder.Path().toUtf8());
        InstallMainDbProvider();
        OpenMainDatabase("db\\QELV_DATA3.FDB");
    }
    void TearDown() override
    {
        FreeConfigQuery();
        CloseMainDatabase();
        UninstallMainDbProvider();
        qunsetenv("QELV_HOME");
    }
    // Rows of selects through isql-fb after the connection closed, one text per row (its values
    // joined with "|", NULL as "<null>").
    QStringList Isql(const QString &sql)
    {
        FreeConfigQuery();
        CloseMainDatabase();
        const QString out = RunIsql(Folder.File("db/QELV_DATA3.FDB"), "set list on;\n" + sql);
        OpenMainDatabase("db\\QELV_DATA3.FDB");
        QStringList rows;
        QStringList values;
        static const QRegularExpression field("^\\S+ ?(.*)$");
        for (QString line : out.split('\n')) {
            line.remove('\r');
            if (line.trimmed().isEmpty()) {
                if (!values.isEmpty())
                    rows << values.join('|');
                values.clear();
                continue;
            }
            values << field.match(line).captured(1).trimmed();
        }
        if (!values.isEmpty())
            rows << values.join('|');
        return rows;
    }

    TTempProgramFolder Folder{true};
    TRecordingMessageSink Sink;
    TMessageSinkGuard Guard{&Sink};
};
