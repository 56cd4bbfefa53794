/*
 * Checks that running the Python generator over the installed Unihan readings file gives exactly
 * the committed pinyin table, byte for byte. The generator's output goes to a temporary folder,
 * and the test is skipped when either the Unihan file or python3 is missing.
 */
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The committed table is what the generator makes from the installed Unihan data, byte for byte.
TEST(PinyinTable, GeneratorReproducesTheCommittedTable)
{
    const QString unihan = QStringLiteral("/usr/share/unicode/Unihan_Readings.txt.bz2");
    // Without the Unihan file there is nothing to compare, so the test is skipped rather than
    // failed.
    if (!QFileInfo::exists(unihan))
        GTEST_SKIP() << "unicode-data is not installed";
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("PinyinTable.inc"));
    // The generator writes into a temporary folder, so the run never overwrites the committed
    // table.
    const int code = RunProgram(QStringLiteral("python3"),
                                {SourceFolder() + QStringLiteral("tools/gen_pinyin_table.py"), QStringLiteral("--unihan"),
                                 unihan, QStringLiteral("--output"), output},
                                {});
    // A result of -1 is taken to mean python3 could not be started; any other nonzero exit code
    // fails at the next assertion.
    if (code == -1)
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(code, 0);
    QFile generated(output), committed(SourceFolder() + QStringLiteral("src/common/PinyinTable.inc"));
    ASSERT_TRUE(generated.open(QIODevice::ReadOnly));
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
    const QByteArray a = generated.readAll(), b = committed.readAll();
    // Sizes are compared first to give a readable message; the byte comparison uses EXPECT_TRUE so
    // a mismatch does not print both whole tables.
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b) << "rerun tools/gen_pinyin_table.py and commit its output";
}
