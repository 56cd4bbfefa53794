#include "SpoolerSteps.h"

#include "Main.h"
#include "PrintRender.h"
#include "RoadSteps.h"
#include "XStandard.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <stdexcept>

TSpoolerRoad::TSpoolerRoad(int rows) : Rows(rows) {}

bool TSpoolerRoad::Start()
{
    if (!Cups.Running())
        return false;
    RoadBoundBatchTemplate(Program, WriteBatchRecipients(Program.Folder(), QStringLiteral(".xlsx"), Rows), Rows);
    if (testing::Test::HasFatalFailure())
        return false;
    QWidget *number = BatchWaybillNumber();
    if (!number || !TypeInto(number, QString::number(BatchFirstNumber)))
        return false;
    return true;
}

std::vector<std::unique_ptr<TModalAnswer>> TSpoolerRoad::AnswerBoxes(int count,
                                                                     const std::function<void(int pause)> &atPause)
{
    std::vector<std::unique_ptr<TModalAnswer>> answers;
    for (int i = 0; i < count; ++i)
        answers.push_back(AnswerNextModal([this, atPause](QWidget *window) {
            auto *box = qobject_cast<QMessageBox *>(window);
            if (!box) {
                ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" opened";
                CloseModalWindow(window);
                return;
            }
            if (box->button(QMessageBox::Yes)) {
                if (atPause)
                    atPause(FPauses);
                ++FPauses;
                ClickStandardButton(box, QMessageBox::Yes);
                return;
            }
            (box->text().startsWith(QStringLiteral("打印失败!")) ? Failures : Notices) << box->text();
            ClickStandardButton(box, QMessageBox::Ok);
        }));
    return answers;
}

void TSpoolerRoad::PrintRun(const std::function<void(int pause)> &atPause, TBatchStart start)
{
    FPauses = 0;
    EXPECT_TRUE(SetChecked(Program.Window()->AutoPrint));
    auto range = AnswerNextModal([start](QWidget *dialog) {
        if (start == TBatchStart::SelectedRow) {
            EXPECT_TRUE(ClickCaption(dialog, QStringLiteral("从选择的数据开始打印")));
        }
        ClickCaption(dialog, QStringLiteral("确定"));
    });
    // A question, a failure and a notice at most for every row.
    const auto boxes = AnswerBoxes(3 * Rows, atPause);
    EXPECT_TRUE(RoadRibbonCommand(Program, QStringLiteral("打印"), QStringLiteral("快速连续打印")));
    EXPECT_TRUE(range->Wait(QStringLiteral("the range dialog")));
}

void TSpoolerRoad::PrintOnce()
{
    auto printers = AnswerPrinterList(nullptr, TPrivateCups::PdfQueue);
    const auto boxes = AnswerBoxes(3, nullptr);
    EXPECT_TRUE(RoadRibbonCommand(Program, QStringLiteral("打印"), QStringLiteral("打印")));
    EXPECT_TRUE(printers->Wait(QStringLiteral("the printer list")));
}

TBatchHistory TSpoolerRoad::CloseAndReadHistory()
{
    Program.Close();
    return ReadBatchHistory(Program.File(QStringLiteral("db/QELV_DATA3.FDB")));
}

QStringList TSpoolerRoad::Numbers() const
{
    return IniSectionLines(Program.File(QStringLiteral("Config.ini")), QStringLiteral("LetterSN")).replaceInStrings(
        QRegularExpression(QStringLiteral("^[^=]*=")), QString());
}

bool TSpoolerRoad::NextNumberIsFirst() const
{
    const QStringList numbers = Numbers();
    return numbers.isEmpty() || numbers == QStringList{QString::number(BatchFirstNumber)};
}

TFailingDrawing::TFailingDrawing(int failing) : FSaved(PrintPageRenderer)
{
    PrintPageRenderer = [draws = 0, failing](const PrintPackage &package, QPainter *canvas, int x, int y) mutable {
        RenderPrintPackage(package, canvas, x, y, rlAll);
        if (++draws == failing)
            throw std::runtime_error(DrawingFailureText.toStdString());
    };
}

TFailingDrawing::~TFailingDrawing()
{
    PrintPageRenderer = FSaved;
}
