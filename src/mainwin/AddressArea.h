#pragma once
#include <QList>
#include <QString>

// One record of the shipped area file "Area/LetterArea.QelvAddr": a sorting code (大头笔) of a
// region for one letter kind.
struct TAreaRecord {
    QString Code;         // regional division code
    QString AreaName;     // district, county-level city, city or province
    QString RegionText;   // the province and city names of the area
    QString SortingCode;  // the text printed
    qint32 LetterKind = 0; // 0 LI_Common, 1 LI_ZT
};

// The records of the area file in file order, for the whole run.
QList<TAreaRecord> &AreaList();

// File layout: a 1,832-byte header whose u32 at offset 4 counts the records, then 165-byte
// records. Little-endian, texts GBK with a length byte.
inline constexpr int AreaHeaderSize = 1832;
inline constexpr int AreaRecordSize = 165;

// (Re)loads the area list from the file, relative to the program folder. The file is shipped data:
// it is opened read-only and never created; a missing file leaves the list empty.
void LoadAreaFile(const QString &fileName);
// The records of a file's bytes: at most the header's count, whole records only.
QList<TAreaRecord> ReadAreaRecords(const QByteArray &bytes);
