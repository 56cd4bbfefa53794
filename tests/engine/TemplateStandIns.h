#pragma once
#include "DesignedControls.h"
#include "PublishedProps.h"
#include "QELVControlComm.h"
#include "QELVInterface.h"

#include <QPointer>
#include <QWidget>
#include <stdexcept>

// Stand-ins of printable controls for the registry and template XML tests: two control classes
// that register themselves like the real ones, with design objects publishing every stored kind.
// A test file that includes this header also includes "moc_TemplateStandIns.cpp".

// A text-field kind: its design object publishes a table (text, Boolean, colour, enumeration,
// float, a link to another control by ID, a name the registry may refuse) and answers the binding,
// store and font interfaces.
class TStandInEditDesign : public TQelvBaseDesigned, public IQELVDesign, public IQELVDataBind, public IQELVDBStore,
                           public IQELVFontDesign {
    Q_OBJECT
public:
    explicit TStandInEditDesign(QWidget *control) : TQelvBaseDesigned(control), Control(control) {}

    QWidget *Control;
    QString ControlId;
    QString Caption = QStringLiteral("文本");
    bool Transparent = false;
    qint32 FontColor = 0;
    int Alignment = 0;
    double LineSpace = 1.5;
    QString LinkedId;
    QPointer<QWidget> LinkedControl;   // resolved when LinkedId is set
    QString HelpText;
    int BindType = 0;
    QString BindSource, BindTable, BindField, BindValue;
    int StoreFlag = 0;
    int FontKind = 0;
    int Rotation = 0;
    int LinkedIdSets = 0;

    // IQELVDesign
    QObject *GetDesignInstance() override { return this; }
    int GetTextStyle() override { return 0; }
    void GetName(QString &name) override { name = Control->objectName(); }
    void GetHelpText(QString &text) override { text = HelpText; }
    void SetName(const QString &name) override { Control->setObjectName(name); }
    QObject *GetDesignObject() override { return this; }
    // IQELVDataBind
    int GetBindType() override { return BindType; }
    void SetBindType(int value) override { BindType = value; }
    QString GetBindSource() override { return BindSource; }
    void SetBindSource(const QString &value) override { BindSource = value; }
    QString GetBindTable() override { return BindTable; }
    void SetBindTable(const QString &value) override { BindTable = value; }
    QString GetBindCaption() override { return BindField; }
    void SetBindField(const QString &value) override { BindField = value; }
    QString GetBindField() override { return BindField; }
    QString GetBindValue() override { return BindValue; }
    void SetBindValue(const QString &value) override { BindValue = value; }
    // IQELVDBStore
    int GetStoreValueType() override { return svtText; }
    void GetStoreValue(TDataStoreValue &value) override { value.Clear(); }
    int GetDbStoreFlag() override { return StoreFlag; }
    void SetDbStoreFlag(int value) override { StoreFlag = value; }
    bool CanStore() override { return true; }
    void SetStoreValue(const TDataStoreValue &) override {}
    // IQELVFontDesign
    int GetFontDesignKind() override { return FontKind; }
    int GetFontExtStyle() override { return Rotation; }
    void SetFontExtStyle(int value) override { Rotation = value; }

    // The ControlName setter refuses a name another control bears, as the real ones do.
    void SetControlName(const QString &name)
    {
        if (name.compare(Control->objectName(), Qt::CaseInsensitive) != 0 && IsComponentNameUsed(name))
            throw std::runtime_error("name in use");
        Control->setObjectName(name);
    }
    void SetLinkedId(const QString &id)
    {
        ++LinkedIdSets;
        LinkedId = id;
        LinkedControl = FindControlById(id);
    }

    static void Register()
    {
        using D = TStandInEditDesign;
        RegisterPublishedProperties(&staticMetaObject, {
            CharProperty<D>("ControlId", [](const D *d) { return d->ControlId; }, [](D *d, const QString &v) { d->ControlId = v; }),
            CharProperty<D>("ControlName", [](const D *d) { return d->Control->objectName(); },
                            [](D *d, const QString &v) { d->SetControlName(v); }),
            CharProperty<D>("Caption", [](const D *d) { return d->Caption; }, [](D *d, const QString &v) { d->Caption = v; }),
            BoolProperty<D>("Transparent", [](const D *d) { return d->Transparent; }, [](D *d, bool v) { d->Transparent = v; }),
            Int32Property<D>("FontColor", [](const D *d) { return d->FontColor; }, [](D *d, qint64 v) { d->FontColor = qint32(v); }),
            EnumProperty<D>("Alignment", {"taLeftJustify", "taRightJustify", "taCenter"},
                            [](const D *d) { return d->Alignment; }, [](D *d, int v) { d->Alignment = v; }),
            FloatProperty<D>("LineSpace", [](const D *d) { return d->LineSpace; }, [](D *d, double v) { d->LineSpace = v; }),
            CharProperty<D>("LinkedId", [](const D *d) { return d->LinkedId; }, [](D *d, const QString &v) { d->SetLinkedId(v); }),
        });
    }
};

