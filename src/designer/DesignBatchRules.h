#pragma once
#include <QList>
#include <QRect>
#include <QString>

// What the batch commands know of one control: enough to pick rows and columns without widgets.
struct TBatchItem {
    QString ClassName;
    QRect Bounds;
    bool Visible = true;
    bool IsEdit = false;     // a text field of any kind
    int LineType = -1;       // lines: 0 horizontal, 1 vertical; -1 for every other kind
    int StoreFlag = -1;      // -1 when the control stores nothing
};

enum class TBatchRule {
    Row,              // same kind, Top within 9 pixels; the model left out
    Column,           // same kind, Left and Width each within 2 pixels; the model included
    NearColumn,       // same kind, Left within 7 and Width within 9 pixels; the model left out
    VerticalLines,    // vertical lines, Top within 9 and Height within 4 pixels; the model left out
    HorizontalLines,  // horizontal lines, Left and Width each within 14 pixels; the model left out
    SameStoreFlag,    // same kind and store flag; the model left out
    EditColumn,       // text fields of any kind, Left and Width each within 2 pixels; the model included
};

// Kinds are equal when their class names are, without regard to case.
bool SameBatchKind(const TBatchItem &a, const TBatchItem &b);
// The indices of the visible items that the rule picks for the model at index model (ascending).
QList<int> BatchTargets(TBatchRule rule, const QList<TBatchItem> &items, int model);
