#include "MainFixture.h"

#include "ConfigIni.h"
#include "Design.h"
#include "IniFile.h"
#include "PngButton.h"
#include "SpeedButton.h"
#include "XAdditional.h"
#include "XWin32.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTest>

namespace {

int IniValue(const char *section, const char *key)
{
    return GetConfigIni()->ReadInteger(section, key, -99);
}

} // namespace

using MainPanels = TMainWindowTest;

// The address panel from the key missing: shown and 1, then hidden and 0; a restart keeps the
// caption the key asks for.
TEST_F(MainPanels, AddressPanelTogglesAndSurvivesRestart)
{
    ASSERT_EQ(Create(), -1);
    GetConfigIni()->DeleteKey("letter", "smartaddr");
    const struct {
        bool Shown;
        int Height;
        const char *Caption;
        int Stored;
    } presses[] = {
        {true, 120, "隐藏淘宝地址识别", 1},
        {false, 38, "显示淘宝地址识别", 0},
        {true, 120, "隐藏淘宝地址识别", 1},
    };
    for (const auto &press : presses) {
        SCOPED_TRACE(press.Caption);
        Window->cySpeedButton5->click();
        EXPECT_EQ(!Window->TaddrPanel->isHidden(), press.Shown);
        EXPECT_EQ(Window->XPanel4->height(), press.Height);
        EXPECT_EQ(Window->cySpeedButton5->text(), press.Caption);
        EXPECT_EQ(IniValue("letter", "smartaddr"), press.Stored);
    }
    TearDown();
    SetUp();
    ASSERT_EQ(Create(), -1);
    EXPECT_EQ(Window->cySpeedButton5->text(), "隐藏淘宝地址识别");
}

// The run-parameter pages: from 1 the command writes 0 and hides the page control unless the
// run-parameter tab shows; from 0 it writes 1, shows it and selects the first page when that tab
// shows. A restart reads the key back.
TEST_F(MainPanels, RunParameterPages)
{
    ASSERT_EQ(Create(), -1);
    TXPageControl *pages = Window->JvPageControl1;
    const int runTab = pages->indexOf(Window->TabSheet2);
    const struct {
        int Before;
        bool RunTabShown;
        int After;
        bool Shown;
        int Current;   // -1: not checked
    } cases[] = {
        {1, false, 0, false, -1},
        {1, true, 0, true, -1},
        {0, false, 1, true, -1},
        {0, true, 1, true, 0},
        {-7, true, 1, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.Before) + (c.RunTabShown ? " tab shown" : ""));
        GetConfigIni()->WriteInteger("Help", "HelpList", c.Before);
        pages->setTabVisible(runTab, c.RunTabShown);
        pages->setVisible(!c.Shown);
        if (c.RunTabShown)
            pages->setCurrentIndex(runTab);
        Window->cySpeedButton11Click();
        EXPECT_EQ(IniValue("Help", "HelpList"), c.After);
        EXPECT_EQ(!pages->isHidden(), c.Shown);
        if (c.Current >= 0) {
            EXPECT_EQ(pages->currentIndex(), c.Current);
        }
    }
    // Pressed twice from 1: hidden, then shown again, and the key back at 1.
    GetConfigIni()->WriteInteger("Help", "HelpList", 1);
    pages->setTabVisible(runTab, false);
    pages->show();
    Window->cySpeedButton11Click();
    EXPECT_TRUE(pages->isHidden());
    Window->cySpeedButton11Click();
    EXPECT_FALSE(pages->isHidden());
    EXPECT_EQ(IniValue("Help", "HelpList"), 1);

    TearDown();
    SetUp();
    ASSERT_EQ(Create(), -1);
    EXPECT_FALSE(Window->JvPageControl1->isHidden());
}

