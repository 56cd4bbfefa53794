/*
 * Decides which controls a batch command acts on. BatchTargets walks the items in index order and
 * keeps each visible one that Picks accepts for the chosen rule. Picks compares the item with the
 * model by kind, line type, store flag or edit flag. It also compares their bounds through Near,
 * which uses a strict pixel distance.
 */
#include "DesignBatchRules.h"

#include <cstdlib>

bool SameBatchKind(const TBatchItem &a, const TBatchItem &b)
{
    return a.ClassName.compare(b.ClassName, Qt::CaseInsensitive) == 0;
}

namespace {

bool Near(int a, int b, int limit)
{
    // The test is strict, so a limit of 10 accepts differences 0 to 9: tops 100 and 109 match, but
    // 100 and 110 do not.
    return std::abs(a - b) < limit;
}

// isModel lets a rule leave out the model. Row, NearColumn, both line rules and SameStoreFlag
// reject it; Column keeps it, since it always matches itself.
bool Picks(TBatchRule rule, const TBatchItem &model, const TBatchItem &item, bool isModel)
{
    const QRect &m = model.Bounds;
    const QRect &r = item.Bounds;
    switch (rule) {
    case TBatchRule::Row:
        return !isModel && SameBatchKind(model, item) && Near(r.top(), m.top(), 10);
    case TBatchRule::Column:
        return SameBatchKind(model, item) && Near(r.left(), m.left(), 3) && Near(r.width(), m.width(), 3);
    case TBatchRule::NearColumn:
        return !isModel && SameBatchKind(model, item) && Near(r.left(), m.left(), 8) && Near(r.width(), m.width(), 10);
    case TBatchRule::VerticalLines:
        return !isModel && item.LineType == 1 && Near(r.top(), m.top(), 10) && Near(r.height(), m.height(), 5);
    case TBatchRule::HorizontalLines:
        return !isModel && item.LineType == 0 && Near(r.left(), m.left(), 15) && Near(r.width(), m.width(), 15);
    case TBatchRule::SameStoreFlag:
        return !isModel && SameBatchKind(model, item) && item.StoreFlag == model.StoreFlag;
    case TBatchRule::EditColumn:
        // EditColumn ignores the model's own kind, so the model is in the result only when it is
        // itself an edit.
        return item.IsEdit && Near(r.left(), m.left(), 3) && Near(r.width(), m.width(), 3);
    }
    return false;
}

}  // namespace

QList<int> BatchTargets(TBatchRule rule, const QList<TBatchItem> &items, int model)
{
    QList<int> targets;
    // An out-of-range model index gives an empty list rather than reading past the items.
    if (model < 0 || model >= items.size())
        return targets;
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).Visible && Picks(rule, items.at(model), items.at(i), i == model))
            targets << i;
    return targets;
}
