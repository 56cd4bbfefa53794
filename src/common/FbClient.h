#pragma once
// Internal to the Firebird units: the client's master interface and a status that raises EIBError.
#include <firebird/Interface.h>
#include <ibase.h>

Firebird::IMaster *FbMaster();
Firebird::IUtil *FbUtil();

// One status object for a call sequence; Check() raises EIBError when the last calls failed.
class TFbStatus {
public:
    TFbStatus();
    ~TFbStatus();
    TFbStatus(const TFbStatus &) = delete;
    TFbStatus &operator=(const TFbStatus &) = delete;
    Firebird::CheckStatusWrapper *W() { return &FWrapper; }
    void Check();
    bool Failed() const;
    void Clear() { FWrapper.init(); }

private:
    Firebird::IStatus *FStatus;
    Firebird::CheckStatusWrapper FWrapper;
};
