/*
 * Creates a new template under the category chosen in the library tree. A dialog supplies the
 * name, the size and an optional JPG or BMP picture. A new edit page becomes current and takes the
 * picture as its image data, either shrunk or as read. A tree node is added, the start settings
 * get the size keys, and the page's template text is encoded. The row, the template text and the
 * settings text are written in one transaction; if encoding, the length check or the write fails,
 * the node is deleted and the wait window hidden before the error shows.
 */
#include "FrmNew.h"
#include "Main.h"
#include "MainLibraryNode.h"

#include "AppGlobals.h"
#include "Base64.h"
#include "FileLog.h"
#include "MessageSink.h"
#include "PYCode.h"
#include "PictureFile.h"
#include "PictureTexts.h"
#include "PrintGraphics.h"
#include "QELVXMLDocument.h"
#include "SettingsXml.h"
#include "TemplateXml.h"
#include "WaitFrmUtils.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

// Delphi's StrToIntDef with 1: a text that is no number reads as 1.
int ReadSize(const QString &text)
{
    // Trims before parsing, so "  12 " gives 12 and "abc" or "" gives 1, while "0" gives 0 and is
    // still caught by the zero check in CreateTemplate.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 1;
}

// The picture scaled to at most maxWidth pixels across, sizes cut to whole pixels, no smoothing.
QImage ShrunkPicture(const QImage &picture, double maxWidth)
{
    // An empty picture comes back unchanged, which also keeps the division below from using a zero
    // width.
    if (picture.width() <= 0 || picture.height() <= 0)
        return picture;
    // The scale is capped at 1, so smaller pictures are never enlarged; for example, 1800x1200
    // with maxWidth 900 gives 0.5 and a 900x600 result.
    const double scale = qMin(1.0, maxWidth / picture.width());
    // The floor of 1 stops a thin picture collapsing to nothing; for example, 2000x1 at 900 gives
    // int(0.45) = 0, which becomes 1.
    const int width = qMax(1, int(picture.width() * scale));
    const int height = qMax(1, int(picture.height() * scale));
    return picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

void TFrmMain::CreateTemplate()
{
    // With nothing selected, the first top-level item is tried; if neither yields an item with
    // node data, the template is refused.
    QTreeWidgetItem *target = SelectedNode();
    if (!target && QelvDocTreeView)
        target = QelvDocTreeView->topLevelItem(0);
    if (!NodeData(target)) {
        ShowLibraryError(QStringLiteral("未选择类别 无法新建模版"));
        return;
    }
    TFrmNew dialog(this);
    MessageSink()->ExecDialog(&dialog);
    if (!dialog.Confirmed)
        return;
    const QString name = dialog.XEdit1->text();
    const int width = ReadSize(dialog.XEdit2->text());
    const int height = ReadSize(dialog.XEdit3->text());
    if (name.trimmed().isEmpty()) {
        ShowLibraryError(QStringLiteral("模版名称不能为空"));
        return;
    }
    // Only zero is refused here; text that is no number has already become 1.
    if (width == 0 || height == 0) {
        ShowLibraryError(QStringLiteral("模版长度或宽度不能为0"));
        return;
    }

    auto *page = new TEditPanels(0, XScrollBox1);
    page->Title = name;
    page->OffsetUnit = 1;
    PageList.Add(page);
    CurrentPage = page;

    const QString pictureFile = dialog.XEdit4->text();
    if (!pictureFile.isEmpty() && QFileInfo::exists(pictureFile)) {
        // The suffix is upper-cased, so "a.jpg" and "a.JPG" both pass, while "a.jpeg" is refused.
        const QString extension = QFileInfo(pictureFile).suffix().toUpper();
        if (extension != QLatin1String("JPG") && extension != QLatin1String("BMP")) {
            ShowLibraryError(QStringLiteral("不支持选择的文件类型\r\n请选择.JPG | .BMP 类型"));
            return;
        }
        // The designer's reader: a damaged file is refused here as it is there, before any pixels;
        // the user is told, and the template is made without it.
        JpegImage picture;
        QString failure;
        if (!ReadPictureFile(pictureFile, extension, picture, failure)) {
            LogError(QStringLiteral("TFrmMain.CreateTemplate: ") + failure);
            ShowLibraryError(RefusedPictureText(pictureFile));
        } else if (dialog.AutoChk->isChecked()) {
            // The shrink width is 900 for JPG and 1200 for BMP, and the result is re-encoded as
            // JPEG text; without the check box, the picture is stored as read.
            page->SetImageData(JpegTextOf(ShrunkPicture(picture.Image(), extension == QLatin1String("JPG") ? 900 : 1200)));
        } else {
            page->SetImageData(JpegToBase64(&picture));
        }
    }
    dialog.close();
    ShowWaitWindow(QStringLiteral("请稍等! 正在创建模板..."));

    TRPItem data;
    data.Kind = TemplateKind;
    data.ItemType = 1;
    data.InnerId = NewUniqueId();
    data.Title = page->Title;
    page->DBID = data.InnerId;
    // A category target takes the template as a child; any other target makes it a sibling under
    // the target's parent, and a top-level parent falls back to RootParentId.
    QTreeWidgetItem *parent = NodeData(target)->Kind == CategoryKind ? target : target->parent();
    data.ParentId = NodeData(parent) ? NodeData(parent)->InnerId : QString::fromLatin1(RootParentId);
    auto *node = new TLibraryNode(data);
    if (parent)
        parent->addChild(node);
    else
        QelvDocTreeView->addTopLevelItem(node);
    SetNodeImages(node, TemplateKind);

    QString settings, stored;
    try {
        settings = XmlDocumentText(LoadStartDocument());
        // The dialog size doubles as the print paper size, with the print offset set to zero.
        const std::pair<const char *, QString> keys[] = {
            {"REALWIDTH", QString::number(width)},   {"REALHEIGHT", QString::number(height)},
            {"REALTYPE", QStringLiteral("1")},       {"PRINTLEFT", QStringLiteral("0")},
            {"PRINTTOP", QStringLiteral("0")},       {"PrintPaperWidth", QString::number(width)},
            {"PrintPaperHeight", QString::number(height)},
        };
        for (const auto &[key, value] : keys)
            settings = XmlAddValue(settings, QString::fromLatin1(key), value, this, true);
        QString xml = SaveTemplateXml(page, this);
        // TITLE is added after saving, so the stored XML carries the tree title.
        xml = XmlAddValue(xml, QStringLiteral("TITLE"), data.Title, this, true);
        stored = EncodeStringEx(xml);
    } catch (const std::exception &failure) {
        // Deleting the item also takes it out of the tree widget.
        delete node;
        HideWaitWindow();
        ShowLibraryError(QStringLiteral("新建模版失败!\r\n") + QString::fromUtf8(failure.what()));
        return;
    }
    // The length is checked on the encoded text, before any database work, so nothing is written
    // for an oversized template.
    if (stored.size() > MaxTemplateTextLength) {
        delete node;
        HideWaitWindow();
        ShowLibraryError(TooLargeTemplateMessage(stored.size()));
        return;
    }
    const QString insert = QStringLiteral("insert into PP_Items(ID ,InnerID,ParaID,PYM,Title, APPID) Values "
                                          "(GEN_ID(GEN_PP_Items_ID, 1), :InnerID, :ParaID, :PYM, :Title, :AppId)");
    QString error;
    // The row and both texts go in together: a template without its texts is never left behind.
    const bool created = RunInOneTransaction([&](TFireBirdQuery *query) {
        ExecBound(query, insert,
                  {SqlSafeText(data.InnerId, false), SqlSafeText(data.ParentId, false),
                   SqlSafeText(PinyinInitials(data.Title), false), SqlSafeText(data.Title, false), AppId});
        StoreTemplateText(query, stored, data.InnerId);
        StoreCustomDataText(query, EncodeStringEx(settings), data.InnerId);
    }, error);
    if (!created) {
        delete node;
        HideWaitWindow();
        ShowLibraryError(QStringLiteral("新建模版失败!\r\n") + insert + QStringLiteral("\r\n") + error);
        return;
    }
    // The lists are extended only after the commit, so they hold no template that failed to store.
    TemplateNodeList.append(node);
    TemplateTitleList.append(data.Title.trimmed());
    QelvDocTreeView->setCurrentItem(node);
    HideWaitWindow();
    // The new node is already current when LoadTemplate runs.
    LoadTemplate();
}
