#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

// The folder where the build puts the programs and the databases it makes.
QString BuildProgramFolder();
// A data file as the build ships it ("db/QELV_DATA3.FDB", "Area/LetterArea.QelvAddr"): made anew
// whenever its script changes, in the build's shipped/ folder. The program folder's copies are the
// user's, kept as they are from the first build on, so no test takes them for the shipped ones.
QString ShippedFile(const QString &relative);
// The source tree (for fixtures under tests/data).
QString SourceFolder();
// Where a test keeps a picture for a reviewer (ends with "/", made when missing): beside the program
// folder, never in it, since scripts/run.sh starts the program from there beside the user's data.
QString ReviewFolder();

// A temporary program folder for one test: Config.ini, log/ and db/ land there.
// With copyDatabases, the built db/*.FDB files are copied in (each test needs its own copy:
// embedded Firebird lets one process at a time open a file).
class TTempProgramFolder {
public:
    explicit TTempProgramFolder(bool copyDatabases = false);
    ~TTempProgramFolder();
    QString Path() const;                       // ends with "/"
    QString File(const QString &relative) const;
private:
    std::unique_ptr<QTemporaryDir> FDir;
};

// Runs a program with arguments and standard input; returns its exit code (-1 when it did not run).
int RunProgram(const QString &program, const QStringList &arguments, const QByteArray &input,
               QByteArray *output = nullptr, int timeoutMs = 60000, const QStringList &extraEnvironment = {});
// A file's bytes, empty when it cannot be read; and a file written whole (false when it could not be).
QByteArray FileBytes(const QString &fileName);
bool WriteFileBytes(const QString &fileName, const QByteArray &bytes);
// Runs SQL through Firebird's own isql-fb on a database file; returns what it printed.
QString RunIsql(const QString &databaseFile, const QString &sql);

// The lines of one section of an INI file (Config.ini) as the file holds them, "key=value", empty
// lines left out; the section's name compares without case, as the program's INI class does.
QStringList IniSectionLines(const QString &file, const QString &section);

// unixODBC keeps what it read of odbc.ini in its installer library until the process ends. Qt unloads
// the ODBC plugin at exit and the library goes with it, so the sanitizer build would report that cache
// as leaked. Tests that go through ODBC call this first; it keeps the library loaded (a no-op without it).
void KeepOdbcInstallerLoaded();

// Fonts the set-up script installs, asked for by their exact family names: a test that draws text
// names these, so that no result depends on which font fontconfig picks for a family the machine
// lacks ("Arial", "宋体" and the like change with whatever fonts happen to be installed).
inline const QString TestLatinFamily = QStringLiteral("DejaVu Sans");           // fonts-dejavu-core, TrueType
inline const QString TestChineseFamily = QStringLiteral("WenQuanYi Zen Hei");   // fonts-wqy-zenhei, TrueType

// GoogleTest prints a QString in a failed check as its text (UTF-8), so Chinese stays readable.
void PrintTo(const QString &text, std::ostream *out);
