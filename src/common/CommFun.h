#pragma once
#include "AppPath.h"

#include <QByteArray>
#include <QString>

// The process-wide helper object: control IDs, the program folders and the wait window.
class TCommFun {
public:
    TCommFun();
    ~TCommFun();
    TCommFun(const TCommFun &) = delete;
    TCommFun &operator=(const TCommFun &) = delete;

    // A new control ID: 32 upper-case hexadecimal characters (the text digest of a new GUID's
    // registry-form text); empty on failure.
    QByteArray GetID();
    QString GetStrID();
    // " 框架版本:" and the version text of the program file.
    QString FrameVer() const;
    const TAppPath &AppPath() const { return FAppPath; }

    // The wait window (WaitFrmUtils): shown with the message and painted before ShowWait returns;
    // UpdateWait and HideWait do nothing while none is shown.
    void ShowWait(const QString &message);
    void UpdateWait(const QString &message);
    void HideWait();

private:
    TAppPath FAppPath;
};

// Created on first use, freed at program end.
TCommFun *GetCommFun();
