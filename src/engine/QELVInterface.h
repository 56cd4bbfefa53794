#pragma once
#include "PrintItem.h"
#include "QelvTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

// The contract between the engine, the designer, the main window and every printable control.
// Interfaces are abstract classes that share one virtual IInterface root; an object is asked for an
// ability by the interface's ID text (QueryInterface), never by its class.

// The 28 ID texts, in this order. The six SID_Reserved texts name no interface: asking for one fails.
inline constexpr const char RootParentId[] = "RPNULL";
inline constexpr const char SID_IQELVDesign[] = "{6FD74BAB-5E35-4D72-8F4C-4E79BEB3FA8B}";
inline constexpr const char SID_IQELVTextDesign[] = "{AD7EAC19-9E4F-491B-9CC4-FC4392C50B6C}";
inline constexpr const char SID_IQELVElment[] = "{F920C985-8823-4E6C-B236-139428B0AEC7}";
inline constexpr const char SID_IQELVPrintData[] = "{9822ED64-B795-43F0-B0A0-B90E047433F7}";
inline constexpr const char SID_IQELVFontDesign[] = "{17CCB491-212F-444C-8128-808082C2137B}";
inline constexpr const char SID_IQELVDataBind[] = "{6504DE3F-1C05-4A48-851E-BD604D03C80F}";
inline constexpr const char SID_Reserved860A505C[] = "{860A505C-CDF1-4DEF-B7C4-C6C95C358BED}";
inline constexpr const char SID_Reserved489E9809[] = "{489E9809-0BF4-4C13-942A-FA61A7B55199}";
inline constexpr const char SID_IQELVEvent[] = "{A335BFCD-5762-4611-91C0-C3646C90C32E}";
inline constexpr const char SID_IQELVDBStore[] = "{0F6D0F18-1A45-4935-945F-7C2A26DFB617}";
inline constexpr const char SID_IQELVSerialDesign[] = "{4FCF803C-2B6A-4346-90C2-71C3A6C81115}";
inline constexpr const char SID_IQelvSerialRunSetting[] = "{C9F37ACE-BE10-4C0F-A0B6-E988F3085CE8}";
inline constexpr const char SID_IQelvAutoValue[] = "{9468A9B7-5E3A-48DC-B73B-ECCC5817FF0D}";
inline constexpr const char SID_IQelvQueryPrintInfo[] = "{04AA2431-9744-403B-B8FB-F3DD831C2F48}";
inline constexpr const char SID_IQelv1dBarCodeDesign[] = "{A01F95C4-ADD3-42FA-B8E9-2307A584052B}";
inline constexpr const char SID_IQelvLineDesign[] = "{D4139F1E-2EE6-4D0A-90C6-7BF38301166E}";
inline constexpr const char SID_IQelvShapeDesign[] = "{0BDBE4F3-52DE-498D-8C47-17A62EEE5414}";
inline constexpr const char SID_IQelvImageDesign[] = "{70289136-C2CB-4A2B-A432-A84E51FBD3CF}";
inline constexpr const char SID_IQELVSerialDataBind[] = "{CCECCDC9-5E5C-4F6B-864D-575D9E65F1EF}";
inline constexpr const char SID_IQELVRunData[] = "{81B30608-AC13-407A-A758-13194DE815FE}";
inline constexpr const char SID_IQELVExprFloatValue[] = "{A08E5CAE-DB9F-4955-8CF3-242A4DF0CEA2}";
inline constexpr const char SID_Reserved917D9122[] = "{917D9122-1959-465E-9D86-16892841EE9E}";
inline constexpr const char SID_Reserved375D7457[] = "{375D7457-45E5-4B1D-A531-4B9C9E5A07CC}";
inline constexpr const char SID_Reserved29CABC68[] = "{29CABC68-F7F4-4A69-B97C-340DCFE9E977}";
inline constexpr const char SID_IQELVBakcGroundColor[] = "{B6A74178-6F8E-4118-B0A6-56CEA5F7CD5F}";
inline constexpr const char SID_Reserved0EA38F77[] = "{0EA38F77-39DD-42EC-AFD7-BD06B1295822}";
inline constexpr const char SID_IQELVHotKey[] = "{ABB2787B-5A5E-47E6-8CB4-C7520866356C}";
// The 28 texts above in their order.
const QStringList &InterfaceIdTexts();

// Which field of a TDataStoreValue holds the value.
inline constexpr qint32 svtBoolean = 1;
inline constexpr qint32 svtInteger = 2;
inline constexpr qint32 svtInt64 = 3;     // money in ten-thousandths of a yuan
inline constexpr qint32 svtFloat = 4;
inline constexpr qint32 svtDateTime = 5;  // days since 30 December 1899
inline constexpr qint32 svtText = 6;

// A stored control value. A producer clears it (Clear) and sets the type and the one field it names.
struct TDataStoreValue {
    qint32 ValueType = 0;
    bool BoolValue = false;
    qint32 IntValue = 0;
    qint64 Int64Value = 0;
    double FloatValue = 0;
    double DateTimeValue = 0;
    QString TextValue;
    void Clear() { *this = TDataStoreValue(); }
};

