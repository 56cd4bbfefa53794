#pragma once
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

// How a control's store flag (DbStoreFlag) selects the numbered value column "Value_<n>" of
// PP_EXT_LETTER, how long a kept text may be there, and which flags make up a recipient and a
// sender. Callers test that a flag is 1 or more before they map it: flag 0 maps to column 0,
// which is also the column of flag 107 (customer number).

// Flag above 1000: flag - 1000; 101..106: 16..21 (the sender's fields); 107: 0; else the flag.
int StoreFlagToColumn(int flag);
// Longest text kept in a column: 300 for 4 and 19 (addresses), 100 for 0..31, 30 otherwise.
int ColumnTextLength(int column);
// Flags whose values form the recipient key (name, city, address, landline, mobile, phone).
bool IsRecipientKeyFlag(int flag);
// Every recipient field (filled when a stored recipient is picked).
bool IsRecipientFlag(int flag);
// Every sender field (stored in sender rows and filled when a stored sender is picked).
bool IsSenderFlag(int flag);

// One row of the waybill field captions: the store flag, the column it selects (-1: none, the
// row of flag 0) and the fixed caption. Two flags carry two captions each (24 "件数" and
// "预付金额", 1109 "总金额" and "费率"): their values share one column.
struct TStoreFlagCaption {
    int Flag;
    int Column;
    const char *Caption;            // UTF-8
    bool OfferedByDesigner;         // false for 31: the waybill-number control starts with it
};

// The caption table in its fixed order; StoreFlagCaptionCount rows.
extern const TStoreFlagCaption StoreFlagCaptions[];
extern const int StoreFlagCaptionCount;
// The first caption of a flag; empty when the table has none.
QString StoreFlagCaption(int flag);

// A small frameless hint with a bold header, shown beside a control and hidden after 5000 ms.
// One serves the whole program: created on first use, freed when the application ends.
void ShowBalloonHint(QWidget *control, const QString &hint, const QString &header);

class TBalloonHint : public QWidget {
public:
    TBalloonHint();
    void ShowAt(QWidget *control, const QString &hint, const QString &header);

    QLabel *HeaderLabel;
    QLabel *HintLabel;
    QTimer *HideTimer;              // single shot, 5000 ms
};

// The program's balloon hint; nullptr before the first ShowBalloonHint.
TBalloonHint *BalloonHint();
