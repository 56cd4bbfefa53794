#pragma once
// Shared set-up of the fuzz harnesses. Each harness defines LLVMFuzzerTestOneInput; libFuzzer drives
// it in the fuzz build, ReplayMain.cpp feeds it the files of its seed folder in every build.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Harnesses that open a database do it here as well, which libFuzzer calls before it times the
// inputs: starting the database engine is no input's cost.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

// Once per process: offscreen QApplication, a private program folder (log, Config.ini) and registry
// stand-in, removed again at exit, and the per-user Firebird lock folder.
void StartFuzzProcess();
// The private program folder, ending with "/".
QString FuzzFolder();
// Copies files of the build's program folder (QELV_BUILD_BIN, as the tests use it), such as
// "qelv.xml", or of the shipped data files beside it ("db/QELV_DATA3.FDB"), into the private
// folder, writable.
void CopyBuiltProgramFiles(const QStringList &files);
// Once per process (StartFuzzProcess called first when it was not): a copy of the built main
// database opened as the main database, closed at exit.
void OpenCopiedMainDatabase();
// The initializer of a harness on the main database: the copy opened before the inputs are timed.
// Its input still opens it, as the replay calls no initializer.
#define QELV_FUZZ_MAIN_DATABASE_INITIALIZER()                                                             \
    extern "C" int LLVMFuzzerInitialize(int *, char ***)                                                  \
    {                                                                                                     \
        OpenCopiedMainDatabase();                                                                         \
        return 0;                                                                                         \
    }
// The highest category ID of the opened copy: the categories up to it stay.
qint64 LastCategoryId();
// Removes what a template import added to the copy: its templates and settings, and the categories
// after lastCategory, so the copy stays small.
void RemoveImportedTemplates(qint64 lastCategory);
// Writes the bytes to a file of the private folder with the given suffix; returns its path.
QString WriteFuzzFile(const QByteArray &bytes, const QString &suffix);

inline QByteArray FuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}
