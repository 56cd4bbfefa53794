#pragma once
#include "QelvControlBase.h"

// Base of the design objects of the drawn kinds (line, shape): they keep and publish the family's
// font rows so templates carry them, but answer neither IQELVTextDesign nor IQELVFontDesign, so
// their print items carry no font and no rotation.
class TQelvPlainDesigned : public TQelvBaseDesigned, public IQELVDesign {
    Q_OBJECT
public:
    explicit TQelvPlainDesigned(TQelvControlCore *control) : FCore(control) {}

    TQelvControlCore *Core() const { return FCore; }
    QWidget *ControlWidget() const { return FCore->Widget(); }

    // IQELVDesign (GetTextStyle and GetHelpText are the kind's)
    QObject *GetDesignInstance() override { return this; }
    void GetName(QString &) override {}
    void SetName(const QString &) override {}
    QObject *GetDesignObject() override { return nullptr; }

    // The family's font rule on the control's font, as plain methods for the property rows.
    QString GetFontName() { return FCore->Font.Name(); }
    void SetFontName(const QString &name) { FCore->Font.SetName(name); }
    int GetFontSize() { return qMax(FKeptFontSize, 1); }
    void SetFontSize(int size);
    bool GetFontBold() { return FCore->Font.HasStyle(fsBold); }
    void SetFontBold(bool value) { ::SetFontBold(FCore->Font, value); }
    bool GetFontItalic() { return FCore->Font.HasStyle(fsItalic); }
    void SetFontItalic(bool value) { ::SetFontItalic(FCore->Font, value); }
    bool GetFontUnderLine() { return FCore->Font.HasStyle(fsUnderline); }
    void SetFontUnderLine(bool value) { ::SetFontUnderline(FCore->Font, value); }
    bool GetFontStrikeOut() { return FCore->Font.HasStyle(fsStrikeOut); }
    void SetFontStrikeOut(bool value) { ::SetFontStrikeOut(FCore->Font, value); }
    TColor GetFontColor() { return FCore->Font.Color(); }
    void SetFontColor(TColor color) { FCore->Font.SetColor(color); }
    // Kept for the template only: these kinds are never turned.
    int GetFontExtStyle() { return FFontExtStyle; }
    void SetFontExtStyle(int value) { FFontExtStyle = value; }

    QString GetControlId() const { return FCore->ID(); }
    void SetControlId(const QString &id) { FCore->SetID(id); }
    QString GetControlName() const { return FCore->Widget()->objectName(); }
    void SetControlName(const QString &name) { WriteControlName(FCore->Widget(), name); }

    int KeptStoreFlag = -1;   // kept for the template: these kinds store no value

private:
    TQelvControlCore *FCore;
    int FKeptFontSize = 9;
    int FFontExtStyle = 0;
};

// The rows every drawn kind's design object publishes first, in template order: TextStyle, the
// font rows, the bounds, ext style, name, ID, font colour and BoPrintLabel.
template <class D>
QList<TPublishedProperty> PlainDesignHeadRows()
{
    QList<TPublishedProperty> rows;
    rows << DesignHeadRows<D>();
    rows << BoolProperty<D>("BoPrintLabel", [](const D *d) { return d->Control()->PrintFlag; },
                            [](D *d, bool v) { d->Control()->PrintFlag = v; });
    return rows;
}

// The last row of the drawn kinds: a store flag kept for the template only.
template <class D>
TPublishedProperty PlainDesignStoreFlagRow()
{
    return NumProperty<D>("DbStoreFlag", [](const D *d) { return d->KeptStoreFlag; },
                          [](D *d, qint64 v) { d->KeptStoreFlag = int(v); });
}
