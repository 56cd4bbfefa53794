// A CSV of one row of 1,000,000 fields (or the count given) copied into a memory dataset the way
// the main window binds a data file: the copy's processor time stays within a few times the open's.
#include "FireBirdDb.h"
#include "WenkSqlDb.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Processor time of the whole process from CLOCK_PROCESS_CPUTIME_ID, so time spent waiting counts
// toward neither the open nor the copy.
double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int fields = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // atoi gives 0 for an argument that is not a number, which also ends here.
    if (fields < 1)
        return 2;
    QTemporaryDir dir;
    const QString file = dir.filePath("wide.csv");
    {
        QByteArray header, values;
        // For 3 fields the file reads "F0,F1,F2\r\n0,1,2\r\n": one header line and one row whose
        // values are i % 10.
        for (int i = 0; i < fields; ++i) {
            header += (i ? ",F" : "F") + QByteArray::number(i);
            values += (i ? "," : "") + QByteArray::number(i % 10);
        }
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(header + "\r\n" + values + "\r\n") < 0)
            return 2;
    }

    double start = ProcessSeconds();
    TQELVCsvDataSet csv;
    csv.FileName = file;
    csv.Open();
    const double openSeconds = ProcessSeconds() - start;

    start = ProcessSeconds();
    TWenkDataSet data;
    // The copy adds a "Boprint" field beyond the file's own, so the result has fields + 1 columns
    // with Boprint left null.
    CopyDataSetToMemData(&csv, &data, {QStringLiteral("Boprint")});
    const double copySeconds = ProcessSeconds() - start;

    // The last field holds (fields - 1) % 10, so for the default count F999999 must read "9".
    const bool correct = data.RecordCount() == 1 && data.FieldCount() == fields + 1
        && data.FieldByName(QStringLiteral("F%1").arg(fields - 1))->AsString() == QString::number((fields - 1) % 10)
        && data.FieldByName("Boprint")->IsNull();
    std::printf("fields %d, open %.2f s, copy %.2f s of processor time, ratio %.2f (target <= 3)\n", fields, openSeconds,
                copySeconds, copySeconds / qMax(0.001, openSeconds));
    // qMax with 0.001 s keeps an open measured at 0 from making the limit 0 and the printed ratio
    // a division by zero.
    const bool fast = copySeconds <= 3 * qMax(0.001, openSeconds);
    std::printf("%s%s\n", fast ? "ok" : "TOO SLOW", correct ? "" : "  WRONG RESULT");
    return fast && correct ? 0 : 1;
}
