#pragma once
#include "DynamicLibrary.h"

#include <cups/cups.h>
#include <cups/ppd.h>

// libcups, opened when the program first prints through it: every call the printer object and the
// print service's connection make.
#define QELV_CUPS_FUNCTIONS(F)                                                                             \
    F(cupsAddOption) F(cupsEncodeOptions2) F(cupsEncryption)                                               \
    F(cupsFreeOptions)                                                                                     \
    F(cupsGetResponse) F(cupsLastError) F(cupsLastErrorString) F(cupsServer) F(cupsSetPasswordCB2)         \
    F(cupsSetServer) F(cupsSetUser) F(cupsStartDocument) F(cupsUser) F(cupsWriteRequestData)               \
    F(httpAssembleURIf) F(httpClose) F(httpConnect2) F(httpError) F(httpGetActivity) F(httpGetFd)         \
    F(httpSetTimeout) F(httpWrite2) F(ippAddInteger) F(ippAddString) F(ippAddStrings) F(ippAttributeString) \
    F(ippDelete) F(ippFindAttribute) F(ippFirstAttribute) F(ippGetCount) F(ippGetName) F(ippNextAttribute)  \
    F(ippGetInteger) F(ippGetResolution) F(ippGetStatusCode) F(ippGetString) F(ippNewRequest) F(ippPort)    \
    F(pwgMediaForPPD) F(pwgMediaForPWG) F(cupsSendRequest) F(httpFlush) F(httpGetState) F(httpGetStatus)   \
    F(ippLength) F(httpRead2) F(cupsFileOpenFd) F(cupsFileClose) F(ppdOpen2) F(ppdClose) F(ppdFindOption)     \
    F(ppdFindChoice) F(cupsFileGetConf) F(cupsFileOpen) F(cupsParseOptions) F(ippErrorString)                \
    F(httpIsEncrypted) F(ippGetGroupTag) F(ippGetValueTag) F(ippAddIntegers)

// libcups marks its driver file (PPD) functions deprecated; a queue's driver file is read through them
// all the same, as nothing else reads its options.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct TCupsLibrary : TDynamicLibrary {
    QELV_CUPS_FUNCTIONS(QELV_LIBRARY_SLOT)
    TCupsLibrary();
};
#pragma GCC diagnostic pop
// Jobs check that the library is there; every other call needs the job they created.
const TCupsLibrary &Cups();
