/*
 * Drives the main window's template library through its own commands and checks the tree, the
 * message boxes, the Config.ini counters and the rows left in the database. Each test queues
 * answers in Sink (text answers, box answers) and, through the Dialogs hook, fills the dialogs the
 * window opens before it calls a window command. Tests that look at the database first destroy the
 * window with Main.reset() and then read the tables through isql, whose list-mode output IsqlValue
 * picks apart. NewTemplate is the single path into the "new template" form, so every created
 * template passes through the same field filling and confirm click.
 */
#include "MainLibraryFixture.h"

#include "CodePage.h"
#include "DamagedPictures.h"
#include "EditPanels.h"
#include "FileLog.h"
#include "MainLibraryNode.h"
#include "MainRibbon.h"

#include <QBuffer>
#include <QColorDialog>
#include <QDirIterator>
#include <QCryptographicHash>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QCheckBox>
#include <QRegularExpression>

#include "FrmNew.h"

// Creates a template under the tree's current item by answering the form that CreateTemplate
// opens: the four text fields get name, width, height and picture path as given, and the checkbox
// gets shrink.
void MainLibraryFixture::NewTemplate(const QString &name, const QString &width, const QString &height, const QString &picture,
                              bool shrink)
{
    // The hook is handed each dialog the window opens; a nonzero return is taken as that dialog's
    // answer.
    Dialogs = [=](QDialog *dialog) {
        auto *form = qobject_cast<TFrmNew *>(dialog);
        // Any other dialog is left alone and 0 is returned.
        if (!form)
            return 0;
        form->XEdit1->setText(name);
        form->XEdit2->setText(width);
        form->XEdit3->setText(height);
        form->XEdit4->setText(picture);
        form->AutoChk->setChecked(shrink);
        // Pressing the form's confirm button runs its own checks, so bad names or sizes still
        // reach the window's message boxes, which the tests read from Sink.
        form->cySpeedButton9Click();
        return 1;
    };
    Main->CreateTemplate();
    // Cleared so that dialogs opened by later commands are not filled with this template's values.
    Dialogs = nullptr;
}

namespace {

// One value of a list-mode isql answer ("NAME   value").
QString IsqlValue(const QString &out, const QString &name)
{
    // The name goes into the pattern unescaped, so it must not contain regex metacharacters. With
    // MultilineOption, ^ and $ match at each line; for the line "LISTS     1" the capture is "1".
    // When no line matches, the result is an empty string.
    const QRegularExpression line("^" + name + "\\s+(.*)$", QRegularExpression::MultilineOption);
    return line.match(out).captured(1).trimmed();
}

} // namespace

using MainLibrary = MainLibraryFixture;

