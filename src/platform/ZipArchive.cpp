/*
 * Reads entries out of a zip archive through libzip, which is loaded at run time rather than
 * linked. Open loads the library and keeps the archive handle, and every later lookup goes through
 * IndexOf, which matches names case-insensitively. ReadEntry pulls a whole entry into memory under
 * a size cap. OpenEntry instead hands back a read-only, sequential device over a libzip file
 * handle, and that device closes the handle when it is destroyed.
 */
#include "ZipArchive.h"

#include "DynamicLibrary.h"

#include <QFile>
#include <zip.h>

namespace {
#define QELV_ZIP_FUNCTIONS(F)                                                                                  \
    F(zip_discard) F(zip_error_fini) F(zip_error_init_with_code) F(zip_error_strerror) F(zip_fclose)           \
    F(zip_file_strerror) F(zip_fopen_index) F(zip_fread) F(zip_name_locate) F(zip_open) F(zip_stat_index)
// Open checks that the library is there; every other call comes after it opened an archive.
QELV_DYNAMIC_LIBRARY(Zip, QELV_LIBZIP_SONAME, QELV_ZIP_FUNCTIONS)

class TZipEntryDevice : public QIODevice {
public:
    // The device opens itself read-only on construction, so callers can read from it straight away
    // without calling open.
    explicit TZipEntryDevice(zip_file_t *file) : FFile(file) { QIODevice::open(QIODevice::ReadOnly); }
    // The device is closed first and the libzip file second, so nothing reads from a handle that
    // has already been closed.
    ~TZipEntryDevice() override
    {
        QIODevice::close();
        Zip().zip_fclose(FFile);
    }
    bool isSequential() const override { return true; }

protected:
    // A negative count from zip_fread becomes -1, with libzip's message as the error string; zero
    // means the entry is used up.
    qint64 readData(char *data, qint64 maxSize) override
    {
        const zip_int64_t n = Zip().zip_fread(FFile, data, zip_uint64_t(maxSize));
        if (n < 0)
            setErrorString(QString::fromUtf8(Zip().zip_file_strerror(FFile)));
        return n < 0 ? -1 : qint64(n);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *FFile;
};
} // namespace

TZipArchive::~TZipArchive()
{
    // An archive that never opened is null, and nothing is released for it.
    if (FArchive)
        Zip().zip_discard(FArchive);
}

bool TZipArchive::Open(const QString &path, QString *error)
{
    const auto &zip = Zip();
    if (!zip.Loaded()) {
        if (error)
            *error = zip.Error();
        return false;
    }
    int code = 0;
    // If zip_open fails it returns null and leaves a libzip error code in code.
    FArchive = zip.zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (FArchive)
        return true;
    zip_error_t zipError;
    // The code is turned into readable text through a zip_error_t, and zip_error_fini releases it
    // afterwards.
    zip.zip_error_init_with_code(&zipError, code);
    if (error)
        *error = QString::fromUtf8(zip.zip_error_strerror(&zipError));
    zip.zip_error_fini(&zipError);
    return false;
}

qint64 TZipArchive::IndexOf(const QString &name) const
{
    // zip_name_locate gives -1 for a missing name, and -1 is also returned when no archive is
    // open.
    return FArchive ? Zip().zip_name_locate(FArchive, name.toUtf8().constData(), ZIP_FL_NOCASE) : -1;
}

bool TZipArchive::Contains(const QString &name) const
{
    return IndexOf(name) >= 0;
}

qint64 TZipArchive::EntrySize(const QString &name) const
{
    const qint64 index = IndexOf(name);
    zip_stat_t stat;
    // The size counts only when libzip flags it as valid. Otherwise this returns -1, the same as
    // for a missing entry.
    if (index < 0 || Zip().zip_stat_index(FArchive, zip_uint64_t(index), 0, &stat) != 0
        || !(stat.valid & ZIP_STAT_SIZE))
        return -1;
    return qint64(stat.size);
}

bool TZipArchive::ReadEntry(const QString &name, QByteArray &data, QString *error) const
{
    data.clear();
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        data.clear();
        return false;
    };
    // With the cap at 64 << 20 bytes, the shift by 20 puts 64 in the message.
    const QString tooLarge = QStringLiteral("条目太大: %1 (超过 %2 MB)").arg(name).arg(MaxWholeEntryBytes >> 20);
    // A missing entry or an unknown size gives -1, which passes this check, so such entries go on
    // to the streamed count below.
    if (EntrySize(name) > MaxWholeEntryBytes)
        return fail(tooLarge);
    std::unique_ptr<QIODevice> device = OpenEntry(name);
    if (!device)
        return fail(QStringLiteral("缺少条目: %1").arg(name));
    char buffer[65536];
    for (;;) {
        // Reads in 64 KiB chunks until read returns 0.
        const qint64 n = device->read(buffer, sizeof buffer);
        if (n < 0)
            return fail(QStringLiteral("无法读取条目: %1").arg(name));
        if (n == 0)
            return true;
        // The stated size may lie: the inflated bytes count too.
        if (data.size() + n > MaxWholeEntryBytes)
            return fail(tooLarge);
        // The limit is checked before appending, so data never grows past the cap. For example,
        // holding 10 bytes under the cap plus a 65536-byte chunk fails here.
        data.append(buffer, n);
    }
}

std::unique_ptr<QIODevice> TZipArchive::OpenEntry(const QString &name) const
{
    const qint64 index = IndexOf(name);
    if (index < 0)
        return nullptr;
    zip_file_t *file = Zip().zip_fopen_index(FArchive, zip_uint64_t(index), 0);
    if (!file)
        return nullptr;
    return std::make_unique<TZipEntryDevice>(file);
}
