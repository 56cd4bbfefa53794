#pragma once
#include "PrintItem.h"
#include "StoredNumbers.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Where one item of a package lies in its bytes.
struct TPackageEntry {
    int Offset = 0;
    int Length = 0;   // header size + data size
};

// The one package walker every reader uses. It trusts nothing: the buffer must hold the 36-byte
// header, the total size must lie inside the buffer, the entries and every item (header size 213,
// data included) inside the total size. Returns false with a readable reason otherwise.
bool WalkPrintPackage(const QByteArray &bytes, QList<TPackageEntry> &entries, QString *error = nullptr);

// A print package: a 36-byte header, one 36-byte entry per item, then the items back to back.
// A default-constructed package is null ("nil").
class PrintPackage {
public:
    static constexpr int HeaderSize = 36;
    static constexpr int EntrySize = 36;
    enum TOffset : int { oTotalSize = 0, oCreationTime = 4, oFormat1 = 12, oFormat2 = 14, oCount = 16 };

    PrintPackage() = default;
    PrintPackage(const PrintPackage &) = default;
    PrintPackage(PrintPackage &&) noexcept = default;
    PrintPackage &operator=(const PrintPackage &) = default;
    PrintPackage &operator=(PrintPackage &&) noexcept = default;
    // A large buffer this package alone holds is kept for the thread's next package (see
    // BuildPrintPackage).
    ~PrintPackage();
    // Reads a stored package (LastPrintInfo.dat, a history record): the first total-size bytes of
    // the buffer. A corrupt package is refused: null, the reason in error and in the error log; no
    // bytes at all are no package: null, the reason in error only.
    static PrintPackage FromBytes(const QByteArray &bytes, QString *error = nullptr);

    bool IsNull() const { return FBytes.isEmpty(); }
    const QByteArray &Bytes() const { return FBytes; }
    quint32 TotalSize() const;
    double CreationTime() const;
    int Count() const { return int(FEntries.size()); }
    const QList<TPackageEntry> &Entries() const { return FEntries; }
    // A copy of item i.
    PrintItem Item(int index) const;
    // Item i reading the package's own bytes, for a reader that keeps it no longer than it keeps
    // the package unchanged: a picture's data is not copied for every draw. A change to the item
    // makes it a copy of its own.
    PrintItem ItemInPlace(int index) const;
    // Item i's 213 header bytes alone, without copying its data (the data size field still says
    // how much data the stored item has).
    PrintItem ItemHeader(int index) const;
    // Writes the 213 header bytes of an item back in place (its data stays as stored).
    void SetItemHeader(int index, const PrintItem &header);
    // The search text marked in this package's highlighted text items; in memory only.
    const QString &HighlightText() const { return FHighlightText; }
    void SetHighlightText(const QString &text) { FHighlightText = text; }

private:
    friend PrintPackage BuildPrintPackage(const QList<PrintItem> &items);
    QByteArray FBytes;
    QList<TPackageEntry> FEntries;
    QString FHighlightText;
};

// A new package of copies of the items, created now; null for an empty list. Null items and items
// whose header does not describe their bytes are left out (and logged).
PrintPackage BuildPrintPackage(const QList<PrintItem> &items);
// Appends to target, for k = 1 to copies, a copy of every source item moved down by k × step; the
// moved coordinates are held like the renderer's.
void RepeatPrintItems(const QList<PrintItem> &source, QList<PrintItem> &target, int copies, int step);
// A copy of the first u32 bytes of a block (a package); empty for an empty block or one whose
// stated size is below 4 or past its end.
QByteArray CopySizedBlock(const QByteArray &block);
// Scales every item's drawing rectangle (not the unrotated one), rounding ties to even.
// Nothing happens when a factor is 0 or the package is null or empty.
void ScalePrintPackage(PrintPackage &package, double xFactor, double yFactor);
// Question 0: a coloured text; 1: a turned text; 2: a stretched JPEG picture.
bool PackageHasItemsOfKind(const PrintPackage &package, int question);
// The print routine's warnings for questions 0 and 2.
extern const char *const ColorTextWarning;
extern const char *const StretchedPictureWarning;
void PrintNoOp();