// The data of one node of the main window's template tree.
struct TRPItem {
    static constexpr int ShortTextLength = 72;   // inner id, parent id and MD5 hold at most 72 characters
    quint8 Kind = 0;          // 1 folder, 2 template
    qint32 ItemType = 0;      // the template's item type, 0 for a folder
    QString InnerId;
    QString ParentId;         // RootParentId for a top-level folder
    QString Md5;              // empty for a folder
    qint32 DbId = 0;
    QString Title;
};

// The root of every interface. QueryInterface answers the interface named by an ID text (the
// pointer to cast to that interface) or nullptr. Nothing is reference counted: _AddRef and
// _Release return 1 and never free.
class IInterface {
public:
    virtual void *QueryInterface(const QString &iid) = 0;
    virtual int _AddRef() = 0;
    virtual int _Release() = 0;
protected:
    ~IInterface() = default;
};

class IQELVDesign;
class IQELVPrintData;

class IQELVPrintData : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQELVPrintData;
    // A new item the caller owns, or a null item when there is nothing to print for the index.
    virtual PrintItem GetPrintItem(int index) = 0;
    virtual int GetPrintItemCount() = 0;
};

class IQELVDesign : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQELVDesign;
    virtual QObject *GetDesignInstance() = 0;
    virtual int GetTextStyle() = 0;
    virtual void GetName(QString &name) = 0;
    virtual void GetHelpText(QString &text) = 0;
    virtual void SetName(const QString &name) = 0;
    virtual QObject *GetDesignObject() = 0;
};

class IQELVTextDesign : public virtual IQELVDesign {
public:
    static constexpr const char *IID = SID_IQELVTextDesign;
    virtual bool IsTextDesign() = 0;
    virtual void SetTextStyle(int style) = 0;
    virtual QString GetFontName() = 0;
    virtual void SetFontName(const QString &name) = 0;
    virtual int GetFontSize() = 0;
    virtual void SetFontSize(int size) = 0;
    virtual bool GetFontBold() = 0;
    virtual void SetFontBold(bool value) = 0;
    virtual bool GetFontItalic() = 0;
    virtual void SetFontItalic(bool value) = 0;
    virtual bool GetFontUnderLine() = 0;
    virtual void SetFontUnderLine(bool value) = 0;
    virtual bool GetFontStrikeOut() = 0;
    virtual void SetFontStrikeOut(bool value) = 0;
    virtual TColor GetFontColor() = 0;
    virtual void SetFontColor(TColor color) = 0;
};

class IQELVFontDesign : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQELVFontDesign;
    virtual int GetFontDesignKind() = 0;
    virtual int GetFontExtStyle() = 0;        // rotation in tenths of a degree
    virtual void SetFontExtStyle(int value) = 0;
};

class IQELVElment : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQELVElment;
    virtual IQELVDesign *GetDesign() = 0;
    virtual IQELVPrintData *GetPrintData() = 0;
    virtual QString GetID() = 0;
    virtual QString GetRuntimeKey() = 0;
    virtual void Reserved5() = 0;
    virtual void Refresh() = 0;
};

class IQELVDataBind : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQELVDataBind;
    virtual int GetBindType() = 0;
    virtual void SetBindType(int value) = 0;
    virtual QString GetBindSource() = 0;
    virtual void SetBindSource(const QString &value) = 0;
    virtual QString GetBindTable() = 0;
    virtual void SetBindTable(const QString &value) = 0;
    virtual QString GetBindCaption() = 0;
    virtual void SetBindField(const QString &value) = 0;
    virtual QString GetBindField() = 0;
    virtual QString GetBindValue() = 0;
    virtual void SetBindValue(const QString &value) = 0;
};

class IQELVDBStore : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQELVDBStore;
    virtual int GetStoreValueType() = 0;
    virtual void GetStoreValue(TDataStoreValue &value) = 0;
    virtual int GetDbStoreFlag() = 0;
    virtual void SetDbStoreFlag(int value) = 0;
    virtual bool CanStore() = 0;
    virtual void SetStoreValue(const TDataStoreValue &value) = 0;
};

class IQELVRunData : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQELVRunData;
    virtual void SetRunValue(const QString &value) = 0;
};

class IQELVEvent : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQELVEvent;
    virtual int AddLinkedId(const QString &id) = 0;
    virtual void RemoveLinkedId(const QString &id) = 0;
};

class IQELVSerialDesign : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQELVSerialDesign;
    // A part is one 683-byte SerialPart record.
    virtual void SetPartCount(int count) = 0;
    virtual int GetPartCount() = 0;
    virtual void GetPart(int index, QByteArray &part) = 0;
    virtual void SetPart(const QByteArray &part, int index) = 0;
    virtual void GetSerialText(QString &text) = 0;
};

class IQelvSerialRunSetting : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQelvSerialRunSetting;
    virtual void BuildRunSettings(QWidget *owner, QString &caption) = 0;
};

