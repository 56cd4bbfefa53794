#pragma once
#include "PrintPackage.h"

// Items whose text must never reach a stored package (cheque passwords). The mark lives in header
// byte 190, which the stored format keeps zero; it is set in memory only.
inline constexpr int SecretMarkOffset = 190;

void MarkSecretPrintItem(PrintItem &item);
bool IsSecretPrintItem(const PrintItem &item);
// A copy of the package in which the text of every marked item is blanked (same length, so every
// size stays) and the mark cleared. Unmarked packages come back unchanged; null gives null.
PrintPackage MaskSecretPrintItems(const PrintPackage &package);
