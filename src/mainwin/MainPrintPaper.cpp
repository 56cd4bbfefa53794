/*
 * Handles the main window's paper and layout commands: the current page's paper feed length and
 * print range, the tiled print layout, making a printer paper form for the current page, the
 * page-count check, and the notice for a paper size the printer did not take. Template settings
 * reach storage only through a writer that SetTemplateSettingsWriter puts into one function-local
 * slot. The main window must install that writer before the layout command can store anything;
 * until then SaveTemplateSettings only logs.
 */
#include "Main.h"

#include "QELVInterface.h"

#include "Base64.h"
#include "CommFun.h"
#include "DesignedControls.h"
#include "FileLog.h"
#include "FormatSettings.h"
#include "MessageBoxes.h"
#include "MyLinkEx.h"
#include "PrintLayoutDialogs.h"
#include "PrinterDevice.h"
#include "PrinterHelpers.h"
#include "SettingsXml.h"
#include "ValidateEdit.h"
#include "XStandard.h"
#include "NumEdit.h"

#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <cmath>

namespace {

// The one writer slot, created empty on first use. SetTemplateSettingsWriter fills or replaces it,
// and SaveTemplateSettings reads it.
TTemplateSettingsWriter &InstalledSettingsWriter()
{
    static TTemplateSettingsWriter writer;
    return writer;
}

} // namespace

bool NodeRecord(QTreeWidgetItem *node, TRPItem &record)
{
    // Copies the node's held record into the caller's record; when the node holds none, record is
    // left untouched and false comes back.
    const TRPItem *held = TFrmMain::NodeData(node);
    if (!held)
        return false;
    record = *held;
    return true;
}

void SaveTemplateSettings(const QString &encoded, const QString &innerId)
{
    // An empty std::function tests false. Before any writer is installed, or after an empty one is
    // installed, the text is only logged and never stored.
    if (InstalledSettingsWriter())
        InstalledSettingsWriter()(encoded, innerId);
    else
        LogError(QStringLiteral("template settings of %1 not stored: no writer").arg(innerId));
}

void SetTemplateSettingsWriter(TTemplateSettingsWriter writer)
{
    InstalledSettingsWriter() = std::move(writer);
}

void TFrmMain::cySpeedButton10Click()
{
    if (!CurrentPage)
        return;
    TFrmPrintAutoPaperSetting dialog(this);
    dialog.setWindowTitle(QStringLiteral("设置每次打印，打印机走纸长度"));
    dialog.Fedit_1->SetValue(CurrentPage->PrintPaperWidth);
    dialog.Fedit_2->SetValue(CurrentPage->PrintPaperHeight);
    // Closing the dialog any other way than "确定" keeps the paper as it was.
    if (MessageSink()->ExecDialog(&dialog) != QDialog::Accepted)
        return;
    // Width is assigned directly, while height goes through SetPrintPaperHeight. The feed link,
    // when the page has one, then shows both values.
    CurrentPage->PrintPaperWidth = dialog.Fedit_1->Value().toDouble();
    CurrentPage->SetPrintPaperHeight(dialog.Fedit_2->Value().toDouble());
    if (CurrentPage->PaperFeedLink)
        CurrentPage->PaperFeedLink->setText(Format(QStringLiteral("打印走纸长:[%f] 宽:[%f]"),
                                                   {CurrentPage->PrintPaperWidth, CurrentPage->PrintPaperHeight}));
    // Calls cySpeedButton3Click with no sender, after the new paper values are in place.
    cySpeedButton3Click(nullptr);
}

void TFrmMain::cySpeedButton15Click()
{
    if (!CurrentPage)
        return;
    TFrmPrintAutoPaperSetting dialog(this);
    // Unlike the feed-length dialog, this one takes whole numbers. Its values are read back with
    // AsInteger into RealWidth and RealHeight.
    dialog.UseWholeNumbers();
    dialog.Fedit_1->SetValue(CurrentPage->RealWidth);
    dialog.Fedit_2->SetValue(CurrentPage->RealHeight);
    dialog.TipLabel->setText(QStringLiteral("修改模板打印范围 长宽"));
    dialog.setWindowTitle(QString());
    dialog.HideCopiesOptions();
    if (MessageSink()->ExecDialog(&dialog) != QDialog::Accepted)
        return;
    CurrentPage->RealWidth = dialog.Fedit_1->AsInteger();
    CurrentPage->RealHeight = dialog.Fedit_2->AsInteger();
    if (CurrentPage->PrintRangeLink)
        CurrentPage->PrintRangeLink->setText(Format(QStringLiteral("模板打印范围长:[%d] 宽:[%d]"),
                                                    {CurrentPage->RealWidth, CurrentPage->RealHeight}));
    cySpeedButton3Click(nullptr);
}

