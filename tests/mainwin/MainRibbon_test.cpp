/*
 * Tests the main window's ribbon actions: courier picture lookup, the template search popup and
 * its toggle, the move menu built from the template tree, and the default-printer dialog writing
 * into the template XML. AddNode puts nodes into the window's template tree, each carrying a
 * pointer to a record kept in Records, so the window reads them back as it would real templates.
 * Sink lets a test answer dialogs and see what was asked.
 */
#include "MainFixture.h"
#include "ShownCaption.h"

#include "FrmSearchUtils.h"
#include "HintEdit.h"
#include "PrintDialogs.h"
#include "XStandard.h"

#include <QAction>
#include <QMenu>
#include <QScrollArea>
#include <QTreeWidget>
#include <deque>

namespace {

// Records of the nodes the tests put into the tree; NodeData finds them through the node.
std::deque<TRPItem> Records;

// Parentless nodes go to the tree's top level; the node's UserRole data holds the record's
// address, and the check confirms NodeData reads it back.
QTreeWidgetItem *AddNode(TFrmMain &window, QTreeWidgetItem *parent, quint8 kind, const QString &title, int id)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(window.QelvDocTreeView);
    node->setText(0, title);
    // A deque keeps earlier elements in place when it grows, so the addresses stored in older
    // nodes stay valid; a vector could move them.
    TRPItem &record = Records.emplace_back();
    record.Kind = kind;
    record.InnerId = QString("ID%1").arg(id);
    record.DbId = id;
    record.Title = title;
    node->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(&record)));
    EXPECT_EQ(TFrmMain::NodeData(node), &record);
    return node;
}

} // namespace

using MainRibbon = TMainWindowTest;

TEST_F(MainRibbon, CourierImageIndex)
{
    // Fills the name list that CourierImageIndex matches titles against; without it the lookups
    // have nothing to search.
    Window->FillCourierNames();
    static const struct {
        const char *Title;
        int Index;
    } cases[] = {
        {"中通快递单", 9},
        {"普通信封", 2},
        {"申通和中通", 5},      // the earlier entry of the list wins
        {"城市100面单", 16},
        {"EMS标准", 11},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Window->CourierImageIndex(QString::fromUtf8(c.Title)), c.Index) << c.Title;
}

// The search lists the nodes whose titles' pinyin initials hold the typed ones; the button toggles.
TEST_F(MainRibbon, TemplateSearchAndMoveMenu)
{
    QTreeWidgetItem *express = AddNode(*Window, nullptr, 1, "快递", 1);
    AddNode(*Window, express, 2, "顺丰标准", 11);
    AddNode(*Window, express, 2, "中通", 12);
    AddNode(*Window, nullptr, 1, " 信封 ", 2);
    AddNode(*Window, nullptr, 1, "收发室", 3);
    // Expanding makes every node visible to the search, children of 快递 included.
    Window->QelvDocTreeView->expandAll();

    TFrmSearch *popup = GetFrmSearch();
    // The popup must start closed so the first click opens it and the second closes it.
    popup->IsOpen = false;
    Window->SearchEdit->setText("sf");
    Window->BtnDocSearchClick(nullptr);
    ASSERT_EQ(popup->XListBox1->count(), 2);
    EXPECT_EQ(popup->XListBox1->item(0)->text(), "顺丰标准");
    // ObjectAt gives the listed node's DbId, here 11 for 顺丰标准.
    EXPECT_EQ(popup->XListBox1->ObjectAt(0), 11);
    EXPECT_EQ(popup->XListBox1->item(1)->text(), "收发室");
    EXPECT_TRUE(popup->IsOpen);
    Window->BtnDocSearchClick(nullptr);
    EXPECT_FALSE(popup->IsOpen);
    Window->SearchEdit->clear();
    Window->ShowTemplateSearch(false);
    EXPECT_EQ(popup->XListBox1->count(), 5) << "empty text lists every node";
    popup->ClosePopup();

    Window->ItemOptPopup();
    QStringList items;
    for (QAction *action : Window->N49->actions())
        items << action->text();
    // Only the three top-level category nodes appear, not the kind-2 children; " 信封 " shows
    // trimmed, after the two-space indent.
    EXPECT_EQ(items, QStringList({"  快递", "  信封", "  收发室"}));
    Window->ItemOptPopup();
    // The count stays 3 on a second opening, so the menu is cleared before it is refilled rather
    // than added to.
    EXPECT_EQ(Window->N49->actions().size(), 3) << "rebuilt on each opening";
}

// The template's default printer is written into the template XML.
TEST_F(MainRibbon, DefaultPrinterEditsTheTemplateXml)
{
    // The page lives on the stack, so CurrentPage is cleared at the end before the page goes away.
    TEditPanels page(0, Window->XScrollBox1);
    Window->CurrentPage = &page;
    Window->CurrentTemplateXml =
        "<QELVDOC><TEditPanels><Title VALUE=\"T\" TYPE=\"CHAR\"/></TEditPanels></QELVDOC>";
    const QString before = Window->CurrentTemplateXml;
    // No tree item is current yet, so the click must change nothing and ask for no dialog.
    Window->Button1Click(nullptr);
    EXPECT_EQ(Window->CurrentTemplateXml, before) << "no template selected: nothing happens";
    EXPECT_TRUE(Sink.Requests.empty());

    Window->QelvDocTreeView->setCurrentItem(AddNode(*Window, nullptr, 2, "顺丰", 7));
    // Ticks the box and picks an added printer as a user would; returning 1 accepts the dialog.
    Sink.DialogHandler = [](QDialog *dialog) {
        auto *frm = static_cast<TDefaultPrintFrm *>(dialog);
        frm->XCheckBox1->setChecked(true);
        frm->PrintList->addItem("Office Printer");
        frm->PrintList->setCurrentIndex(frm->PrintList->count() - 1);
        return 1;
    };
    Window->Button1Click(nullptr);
    EXPECT_TRUE(page.BoUseDocDefaultPrint);
    EXPECT_EQ(page.DefaultPrinter, "Office Printer");
    const QString xml = Window->CurrentTemplateXml;
    // Either attribute order is accepted, since the XML writer's order is not fixed.
    EXPECT_TRUE(xml.contains("<BOUSEDOCDEFAULTPRINT VALUE=\"True\" TYPE=\"ENUM\"/>") ||
                xml.contains("<BOUSEDOCDEFAULTPRINT TYPE=\"ENUM\" VALUE=\"True\"/>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("BASE64DEFAULTPRINT")) << xml.toStdString();
    EXPECT_TRUE(xml.contains(page.GetBase64DefaultPrint())) << xml.toStdString();
    Window->CurrentPage = nullptr;
}

// A category's title shows in the move menu as written: an "&" in it is no shortcut mark.
TEST_F(MainRibbon, TheMoveMenuShowsAnAmpersandAsWritten)
{
    AddNode(*Window, nullptr, 1, "R&D", 1);
    Window->ItemOptPopup();
    ASSERT_EQ(Window->N49->actions().size(), 1);
    const QString text = Window->N49->actions().front()->text();
    // The raw text may escape the ampersand; the shown caption must still read R&D.
    EXPECT_EQ(ShownCaption(text), "  R&D") << text.toStdString();
    EXPECT_FALSE(HasShortcutMark(text)) << text.toStdString();
}
