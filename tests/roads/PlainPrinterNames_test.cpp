#include "FrmConfig.h"
#include "Main.h"
#include "MainPrint.h"
#include "MarkupProbe.h"
#include "PrintService.h"
#include "PrinterDevice.h"
#include "RoadSteps.h"
#include "SpoolerSteps.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A printer the print service lists under a name that carries markup is named as written wherever a
// print from the main window names it: the printer list, the window that says the program waits for
// the service, the status line's word that it lacks the form's paper, and the box the print ends with
// on the paused queue. The picture the name points at is never loaded.

namespace {

// What a label showed, and how it read its text.
struct TShown {
    QString Text;
    Qt::TextFormat Format = Qt::AutoText;
};

TShown ShownBy(QLabel *label)
{
    // Laid out and painted as on a screen: pictures in rich text load then.
    label->window()->grab();
    return {label->text(), label->textFormat()};
}

} // namespace

TEST(PlainPrinterNames, APrinterNamedWithMarkupIsNamedAsWritten)
{
    TSpoolerRoad road(1);
    ASSERT_TRUE(road.Start());
    // Made once the workbook is bound: the file dialog would otherwise look into the probe's folder.
    TMarkupProbe probe;
    ASSERT_TRUE(probe.Ready());
    const QString queue = probe.MarkupName();
    // A queue that lacks the form's paper, paused.
    ASSERT_TRUE(road.Cups.AddStockQueue(queue)) << queue.toStdString();
    ASSERT_TRUE(road.Cups.Pause(queue));
    ASSERT_TRUE(RoadSettingsCentre(road.Program, [](TFrmConfig *settings) {
        EXPECT_TRUE(SetChecked(settings->CheckAutoPaperFeed));
    }));

    // The queue is chosen in the list; the scheduler then stands still until the wait shows.
    QStringList listed;
    bool frozen = false;
    auto list = AnswerNextModal([&](QWidget *dialog) {
        auto *entries = dialog->findChild<QListWidget *>();
        ASSERT_TRUE(entries);
        for (int row = 0; row < entries->count(); ++row)
            listed << entries->item(row)->text();
        ASSERT_TRUE(ClickItem(entries, queue));
        frozen = road.Cups.Freeze();
        EXPECT_TRUE(frozen);
        ClickCaption(dialog, QStringLiteral("确定"));
    });
    TShown wait;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *label = window->findChild<QLabel *>(QStringLiteral("PrintServiceWaitText"));
            if (!label || !window->isVisible() || !wait.Text.isEmpty())
                continue;
            wait = ShownBy(label);
            frozen = !road.Cups.Thaw();
        }
    });
    watch.start(50);
    // The print's boxes: the paused queue's notice, or what else the print met on that queue.
    std::vector<TShown> boxes;
    std::vector<std::unique_ptr<TModalAnswer>> answers;
    for (int i = 0; i < 2; ++i)
        answers.push_back(AnswerNextModal([&](QWidget *window) {
            auto *message = qobject_cast<QMessageBox *>(window);
            ASSERT_TRUE(message) << window->windowTitle().toStdString();
            boxes.push_back(ShownBy(message->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))));
            ClickStandardButton(message, QMessageBox::Ok);
        }));
    EXPECT_TRUE(RoadRibbonCommand(road.Program, QStringLiteral("打印"), QStringLiteral("打印")));
    EXPECT_TRUE(list->Wait(QStringLiteral("the printer list")));
    EXPECT_TRUE(answers.front()->Wait(QStringLiteral("the print's box"), 60000));
    watch.stop();
    if (frozen)
        road.Cups.Thaw();

    EXPECT_TRUE(listed.contains(queue)) << listed.join('|').toStdString();
    EXPECT_TRUE(wait.Text.contains(QStringLiteral("打印机[%1]").arg(queue))) << wait.Text.toStdString();
    EXPECT_EQ(wait.Format, Qt::PlainText);
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.front().Text.contains(QStringLiteral("打印机[%1]").arg(queue))) << boxes.front().Text.toStdString();
    for (const TShown &box : boxes)
        EXPECT_EQ(box.Format, Qt::PlainText) << box.Text.toStdString();
    const TShown status = ShownBy(road.Program.Window()->HintLabel);
    const QString paperWords = PaperNotTakenNotice.left(PaperNotTakenNotice.indexOf(QStringLiteral("%2"))).arg(queue);
    EXPECT_TRUE(status.Text.startsWith(paperWords)) << status.Text.toStdString();
    EXPECT_EQ(status.Format, Qt::PlainText);
    EXPECT_FALSE(probe.Opened()) << "the picture the name points at was loaded";
    road.Program.Close();
}