// A visual control registering itself in the current list while it lives.
template <class TDesign>
class TStandInControlBase : public QWidget, public TQelvInterfaced, public IQELVElment {
public:
    explicit TStandInControlBase(QWidget *parent) : QWidget(parent), Design(new TDesign(this)), RuntimeKey(NewUniqueId())
    {
        resize(80, 20);
    }
    ~TStandInControlBase() override { RemoveDesignedControl(RuntimeKey); }

    TDesign *Design;
    QString RuntimeKey;

    IQELVDesign *GetDesign() override { return Design; }
    IQELVPrintData *GetPrintData() override { return nullptr; }
    QString GetID() override { return Design->ControlId; }
    QString GetRuntimeKey() override { return RuntimeKey; }
    void Reserved5() override {}
    void Refresh() override { ++Refreshes; }
    int Refreshes = 0;
};

// Publishes the control properties the bulk operations look for, as Qt properties.
class TStandInEdit : public TStandInControlBase<TStandInEditDesign> {
    Q_OBJECT
    Q_CLASSINFO("Published", "QtProperties")
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
    Q_PROPERTY(bool ShowHint MEMBER ShowHint)
    Q_PROPERTY(int CheckGroup MEMBER CheckGroup)
    Q_PROPERTY(bool Checked MEMBER Checked)
public:
    explicit TStandInEdit(QWidget *parent = nullptr) : TStandInControlBase(parent) { AddDesignedControl(this); }
    bool ShowHint = false;
    int CheckGroup = 0;
    bool Checked = false;
    int Paints = 0;
protected:
    void paintEvent(QPaintEvent *) override { ++Paints; }
};

// A shape kind whose design objects publish Qt properties: the base class's come first.
class TStandInBaseDesign : public TQelvBaseDesigned, public IQELVDesign {
    Q_OBJECT
    Q_CLASSINFO("Published", "QtProperties")
    Q_PROPERTY(QString ControlId MEMBER ControlId)
public:
    explicit TStandInBaseDesign(QObject *parent) : TQelvBaseDesigned(parent) {}
    QString ControlId;
    QObject *GetDesignInstance() override { return this; }
    int GetTextStyle() override { return 0; }
    void GetName(QString &name) override { name.clear(); }
    void GetHelpText(QString &text) override { text.clear(); }
    void SetName(const QString &) override {}
    QObject *GetDesignObject() override { return this; }
};

class TStandInShapeDesign : public TStandInBaseDesign {
    Q_OBJECT
    Q_CLASSINFO("Published", "QtProperties")
    Q_PROPERTY(bool FullFill MEMBER FullFill)
    Q_PROPERTY(int PenColor MEMBER PenColor)
    Q_PROPERTY(double PenWidthMm MEMBER PenWidthMm)
    Q_PROPERTY(QObject *Owner READ parent)   // a kind the template does not store
public:
    explicit TStandInShapeDesign(QObject *parent) : TStandInBaseDesign(parent) {}
    bool FullFill = false;
    int PenColor = 0;
    double PenWidthMm = 0.25;
};

class TStandInShape : public TStandInControlBase<TStandInShapeDesign> {
    Q_OBJECT
public:
    explicit TStandInShape(QWidget *parent = nullptr) : TStandInControlBase(parent) { AddDesignedControl(this); }
};

// Creates a stand-in by class name (nullptr for another name).
inline QWidget *CreateStandIn(const QString &className, QWidget *owner)
{
    if (className == QLatin1String("TStandInEdit"))
        return new TStandInEdit(owner);
    if (className == QLatin1String("TStandInShape"))
        return new TStandInShape(owner);
    return nullptr;
}
