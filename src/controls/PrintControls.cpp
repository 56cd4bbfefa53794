/*
 * Builds the catalogue of final printable-control classes and the factory that makes them by name.
 * ClassRows pairs each class name with a creator and an optional reset step. RegisterPrintControls
 * walks ClassRows to hand each creator to the design surface, after every published-property table
 * is registered and the renderer's draw hooks are set. CreatePrintControl matches a requested name
 * against FactoryOrder and then looks it up in ClassRows, so a name must be in both lists to be
 * built. The toolbox getters give each tool button's class name, empty for a button with no class.
 */
#include "PrintControls.h"

#include "CellControls.h"
#include "PCheckBox.h"
#include "PDesignSurface.h"
#include "PEditDesigned.h"
#include "PGrid.h"
#include "PImage.h"
#include "PLine.h"
#include "PShape.h"
#include "PrintRender.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// Defined here and starts empty; nothing in this file reads or writes it.
QString PendingClassName;

namespace {
// One instantiation per final class, so each row's creator is a plain function matching
// TPrintControlCreator; the owner reaches the Qt base as parent through the class's explicit
// constructor.
template <class T>
QWidget *Create(QWidget *owner)
{
    return new T(owner);
}

// The caption or text of whatever standard control the class is built on.
void ClearText(QWidget *control)
{
    // Tries the casts in order and stops at the first that fits; a widget on none of these four
    // bases is left as it is.
    if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(QString());
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(QString());
    else if (auto *edit = qobject_cast<QLineEdit *>(control); edit && !edit->text().isEmpty())
        edit->setText(QString());
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        memo->setPlainText(QString());
}

// Clears the caption as ClearText does, then forces 20 × 20 whatever size the constructor gave.
void ClearCheckBox(QWidget *control)
{
    ClearText(control);
    control->resize(20, 20);
}

// Registration order. A kind that is not built yet has no creator: its name gives nil.
const QList<TPrintControlClass> ClassRows = {
    {"TQELVLabel", Create<TQELVLabel>, ClearText},
    {"TQELVEdit", Create<TQELVEdit>, ClearText},
    {"TQELVMemo", Create<TQELVMemo>, ClearText},
    {"TQELVCheckBox", Create<TQELVCheckBox>, ClearCheckBox},
    {"TQELVRadioButton", Create<TQELVRadioButton>, nullptr},
    {"TQELVComboBox", Create<TQELVComboBox>, nullptr},
    {"TQELVCurrencyEdit", Create<TQELVCurrencyEdit>, nullptr},
    {"TQELVCurrencyLabel", Create<TQELVCurrencyLabel>, nullptr},
    {"TQELVImage", Create<TQELVImage>, nullptr},
    {"TQELVGrid", Create<TQELVGrid>, nullptr},
    {"TQELVDateEdit", Create<TQELVDateEdit>, nullptr},
    {"TQELVZipCodeEdit", Create<TQELVZipCodeEdit>, nullptr},
    {"TPersonCardCodeEdit", Create<TPersonCardCodeEdit>, nullptr},
    {"TProductSerial", Create<TProductSerial>, nullptr},
    {"TOpSerial", Create<TOpSerial>, nullptr},
    {"TQelv1dCode", Create<TQelv1dCode>, nullptr},
    {"TQelvLine", Create<TQelvLine>, nullptr},
    {"TQelvShape", Create<TQelvShape>, nullptr},
    {"TQelvLetterSN", Create<TQelvLetterSN>, ClearText},
    {"TQelvGoodsSN", Create<TQelvGoodsSN>, ClearText},
    {"TQelvPaperSN", Create<TQelvPaperSN>, ClearText},
    {"TQelvAreaEdit", Create<TQelvAreaEdit>, ClearText},
    {"TQelvCnMoneyEdit", Create<TQelvCnMoneyEdit>, nullptr},
    {"TPassWordEdit", Create<TPassWordEdit>, nullptr},
    {"TQELVQRCode", Create<TQELVQRCode>, nullptr},
};

// Holds the same 25 names as ClassRows in a different order (TQELVImage before TQELVCurrencyLabel,
// TPassWordEdit and TQelvCnMoneyEdit before TProductSerial); only CreatePrintControl walks it.
const QStringList FactoryOrder = {
    "TQELVLabel", "TQELVEdit", "TQELVMemo", "TQELVCheckBox", "TQELVRadioButton", "TQELVComboBox",
    "TQELVCurrencyEdit", "TQELVImage", "TQELVCurrencyLabel", "TQELVGrid", "TQELVDateEdit", "TQELVZipCodeEdit",
    "TPersonCardCodeEdit", "TPassWordEdit", "TQelvCnMoneyEdit", "TProductSerial", "TOpSerial", "TQelv1dCode",
    "TQelvLine", "TQelvShape", "TQelvLetterSN", "TQelvGoodsSN", "TQelvPaperSN", "TQelvAreaEdit", "TQELVQRCode",
};

// Linear, case-sensitive search; the pointer stays valid for the program's life because ClassRows
// is a constant that is never changed.
const TPrintControlClass *FindClassRow(const QString &name)
{
    for (const TPrintControlClass &row : ClassRows)
        if (name == QLatin1String(row.Name))
            return &row;
    return nullptr;
}
} // namespace

