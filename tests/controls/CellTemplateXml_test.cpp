/*
 * Checks that each cell-style control kind, saved from the designer as template XML, writes its
 * property elements in a fixed order and that a two-pass reload gives back the same elements and
 * values. A helper reduces the XML to a list of class elements, each with its property names and
 * values. The test compares that list against the expected names, then compares the lists before
 * and after the reload. The page and the designer list are emptied between the save and the load,
 * so the second save sees only the reloaded controls.
 */
#include "CellFixture.h"

#include "TemplateTwoPassLoad.h"

#include <QDomDocument>

// Templates are saved and loaded in the designer.
using CellTemplates = ControlsFixture;

namespace {
// Rows shared by the cell edits; some kinds add rows of their own after these, in the order given.
const QStringList CellRows = {"TextStyle", "FontName", "FontSize", "FontBold", "FontItalic", "FontUnderLine",
                              "FontStrikeOut", "FontColor", "ATop", "ALeft", "AHeight", "AWidth", "FontExtStyle",
                              "ControlName", "ControlId", "AsAddrPaser", "PrintCellOffSetX", "DbStoreFlag"};

// Class name -> (property, VALUE) of each control element, in element order, without the names
// the two-pass load changes.
QList<QPair<QString, QList<QPair<QString, QString>>>> ControlElements(const QString &xml)
{
    QDomDocument document;
    document.setContent(xml);
    QList<QPair<QString, QList<QPair<QString, QString>>>> controls;
    // Controls are read only from the root's first child element; later children of the root are
    // not looked at.
    const QDomElement page = document.documentElement().firstChildElement();
    for (QDomElement control = page.firstChildElement(); !control.isNull(); control = control.nextSiblingElement()) {
        // Only elements whose TYPE attribute is CLASS count as controls; other children of the
        // page are skipped.
        if (control.attribute("TYPE") != "CLASS")
            continue;
        QList<QPair<QString, QString>> properties;
        for (QDomElement p = control.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
            properties.append({p.tagName(), p.tagName() == "ControlName" ? QString() : p.attribute("VALUE")});
        controls.append({control.tagName(), properties});
    }
    return controls;
}

QStringList Names(const QList<QPair<QString, QString>> &properties)
{
    QStringList names;
    for (const auto &p : properties)
        names << p.first;
    return names;
}
} // namespace

TEST_F(CellTemplates, EachKindRoundTripsWithItsPropertiesInOrder)
{
    // The currency label writes Top, Left, Height and Width instead of the A-prefixed rows and
    // puts FontColor after ControlId, so its list is spelled out in full.
    const QMap<QString, QStringList> Expected = {
        {"TQELVZipCodeEdit", CellRows},
        {"TPersonCardCodeEdit", CellRows},
        {"TPassWordEdit", CellRows + QStringList{"EditLen"}},
        {"TQelvCnMoneyEdit", CellRows + QStringList{"BoShowMoneyEditRight", "BoShowMoneylabel", "BoPrintSmallMoney",
                                                    "PrintSmallMoneyOffSetX", "PrintSmallMoneyOffSetY", "UiMoneyOffSetX"}},
        {"TQELVCurrencyLabel",
         {"TextStyle", "FontName", "FontSize", "FontBold", "FontItalic", "FontUnderLine", "FontStrikeOut", "Top", "Left",
          "Height", "Width", "FontExtStyle", "ControlName", "ControlId", "FontColor", "BoNum", "ShowMoneyFlag", "ShowKFlag",
          "ShowDigits", "MoneyFlagType", "QELVCurrencyEditLink", "DateLinkId", "ForceShowEndText", "BoShowSub", "SubIndex",
          "SmartForceShowEndText", "StarStr", "EndStr", "BoMoneyStyle1", "DbStoreFlag"}},
        {"TQELVDateEdit",
         {"TextStyle", "FontName", "FontSize", "FontBold", "FontItalic", "FontUnderLine", "FontStrikeOut", "FontColor", "ATop",
          "ALeft", "AHeight", "AWidth", "FontExtStyle", "OffSetYear", "OffSetMonth", "OffSetDay", "BoNow", "ShowNowBtn",
          "BoShortYear", "BoPrintYear", "BoPrintMonth", "BoPrintDay", "AppendYear", "AppendMonth", "AppendDay", "QELVDateStyle",
          "QELVDateEditLink", "ControlName", "ControlId", "DateLinkId", "DbStoreFlag", "DbSaveAsDate"}},
    };
    const QStringList currencyRows = CellRows + QStringList{"IsHM", "Is10000K", "Is1000K", "Is100K", "IsTenK", "IsK", "IsHundred",
                                          "BoPrintLabel", "BoPrintDot", "BoPrintMoney", "BoPrintZero2", "BoRound",
                                          "BoPrintJiao", "BoPrintFen", "HotKeyIndex"};

    // Values other than the defaults are set, so the round trip has to carry real values. The
    // label's DateLinkId holds the currency edit's ID, and the reloaded value must equal it.
    auto *zip = Make<QWidget>("TQELVZipCodeEdit");
    SetPublishedValue(DesignInstanceOf(zip), "AsAddrPaser", 1);
    SetPublishedValue(DesignInstanceOf(zip), "PrintCellOffSetX", 3);
    Make<QWidget>("TPersonCardCodeEdit");
    SetPublishedValue(DesignInstanceOf(Make<QWidget>("TPassWordEdit")), "EditLen", 6);
    auto *edit = Make<TQELVCurrencyEdit>("TQELVCurrencyEdit");
    SetPublishedValue(DesignInstanceOf(edit), "IsK", 1);
    SetPublishedValue(DesignInstanceOf(edit), "BoPrintDot", 1);
    SetPublishedValue(DesignInstanceOf(edit), "DbStoreFlag", 31);
    auto *label = Make<QWidget>("TQELVCurrencyLabel");
    SetPublishedValue(DesignInstanceOf(label), "DateLinkId", edit->GetID());
    SetPublishedValue(DesignInstanceOf(label), "StarStr", "(");
    SetPublishedValue(DesignInstanceOf(label), "SubIndex", 2);
    SetPublishedValue(DesignInstanceOf(Make<QWidget>("TQelvCnMoneyEdit")), "BoPrintSmallMoney", 1);
    auto *date = Make<QWidget>("TQELVDateEdit");
    // The date style is stored through its int value.
    SetPublishedValue(DesignInstanceOf(date), "QELVDateStyle", int(DSENChar));
    SetPublishedValue(DesignInstanceOf(date), "AppendDay", QStringLiteral("日"));
    SetPublishedValue(DesignInstanceOf(date), "DbSaveAsDate", 1);

    QObject owner;
    const QString saved = SaveTemplateXml(Page.get(), &owner);
    const auto before = ControlElements(saved);
    // Seven controls: zip code, ID card, password, currency edit, currency label, money edit and
    // date edit.
    ASSERT_EQ(before.size(), 7);
    for (const auto &control : before) {
        SCOPED_TRACE(control.first.toStdString());
        EXPECT_EQ(Names(control.second), control.first == "TQELVCurrencyEdit" ? currencyRows : Expected[control.first]);
    }

    // The designer list is cleared after the page is reset, so only the reloaded controls are in
    // it when the second save runs.
    Page.reset();
    DesignerControlList.clear();
    Page = LoadTemplateInTwoPasses(saved, &Host, CreatePrintControl);
    ASSERT_TRUE(Page);
    const auto after = ControlElements(SaveTemplateXml(Page.get(), &owner));
    EXPECT_EQ(after, before);
}
