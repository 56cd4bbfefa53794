/*
 * Tests that the designer opens from the main window's toolbar on a template in the library. The
 * fixture makes a category and one template through the new-template dialog, then reads that
 * template's settings back from PP_CustomData in decoded form. Each test edits or deletes those
 * settings and opens the designer with a Dialogs callback that answers each modal dialog. It
 * checks the fields the designer loaded, then checks what the database and the main window hold
 * once the designer has closed.
 */
#include "MainLibraryFixture.h"

#include "Base64.h"
#include "Design.h"
#include "EditPanels.h"
#include "FrmNew.h"
#include "SettingsXml.h"
#include "ValidateEdit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

class MainStorageDesigner : public MainLibraryFixture {
protected:
    // Selects top-level item 0, the new category, so the template is made inside it. Returns the
    // DBID of the page the window now shows, which the tests use as the InnerID key.
    QString MakeTemplate()
    {
        NewCategory("设计");
        Tree()->setCurrentItem(Tree()->topLevelItem(0));
        Dialogs = [](QDialog *dialog) {
            auto *form = qobject_cast<TFrmNew *>(dialog);
            form->XEdit1->setText("设计模板");
            form->cySpeedButton9Click();
            return 1;
        };
        Main->CreateTemplate();
        // Cleared so later dialogs, such as the designer, are not handled by this callback.
        Dialogs = nullptr;
        return Main->CurrentPage->DBID;
    }
    // Empty when the query fails or the template has no settings row.
    QString StoredSettings(const QString &innerId)
    {
        TFireBirdQuery *query = NewQuery();
        QString text;
        if (OpenSql(query, "select CustomData from PP_CustomData where InnerID = ?", false, {innerId}) && !query->IsEmpty())
            text = DecodeStringEx(query->FieldByName("CustomData")->AsString());
        FreeQuery(query);
        return text;
    }
};

TEST_F(MainStorageDesigner, DesignerOpensOnTheTemplateSavesThroughBothCallbacksAndThePageReloads)
{
    const QString innerId = MakeTemplate();
    QObject owner;
    // Starts from the settings stored at creation, so only the three keys set below change and the
    // rest keep their values.
    QString settings = StoredSettings(innerId);
    settings = XmlSetValue(settings, "PrintXCount", "2", &owner);
    settings = XmlAddValue(settings, "Combine_CB_1", "收件人", &owner);
    // The document-type list holds no entries: any stored type is capped to none.
    settings = XmlSetValue(settings, "DOCTYPE", "3", &owner);
    // Encoded as StoredSettings decodes, so the designer reads the edited XML.
    ASSERT_TRUE(Main->SaveCustomData(EncodeStringEx(settings), innerId));

    bool seen = false;
    Dialogs = [&](QDialog *dialog) {
        auto *designer = qobject_cast<TFrmDesign *>(dialog);
        // Any dialog other than the designer gets 0 and no checks.
        if (!designer)
            return 0;
        seen = true;
        EXPECT_TRUE(DesignerOpen);
        EXPECT_EQ(designer->XEdit1->text(), "231");
        EXPECT_EQ(designer->XEdit2->text(), "127");
        EXPECT_TRUE(designer->OffSetRd2->isChecked());
        EXPECT_EQ(designer->PrintXCount, 2);
        EXPECT_EQ(designer->PrintYWidth, 10);
        EXPECT_EQ(designer->Combine_CB_1, "收件人");
        // DOCTYPE 3 matches no entry in the empty list, so nothing is selected, and the save
        // writes -1 back.
        EXPECT_EQ(designer->CB_ModelTypeList->currentIndex(), -1);
        EXPECT_DOUBLE_EQ(designer->PrintPaperWidth, 231);
        EXPECT_TRUE(designer->windowTitle().endsWith("--设计模板")) << designer->windowTitle().toStdString();
        EXPECT_TRUE(designer->windowState() & Qt::WindowMaximized);
        EXPECT_FALSE(DesignerLoading);
        EXPECT_EQ(CurrentDesignPage ? CurrentDesignPage->DBID : QString(), innerId);
        // Set to 300 before SaveDesign so the stored REALWIDTH and the reloaded page can be told
        // apart from the loaded 231.
        designer->XEdit1->setText("300");
        designer->SaveDesign();
        return 1;
    };
    Main->AToolBarButton6Click();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(DesignerOpen);
    EXPECT_TRUE(DesignerControlList.isEmpty());
    EXPECT_TRUE(Sink.BoxTexts().filter("失败").isEmpty()) << Sink.BoxTexts().join("|").toStdString();
    EXPECT_EQ(XmlGetValue(StoredSettings(innerId), "REALWIDTH", &owner), "300");
    EXPECT_EQ(XmlGetValue(StoredSettings(innerId), "DOCTYPE", &owner), "-1");

    // The save set ReloadTemplateFlag. ReloadAfterDesigner clears it and rereads the page, which
    // then shows the saved width.
    ASSERT_TRUE(Main->ReloadTemplateFlag);
    Main->ReloadAfterDesigner();
    EXPECT_FALSE(Main->ReloadTemplateFlag);
    ASSERT_NE(Main->CurrentPage, nullptr);
    EXPECT_EQ(Main->CurrentPage->RealWidth, 300);
}

TEST_F(MainStorageDesigner, MissingSettingsOpenWithDefaultsAndACategoryIsRefused)
{
    const QString innerId = MakeTemplate();
    // With every settings row gone, the designer opens on its built-in values and reports the data
    // as incomplete afterwards.
    ExecSqlCommit("delete from PP_CustomData");
    Sink.Requests.clear();
    bool seen = false;
    Dialogs = [&](QDialog *dialog) {
        auto *designer = qobject_cast<TFrmDesign *>(dialog);
        seen = designer != nullptr;
        if (designer) {
            EXPECT_EQ(designer->XEdit1->text(), "1");
            EXPECT_EQ(designer->XEdit2->text(), "1");
            EXPECT_EQ(designer->XEdit3->text(), "0");
            EXPECT_TRUE(designer->OffSetRd1->isChecked());
            EXPECT_EQ(designer->PrintXCount, 1);
            EXPECT_EQ(designer->PrintYCount, 1);
            EXPECT_EQ(designer->PrintXWidth, 10);
        }
        // Returning 0 closes the designer without saving.
        return 0;
    };
    Main->AToolBarButton6Click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(Sink.BoxTexts().first(), "读取设计模版数据不完整!");

    // With the category node selected instead of a template, the button refuses with one box and
    // opens no designer, yet ReloadTemplateFlag is true again.
    Tree()->setCurrentItem(Tree()->topLevelItem(0));
    Sink.Requests.clear();
    Main->ReloadTemplateFlag = false;
    Main->AToolBarButton6Click();
    EXPECT_EQ(Sink.BoxTexts(), QStringList{"未选择模板"});
    EXPECT_TRUE(Main->ReloadTemplateFlag);
    EXPECT_FALSE(DesignerOpen);
}
