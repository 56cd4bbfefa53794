#pragma once
#include <QtGlobal>

// Freight of a parcel, in ten-thousandths of a yuan, from weights in ten-thousandths of a
// kilogram: the first weight's price, then every further step begun costs its price. False when
// the parcel exceeds the first weight and the price row has no further step.
bool FreightOfWeight(qint64 weight, qint64 baseWeight, qint64 basePrice, qint64 addWeight, qint64 addPrice,
                     qint64 &freight);