TEST_F(MainLibrary, NewCategoryThenTemplateStoresThreeRowsAndLoadsIt)
{
    // A new category sits at top level with Kind 1 and the parent id "RPNULL"; the template under
    // it has Kind 2 and points at the category's InnerId.
    QTreeWidgetItem *category = NewCategory("快递单");
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(Data(category)->Kind, 1);
    EXPECT_EQ(Data(category)->ParentId, "RPNULL");
    Tree()->setCurrentItem(category);
    NewTemplate("中通 面单");
    ASSERT_EQ(category->childCount(), 1);
    QTreeWidgetItem *node = category->child(0);
    EXPECT_EQ(Tree()->currentItem(), node);
    const TRPItem item = *Data(node);
    EXPECT_EQ(item.Kind, 2);
    EXPECT_EQ(item.ParentId, Data(category)->InnerId);
    ASSERT_NE(Main->CurrentPage, nullptr);
    // Width and height come from the form's defaults, because NewTemplate was given only a name;
    // on failure the settings XML is printed to show what was read.
    EXPECT_EQ(Main->CurrentPage->RealWidth, 231) << Main->CurrentSettingsXml.toStdString();
    EXPECT_EQ(Main->CurrentPage->RealHeight, 127);
    EXPECT_EQ(Main->CurrentPage->OffsetUnit, 1);
    EXPECT_EQ(Main->CurrentPage->DBID, item.InnerId);
    // No picture chosen: the template has no background.
    EXPECT_TRUE(Main->CurrentPage->GetImageData().isEmpty());
    // Creating a template also loads it once, so its use counter in the "histroy" section already
    // stands at 1.
    EXPECT_EQ(GetConfigIni()->ReadInteger("histroy", item.InnerId, 0), 1);
    EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << Sink.BoxTexts().join("|").toStdString();

    // The window is destroyed before isql reads the database, so the rows checked are the ones it
    // left behind.
    Main.reset();
    const QString out = Isql("set list on;\n"
                             "select count(*) as LISTS from PP_List where APPID = 29 and PARAID = 'RPNULL';\n"
                             "select count(*) as ITEMS, max(APPID) as ITEMAPP, max(ITEMTYPE) as ITEMTYPE, max(TITLE) as ITEMTITLE, "
                             "max(PYM) as ITEMPYM, max(MD5) as ITEMMD5 from PP_Items;\n"
                             "select count(*) as CUSTOMS from PP_CustomData;\n");
    EXPECT_EQ(IsqlValue(out, "LISTS"), "1") << out.toStdString();
    EXPECT_EQ(IsqlValue(out, "ITEMS"), "1");
    EXPECT_EQ(IsqlValue(out, "ITEMAPP"), "29");
    EXPECT_EQ(IsqlValue(out, "ITEMTYPE"), "1");
    EXPECT_EQ(IsqlValue(out, "ITEMTITLE"), "中通 面单");
    EXPECT_EQ(IsqlValue(out, "ITEMPYM"), "ZTMD");
    EXPECT_EQ(IsqlValue(out, "CUSTOMS"), "1");

    // The digest is the MD5 of the stored text as md5sum computes it.
    const QString blob = Isql("set list on;\nset blob all;\nselect RPDATA from PP_Items;\n");
    // The output is cut after the "RPDATA <hex>:<hex>" header line that isql prints before a blob,
    // and the text that follows is kept.
    QString text = blob.section(QRegularExpression("RPDATA\\s+[0-9a-f]+:[0-9a-f]+\\s*\\n"), 1);
    text = text.trimmed();
    QFile dump(Folder.File("rpdata.txt"));
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
    dump.write(text.toLatin1());
    dump.close();
    QByteArray md5;
    // The first 32 characters of md5sum's output are the hex digest, which must equal the MD5
    // column stored with the row.
    ASSERT_EQ(RunProgram("md5sum", {Folder.File("rpdata.txt")}, {}, &md5), 0);
    EXPECT_EQ(QString::fromLatin1(md5.left(32)), IsqlValue(out, "ITEMMD5"));
    EXPECT_TRUE(text.startsWith("PD94")) << text.left(40).toStdString();
}

