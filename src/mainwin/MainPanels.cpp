/*
 * Builds the price panel's title-row buttons, then connects the window's buttons and menu items to
 * their handlers through tables of pointers to member functions. The remaining handlers show, hide
 * or resize panels, and several store the choice in the config file so the next toggle reads it
 * back. ConnectWindowCommands must run before any of these buttons is clicked, as it creates four
 * of them.
 */
#include "Main.h"

#include "ConfigIni.h"
#include "Design.h"
#include "MessageBoxes.h"
#include "SpeedButton.h"
#include "XAdditional.h"
#include "XStandard.h"
#include "XWin32.h"

#include <QAction>
#include <QBoxLayout>
#include <QScrollArea>

namespace {

const QString LetterSection = QStringLiteral("letter");
const QString HelpSection = QStringLiteral("Help");

// The view styles: compact hides the tool panel, full shows it.
void ApplyViewStyle(TFrmMain &window, bool full)
{
    // In ribbon mode neither the panels nor the stored style change.
    if (window.RibbonMode)
        return;
    window.LeftPanel->setFixedWidth(235);
    window.ToolsPanel->setVisible(full);
    window.QuickPanel->setVisible(!full);
    window.XPanel4->setVisible(full);
    // The stored Ui/Style is 3 for the full style and 2 for the compact one.
    GetConfigIni()->WriteInteger(QStringLiteral("Ui"), QStringLiteral("Style"), full ? 3 : 2);
}

} // namespace

void TFrmMain::ConnectWindowCommands()
{
    // The price panel's title row holds its size buttons.
    auto *titleRow = new QHBoxLayout(XPanel16);
    titleRow->setContentsMargins(2, 0, 2, 0);
    titleRow->addStretch(1);
    const struct {
        TcySpeedButton *TFrmMain::*Member;
        const char *Name;
        const char *Caption;
    } priceButtons[] = {
        {&TFrmMain::cySpeedButton8, "cySpeedButton8", "放大"},
        {&TFrmMain::cySpeedButton12, "cySpeedButton12", "正常"},
        {&TFrmMain::PriceBtnMin, "PriceBtnMin", "最小化"},
        {&TFrmMain::cySpeedButton14, "cySpeedButton14", "清空客户历史价格"},
    };
    for (const auto &made : priceButtons) {
        auto *button = new TcySpeedButton(XPanel16);
        button->setObjectName(QString::fromLatin1(made.Name));
        button->setText(QString::fromUtf8(made.Caption));
        titleRow->addWidget(button);
        // The member is set through its pointer-to-member here, so the connection table below
        // reads the new button; building that table before this loop would connect unset members.
        this->*made.Member = button;
    }

    const struct {
        QAbstractButton *Button;
        void (TFrmMain::*Click)();
    } buttons[] = {
        {FontBtn, &TFrmMain::FontBtnClick},
        {cySpeedButton5, &TFrmMain::cySpeedButton5Click},
        {cySpeedButton8, &TFrmMain::cySpeedButton8Click},
        {cySpeedButton12, &TFrmMain::cySpeedButton12Click},
        {PriceBtnMin, &TFrmMain::PriceBtnMinClick},
        {cySpeedButton14, &TFrmMain::cySpeedButton14Click},
        {NewDirBtn, &TFrmMain::NewDirBtnClick},
        {NewDocBtn, &TFrmMain::NewDocBtnClick},
        {RenameBtn, &TFrmMain::RenameNode},
        {DelDocBtn, &TFrmMain::DeleteNode},
        {NavHistoryButton, &TFrmMain::PNGButton6Click},
        {NavStatementButton, &TFrmMain::PNGButton21Click},
    };
    for (const auto &entry : buttons) {
        // The member pointer is copied into the lambda, so each connection calls its own handler
        // after the table is gone.
        const auto click = entry.Click;
        connect(entry.Button, &QAbstractButton::clicked, this, [this, click] { (this->*click)(); });
    }
    const struct {
        QAction *Item;
        void (TFrmMain::*Click)();
    } items[] = {
        {N42, &TFrmMain::N42Click},
        {N43, &TFrmMain::N43Click},
        {N45, &TFrmMain::N45Click},
        {N46, &TFrmMain::N46Click},
    };
    for (const auto &entry : items) {
        const auto click = entry.Click;
        connect(entry.Item, &QAction::triggered, this, [this, click] { (this->*click)(); });
    }
}

void TFrmMain::FontBtnClick()
{
    // A second batch font run is refused while one is still active.
    if (TFrmDesign::BatchFontMode) {
        ShowInfo(QStringLiteral("请稍后再试!"));
        return;
    }
    // Cleared however the run ends.
    struct TBatchFontRun {
        TBatchFontRun() { TFrmDesign::BatchFontMode = true; }
        ~TBatchFontRun() { TFrmDesign::BatchFontMode = false; }
    } run;
    AToolBarButton6Click();
}

void TFrmMain::cySpeedButton5Click()
{
    TIniFile *ini = GetConfigIni();
    // Only a stored 1 counts as shown; a missing key reads -1, so the first click shows the panel
    // and writes 1.
    const bool shown = ini->ReadInteger(LetterSection, QStringLiteral("smartaddr"), -1) == 1;
    TaddrPanel->setVisible(!shown);
    // 38 pixels when the panel is being hidden, 120 when it is being shown.
    XPanel4->setFixedHeight(shown ? 38 : 120);
    cySpeedButton5->setText(shown ? QStringLiteral("显示淘宝地址识别") : QStringLiteral("隐藏淘宝地址识别"));
    ini->WriteInteger(LetterSection, QStringLiteral("smartaddr"), shown ? 0 : 1);
}

void TFrmMain::cySpeedButton11Click()
{
    TIniFile *ini = GetConfigIni();
    // Read before the branch: whether the run tab is visible decides what the help list leaves on
    // screen in both cases.
    const bool runTabShown = JvPageControl1->isTabVisible(JvPageControl1->indexOf(TabSheet2));
    if (ini->ReadInteger(HelpSection, QStringLiteral("HelpList"), -1) > 0) {
        ini->WriteInteger(HelpSection, QStringLiteral("HelpList"), 0);
        // Turning the help list off hides the page control only when the run tab is hidden too.
        JvPageControl1->setVisible(runTabShown);
        return;
    }
    ini->WriteInteger(HelpSection, QStringLiteral("HelpList"), 1);
    JvPageControl1->show();
    // With the run tab visible, the first tab is selected when the help list is switched on.
    if (runTabShown)
        JvPageControl1->setCurrentIndex(0);
}

void TFrmMain::cySpeedButton8Click()
{
    PricePanel->setFixedHeight(300);
    PriceScrollBox->show();
}

void TFrmMain::cySpeedButton12Click()
{
    PricePanel->setFixedHeight(100);
    PriceScrollBox->show();
}

void TFrmMain::PriceBtnMinClick()
{
    // The minimized panel is exactly as tall as its title row, so only the size buttons stay
    // visible.
    PricePanel->setFixedHeight(XPanel16->height());
    PriceScrollBox->hide();
}

void TFrmMain::cySpeedButton14Click()
{
    // No client price history is kept, so there is nothing to clear whatever the answer.
    AskYesNo(QStringLiteral("确定要清空客户历史价格?"), true);
}

void TFrmMain::N15Click()
{
    ApplyViewStyle(*this, false);
}

void TFrmMain::N16Click()
{
    ApplyViewStyle(*this, true);
}