// Returns the constant table by reference; no copy and no registration happen here.
const QList<TPrintControlClass> &PrintControlClasses()
{
    return ClassRows;
}

// Same lifetime as ClassRows: a reference to a namespace-scope constant.
const QStringList &PrintControlFactoryOrder()
{
    return FactoryOrder;
}

void RegisterPrintControls()
{
    // Each kind registers its base class's published properties first and then its designed
    // class's.
    TPCostomLabel::RegisterPublished();
    TPLabelDesigned::RegisterPublished();
    TPCostomComboBox::RegisterPublished();
    TPComboBoxDesigned::RegisterPublished();
    TPCostomCheckBox::RegisterPublished();
    TPCheckBoxDesigned::RegisterPublished();
    TPCostomGrid::RegisterPublished();
    TPGridDesigned::RegisterPublished();
    TPCostomLine::RegisterPublished();
    TPLineDesigned::RegisterPublished();
    TPCostomShape::RegisterPublished();
    TPShapeDesigned::RegisterPublished();
    TPCostomImage::RegisterPublished();
    TPImageDesigned::RegisterPublished();
    TQelvBaseEdit::RegisterPublished();
    TPCostomEdit::RegisterPublished();
    TPEditDesigned::RegisterPublished();
    TPAreaEditDesigned::RegisterPublished();
    TPCostomBarCode::RegisterPublished();
    TPBarCodeDesigned::RegisterPublished();
    TPCostomQRCode::RegisterPublished();
    TPQRCodeDesigned::RegisterPublished();
    // The draw hooks are set before RegisterCellControls, and the design-surface creators come
    // last, after every published-property table is in place.
    Barcode1dDrawHook = DrawBarcode1dItem;
    Code2dDrawHook = DrawCode2dItem;
    RegisterCellControls();
    TPCostomLetterSN::RegisterPublished();
    TPLetterSNDesigned::RegisterPublished();
    TPCostomGoodsSN::RegisterPublished();
    TPGoodsSNDesigned::RegisterPublished();
    TPCostomPaperSN::RegisterPublished();
    TPPaperSNDesigned::RegisterPublished();
    TCustomProductSerial::RegisterPublished();
    PProductSerial::TProductSerialDesigned::RegisterPublished();
    POpSerial::TProductSerialDesigned::RegisterPublished();
    // Only rows with a creator reach the design surface; every row shown has one.
    for (const TPrintControlClass &row : ClassRows)
        if (row.Create)
            RegisterDesignClass(QString::fromLatin1(row.Name), row.Create);
}

QWidget *CreatePrintControl(const QString &className, QWidget *panel)
{
    // Case and surrounding spaces are ignored: " tqelvlabel\n" becomes "TQELVLABEL", which equals
    // "TQELVLabel" upper-cased.
    const QString wanted = className.trimmed().toUpper();
    // The first name that matches ends the loop, so the order of FactoryOrder decides which class
    // wins if two names ever match the same request.
    for (const QString &name : FactoryOrder) {
        if (name.toUpper() != wanted)
            continue;
        const TPrintControlClass *row = FindClassRow(name);
        // A name with no row or no creator returns nullptr at once; later names are not tried.
        if (!row || !row->Create)
            return nullptr;
        QWidget *control = row->Create(panel);
        // The reset runs before show(), so the cleared caption is what first appears.
        if (row->FactoryReset)
            row->FactoryReset(control);
        // Re-parents only when the creator left the control somewhere else; with a null panel the
        // control keeps no parent, and show() makes it a top-level window.
        if (panel && control->parentWidget() != panel)
            control->setParent(panel);
        control->show();
        return control;
    }
    // Unknown names, including an empty or blank one, end here.
    return nullptr;
}

