#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

struct zip;
struct zip_file;

// A zip archive opened for reading (libzip). Entry names compare case-insensitively, as the parts of
// an Office Open XML package do.
class TZipArchive {
public:
    TZipArchive() = default;
    ~TZipArchive();
    TZipArchive(const TZipArchive &) = delete;
    TZipArchive &operator=(const TZipArchive &) = delete;

    bool Open(const QString &path, QString *error);
    bool Contains(const QString &name) const;
    qint64 EntrySize(const QString &name) const;   // uncompressed; -1 when missing
    // Entries read whole (package parts, the workbook, its styles) are small in every real file: one
    // that states or inflates to more than this is damaged or hostile, and is refused.
    static constexpr qint64 MaxWholeEntryBytes = qint64(64) << 20;
    // A whole (small) entry; false when missing, unreadable or too large, with the reason in error.
    bool ReadEntry(const QString &name, QByteArray &data, QString *error = nullptr) const;
    // A sequential device that inflates the entry as it is read; nullptr when missing.
    std::unique_ptr<QIODevice> OpenEntry(const QString &name) const;

private:
    qint64 IndexOf(const QString &name) const;
    zip *FArchive = nullptr;
};
