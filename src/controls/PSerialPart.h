#pragma once
#include <QByteArray>
#include <QString>

// One part of a product serial as its 683-byte SerialPart record holds it (little-endian, packed).
// Reading takes the fields at their offsets; writing puts them back into a record and leaves every
// other byte (the reserved ones) as it was.
struct TSerialPart {
    static constexpr int RecordSize = 683;
    static constexpr int DictDirMax = 72;
    static constexpr int NameMax = 50;

    quint8 Kind = 0;               // 1 "mmdd", 2 "yymmdd", 3 "yyyymmdd", 4 dictionary, 6 integer, 8 counter
    qint32 CounterIndex = 0;       // 0..9: sequence GEN_PP_APP_ID_<n+1>
    QString DictDir;               // dictionary category (DirId of PP_DICTDETAIL)
    qint32 Value = 0;              // chosen dictionary entry ID or typed integer
    QString Name;
    qint32 DisplayLength = 0;
    qint32 Minimum = 0;
    qint32 Maximum = 0;            // in the invoice mode: tickets in a range
    quint8 ChangeAction = 0;       // 0 none, 1 advance by one, 2 restart at 0
    qint32 AffectedCounter = -1;   // counter acted on when this part's value changes
    bool LoadLast = false;
    qint32 IntegerSaveIndex = 0;
    bool AdvanceAfterPrint = false;
    bool Ranged = false;
    bool CompareLastDate = false;
    bool DateByHand = false;
    qint32 DateSaveIndex = 0;
    bool IntegerPerOperator = false;
    bool MoveDate = false;
    qint32 MoveDays = 0;
    bool InvoiceMode = false;

    bool IsDate() const { return Kind >= 1 && Kind <= 3; }

    // A record shorter than 683 bytes reads as zeros where it ends.
    static TSerialPart FromRecord(const QByteArray &record);
    // Writes the fields into the record, made 683 bytes (zero-filled) first when it is not.
    void WriteTo(QByteArray &record) const;
    QByteArray ToRecord() const;
};

// The SerialSettingBlock: a 16-byte header (1, 16, n × 683, n) and the n records.
namespace SerialSettingBlock {
constexpr int HeaderSize = 16;
// The number of parts a block can address: its header count, but never past its end.
int PartCount(const QByteArray &block);
QByteArray NewBlock(int count);
// A valid block: 16 plus a positive multiple of 683 bytes.
bool IsValidSize(qsizetype size);
}
