#include "DynamicLibrary.h"
#include "GridFileWriter.h"
#include "TestSupport.h"
#include "WorkbookReader.h"

#include <QDir>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <string>
#include <gtest/gtest.h>
#include <vector>

// The loader's own words for a missing library or function, in whatever language it speaks here.
std::string LoaderError(const char *soname, const char *function)
{
    dlerror();
    void *handle = dlopen(soname, RTLD_NOW);
    if (!handle)
        return dlerror();
    dlsym(handle, function);
    const char *error = dlerror();
    const std::string text = error ? error : "";
    dlclose(handle);
    return text;
}

// The loader's answer for a library or a function that is not there: the loader's own text naming it,
// nothing resolved, and the first failure kept.
TEST(DynamicLibrary, ReportsWhatIsMissing)
{
    static const struct {
        const char *Soname;
        std::vector<const char *> Functions;
        std::vector<bool> Found;
        const char *Failing;   // the function whose failure is reported, or the soname; nullptr when everything loads
        const char *Pins;
    } cases[] = {
        {"libz.so.1", {"compress2", "uncompress"}, {true, true}, nullptr, "a library and functions that are there"},
        {"libqelv-not-installed.so.7", {"compress2"}, {false}, "libqelv-not-installed.so.7",
         "no such library: nothing resolves, no crash"},
        {"libz.so.1", {"compress2", "qelv_no_such_function", "qelv_nor_this"}, {true, false, false},
         "qelv_no_such_function", "functions missing among those found: the first is reported"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Pins);
        TDynamicLibrary library(c.Soname);
        for (size_t i = 0; i < c.Functions.size(); ++i)
            EXPECT_EQ(library.Resolve(c.Functions[i]) != nullptr, c.Found[i]) << c.Functions[i];
        EXPECT_EQ(library.Loaded(), c.Failing == nullptr);
        if (c.Failing) {
            const std::string expected = LoaderError(c.Soname, c.Failing);
            ASSERT_FALSE(expected.empty());
            EXPECT_NE(expected.find(c.Failing), std::string::npos) << expected;
            EXPECT_TRUE(library.Error().contains(QString::fromLocal8Bit(expected.c_str()))) << library.Error().toStdString();
            EXPECT_FALSE(library.Error().contains(QLatin1String("qelv_nor_this")));
        } else {
            EXPECT_TRUE(library.Error().isEmpty());
        }
    }
}

// Run with libzip and libxlsxwriter stand-ins that lack every function: reading an .xlsx and writing one
// fail in the callers' own words with the loader's text, and leave nothing behind.
TEST(DynamicLibrary, CallersFailWhenTheLibraryLacksItsFunctions)
{
    if (qEnvironmentVariableIsEmpty("QELV_EMPTY_LIBRARIES"))
        GTEST_SKIP() << "needs the empty libraries on the loader's path (run through CTest)";
    const QString fixture = SourceFolder() + QStringLiteral("tests/data/excel/excel_fixture.xlsx");
    QString error;
    EXPECT_EQ(OpenWorkbook(fixture, &error), nullptr);
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法读取Excel文件: ") + fixture)) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("undefined symbol: zip_"))) << error.toStdString();

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("grid.xlsx"));
    TXlsxGridWriter writer(QStringLiteral("导出"));
    EXPECT_EQ(ExportGrid(writer, target, {QStringLiteral("姓名")}, 0, [](QVariantList &) { return false; }),
              TGridExportResult::Failed);
    EXPECT_TRUE(writer.LastError().startsWith(QStringLiteral("无法创建Excel工作簿: ") + target))
        << writer.LastError().toStdString();
    EXPECT_TRUE(writer.LastError().contains(QLatin1String("undefined symbol: "))) << writer.LastError().toStdString();
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}