TEST_F(MainLibrary, NameRulesOfCategoriesAndTemplates)
{
    static const struct {
        QString Answer;
        QString Message;   // empty: accepted
    } rows[] = {
        {"", "分类名称不能为空"},
        {"   ", "分类名称不能为空"},
        {"一二三四五六七八九十一二三四五六七八九十", ""},           // 20 characters
        {"一二三四五六七八九十一二三四五六七八九十一", "分类名称过长，最长20"},
        {" 十九个字符加一个空格一二三四五六七八九", ""},             // blanks count
        {"O'Brien;--", ""},                                        // stored as typed, not as SQL
    };
    // Sink.Requests is cleared for each row, so BoxTexts holds only the boxes raised by that one
    // answer.
    for (const auto &row : rows) {
        Sink.Requests.clear();
        const int before = Tree()->topLevelItemCount();
        NewCategory(row.Answer);
        if (row.Message.isEmpty()) {
            EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << row.Answer.toStdString();
            EXPECT_EQ(Tree()->topLevelItemCount(), before + 1);
            // The category just added is expected at index 0, so new categories go to the top of
            // the tree.
            EXPECT_EQ(Tree()->topLevelItem(0)->text(0), row.Answer);
        } else {
            EXPECT_EQ(Sink.BoxTexts(), QStringList{row.Message}) << row.Answer.toStdString();
            EXPECT_EQ(Tree()->topLevelItemCount(), before);
        }
    }
    // The category accepted first (the 20-character name) has now been pushed down by the later
    // ones; index 0 is the last one accepted.
    QTreeWidgetItem *category = Tree()->topLevelItem(0);
    Tree()->setCurrentItem(category);
    static const struct {
        QString Name, Width, Height, Message;
    } templates[] = {
        {" ", "231", "127", "模版名称不能为空"},
        {"A", "0", "127", "模版长度或宽度不能为0"},
        {"A", "231", "0", "模版长度或宽度不能为0"},
    };
    for (const auto &row : templates) {
        Sink.Requests.clear();
        NewTemplate(row.Name, row.Width, row.Height);
        EXPECT_TRUE(Sink.BoxTexts().contains(row.Message)) << row.Width.toStdString();
        EXPECT_EQ(category->childCount(), 0);
    }
    Sink.Requests.clear();
    // Width "abc" gets past the size check, so this row fails only on the picture's type: an .xml
    // file is refused with the JPG/BMP message, and no template is made.
    NewTemplate("jpeg", "abc", "127", Folder.File("qelv.xml"));   // no number reads as 1; wrong type
    EXPECT_EQ(Sink.BoxTexts(), QStringList{"不支持选择的文件类型\r\n请选择.JPG | .BMP 类型"});
    EXPECT_EQ(category->childCount(), 0);

    Main.reset();
    const QString out = Isql("select TITLE from PP_List where TITLE starting with 'O';\n");
    // The stored title has its ASCII semicolon replaced by a full-width one, while the apostrophe
    // is kept.
    EXPECT_TRUE(out.contains("O'Brien；--")) << out.toStdString();
}

