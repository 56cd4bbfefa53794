/*
 * Writes a template's design text and its settings text back to the rows of one InnerID. The save
 * handlers show the wait window, encode the XML with EncodeStringEx and hand it to a Save method.
 * That method runs one of the two store functions inside RunInOneTransaction. When
 * RunInOneTransaction reports failure, the library error box shows its error text.
 */
#include "Main.h"
#include "MainLibraryNode.h"

#include "Base64.h"
#include "MessageSink.h"
#include "WaitFrmUtils.h"

#include <QTreeWidget>

void StoreTemplateText(TFireBirdQuery *query, const QString &text, const QString &innerId)
{
    // The Blob parameter gets an empty QVariant in the list and takes its text from the separate
    // argument. The MD5 is taken of the stored, already encoded text. Trim on both sides matches
    // ids that differ only in surrounding spaces.
    ExecBound(query,
              QStringLiteral("update PP_Items Set Md5 = :Md5, RPData = :Blob, ModiftyDate = CURRENT_TIMESTAMP, ItemType = 1 "
                             "where Trim(InnerID) = Trim(:InnerID) "),
              {Md5LowerOfText(text), QVariant(), innerId}, QStringLiteral("Blob"), text);
}

void StoreCustomDataText(TFireBirdQuery *query, const QString &text, const QString &innerId)
{
    // The row is deleted and then inserted rather than updated, so a template that has no settings
    // row yet still gets one.
    ExecBound(query, QStringLiteral("delete  from PP_CustomData where innerid = :InnerID "), {innerId});
    ExecBound(query,
              QStringLiteral("insert into PP_CustomData (ID, Innerid, CUSTOMDATA) "
                             "Values(Gen_Id(GEN_PP_CUSTOMDATA_ID, 1), :InnerID, :Blob)"),
              {innerId, QVariant()}, QStringLiteral("Blob"), text);
}

bool TFrmMain::SaveTemplateData(const QString &text, const QString &innerId)
{
    // A text that is too long is refused before any database work, and the message names its size.
    if (text.size() > MaxTemplateTextLength) {
        ShowLibraryError(TooLargeTemplateMessage(text.size()));
        return false;
    }
    QString error;
    if (!RunInOneTransaction([&](TFireBirdQuery *query) { StoreTemplateText(query, text, innerId); }, error)) {
        ShowLibraryError(QStringLiteral("保存模版失败!\r\n") + error);
        return false;
    }
    return true;
}

bool TFrmMain::SaveCustomData(const QString &text, const QString &innerId)
{
    QString error;
    if (!RunInOneTransaction([&](TFireBirdQuery *query) { StoreCustomDataText(query, text, innerId); }, error)) {
        ShowLibraryError(QStringLiteral("保存模版失败!\r\n") + error);
        return false;
    }
    return true;
}

void TFrmMain::SaveDesignXml(const QString &xml, const QString &innerId, bool keep)
{
    ShowWaitWindow(QStringLiteral("请稍等! 正在存盘..."));
    // Nothing is saved while no tree node is selected. keep also stores the XML in
    // CurrentTemplateXml, and only when a node is selected.
    if (SelectedNode()) {
        if (keep)
            CurrentTemplateXml = xml;
        SaveTemplateData(EncodeStringEx(xml), innerId);
    }
    HideWaitWindow();
}

void TFrmMain::SaveDesignAttributes(const QString &xml, const QString &innerId)
{
    ShowWaitWindow(QStringLiteral("请稍等! 正在存盘..."));
    SaveCustomData(EncodeStringEx(xml), innerId);
    HideWaitWindow();
}
