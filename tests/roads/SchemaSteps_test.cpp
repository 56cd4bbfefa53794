#include "OutsideReaders.h"
#include "RoadProgram.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// A schema step runs once: a start on a database whose step 41 is done (its marker row says so) does
// not make the waybill query's record-number index again. To see that from outside, the index is
// dropped between two starts with isql-fb: a start that ran the step again would bring it back in the
// catalogue. The version rows and the step's marker row stay as they were.
TEST(SchemaSteps, AStartDoesNotRunADoneStepAgain)
{
    TRoadProgram program;
    ASSERT_TRUE(program.Start());
    program.Close();
    const QString database = program.File(QStringLiteral("db/QELV_DATA3.FDB"));
    ASSERT_EQ(RecordNumberIndex(database), QStringLiteral("PP_EXT_LETTER 1 ID"));
    const QString dropped = RunIsql(database, QStringLiteral("drop index PP_EXT_LETTER_ID_DESC;\ncommit;\n"));
    ASSERT_EQ(RecordNumberIndex(database), QString()) << dropped.toStdString();
    const QString rows = QStringLiteral(
        "select VER from PP_VER order by VER;\n"
        "select CONFIGID, CONFIG_IVALUE from PP_CONFIG where CONFIGID = 41;\n");
    const QString before = RunIsql(database, rows);
    ASSERT_TRUE(before.contains(QLatin1String("CONFIG_IVALUE"))) << before.toStdString();

    ASSERT_TRUE(program.Start());
    program.Close();
    EXPECT_EQ(RecordNumberIndex(database), QString()) << "the start ran step 41 again";
    EXPECT_EQ(RunIsql(database, rows), before);
}