void TFrmMain::cySpeedButton4Click()
{
    TRPItem node;
    if (!CurrentPage || !QelvDocTreeView || !NodeRecord(QelvDocTreeView->currentItem(), node))
        return;
    TFrmPrintSettings dialog(this);
    dialog.setWindowTitle(QStringLiteral("打印布局设置"));
    dialog.CBBoUserPrintSetting->setChecked(UserPrintSetting);
    dialog.EdPrintXCount->setValue(PrintXCount);
    dialog.EdPrintXWidth->SetValue(PrintXWidth);
    dialog.EdPrintYCount->setValue(PrintYCount);
    dialog.EdPrintYWidth->SetValue(PrintYWidth);
    // Cancelling leaves all five layout members unchanged. Accepting sets them even when nothing
    // gets stored below.
    if (MessageSink()->ExecDialog(&dialog) != QDialog::Accepted)
        return;
    UserPrintSetting = dialog.CBBoUserPrintSetting->isChecked();
    PrintXCount = dialog.EdPrintXCount->value();
    PrintXWidth = int(dialog.EdPrintXWidth->Value());
    PrintYCount = dialog.EdPrintYCount->value();
    PrintYWidth = int(dialog.EdPrintYWidth->Value());

    GetCommFun()->ShowWait(QStringLiteral("保存模板设置..."));
    try {
        // Only a node whose Kind is 2 gets the settings written into its XML and stored; for any
        // other kind only the members change. The XML is edited on a copy, so if any XmlSetValue
        // throws, CurrentSettingsXml keeps its old text.
        if (node.Kind == 2) {
            QString xml = CurrentSettingsXml;
            xml = XmlSetValue(xml, QStringLiteral("BoUserPrintSetting"), UserPrintSetting ? QStringLiteral("1") : QStringLiteral("0"), this);
            xml = XmlSetValue(xml, QStringLiteral("PrintXCount"), QString::number(PrintXCount), this);
            xml = XmlSetValue(xml, QStringLiteral("PrintXWidth"), QString::number(PrintXWidth), this);
            xml = XmlSetValue(xml, QStringLiteral("PrintYCount"), QString::number(PrintYCount), this);
            xml = XmlSetValue(xml, QStringLiteral("PrintYWidth"), QString::number(PrintYWidth), this);
            CurrentSettingsXml = xml;
            SaveTemplateSettings(EncodeStringEx(xml), node.InnerId);
        }
    } catch (const std::exception &error) {
        LogError(QStringLiteral("cySpeedButton4Click: ") + QString::fromUtf8(error.what()));
    }
    GetCommFun()->HideWait();
}

void TFrmMain::N47Click()
{
    QTreeWidgetItem *item = QelvDocTreeView ? QelvDocTreeView->currentItem() : nullptr;
    TRPItem node;
    // Needs a node that holds a record and has a parent, plus a current page.
    if (!NodeRecord(item, node) || !item->parent() || !CurrentPage)
        return;
    const int width = PaperUnits(CurrentPage->PrintPaperWidth, 1000);
    const int height = PaperUnits(CurrentPage->PrintPaperHeight, 1000);
    // The form name is the trimmed title, an underscore and the node's DbId. For example, title "
    // Box " with DbId 12 gives "Box_12".
    const QString formName = node.Title.trimmed() + QLatin1Char('_') + QString::number(node.DbId);
    PrinterDevice *printer = Printer();
    // A paper form belongs to a printer driver; the PDF file stand-in has none. A list that did not
    // come says why.
    if (printer && !printer->ListError().isEmpty()) {
        ShowError(QStringLiteral("无法创建自定义纸张:\r\n") + printer->ListError());
        return;
    }
    // A printer object with no printers, or one that prints to a file, cannot hold a form.
    if (!printer || printer->Printers().isEmpty() || printer->PrintsToFile()) {
        ShowError(QStringLiteral("无打印机，无法创建"));
        return;
    }
    if (!AskYesNo(Format(QStringLiteral("创建自定义纸张\r\n     水平[%f]毫米 垂直[%f]毫米 \r\n名称: %s"),
                         {CurrentPage->PrintPaperWidth, CurrentPage->PrintPaperHeight, formName})))
        return;
    // The form's rectangle spans the whole size from the origin. The user hears back only when
    // EnsurePrinterForm returns false.
    if (!EnsurePrinterForm(formName, QSize(width, height), TRect{0, 0, width, height}, printer))
        ShowError(QStringLiteral("创建自定义纸张 失败 "));
}

void TFrmMain::cySpeedButton13Click()
{
    // The bar is shown before the check, so it stays visible even when the new page is refused.
    QProgressBar *bar = PageProgressBar;
    if (bar)
        bar->show();
    const int count = int(ControlList().size());
    // More than 700 controls across all pages refuses a new page with an error box. At 700 or
    // fewer, the bar shows the count against 700; for example, 350 controls fill half of it.
    if (count > 700) {
        MessageSink()->MessageBox(QStringLiteral("新建纸张失败:\r\n已经达到最大页数!\r\n 模板上组件的数量，影响最大页数,通常,多页合计组件数，不应超过700"),
                                  QStringLiteral("新建纸张失败!"), MB_ICONERROR);
        return;
    }
    if (bar) {
        bar->setRange(0, 700);
        bar->setValue(count);
    }
}

void TFrmMain::ShowPaperNotTaken(const PrinterDevice *printer, QSizeF paperMm)
{
    // A null printer leaves the name empty. Sizes get two decimals, so 210 by 297 reads 210.00 and
    // 297.00. The text goes to the log and, when the label exists, to the hint label.
    const QString text = PaperNotTakenNotice.arg(printer ? printer->PrinterName() : QString())
                             .arg(paperMm.width(), 0, 'f', 2)
                             .arg(paperMm.height(), 0, 'f', 2);
    LogMessage(text);
    if (HintLabel)
        HintLabel->setText(text);
}