TEST_F(MainLibrary, PictureIsShrunkToWholePixelsAndStoredAsJpeg)
{
    // In shrink mode width and height end up whole pixels, with the height scaled by the width's
    // ratio: 2401×999 becomes 1200 wide, and 1200/2401 of 999 is 499.3, kept as 499. With Shrink
    // false, or with a small picture like 400×300, the size stays the same.
    static const struct {
        const char *Extension;
        int Width, Height;
        bool Shrink;
        int ExpectedWidth, ExpectedHeight;
    } rows[] = {
        {"JPG", 1801, 1001, true, 900, 500},     // 900/1801 of 1001 is 500.2
        {"jpg", 400, 300, true, 400, 300},       // never enlarged
        {"BMP", 2401, 999, true, 1200, 499},
        {"bmp", 1500, 100, false, 1500, 100},
    };
    QTreeWidgetItem *category = NewCategory("图片");
    int made = 0;
    for (const auto &row : rows) {
        const QString file = Folder.File(QString("picture%1.%2").arg(made).arg(row.Extension));
        QImage picture(row.Width, row.Height, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        // The saving format follows the extension regardless of case, so both "jpg" and "JPG"
        // produce a real JPEG file.
        ASSERT_TRUE(picture.save(file, QString(row.Extension).toUpper() == "JPG" ? "JPG" : "BMP"));
        Tree()->setCurrentItem(category);
        NewTemplate(QString("P%1").arg(made), "100", "50", file, row.Shrink);
        ++made;
        ASSERT_EQ(category->childCount(), made) << row.Extension;
        ASSERT_NE(Main->CurrentPage, nullptr);
        ASSERT_NE(Main->CurrentPage->BackgroundGraphic(), nullptr);
        EXPECT_EQ(Main->CurrentPage->BackgroundGraphic()->Width(), row.ExpectedWidth) << row.Extension;
        EXPECT_EQ(Main->CurrentPage->BackgroundGraphic()->Height(), row.ExpectedHeight) << row.Extension;
        // Each picture file is removed once its template exists, so what the template shows cannot
        // come from rereading the file later.
        QFile::remove(file);
    }
}

// A picture file the designer's reader refuses (a JPEG whose frame header declares far more pixels
// than its bytes can hold, a bitmap that ends before its rows) is refused by "新建模版" too, shrunk
// or not: the template is made without a picture, a box names the file and the error log tells it.
TEST_F(MainLibrary, DamagedPicturesAreRefusedAsTheDesignerRefusesThem)
{
    // The JPEG's frame header promises more pixels than its bytes hold.
    const QByteArray jpeg = JpegDeclaringMoreThanItHolds();
    ASSERT_FALSE(jpeg.isEmpty());
    QByteArray bitmap;
    {
        QBuffer buffer(&bitmap);
        buffer.open(QIODevice::WriteOnly);
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(&buffer, "BMP"));
    }
    // Halving the bytes keeps the bitmap header whole but cuts off half the pixel rows, so only
    // the pixel read fails.
    bitmap.truncate(bitmap.size() / 2);   // half its rows
    static const struct {
        const char *Extension;
        bool Shrink;
    } rows[] = {{"jpg", true}, {"JPG", false}, {"bmp", true}, {"BMP", false}};
    QTreeWidgetItem *category = NewCategory("损坏");
    int made = 0;
    // Sink is not cleared between rows, so after n rows exactly n boxes are expected, one per
    // refused file.
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.Extension) + (row.Shrink ? ", shrunk" : ""));
        const QString file = Folder.File(QString("damaged%1.%2").arg(made).arg(row.Extension));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QString(row.Extension).toUpper() == "JPG" ? jpeg : bitmap);
        out.close();
        Tree()->setCurrentItem(category);
        NewTemplate(QString("D%1").arg(made), "100", "50", file, row.Shrink);
        ++made;
        ASSERT_EQ(category->childCount(), made);
        ASSERT_NE(Main->CurrentPage, nullptr);
        EXPECT_FALSE(Main->CurrentPage->HasBackgroundPicture());
        EXPECT_TRUE(Main->CurrentPage->GetImageData().isEmpty());
        // Flush writes out buffered log entries before the log files are read from disk.
        StartLogWriter()->Flush();
        QString logged;
        // All "*_Error.log" files under the log folder are read, subfolders included, and decoded
        // from the code page, because the log's file name and folder layout are not fixed here.
        QDirIterator logs(Folder.Path() + "log", {"*_Error.log"}, QDir::Files, QDirIterator::Subdirectories);
        while (logs.hasNext()) {
            QFile log(logs.next());
            if (log.open(QIODevice::ReadOnly))
                logged += FromCodePage(log.readAll());
        }
        EXPECT_TRUE(logged.contains("TFrmMain.CreateTemplate: not a readable picture: " + file)) << logged.toStdString();
        ASSERT_EQ(Sink.BoxTexts().size(), made);
        EXPECT_EQ(Sink.BoxTexts().last(), "图片文件无法读取或已损坏，未能使用:\r\n" + file);
        EXPECT_EQ(Sink.LastBox()->Caption, "错误");
        QFile::remove(file);
    }
}

