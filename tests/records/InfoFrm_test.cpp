/*
 * Tests the info form that shows a group number read from the WebLinks section of the config file.
 * The copy button puts the number on the clipboard. The page link and closing the form each open
 * the group page through the launcher, which the fixture swaps for a recording one. GroupPageUrl
 * falls back to the local help page and adds the encoded number as a query only to a web address.
 */
#include "ConfigIni.h"
#include "InfoFrm.h"
#include "Launcher.h"
#include "MessageSink.h"
#include "MyLinkEx.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
class InfoFrm : public ::testing::Test {
protected:
    // The recording launcher collects each address instead of opening it and is removed on
    // teardown.
    void SetUp() override { SetLauncher(&Opened); }
    void TearDown() override { SetLauncher(nullptr); }
    TTempProgramFolder Folder;
    TRecordingLauncher Opened;
};
} // namespace

TEST_F(InfoFrm, CopiesTheNumberAndOpensThePageWhenClosed)
{
    GetConfigIni()->WriteString("WebLinks", "UserGroupNumber", "123456");
    GetConfigIni()->WriteString("WebLinks", "UserGroupPage", "https://example.org/group");
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    sink.DialogHandler = [](QDialog *dialog) {
        auto *form = qobject_cast<TInfoFrm *>(dialog);
        EXPECT_EQ(form->windowTitle(), "加入QQ群");
        EXPECT_EQ(form->EditNumber->text(), "123456");
        form->BtnCopy->click();
        form->BtnClose->click();
        // Returning the form's own result lets ShowInfoFrm continue as after a real close.
        return form->result();
    };
    ShowInfoFrm();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "123456");
    EXPECT_EQ(Opened.Urls, QStringList{"https://example.org/group?123456"}) << "one opening, on closing";
}

TEST_F(InfoFrm, PageAddresses)
{
    EXPECT_EQ(TInfoFrm::GroupNumber(), "");
    EXPECT_EQ(TInfoFrm::GroupPageUrl(), Folder.File("help/index.html")) << "the local help page by default";
    GetConfigIni()->WriteString("WebLinks", "UserGroupNumber", "12 34&x");
    // A local page gets no query even when a number is set.
    EXPECT_EQ(TInfoFrm::GroupPageUrl(), Folder.File("help/index.html")) << "no query for a local page";
    GetConfigIni()->WriteString("WebLinks", "UserGroupPage", "http://example.org/q");
    // The space and the ampersand are percent-encoded, so "12 34&x" stays one query value.
    EXPECT_EQ(TInfoFrm::GroupPageUrl(), "http://example.org/q?12%2034%26x") << "the number is one encoded query";

    TInfoFrm form;
    // The link click records one address and close() a second.
    form.LinkGroupPage->clicked();
    form.close();
    EXPECT_EQ(Opened.Urls.size(), 2) << "the link, then the closing";
}