namespace {
// The list order is the tool bars' layout order; each GetterName is the spelling of the function
// it points to.
const QList<TToolboxGetter> Getters = {
    {"EditClassName", EditClassName},
    {"CheckBoxClassName", CheckBoxClassName},
    {"ComboBoxClassName", ComboBoxClassName},
    {"LabelClassName", LabelClassName},
    {"ImageClassName", ImageClassName},
    {"CurrencyEditClassName", CurrencyEditClassName},
    {"CurrencyLabelClassName", CurrencyLabelClassName},
    {"GridClassName", GridClassName},
    {"DateEditClassName", DateEditClassName},
    {"ZipCodeEditClassName", ZipCodeEditClassName},
    {"PersonCardCodeEditClassName", PersonCardCodeEditClassName},
    {"CnMoneyEditClassName", CnMoneyEditClassName},
    {"ProductSerialClassName", ProductSerialClassName},
    {"OpSerialClassName", OpSerialClassName},
    {"Code1dClassName", Code1dClassName},
    {"Code2dClassName", Code2dClassName},
    {"LineClassName", LineClassName},
    {"ShapeClassName", ShapeClassName},
    {"LetterSNClassName", LetterSNClassName},
    {"Pdf417ClassName", Pdf417ClassName},
    {"MicroPdf417ClassName", MicroPdf417ClassName},
    {"QRCodeClassName", QRCodeClassName},
    {"MicroQRClassName", MicroQRClassName},
    {"Code16KClassName", Code16KClassName},
    {"GS1DataBar14StackedClassName", GS1DataBar14StackedClassName},
    {"GS1DataBar14OmniClassName", GS1DataBar14OmniClassName},
    {"GS1DataBarExpandedStackedClassName", GS1DataBarExpandedStackedClassName},
    {"Code49ClassName", Code49ClassName},
    {"DataMatrixClassName", DataMatrixClassName},
    {"MaxicodeClassName", MaxicodeClassName},
    {"AztecClassName", AztecClassName},
    {"GridMatrixClassName", GridMatrixClassName},
    {"GoodsSNClassName", GoodsSNClassName},
    {"PaperSNClassName", PaperSNClassName},
    {"AreaEditClassName", AreaEditClassName},
    {"PassWordEditClassName", PassWordEditClassName},
};
} // namespace

const QList<TToolboxGetter> &ToolboxGetters()
{
    return Getters;
}

// Names taken from staticMetaObject follow the Q_OBJECT class name, so a rename changes them. The
// literals must match the ClassRows names by hand, or else CreatePrintControl will not find them.
QString EditClassName() { return QString::fromLatin1(TQELVEdit::staticMetaObject.className()); }
QString CheckBoxClassName() { return QStringLiteral("TQELVCheckBox"); }
QString ComboBoxClassName() { return QString::fromLatin1(TQELVComboBox::staticMetaObject.className()); }
QString LabelClassName() { return QString::fromLatin1(TQELVLabel::staticMetaObject.className()); }
QString ImageClassName() { return QStringLiteral("TQELVImage"); }
QString CurrencyEditClassName() { return QStringLiteral("TQELVCurrencyEdit"); }
QString CurrencyLabelClassName() { return QStringLiteral("TQELVCurrencyLabel"); }
QString GridClassName() { return QStringLiteral("TQELVGrid"); }
QString DateEditClassName() { return QStringLiteral("TQELVDateEdit"); }
QString ZipCodeEditClassName() { return QStringLiteral("TQELVZipCodeEdit"); }
QString PersonCardCodeEditClassName() { return QStringLiteral("TPersonCardCodeEdit"); }
QString CnMoneyEditClassName() { return QStringLiteral("TQelvCnMoneyEdit"); }
QString ProductSerialClassName() { return QString::fromLatin1(TProductSerial::staticMetaObject.className()); }
QString OpSerialClassName() { return QString::fromLatin1(TOpSerial::staticMetaObject.className()); }
QString Code1dClassName() { return QStringLiteral("TQelv1dCode"); }
// An empty name marks a button with no class; CreatePrintControl finds no match for it and returns
// nullptr.
QString Code2dClassName() { return QString(); }
QString LineClassName() { return QStringLiteral("TQelvLine"); }
QString ShapeClassName() { return QStringLiteral("TQelvShape"); }
QString LetterSNClassName() { return QString::fromLatin1(TQelvLetterSN::staticMetaObject.className()); }
QString Pdf417ClassName() { return QString(); }
QString MicroPdf417ClassName() { return QString(); }
QString QRCodeClassName() { return QStringLiteral("TQELVQRCode"); }
QString MicroQRClassName() { return QString(); }
QString Code16KClassName() { return QString(); }
QString GS1DataBar14StackedClassName() { return QString(); }
QString GS1DataBar14OmniClassName() { return QString(); }
QString GS1DataBarExpandedStackedClassName() { return QString(); }
QString Code49ClassName() { return QString(); }
QString DataMatrixClassName() { return QString(); }
QString MaxicodeClassName() { return QString(); }
QString AztecClassName() { return QString(); }
QString GridMatrixClassName() { return QString(); }
QString GoodsSNClassName() { return QString::fromLatin1(TQelvGoodsSN::staticMetaObject.className()); }
QString PaperSNClassName() { return QString::fromLatin1(TQelvPaperSN::staticMetaObject.className()); }
QString AreaEditClassName() { return QString::fromLatin1(TQelvAreaEdit::staticMetaObject.className()); }
QString PassWordEditClassName() { return QStringLiteral("TPassWordEdit"); }
