// Feeds every file of the folders (or the files) named on the command line to the harness, in name
// order: the seeds and every input that once failed stay regression tests in CTest.
#include "FuzzSupport.h"
#include "MachinePrintService.h"
#include "TextLocale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    // A replay is a test: it reaches no print service of the machine.
    if (!LeaveMachinePrintService()) {
        std::fprintf(stderr, "the test cannot be kept from the machine's print service: %s\n",
                     MachinePrintServiceError().c_str());
        return 1;
    }
    UseUtf8WhenLocaleIsC();
    int fed = 0;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo argument(QString::fromLocal8Bit(argv[i]));
        QStringList files;
        if (argument.isDir()) {
            const QDir folder(argument.filePath());
            for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
                files.append(folder.filePath(name));
        } else {
            files.append(argument.filePath());
        }
        for (const QString &path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
            ++fed;
        }
    }
    std::printf("%d inputs replayed\n", fed);
    return fed > 0 ? 0 : 1;
}