// A number that moves on with every page. The print moves it on, and its store with it, before the
// page goes to the printer, so a number on paper is never handed out again; a page that then does
// not print gives it back. NextAutoValue raises, storing nothing, when the number cannot be stored.
class IQelvAutoValue : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQelvAutoValue;
    virtual void NextAutoValue() = 0;
    // Undoes the last NextAutoValue neither given back nor kept: the number and its store go back to
    // that page's number. Called again, it undoes the one before (the pages of one sheet).
    virtual void GiveBackAutoValue() = 0;
    // The pages numbered so far printed: their numbers stay moved on, out of any give-back's reach.
    virtual void KeepAutoValue() = 0;
};

class IQelvQueryPrintInfo : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQelvQueryPrintInfo;
    virtual bool CheckPrintCounters(QString &messages) = 0;
};

class IQelv1dBarCodeDesign : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQelv1dBarCodeDesign;
    virtual void SetBarCode1DType(int value) = 0;
    virtual int GetBarCode1DType() = 0;
    virtual void SetChecksum(bool value) = 0;
    virtual bool GetChecksum() = 0;
    virtual void SetBarCodeTextType(int value) = 0;
    virtual int GetBarCodeTextType() = 0;
    virtual void SetBarCodeSubTextType(int value) = 0;
    virtual int GetBarCodeSubTextType() = 0;
    virtual void SetBarCodeSubTextMin(int value) = 0;
    virtual int GetBarCodeSubTextMin() = 0;
    virtual void SetBarCodeSubTextMax(int value) = 0;
    virtual int GetBarCodeSubTextMax() = 0;
};

class IQelvLineDesign : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQelvLineDesign;
    virtual void SetPenColor(TColor value) = 0;
    virtual void SetPenStyle(int value) = 0;
    virtual void SetPenWidth(int value) = 0;
    virtual void SetlineType(int value) = 0;
    virtual void SetAntiAliasing(bool value) = 0;
    virtual TColor GetPenColor() = 0;
    virtual int GetPenStyle() = 0;
    virtual int GetPenWidth() = 0;
    virtual int GetlineType() = 0;
    virtual bool GetAntiAliasing() = 0;
};

class IQelvShapeDesign : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQelvShapeDesign;
    virtual void SetpenColor(TColor value) = 0;
    virtual void SetpenStyle(int value) = 0;
    virtual void SetpenWidth(int value) = 0;
    virtual void SetShapeType(int value) = 0;
    virtual void SetAntiAliasing(bool value) = 0;
    virtual void SetFullFill(bool value) = 0;
    virtual TColor GetpenColor() = 0;
    virtual int GetpenStyle() = 0;
    virtual int GetpenWidth() = 0;
    virtual int GetShapeType() = 0;
    virtual bool GetAntiAliasing() = 0;
    virtual bool GetFullFill() = 0;
};

class IQelvImageDesign : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQelvImageDesign;
    virtual void SetImageBase64(const QString &text) = 0;
    virtual void LoadImageFile(const QString &fileName) = 0;
};

class IQELVSerialDataBind : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQELVSerialDataBind;
    virtual int GetSerialBindId() = 0;
};

class IQELVExprFloatValue : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQELVExprFloatValue;
    virtual double GetFloatValue() = 0;
    virtual void SetFloatValue(double value) = 0;
    virtual bool IsNumeric() = 0;
    virtual bool AcceptsExpr() = 0;
};

class IQELVBakcGroundColor : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQELVBakcGroundColor;
    virtual TColor GetBakcGroundColor() = 0;
    virtual void SetBakcGroundColor(TColor color) = 0;
};

class IQELVHotKey : public virtual IInterface {
public:
    static constexpr const char *IID = SID_IQELVHotKey;
    virtual int GetHotKeyIndex() = 0;
    virtual void FocusControl() = 0;
    virtual bool IsFocused() = 0;
};

// The shared QueryInterface: finds the interface an ID text names (braces optional, any case) and
// answers it when the object implements it. Reserved, unknown and malformed texts give nullptr.
void *QueryInterfaceOf(IInterface *object, const QString &iid);

// Asks an object for the interface I by I's ID text; out is nullptr when it lacks it.
template <class I>
bool Supports(IInterface *object, I *&out)
{
    // The ID text is made once per interface: lookups run for every control of a page.
    static const QString Iid = QString::fromLatin1(I::IID);
    out = object ? static_cast<I *>(object->QueryInterface(Iid)) : nullptr;
    return out != nullptr;
}
template <class I>
I *Supports(IInterface *object)
{
    I *out = nullptr;
    Supports(object, out);
    return out;
}

// A new identifier: the MD5 of a new GUID's 38-character registry form, 32 upper-case hex digits.
QString NewUniqueId();
// Lower-case hex MD5 of the first N bytes of the text's system-code-page form, N being its
// UTF-16 length (stored digests were made this way).
QString Md5LowerOfText(const QString &text);
