#pragma once
#include "DynamicLibrary.h"

#include <cups/cups.h>

// libcups, opened when the program first prints through it: every call the printer object and the
// print service's connection make.
#define QELV_CUPS_FUNCTIONS(F)                                                                             \
    F(cupsAddOption) F(cupsEncodeOptions2) F(cupsEncryption)                                               \
    F(cupsFreeDests) F(cupsFreeOptions) F(cupsGetDest) F(cupsGetDests2) F(cupsGetOption)                   \
    F(cupsGetResponse) F(cupsLastError) F(cupsLastErrorString) F(cupsServer) F(cupsSetPasswordCB2)         \
    F(cupsSetServer) F(cupsSetUser) F(cupsStartDocument) F(cupsUser) F(cupsWriteRequestData)               \
    F(httpAssembleURIf) F(httpClose) F(httpConnect2) F(httpError) F(httpGetActivity) F(httpGetFd)         \
    F(httpSetTimeout) F(httpWrite2) F(ippAddInteger) F(ippAddString) F(ippAddStrings) F(ippAttributeString) \
    F(ippDelete) F(ippFindAttribute) F(ippFirstAttribute) F(ippGetCount) F(ippGetName) F(ippNextAttribute)  \
    F(ippGetInteger) F(ippGetResolution) F(ippGetStatusCode) F(ippGetString) F(ippNewRequest) F(ippPort)    \
    F(pwgMediaForPPD) F(pwgMediaForPWG) F(cupsSendRequest) F(httpFlush) F(httpGetState) F(httpGetStatus)   \
    F(ippLength)                                                                                            \
    F(ippAddIntegers) F(ippGetGroupTag)

struct TCupsLibrary : TDynamicLibrary {
    QELV_CUPS_FUNCTIONS(QELV_LIBRARY_SLOT)
    TCupsLibrary();
};
// Jobs check that the library is there; every other call needs the job they created.
const TCupsLibrary &Cups();
