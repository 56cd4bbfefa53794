/*
 * Tests the dialog that sets up merging rows with the same recipient. LoadSettings fills its boxes
 * from the field names of a memory data set and its choices from settings XML, and the buttons
 * save, merge, clear or close. Choices are stored under Combine_ keys in SettingsXml: field names
 * in upper case, checkboxes as 1 or 0, and edit texts in an encoded form that DecodeStringEx
 * restores. Every test uses the same sheet, whose integer Boprint field is never offered.
 */
#include "FrmCombineDB.h"

#include "Base64.h"
#include "QELVXMLDocument.h"
#include "SettingsXml.h"
#include "WenkSqlDb.h"
#include "XStandard.h"

#include <gtest/gtest.h>

namespace {

// Builds an open, empty data set with Boprint followed by four wide-string fields. One name has
// outer blanks to exercise trimming, and the four names make each box list exactly four items.
std::unique_ptr<TWenkMemoryDataSet> SheetRows()
{
    auto rows = std::make_unique<TWenkMemoryDataSet>();
    rows->FieldDefs().Add("Boprint", ftInteger);
    for (const char *name : {"收货人", " Phone ", "Goods", "Remark"})
        rows->FieldDefs().Add(QString::fromUtf8(name), ftWideString, 50);
    rows->Open();
    return rows;
}

// Reads a single key from settings XML, passing a QObject that lives only for this call as the
// owner argument.
QString Value(const QString &xml, const char *key)
{
    QObject owner;
    return XmlGetValue(xml, QString::fromLatin1(key), &owner);
}

// Minimal settings XML with no Combine_ keys, so a form loaded from it starts with nothing
// selected.
QString StartXml()
{
    return QStringLiteral("<QELV><REALWIDTH VALUE=\"100\"/></QELV>");
}

TEST(FrmCombineDB, OpensWithItsCaptionAndTheSheetsFields)
{
    auto rows = SheetRows();
    TFrmCombineDB form;
    form.LoadSettings(rows.get(), StartXml());
    EXPECT_EQ(form.windowTitle(), "合并收件人相同的数据");
    for (TXComboBox *box : {form.CB_1, form.CB_2, form.CA_1, form.CA_2, form.CA_3, form.CA_4, form.CA_5}) {
        ASSERT_EQ(box->count(), 4);
        EXPECT_EQ(box->itemText(0), "收货人");
        EXPECT_EQ(box->itemText(1), "Phone");   // trimmed
        EXPECT_EQ(box->currentIndex(), -1);
    }
    EXPECT_EQ(form.CB_Use2->text(), "启 用");
    EXPECT_EQ(form.CB_Use3->text(), "或下一行为空[阿里巴巴模式]");
    EXPECT_EQ(form.BtnSave->text(), "只保存设置");
    EXPECT_EQ(form.BtnSaveAndMerge->text(), "保存设置并且合并数据");
    EXPECT_EQ(form.BtnClose->text(), "关闭");
    EXPECT_EQ(form.BtnClear->text(), "清空设置");
}

TEST(FrmCombineDB, SavedChoicesComeBackOnTheSameRows)
{
    auto rows = SheetRows();
    QString xml;
    {
        TFrmCombineDB form;
        form.LoadSettings(rows.get(), StartXml());
        form.CB_1->setCurrentIndex(0);
        form.CB_2->setCurrentIndex(1);
        form.CA_1->setCurrentIndex(2);
        form.CA_2->setCurrentIndex(2);
        form.CA_4->setCurrentIndex(3);
        form.sEdit_1->setText(" ");       // one blank survives
        form.sEdit_3->setText("；Ab");
        form.CB_Use2->setChecked(true);
        form.BtnSave->click();
        EXPECT_TRUE(form.Saved);
        EXPECT_FALSE(form.MergeRequested);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        xml = form.SettingsXml;
    }
    EXPECT_EQ(Value(xml, "Combine_VER"), "1.0");
    // Field names are saved in upper case: the trimmed "Phone" becomes PHONE. CA_3 had no
    // selection and saves an empty value.
    EXPECT_EQ(Value(xml, "Combine_CB_2"), "PHONE");
    EXPECT_EQ(Value(xml, "Combine_CA_1"), "GOODS");
    EXPECT_EQ(Value(xml, "Combine_CA_3"), "");
    EXPECT_EQ(Value(xml, "Combine_CB_Use2"), "1");
    EXPECT_EQ(Value(xml, "Combine_CB_Use3"), "0");
    // Edit texts are stored encoded; decoding gives back the full-width semicolon and the mixed
    // case.
    EXPECT_EQ(DecodeStringEx(Value(xml, "Combine_sEdit_3")), "；Ab");

    // Loading the saved XML maps each upper-case name back to the field's display text, and the
    // edits get their texts back, including a single blank.
    TFrmCombineDB again;
    again.LoadSettings(rows.get(), xml);
    EXPECT_EQ(again.CB_1->currentText(), "收货人");
    EXPECT_EQ(again.CB_2->currentText(), "Phone");
    EXPECT_EQ(again.CA_1->currentText(), "Goods");
    EXPECT_EQ(again.CA_2->currentText(), "Goods");
    EXPECT_EQ(again.CA_3->currentIndex(), -1);
    EXPECT_EQ(again.CA_4->currentText(), "Remark");
    EXPECT_EQ(again.sEdit_1->text(), " ");
    EXPECT_EQ(again.sEdit_2->text(), "");
    EXPECT_EQ(again.sEdit_3->text(), "；Ab");
    EXPECT_TRUE(again.CB_Use2->isChecked());
    EXPECT_FALSE(again.CB_Use3->isChecked());
}

TEST(FrmCombineDB, StoredNamesMatchIgnoringCaseAndOuterBlanks)
{
    auto rows = SheetRows();
    QObject owner;
    QString xml = StartXml();
    static const struct {
        const char *Key, *Stored, *Selected;
    } cases[] = {
        {"Combine_CB_1", " phone ", "Phone"},
        {"Combine_CB_2", "GOODS", "Goods"},
        {"Combine_CA_1", "Nothing", ""},      // a field the sheet lacks: no selection
        {"Combine_CA_2", "BoPrint", ""},      // the print field is never offered
        {"Combine_CB_Use2", "01", nullptr},
        {"Combine_CB_Use3", "yes", nullptr},
    };
    // XmlSetValue returns the updated XML, so each case builds on the result of the one before.
    for (const auto &c : cases)
        xml = XmlSetValue(xml, QString::fromLatin1(c.Key), QString::fromUtf8(c.Stored), &owner);
    TFrmCombineDB form;
    form.LoadSettings(rows.get(), xml);
    EXPECT_EQ(form.CB_1->currentText(), "Phone");
    EXPECT_EQ(form.CB_2->currentText(), "Goods");
    EXPECT_EQ(form.CA_1->currentIndex(), -1);
    EXPECT_EQ(form.CA_2->currentIndex(), -1);
    EXPECT_TRUE(form.CB_Use2->isChecked());   // reads as the integer 1
    // "yes" is not an integer and leaves the box unchecked.
    EXPECT_FALSE(form.CB_Use3->isChecked());

    // Saving writes an empty value for a box without selection.
    form.BtnSave->click();
    EXPECT_EQ(Value(form.SettingsXml, "Combine_CA_1"), "");
}

TEST(FrmCombineDB, MergeWithoutSavedFlagClearAndClose)
{
    auto rows = SheetRows();
    QObject owner;
    // Settings holding only CB_1 = GOODS and no version key.
    const QString stored = XmlSetValue(StartXml(), "Combine_CB_1", "GOODS", &owner);
    {
        TFrmCombineDB form;
        form.LoadSettings(rows.get(), stored);
        form.BtnSaveAndMerge->click();
        EXPECT_TRUE(form.MergeRequested);
        EXPECT_FALSE(form.Saved);
        // Save and merge writes SettingsXml too: the loaded choice is kept and the version key 1.0
        // is added.
        EXPECT_EQ(Value(form.SettingsXml, "Combine_CB_1"), "GOODS");
        EXPECT_EQ(Value(form.SettingsXml, "Combine_VER"), "1.0");
    }
    {
        // Clearing and closing leaves the stored settings as they were.
        TFrmCombineDB form;
        form.LoadSettings(rows.get(), stored);
        form.CB_Use3->setChecked(true);
        form.sEdit_2->setText("x");
        form.BtnClear->click();
        EXPECT_EQ(form.CB_1->currentIndex(), -1);
        EXPECT_FALSE(form.CB_Use3->isChecked());
        EXPECT_EQ(form.sEdit_2->text(), "");
        form.BtnClose->click();
        // Close rejects the dialog with neither flag set.
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_FALSE(form.Saved);
        EXPECT_FALSE(form.MergeRequested);
        EXPECT_EQ(form.SettingsXml, stored);
    }
}

} // namespace
