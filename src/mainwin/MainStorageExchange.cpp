/*
 * Moves templates in and out as files. N6Click fills the export dialog with the selected
 * template's title, design data, category title and settings data. When the update/load key in the
 * config is set, ImportUpdateTemplates imports each .qelv file in the program's update folder
 * whose header checks out and whose title is not already a template of this AppId. It drives the
 * import dialog without user input through ImportQuietly.
 */
#include "FrmExports.h"
#include "FrmImports.h"
#include "Main.h"
#include "MainLibraryNode.h"

#include "AppFolder.h"
#include "AppGlobals.h"
#include "ConfigIni.h"
#include "ExportRecord.h"
#include "FileFunctions.h"
#include "FileLog.h"
#include "MessageSink.h"
#include "StringList.h"
#include "WaitFrmUtils.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <QtEndian>

void TFrmMain::N6Click()
{
    TRPItem *data = NodeData(SelectedNode());
    if (!data)
        return;
    // A category node returns with an error box, while no selection returns silently.
    if (data->Kind != TemplateKind) {
        ShowLibraryError(QStringLiteral("未选择模板"));
        return;
    }
    TFireBirdQuery *query = NewQuery();
    try {
        if (!OpenSql(query, QStringLiteral("select ID, InnerID, RPData, Title, ParaID from PP_Items where InnerID = :InnerID"),
                     false, {SqlSafeText(data->InnerId, false)})
            || query->IsEmpty()) {
            ShowLibraryError(QStringLiteral("读取模板失败"));
            // Freed here because this return skips the free at the end.
            FreeQuery(query);
            return;
        }
        TFrmExports dialog(this);
        dialog.XEdit2->setText(query->FieldByName(QStringLiteral("Title"))->AsString().trimmed());
        dialog.FirstText = query->FieldByName(QStringLiteral("RPData"))->AsString();
        const QString parentId = query->FieldByName(QStringLiteral("ParaID"))->AsString();
        // The category title is looked up in PP_List through the item's ParaID; when no row is
        // found, the field stays empty.
        if (OpenSql(query, QStringLiteral("select Title from PP_List where InnerID = :InnerID and AppId = :AppId"), false,
                    {parentId, AppId})
            && !query->IsEmpty())
            dialog.XEdit3->setText(query->FieldByName(QStringLiteral("Title"))->AsString().trimmed());
        if (OpenSql(query, QStringLiteral("select InnerID, CustomData from PP_CustomData where InnerID = :InnerID"), false,
                    {SqlSafeText(data->InnerId, false)})
            && !query->IsEmpty())
            dialog.SecondText = query->FieldByName(QStringLiteral("CustomData"))->AsString();
        MessageSink()->ExecDialog(&dialog);
    } catch (...) {
    }
    FreeQuery(query);
}

void TFrmImports::ImportQuietly(const QString &fileName, const QString &title)
{
    // Quiet mode is set, then the steps a user would take run in order: load categories,
    // BitBtn1Click, pick the category, XButton1Click.
    Quiet = true;
    XEdit1->setText(fileName);
    XEdit2->setText(title);
    LoadCategories();
    BitBtn1Click();
    // Keeps the combo's current text when it matches an entry, otherwise selects the first entry.
    // An empty combo is left as it is.
    const int same = XComboBox1->findText(XComboBox1->currentText());
    if (same >= 0 || XComboBox1->count() > 0)
        XComboBox1->setCurrentIndex(same >= 0 ? same : 0);
    XButton1Click();
}

bool ReadUpdateTemplateFile(const QString &fileName, QByteArray &record, TExportRecordInfo &info)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the header is read first, so a file that is not an export record is refused without
    // being loaded whole.
    const QByteArray header = file.read(TExportRecord::HeaderSize);
    const qint64 fileSize = file.size();
    file.close();
    if (header.size() < TExportRecord::HeaderSize || !ExportRecordHasFileTag(header))
        return false;
    const auto word = [&header](int offset) { return qint64(qFromLittleEndian<quint32>(header.constData() + offset)); };
    // The file size must equal the header size plus the two little-endian lengths stored in the
    // header. For example, a header of H bytes with lengths 1000 and 200 needs exactly H + 1200
    // bytes. A record for another AppId is refused.
    if (fileSize != TExportRecord::HeaderSize + word(TExportRecord::oLength1) + word(TExportRecord::oLength2)
        || ExportRecordAppId(header) != AppId)
        return false;
    return LoadExportRecordFile(fileName, record) && CheckExportRecord(record, 0) && ReadExportRecordInfo(record, info);
}

void TFrmMain::ImportUpdateTemplates()
{
    TIniFile *ini = GetConfigIni();
    if (ini->ReadInteger(QStringLiteral("update"), QStringLiteral("load"), 0) == 0)
        return;
    // One shot: reset before any file is read, so a failing file is not tried again.
    ini->WriteInteger(QStringLiteral("update"), QStringLiteral("load"), 0);
    ShowWaitWindow(QStringLiteral("更新模板..."));
    QSet<QString> titles;
    TFireBirdQuery *query = NewQuery();
    // Titles are trimmed here and again in the comparison, so a file whose title differs only in
    // outer spaces counts as already present.
    if (OpenSql(query, QStringLiteral("select Trim(TITLE) as \"TITLE\" from PP_ITEMS where APPID = :AppId;"), false, {AppId}))
        for (query->First(); !query->Eof(); query->Next())
            titles.insert(query->FieldByName(QStringLiteral("TITLE"))->AsString());
    FreeQuery(query);

    TStringList *files = nullptr;
    ListFolderFiles(ProgramFolder() + QStringLiteral("update"), QStringLiteral("*.qelv"), files, true);
    for (int index = 0; files && index < files->Count(); ++index) {
        const QString fileName = files->Strings(index);
        try {
            QByteArray record;
            TExportRecordInfo info;
            if (!ReadUpdateTemplateFile(fileName, record, info) || titles.contains(info.Title.trimmed()))
                continue;
            TFrmImports dialog(this, this);
            dialog.ImportQuietly(fileName, info.Title);
        } catch (const std::exception &failure) {
            LogError(QStringLiteral("update template %1 not imported: %2").arg(fileName, QString::fromUtf8(failure.what())));
        }
    }
    delete files;
    HideWaitWindow();
}
