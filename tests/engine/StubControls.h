/*
 * Minimal design and control classes for tests that ask controls for their interfaces and build
 * print items from them. TStubTextDesign keeps its font in a TFont member, reading and writing
 * each style through that font's style flags, and stores the font extended style in Rotation.
 * TStubLineDesign answers zeros and ignores every setter. TStubControl answers GetDesign with the
 * design pointer it was built with, which it does not own.
 */
#pragma once
#include "QELVControlComm.h"

#include <QWidget>

// Small stand-ins of a text-field kind and a line kind, enough to ask them for interfaces and to
// build print items from them.
class TStubTextDesign : public TQelvBaseDesigned, public IQELVTextDesign, public IQELVFontDesign, public IQELVHotKey {
public:
    TFont Font;
    // TextStyle starts at 2 and is what GetTextStyle answers; Rotation backs GetFontExtStyle and
    // SetFontExtStyle.
    int TextStyle = 2;
    int Rotation = 0;
    bool Destroyed = false;

    // GetDesignInstance and GetDesignObject both return this object, so a query through either
    // lands back on this class.
    QObject *GetDesignInstance() override { return this; }
    int GetTextStyle() override { return TextStyle; }
    void GetName(QString &name) override { name.clear(); }
    void GetHelpText(QString &text) override { text = QStringLiteral("文本框1"); }
    void SetName(const QString &) override {}
    QObject *GetDesignObject() override { return this; }
    bool IsTextDesign() override { return true; }
    void SetTextStyle(int style) override { TextStyle = style; }
    QString GetFontName() override { return Font.Name(); }
    void SetFontName(const QString &name) override { Font.SetName(name); }
    int GetFontSize() override { return Font.Size(); }
    void SetFontSize(int size) override { Font.SetSize(size); }
    bool GetFontBold() override { return Font.HasStyle(fsBold); }
    // The :: prefix reaches the free helper; unqualified, the name would resolve to this member
    // and recurse.
    void SetFontBold(bool value) override { ::SetFontBold(Font, value); }
    bool GetFontItalic() override { return Font.HasStyle(fsItalic); }
    void SetFontItalic(bool value) override { ::SetFontItalic(Font, value); }
    bool GetFontUnderLine() override { return Font.HasStyle(fsUnderline); }
    void SetFontUnderLine(bool value) override { ::SetFontUnderline(Font, value); }
    bool GetFontStrikeOut() override { return Font.HasStyle(fsStrikeOut); }
    void SetFontStrikeOut(bool value) override { ::SetFontStrikeOut(Font, value); }
    TColor GetFontColor() override { return Font.Color(); }
    void SetFontColor(TColor color) override { Font.SetColor(color); }
    int GetFontDesignKind() override { return 1; }
    int GetFontExtStyle() override { return Rotation; }
    void SetFontExtStyle(int value) override { Rotation = value; }
    int GetHotKeyIndex() override { return 0; }
    void FocusControl() override {}
    bool IsFocused() override { return false; }
};

class TStubLineDesign : public TQelvBaseDesigned, public IQELVDesign, public IQelvLineDesign {
public:
    QObject *GetDesignInstance() override { return this; }
    int GetTextStyle() override { return 1; }
    void GetName(QString &name) override { name.clear(); }
    void GetHelpText(QString &text) override { text.clear(); }
    void SetName(const QString &) override {}
    // Unlike the text design, the line design returns no design object.
    QObject *GetDesignObject() override { return nullptr; }
    void SetPenColor(TColor) override {}
    void SetPenStyle(int) override {}
    void SetPenWidth(int) override {}
    void SetlineType(int) override {}
    void SetAntiAliasing(bool) override {}
    TColor GetPenColor() override { return 0; }
    int GetPenStyle() override { return 0; }
    int GetPenWidth() override { return 0; }
    int GetlineType() override { return 0; }
    bool GetAntiAliasing() override { return false; }
};

// A visual control that answers IQELVElment with its design object.
class TStubControl : public QWidget, public TQelvInterfaced, public IQELVElment {
public:
    // The design is held as a raw pointer; the caller must keep it alive for as long as the
    // control is used.
    explicit TStubControl(QWidget *parent, IQELVDesign *design) : QWidget(parent), FDesign(design) {}
    IQELVDesign *GetDesign() override { return FDesign; }
    IQELVPrintData *GetPrintData() override { return nullptr; }
    QString GetID() override { return QString(); }
    QString GetRuntimeKey() override { return QString(); }
    void Reserved5() override {}
    void Refresh() override {}
    // Release counting goes through RefCountStub with this control's own counter, which starts at
    // zero.
    int _Release() override { return RefCountStub(FRefCount); }
private:
    IQELVDesign *FDesign;
    int FRefCount = 0;
};
