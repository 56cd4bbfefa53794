/*
 * Tests the goods-caption part of the designer against a real database. The fixture opens the main
 * database after the base setup and closes it after the base teardown. Captions are read from
 * PP_CONFIG rows whose CONFIGID is AppId * 100000 plus the option's StoreTag, and renames go
 * through the input dialog that AnswerInput fills in. Isql closes the fixture's connection before
 * it queries the database file, so each test resets Form first and only then inspects the stored
 * rows.
 */
#include "DesignFixture.h"

#include "AppGlobals.h"
#include "ConfigRows.h"
#include "FireBirdDb.h"
#include "InputStrFrm.h"

#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

class DesignGoods : public DesignFixture {
protected:
    DesignGoods() : DesignFixture(true) {}
    void SetUp() override
    {
        DesignFixture::SetUp();
        OpenMainDatabase("db\\QELV_DATA3.FDB");
    }
    void TearDown() override
    {
        DesignFixture::TearDown();
        CloseDatabase();
    }
    // Frees the config query before closing the main database; it runs from TearDown and again
    // before each isql run.
    static void CloseDatabase()
    {
        FreeConfigQuery();
        CloseMainDatabase();
    }
    // Finds the option by its StoreTag property rather than by position, and returns null when no
    // option carries the tag.
    QRadioButton *StoreOption(int tag) const
    {
        for (QRadioButton *option : Form->StoreOptions)
            if (option->property("StoreTag").toInt() == tag)
                return option;
        return nullptr;
    }
    QPushButton *RenameButton(int tag) const
    {
        for (QPushButton *button : Form->GoodsRenameButtons)
            if (button->property("StoreTag").toInt() == tag)
                return button;
        return nullptr;
    }
    // The input box answers with this text.
    void AnswerInput(const QString &text)
    {
        Sink.DialogHandler = [text](QDialog *dialog) {
            auto *form = dynamic_cast<TFrmInputStr *>(dialog);
            if (!form)
                return 0;
            form->Edit->SetText(text);
            form->InputConfirmed = true;
            return 1;
        };
    }
    QString Isql(const QString &sql)
    {
        CloseDatabase();
        return RunIsql(Folder.File("db/QELV_DATA3.FDB"), sql);
    }
};

}  // namespace

TEST_F(DesignGoods, CaptionsComeFromTheSettingsRows)
{
    // For tag 41 the CONFIGID is AppId * 100000 + 41. The ID comes from the generator, so each
    // insert gets its own row.
    ASSERT_TRUE(ExecSqlCommit("insert into PP_CONFIG (ID, CONFIGID, CONFIG_CVALUE, CONFIG_IVALUE) "
                              "values (Gen_ID(GEN_PP_CONFIG_ID, 1), ?, ?, 0)",
                              {AppId * 100000 + 41, QStringLiteral("配件2--数量")}));
    ASSERT_TRUE(ExecSqlCommit("insert into PP_CONFIG (ID, CONFIGID, CONFIG_CVALUE, CONFIG_IVALUE) "
                              "values (Gen_ID(GEN_PP_CONFIG_ID, 1), ?, ?, 0)",
                              {AppId * 100000 + 10009, QStringLiteral("颜色")}));
    Open();
    EXPECT_EQ(StoreOption(41)->text(), QStringLiteral("配件2--数量"));
    EXPECT_EQ(StoreOption(42)->text(), QStringLiteral("商品2--备注"));   // no row: the built-in caption
    // The goods options are checked by position: the 10009 row is expected on index 6, while index
    // 7 has no row and keeps its built-in caption.
    EXPECT_EQ(Form->GoodsOptions.at(6)->text(), QStringLiteral("颜色"));
    EXPECT_EQ(Form->GoodsOptions.at(7)->text(), QStringLiteral("型号3"));
    EXPECT_EQ(Form->GoodsRenameButtons.size(), 8);
}

TEST_F(DesignGoods, RenamingToTheSameTextWritesNothing)
{
    Open();
    AnswerInput(QStringLiteral("商品2--名称"));
    RenameButton(39)->click();
    EXPECT_EQ(StoreOption(39)->text(), QStringLiteral("商品2--名称"));
    Form.reset();
    // Each query is expected to print a lone 0, one for the config rows of tag 39 and one for the
    // PP_LOG rows of group 19, so the regex counts exactly two whole-word zeros.
    const QString rows = Isql(QStringLiteral("select count(*) from PP_CONFIG where CONFIGID = %1;\n"
                                             "select count(*) from PP_LOG where IGROUP = 19;\n")
                                  .arg(AppId * 100000 + 39));
    EXPECT_EQ(rows.count(QRegularExpression("\\b0\\b")), 2) << rows.toStdString();
}

TEST_F(DesignGoods, ARenamedCaptionIsShownAgainWhenTheDesignerReopens)
{
    Open();
    AnswerInput(QStringLiteral("配件2--名称"));
    RenameButton(39)->click();
    EXPECT_EQ(StoreOption(39)->text(), QStringLiteral("配件2--名称"));
    // Destroying the form and opening a new one shows that the caption is read back from the
    // database, not kept in the old widgets.
    Form.reset();
    Open();
    EXPECT_EQ(StoreOption(39)->text(), QStringLiteral("配件2--名称"));
    Form.reset();
    const QString log = Isql(QStringLiteral("select CONFIG_CVALUE from PP_CONFIG where CONFIGID = %1;\n"
                                            "select count(*) from PP_LOG where IGROUP = 19;\n")
                                 .arg(AppId * 100000 + 39));
    EXPECT_TRUE(log.contains(QStringLiteral("配件2--名称"))) << log.toStdString();
}
