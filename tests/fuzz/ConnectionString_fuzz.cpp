// A connection string as a user types it for a binding or a binding stores it: split into its parts
// (also those of its extended properties) and shown with its passwords masked. A password the parse
// reads is never shown: the masked text reads as "******" where the parse found one.
#include "FuzzSupport.h"

#include "AdoConnection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(FuzzBytes(data, size));
    const TAdoConnectionParts parts = ParseAdoConnectionString(text);
    const QString masked = MaskConnectionPasswords(text);
    const TAdoConnectionParts shown = ParseAdoConnectionString(masked);
    if (!parts.Password.isEmpty() && shown.Password != QStringLiteral("******"))
        __builtin_trap();
    (void)JetTableName(text);
    return 0;
}
