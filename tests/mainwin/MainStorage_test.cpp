/*
 * Tests how the main window stores a template's text and settings. A template text is accepted up
 * to an exact size limit, and a refused text leaves the row unchanged. Saving settings again
 * replaces the row rather than adding one, and the designer callbacks write both texts. A database
 * that refuses writes produces the error box and keeps its data. MakeTemplate makes one template
 * in a new category and returns its InnerID. Value returns the first column of the first row as
 * text, or an empty string when the query fails or finds nothing.
 */
#include "MainFixture.h"

#include "Base64.h"
#include "EditPanels.h"
#include "FrmNew.h"

#include <QLineEdit>

class MainStorage : public MainFixture {
protected:
    QString MakeTemplate()
    {
        NewCategory("存储");
        Tree()->setCurrentItem(Tree()->topLevelItem(0));
        Dialogs = [](QDialog *dialog) {
            auto *form = qobject_cast<TFrmNew *>(dialog);
            form->XEdit1->setText("存储模板");
            form->cySpeedButton9Click();
            return 1;
        };
        Main->CreateTemplate();
        Dialogs = nullptr;
        return Main->CurrentPage->DBID;
    }
    QString Value(const QString &sql, const QVariantList &params = {})
    {
        TFireBirdQuery *query = NewQuery();
        QString value;
        if (OpenSql(query, sql, false, params) && !query->IsEmpty())
            value = query->Fields(0)->AsString();
        FreeQuery(query);
        return value;
    }
};

TEST_F(MainStorage, TemplateTextLimitIsExactAndARefusedTextLeavesTheRow)
{
    const QString innerId = MakeTemplate();
    const QString before = Value("select MD5 from PP_Items where InnerID = ?", {innerId});
    // 8388608 characters is exactly the limit: this text is saved, and one more character is
    // refused.
    QString text(8388608, QChar('A'));
    Sink.Requests.clear();
    EXPECT_TRUE(Main->SaveTemplateData(text, innerId));
    EXPECT_TRUE(Sink.BoxTexts().isEmpty());
    EXPECT_EQ(Value("select char_length(RPData) from PP_Items where InnerID = ?", {innerId}), "8388608");
    const QString stored = Value("select MD5 from PP_Items where InnerID = ?", {innerId});
    EXPECT_NE(stored, before);
    // The MD5 column holds the lowercase hex MD5 of the saved text.
    EXPECT_EQ(stored, Md5LowerOfText(text));

    text += 'B';
    EXPECT_FALSE(Main->SaveTemplateData(text, innerId));
    // The 8192K in the message is 8388608 / 1024.
    EXPECT_EQ(Sink.BoxTexts(), QStringList{"数据太大，超过数据库的限制，无法保存\r\n建议缩小图片尺寸以减少数据\r\n大小:8192K"});
    // The MD5 is unchanged, so the refused save left the row as it was.
    EXPECT_EQ(Value("select MD5 from PP_Items where InnerID = ?", {innerId}), stored);
}

TEST_F(MainStorage, SettingsAreReplacedAndTheDesignerCallbacksStoreBothTexts)
{
    const QString innerId = MakeTemplate();
    for (const char *xml : {"<Root><A VALUE=\"1\"/></Root>", "<Root><A VALUE=\"2\"/></Root>"})
        Main->SaveDesignAttributes(xml, innerId);
    // Two saves for one InnerID leave a single row, holding the second XML.
    EXPECT_EQ(Value("select count(*) from PP_CustomData where InnerID = ?", {innerId}), "1");
    EXPECT_EQ(DecodeStringEx(Value("select CustomData from PP_CustomData where InnerID = ?", {innerId})),
              "<Root><A VALUE=\"2\"/></Root>");

    const QString loaded = Main->CurrentTemplateXml;
    // With false the text is stored but CurrentTemplateXml keeps its loaded value; with true it is
    // replaced as well.
    Main->SaveDesignXml("<Root>kept</Root>", innerId, false);
    EXPECT_EQ(Main->CurrentTemplateXml, loaded);
    EXPECT_EQ(DecodeStringEx(Value("select RPData from PP_Items where InnerID = ?", {innerId})), "<Root>kept</Root>");
    Main->SaveDesignXml("<Root>again</Root>", innerId, true);
    EXPECT_EQ(Main->CurrentTemplateXml, "<Root>again</Root>");
    // The row still holds item type 1 after both saves.
    EXPECT_EQ(Value("select ITEMTYPE from PP_Items where InnerID = ?", {innerId}), "1");
    EXPECT_TRUE(Sink.BoxTexts().isEmpty());
}

TEST_F(MainStorage, ADatabaseThatRefusesTheUpdateGivesTheError)
{
    const QString innerId = MakeTemplate();
    // The window is destroyed before the triggers are added and rebuilt afterwards, along with its
    // tree, so the template is loaded again.
    Main.reset();
    // Any update of PP_ITEMS, and any delete or insert on PP_CUSTOMDATA, raises E_READ_ONLY, so
    // both saves fail inside the database.
    Isql("create exception E_READ_ONLY 'read only';\n"
         "set term ^;\n"
         "create trigger PP_ITEMS_RO for PP_ITEMS before update as begin exception E_READ_ONLY; end^\n"
         "create trigger PP_CUSTOMDATA_RO for PP_CUSTOMDATA before delete or insert as begin exception E_READ_ONLY; end^\n"
         "set term ;^\ncommit;\n");
    Main = std::make_unique<TFrmMain>();
    Main->InitTemplateLibrary();
    Main->BuildTemplateTree();
    const QString settingsBefore = Value("select CustomData from PP_CustomData where InnerID = ?", {innerId});
    Sink.Requests.clear();
    EXPECT_FALSE(Main->SaveTemplateData(EncodeStringEx("<Root/>"), innerId));
    EXPECT_FALSE(Main->SaveCustomData(EncodeStringEx("<Root/>"), innerId));
    // One box per failed save, each with the save-failed prefix and the database's exception text.
    ASSERT_EQ(Sink.BoxTexts().size(), 2);
    for (const QString &text : Sink.BoxTexts()) {
        EXPECT_TRUE(text.startsWith("保存模版失败!\r\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("read only"));
    }
    // The delete before the refused insert was rolled back with it.
    EXPECT_EQ(Value("select CustomData from PP_CustomData where InnerID = ?", {innerId}), settingsBefore);
}