// The price panel's buttons: 300 and 100 pixels with the list shown, then as high as its title
// with the list hidden.
TEST_F(MainPanels, PricePanelHeights)
{
    ASSERT_EQ(Create(), -1);
    const struct {
        const char *Button;
        int Height;   // 0: the title's height
        bool ListShown;
    } presses[] = {
        {"cySpeedButton8", 300, true},
        {"PriceBtnMin", 0, false},
        {"cySpeedButton12", 100, true},
        {"PriceBtnMin", 0, false},
        {"cySpeedButton8", 300, true},
    };
    for (const auto &press : presses) {
        SCOPED_TRACE(press.Button);
        Window->findChild<QAbstractButton *>(press.Button)->click();
        EXPECT_EQ(Window->PricePanel->height(), press.Height ? press.Height : Window->XPanel16->height());
        EXPECT_EQ(!Window->PriceScrollBox->isHidden(), press.ListShown);
    }
    EXPECT_EQ(Window->XPanel16->height(), 24);
}

// In the shown window the library column shows the size caption; the side buttons' picture
// buttons, with their pictures, and the control gauge stay out of sight.
TEST_F(MainPanels, LibraryCaptionShowsPictureButtonsAndGaugeStayHidden)
{
    ASSERT_EQ(Create(), -1);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    auto *caption = Window->findChild<QLabel *>("DocInfo");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption, Window->DocInfo);
    EXPECT_TRUE(Window->LeftPanel->isAncestorOf(caption));
    EXPECT_TRUE(caption->isVisible());
    EXPECT_GT(caption->width(), 0);
    EXPECT_GT(caption->height(), 0);

    const struct {
        const char *Name;
        const char *Caption;
    } pictures[] = {{"AddrBtnPng", "地址按钮"}, {"CalcBtnPng", "计算器按钮"}, {"FontBtnPng", "字体按钮"}};
    for (const auto &picture : pictures) {
        SCOPED_TRACE(picture.Name);
        auto *button = Window->findChild<TPNGButton *>(picture.Name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->Caption(), picture.Caption);
        EXPECT_FALSE(button->ImageNormal().isNull());
        EXPECT_FALSE(button->isVisible());
    }
    auto *gauge = Window->findChild<QProgressBar *>("PageProgressBar");
    ASSERT_NE(gauge, nullptr);
    EXPECT_FALSE(gauge->isVisible());
}

// Before the ribbon exists the view styles switch the panels and store the style; afterwards they
// do nothing (covered with the commands without effect).
TEST_F(MainPanels, ViewStylesWithoutTheRibbon)
{
    ASSERT_FALSE(Window->RibbonMode);
    Window->LeftPanel->setFixedWidth(100);
    Window->N15Click();
    EXPECT_EQ(Window->LeftPanel->width(), 235);
    EXPECT_TRUE(Window->ToolsPanel->isHidden());
    EXPECT_FALSE(Window->QuickPanel->isHidden());
    EXPECT_TRUE(Window->XPanel4->isHidden());
    EXPECT_EQ(IniValue("UI", "Style"), 2);
    Window->N16Click();
    EXPECT_FALSE(Window->ToolsPanel->isHidden());
    EXPECT_TRUE(Window->QuickPanel->isHidden());
    EXPECT_FALSE(Window->XPanel4->isHidden());
    EXPECT_EQ(IniValue("Ui", "Style"), 3);
}

// Batch font pressed while a run is going on is refused and leaves the run's flag alone; a run
// that ends clears the flag. (The refusal inside a real run is tested with the library.)
TEST_F(MainPanels, BatchFontRefusedWhileRunning)
{
    ASSERT_EQ(Create(), -1);
    TFrmDesign::BatchFontMode = true;
    Window->FontBtn->click();
    EXPECT_EQ(Sink.BoxTexts(), QStringList{"请稍后再试!"});
    EXPECT_TRUE(TFrmDesign::BatchFontMode);

    TFrmDesign::BatchFontMode = false;
    Sink.Requests.clear();
    Window->FontBtnClick();
    EXPECT_FALSE(TFrmDesign::BatchFontMode);
    EXPECT_EQ(Sink.BoxTexts().count("请稍后再试!"), 0);
}
