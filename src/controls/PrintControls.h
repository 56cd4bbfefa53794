#pragma once
#include "PComboBox.h"
#include "PEdit.h"
#include "PGoodsSN.h"
#include "PLabel.h"
#include "PQelvBarCode.h"
#include "PQrCode.h"
#include "PLetterSN.h"
#include "POpSerial.h"
#include "PPaperSN.h"
#include "PProductSerial.h"
#include "XStandard.h"

#include <QString>
#include <QStringList>

// The final classes: the names templates store. They add nothing to their parents.
class TQELVLabel : public TPCostomLabel {
    Q_OBJECT
public:
    explicit TQELVLabel(QWidget *owner = nullptr) : TPCostomLabel(owner) {}
};

class TQELVEdit : public TPCostomEdit {
    Q_OBJECT
public:
    explicit TQELVEdit(QWidget *owner = nullptr) : TPCostomEdit(owner) {}
};

class TQelvAreaEdit : public TPCostomAreaEdit {
    Q_OBJECT
public:
    explicit TQelvAreaEdit(QWidget *owner = nullptr) : TPCostomAreaEdit(owner) {}
};

class TQELVMemo : public TXMemo {
    Q_OBJECT
public:
    explicit TQELVMemo(QWidget *owner = nullptr) : TXMemo(owner) {}
};

class TQELVRadioButton : public TXRadioButton {
    Q_OBJECT
public:
    explicit TQELVRadioButton(QWidget *owner = nullptr) : TXRadioButton(owner) {}
};

class TQELVComboBox : public TPCostomComboBox {
    Q_OBJECT
public:
    explicit TQELVComboBox(QWidget *owner = nullptr) : TPCostomComboBox(owner) {}
};

class TQelv1dCode : public TPCostomBarCode {
    Q_OBJECT
public:
    explicit TQelv1dCode(QWidget *owner = nullptr) : TPCostomBarCode(owner) {}
};

class TQELVQRCode : public TPCostomQRCode {
    Q_OBJECT
public:
    explicit TQELVQRCode(QWidget *owner = nullptr) : TPCostomQRCode(owner) {}
};

class TQelvLetterSN : public TPCostomLetterSN {
    Q_OBJECT
public:
    explicit TQelvLetterSN(QWidget *owner = nullptr) : TPCostomLetterSN(owner) {}
};

class TQelvGoodsSN : public TPCostomGoodsSN {
    Q_OBJECT
public:
    explicit TQelvGoodsSN(QWidget *owner = nullptr) : TPCostomGoodsSN(owner) {}
};

class TQelvPaperSN : public TPCostomPaperSN {
    Q_OBJECT
public:
    explicit TQelvPaperSN(QWidget *owner = nullptr) : TPCostomPaperSN(owner) {}
};

class TProductSerial : public TCustomProductSerial {
    Q_OBJECT
public:
    explicit TProductSerial(QWidget *owner = nullptr) : TCustomProductSerial(owner) {}
};

class TOpSerial : public TCustomOpSerial {
    Q_OBJECT
public:
    explicit TOpSerial(QWidget *owner = nullptr) : TCustomOpSerial(owner) {}
};

// Makes a control of one final class with the owner as owner and parent.
using TPrintControlCreator = QWidget *(*)(QWidget *owner);

// One final class: its name, its creator (nullptr while the kind is not built) and what the
// factory clears after creating it (nullptr: nothing).
struct TPrintControlClass {
    const char *Name;
    TPrintControlCreator Create;
    void (*FactoryReset)(QWidget *control);
};

// The 25 final classes in registration order.
const QList<TPrintControlClass> &PrintControlClasses();
// The 25 names in the order the factory compares them.
const QStringList &PrintControlFactoryOrder();

// Start-up of the controls library, called by main() and by test fixtures (static initialisers of
// a static library may not run): published properties, the class registry of the design surface,
// the caption tables, the renderer's barcode and 2-D hooks. Running it again changes nothing.
void RegisterPrintControls();

// The template page's factory: the name trimmed and upper-cased is compared with the final classes
// in the factory's order; the first match is created with the panel as owner (and parent), then
// its caption or text is cleared as the template expects. nullptr for an unknown name or a kind
// not built yet.
QWidget *CreatePrintControl(const QString &className, QWidget *panel);

// The class name the designer's tool button last chose; its add-control request takes and empties it.
extern QString PendingClassName;

// The tool buttons' class names, in their layout order; empty for a button without a class.
QString EditClassName();
QString CheckBoxClassName();
QString ComboBoxClassName();
QString LabelClassName();
QString ImageClassName();
QString CurrencyEditClassName();
QString CurrencyLabelClassName();
QString GridClassName();
QString DateEditClassName();
QString ZipCodeEditClassName();
QString PersonCardCodeEditClassName();
QString CnMoneyEditClassName();
QString ProductSerialClassName();
QString OpSerialClassName();
QString Code1dClassName();
QString Code2dClassName();
QString LineClassName();
QString ShapeClassName();
QString LetterSNClassName();
QString Pdf417ClassName();
QString MicroPdf417ClassName();
QString QRCodeClassName();
QString MicroQRClassName();
QString Code16KClassName();
QString GS1DataBar14StackedClassName();
QString GS1DataBar14OmniClassName();
QString GS1DataBarExpandedStackedClassName();
QString Code49ClassName();
QString DataMatrixClassName();
QString MaxicodeClassName();
QString AztecClassName();
QString GridMatrixClassName();
QString GoodsSNClassName();
QString PaperSNClassName();
QString AreaEditClassName();
QString PassWordEditClassName();

// The 36 getters in layout order, for the tool bars that lay them out.
struct TToolboxGetter {
    const char *GetterName;
    QString (*Get)();
};
const QList<TToolboxGetter> &ToolboxGetters();