TEST_F(MainLibrary, TreeOrderRenameColourAndDocList)
{
    QTreeWidgetItem *category = NewCategory("顺丰");
    for (const char *name : {"一号", "二号", "三号"}) {
        Tree()->setCurrentItem(category);
        NewTemplate(name);
    }
    Tree()->setCurrentItem(category->child(1));
    // RenameNode takes its new name from the queued text answer.
    Sink.TextAnswers.push_back("二号改");
    Main->RenameNode();
    EXPECT_EQ(category->child(1)->text(0), "二号改");

    Tree()->setCurrentItem(category->child(0));
    // The colour dialog is answered with pure red and accepted.
    Dialogs = [](QDialog *dialog) {
        static_cast<QColorDialog *>(dialog)->setCurrentColor(QColor(255, 0, 0));
        return 1;
    };
    Main->N45Click();
    const QString firstId = Data(category->child(0))->InnerId;
    // The colour is stored with red in the low byte, so QColor(255, 0, 0) is written as 0x0000FF.
    EXPECT_EQ(GetConfigIni()->ReadInteger("Items_Color", firstId, 0), 0x0000FF);

    // A fresh tree from the database: templates in ascending record id, the colour and bold drawn.
    Rebuild();
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem *rebuilt = Tree()->topLevelItem(0);
    ASSERT_EQ(rebuilt->childCount(), 3);
    EXPECT_EQ(rebuilt->child(0)->text(0), "一号");
    EXPECT_EQ(rebuilt->child(1)->text(0), "二号改");
    EXPECT_EQ(rebuilt->child(2)->text(0), "三号");
    auto *delegate = dynamic_cast<TLibraryNodeDelegate *>(Tree()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // StyleOptionFor gives the options the delegate draws with: a coloured template gets its
    // colour and a bold font, a plain one black text, and the category stays non-bold.
    const QStyleOptionViewItem coloured = delegate->StyleOptionFor(Tree()->indexFromItem(rebuilt->child(0)));
    EXPECT_EQ(coloured.palette.color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_TRUE(coloured.font.bold());
    const QStyleOptionViewItem plain = delegate->StyleOptionFor(Tree()->indexFromItem(rebuilt->child(1)));
    EXPECT_EQ(plain.palette.color(QPalette::Text), QColor(0, 0, 0));
    EXPECT_FALSE(delegate->StyleOptionFor(Tree()->indexFromItem(rebuilt)).font.bold());

    QByteArray listed;
    // DocList.txt is GBK-encoded with CRLF line ends, so iconv converts it before it is compared.
    ASSERT_EQ(RunProgram("iconv", {"-f", "GBK", "-t", "UTF-8", Folder.File("update/DocList.txt")}, {}, &listed), 0);
    // In the order the nodes were added: descending record id.
    EXPECT_EQ(QString::fromUtf8(listed), "三号\r\n二号改\r\n一号\r\n");
}

TEST_F(MainLibrary, MoveExchangesIdsFirstAndDeleteRefusesNonEmptyNodes)
{
    QTreeWidgetItem *category = NewCategory("韵达");
    for (const char *name : {"甲", "乙"}) {
        Tree()->setCurrentItem(category);
        NewTemplate(name);
    }
    Rebuild();
    category = Tree()->topLevelItem(0);
    // Rebuild reads the tree back from the database, so the DbId values here are the stored record
    // ids.
    const int firstId = Data(category->child(0))->DbId, secondId = Data(category->child(1))->DbId;
    Tree()->setCurrentItem(category->child(0));
    Main->MoveTemplate(+1);
    EXPECT_EQ(category->child(0)->text(0), "乙");
    EXPECT_EQ(category->child(1)->text(0), "甲");
    // The move swaps the two records' ids as well as their places: after the move, 甲 holds 乙's old
    // id.
    EXPECT_EQ(Data(category->child(1))->DbId, secondId);
    Tree()->setCurrentItem(category->child(1));
    // Moving the last child down is a no-op, and no box is checked for it.
    Main->MoveTemplate(+1);   // the last one down: nothing
    EXPECT_EQ(category->child(1)->text(0), "甲");

    // A category cannot move.
    QTreeWidgetItem *sub = nullptr;
    Tree()->setCurrentItem(category);
    Sink.TextAnswers.push_back("子类");
    Main->NewCategory();
    // A new category under a category is inserted as its first child, which pushes 乙 and 甲 to
    // indices 1 and 2.
    sub = category->child(0);
    ASSERT_EQ(Data(sub)->Kind, 1);
    Tree()->setCurrentItem(sub);
    Main->MoveTemplate(+1);
    EXPECT_EQ(Sink.BoxTexts().last(), "不支持移动目录");

    // Deleting a category with children stops; answering No changes nothing.
    Tree()->setCurrentItem(category);
    // The category has children, so only the refusal box appears and nothing is removed.
    Main->DeleteNode();
    EXPECT_EQ(Sink.BoxTexts().last(), "此节点不为空，无法删除，请先删除子节点?");
    Tree()->setCurrentItem(category->child(1));
    // The queued IDNO answers the delete confirmation, so 乙 stays.
    Sink.BoxAnswers.push_back(IDNO);
    Main->DeleteNode();
    EXPECT_EQ(category->childCount(), 3);
    Tree()->setCurrentItem(category->child(2));   // 甲
    // No answer is queued for this delete, and the child count drops to 2 while TemplateNodeList
    // keeps one template node.
    Main->DeleteNode();
    EXPECT_EQ(category->childCount(), 2);
    EXPECT_EQ(Main->TemplateNodeList.size(), 1);

    Main.reset();
    const QString out = Isql("set list on;\nselect TITLE, ID from PP_Items order by ID;\n"
                             "select count(*) as CUSTOMS from PP_CustomData;\n");
    EXPECT_EQ(IsqlValue(out, "TITLE"), "乙") << out.toStdString();
    // The surviving 乙 now carries the id 甲 had before the move.
    EXPECT_EQ(IsqlValue(out, "ID"), QString::number(firstId));
    EXPECT_EQ(IsqlValue(out, "CUSTOMS"), "1");
}

TEST_F(MainLibrary, FailedStatementsAreReportedAndLeaveTheTreeAsItWas)
{
    QTreeWidgetItem *category = NewCategory("申通");
    for (const char *name : {"A", "B"}) {
        Tree()->setCurrentItem(category);
        NewTemplate(name);
    }
    Main.reset();
    // These triggers make every insert and update on PP_ITEMS, and every insert on PP_LIST, raise
    // E_REFUSED, so each command below fails at its first statement.
    Isql("create exception E_REFUSED 'refused';\n"
         "set term ^;\n"
         "create trigger PP_ITEMS_REFUSE for PP_ITEMS before update or insert as begin exception E_REFUSED; end^\n"
         "create trigger PP_LIST_REFUSE for PP_LIST before insert as begin exception E_REFUSED; end^\n"
         "set term ;^\ncommit;\n");
    // A new window is built in the order the tree needs: the library is set up first, then the
    // tree is built from the database.
    Main = std::make_unique<TFrmMain>();
    Main->InitTemplateLibrary();
    Main->BuildTemplateTree();
    category = Tree()->topLevelItem(0);
    ASSERT_EQ(category->childCount(), 2);

    Tree()->setCurrentItem(category->child(0));
    Sink.Requests.clear();
    Main->MoveTemplate(+1);
    ASSERT_EQ(Sink.BoxTexts().size(), 1);
    EXPECT_TRUE(Sink.BoxTexts().first().startsWith("移动失败:")) << Sink.BoxTexts().first().toStdString();
    // The message includes the database's error text, here the exception's "refused".
    EXPECT_TRUE(Sink.BoxTexts().first().contains("refused"));
    EXPECT_EQ(category->child(0)->text(0), "A");

    Sink.Requests.clear();
    Tree()->setCurrentItem(category);
    Sink.TextAnswers.push_back("新类");
    Main->NewCategory();
    ASSERT_EQ(Sink.BoxTexts().size(), 1);
    EXPECT_TRUE(Sink.BoxTexts().first().startsWith("新建类别失败!\r\n"));
    // The category node added for the failed row is taken away again, so the count stays at 2.
    EXPECT_EQ(category->childCount(), 2);   // the node went with its failed row

    Sink.Requests.clear();
    Tree()->setCurrentItem(category);
    NewTemplate("C");
    ASSERT_FALSE(Sink.BoxTexts().isEmpty());
    EXPECT_TRUE(Sink.BoxTexts().last().startsWith("新建模版失败!\r\n"));
    EXPECT_EQ(category->childCount(), 2);

    Main.reset();
    const QString out = Isql("set list on;\nselect count(*) as ITEMS from PP_Items;\nselect count(*) as CUSTOMS from PP_CustomData;\n");
    EXPECT_EQ(IsqlValue(out, "ITEMS"), "2");
    EXPECT_EQ(IsqlValue(out, "CUSTOMS"), "2");
}

TEST_F(MainLibrary, RecentListKeepsTheTenMostUsedLargestFirst)
{
    QTreeWidgetItem *category = NewCategory("常用");
    // The names are padded to two digits, T00 to T11, so their text order matches their numeric
    // order.
    for (int index = 0; index < 12; ++index) {
        Tree()->setCurrentItem(category);
        NewTemplate(QString("T%1").arg(index, 2, 10, QChar('0')));
    }
    // Counts: T00 1 ... T11 12, set after the loads the creation made.
    for (int index = 0; index < 12; ++index)
        GetConfigIni()->WriteInteger("histroy", Data(category->child(index))->InnerId, index == 5 ? 0 : index + 1);
    Main->BuildRecentList();
    QStringList captions;
    for (TMylinkEx *link : Main->histroyScroll->widget()->findChildren<TMylinkEx *>())
        captions << link->Caption() + "@" + QString::number(link->y());
    // The ten highest counts are 12 down to 7 and then 5 down to 2, so T05 (count 0) and T00
    // (count 1) drop out; links stand 25 pixels apart from y = 12.
    EXPECT_EQ(captions, QStringList({"T11@12", "T10@37", "T09@62", "T08@87", "T07@112", "T06@137", "T04@162",
                                     "T03@187", "T02@212", "T01@237"}));
}

// A template's picture is the first courier of the window's courier list named in its title.
TEST_F(MainLibrary, TemplateNodesShowTheirCourierPicture)
{
    // The courier names must be filled before the tree is built, since the pictures are chosen
    // from them.
    Main->FillCourierNames();
    static const struct {
        const char *Title;
        int ItemType;
        int Image;
        const char *Rule;
    } rows[] = {
        {"中通面单", 1, 9, "a courier named in the title"},
        {"顺丰申通", 1, 5, "the list's order decides, not the title's"},
        {"普通信封", 1, 2, "no courier: the template picture"},
        {"ems标准", 1, 2, "names compare with their case"},
        {"圆通旧版", 0, 7, "item type 0 takes the courier too"},
        {"韵达导入", 2, 2, "other item types keep the template picture"},
    };
    QTreeWidgetItem *category = NewCategory("快递");
    for (const auto &row : rows) {
        Tree()->setCurrentItem(category);
        NewTemplate(row.Title);
        // The item type is set directly in the database after creation, so it only takes effect
        // once Rebuild reads the rows again.
        ASSERT_TRUE(ExecSqlCommit("update PP_Items set ItemType = ? where Title = ?", {row.ItemType, QString(row.Title)}));
    }
    // The rebuilt category's picture indices are 0 when collapsed and 1 when expanded.
    Rebuild();
    QTreeWidgetItem *rebuilt = Tree()->topLevelItem(0);
    ASSERT_EQ(rebuilt->childCount(), int(std::size(rows)));
    EXPECT_EQ(rebuilt->data(0, ImageIndexRole).toInt(), 0);
    EXPECT_EQ(rebuilt->data(0, ExpandedIndexRole).toInt(), 1);
    const auto pixels = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); };
    for (int index = 0; index < int(std::size(rows)); ++index) {
        const auto &row = rows[index];
        QTreeWidgetItem *node = rebuilt->child(index);
        ASSERT_EQ(node->text(0), row.Title);
        // All four index roles carry the same picture index for a template node.
        for (int role : {int(ImageIndexRole), int(SelectedIndexRole), int(StateIndexRole), int(ExpandedIndexRole)})
            EXPECT_EQ(node->data(0, role).toInt(), row.Image) << row.Rule;
        // Indices from 4 upward are courier pictures, compared pixel by pixel with CourierIcon;
        // index 2 is the template picture, which only has to differ from a courier's.
        if (row.Image >= 4)
            EXPECT_EQ(pixels(node->icon(0)), pixels(CourierIcon(row.Image))) << row.Rule;
        else
            EXPECT_NE(pixels(node->icon(0)), pixels(CourierIcon(9))) << row.Rule;
    }
    // Each courier has a picture of its own.
    EXPECT_NE(pixels(CourierIcon(9)), pixels(CourierIcon(5)));
    // No icon exists below the courier range or above it, so 3 and 20 both give a null icon.
    EXPECT_TRUE(CourierIcon(3).isNull());
    EXPECT_TRUE(CourierIcon(20).isNull());
}
