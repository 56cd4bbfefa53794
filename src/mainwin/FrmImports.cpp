/*
 * Builds the template import dialog and carries one template file from disk into the library.
 * BitBtn1Click picks or takes the file, checks its header (file tag, total size, program number),
 * loads the whole record into Record and fills the title, date, author, contact and category
 * fields from it. XButton1Click then checks the versions and the digest and writes the category,
 * the template and its custom data in one transaction. LoadCategories has to run before either: it
 * fills the combo box, the parallel CategoryIds list that XButton1Click indexes by the combo's
 * position, and TopCategoryId. Quiet skips the file question and the tree rebuild.
 */
#include "FrmImports.h"
#include "Main.h"
#include "MainLibraryNode.h"

#include "AppFolder.h"
#include "AppGlobals.h"
#include "ConfigIni.h"
#include "DialogUi.h"
#include "ExportRecord.h"
#include "MessageSink.h"
#include "PYCode.h"
#include "QelvTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QtEndian>

namespace {

// Builds a file URL to Help/index.htm under the program folder.
QString LocalHelpPage()
{
    return QUrl::fromLocalFile(ProgramFolder() + QStringLiteral("Help/index.htm")).toString();
}

// Creates a line edit owned by the dialog and gives it its object name; Qt's parent ownership
// deletes it with the dialog.
QLineEdit *NewEdit(QWidget *owner, const char *name)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// Every import error goes through the message sink as an OK box with an error icon and the title
// 错误.
void ShowImportError(const QString &text)
{
    MessageSink()->MessageBox(text, QStringLiteral("错误"), MB_OK | MB_ICONERROR);
}

} // namespace

QString ProgramDownloadLink()
{
    return GetConfigIni()->ReadString(QStringLiteral("WebLinks"), QStringLiteral("ProgramDownload"), LocalHelpPage());
}

QString TemplateUpdateLink()
{
    return GetConfigIni()->ReadString(QStringLiteral("WebLinks"), QStringLiteral("TemplateUpdate"), LocalHelpPage());
}

TFrmImports::TFrmImports(TFrmMain *main, QWidget *owner) : QDialog(owner), FMain(main)
{
    setObjectName(QStringLiteral("FrmImports"));
    setWindowTitle(QStringLiteral("导入模板"));
    XEdit1 = NewEdit(this, "XEdit1");
    BitBtn1 = new QPushButton(QStringLiteral("..."), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    PNGButton2 = new QPushButton(QStringLiteral("选择模版文件"), this);
    PNGButton2->setObjectName(QStringLiteral("PNGButton2"));
    // Both file buttons share this tooltip and, below, the same handler.
    for (QPushButton *button : {BitBtn1, PNGButton2})
        button->setToolTip(QStringLiteral("选择模版文件"));
    XEdit2 = NewEdit(this, "XEdit2");
    XEdit3 = NewEdit(this, "XEdit3");
    XEdit4 = NewEdit(this, "XEdit4");
    XEdit5 = NewEdit(this, "XEdit5");
    XComboBox1 = new QComboBox(this);
    XComboBox1->setObjectName(QStringLiteral("XComboBox1"));
    // Editable so that a new category name can be typed. NoInsert keeps a typed name out of the
    // list, so the edit text then differs from the current item's text, which is how XButton1Click
    // tells a new category from a chosen one.
    XComboBox1->setEditable(true);
    XComboBox1->setInsertPolicy(QComboBox::NoInsert);
    XCheckBox1 = new QCheckBox(QStringLiteral("兼容模式读取模版"), this);
    XCheckBox1->setObjectName(QStringLiteral("XCheckBox1"));
    XButton1 = new QPushButton(QStringLiteral("确定"), this);
    XButton1->setObjectName(QStringLiteral("XButton1"));
    XButton2 = new QPushButton(QStringLiteral("取消"), this);
    XButton2->setObjectName(QStringLiteral("XButton2"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(XEdit1);
    fileRow->addWidget(BitBtn1);
    fileRow->addWidget(PNGButton2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(XCheckBox1);
    buttons->addStretch();
    buttons->addWidget(XButton1);
    buttons->addWidget(XButton2);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("模板文件"), fileRow);
    form->addRow(QStringLiteral("标题"), XEdit2);
    form->addRow(QStringLiteral("创建日期"), XEdit3);
    form->addRow(QStringLiteral("作者"), XEdit4);
    form->addRow(QStringLiteral("联系信息"), XEdit5);
    form->addRow(QStringLiteral("存放的分类"), XComboBox1);
    form->addRow(buttons);
    for (QPushButton *button : {BitBtn1, PNGButton2})
        connect(button, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(XButton1, &QPushButton::clicked, this, [this] { XButton1Click(); });
    // Cancel only rejects the dialog; nothing has been written before 确定.
    connect(XButton2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmImports::LoadCategories()
{
    // The two lists and the combo box are cleared together, so an index into the combo box stays
    // an index into CategoryIds.
    CategoryIds.clear();
    CategoryTitles.clear();
    XComboBox1->clear();
    TFireBirdQuery *query = NewQuery();
    if (OpenSql(query, QStringLiteral("select * from PP_List where AppId = :AppId"), false, {AppId}))
        for (query->First(); !query->Eof(); query->Next()) {
            const QString parent = query->FieldByName(QStringLiteral("ParaID"))->AsString().trimmed();
            const QString innerId = query->FieldByName(QStringLiteral("InnerID"))->AsString();
            // A row whose upper-cased parent equals the root marker gives the top-level category;
            // if several match, the last one read wins. Rows with an empty parent are skipped, and
            // every other row becomes a choice.
            if (parent.toUpper() == QLatin1String(RootParentId)) {
                TopCategoryId = innerId;
            } else if (!parent.isEmpty()) {
                CategoryIds << innerId;
                CategoryTitles << query->FieldByName(QStringLiteral("Title"))->AsString().trimmed();
            }
        }
    // Freed whether or not the query opened.
    FreeQuery(query);
    XComboBox1->addItems(CategoryTitles);
    // The first category is selected, or none (-1) when the list is empty.
    XComboBox1->setCurrentIndex(CategoryTitles.isEmpty() ? -1 : 0);
}

void TFrmImports::BitBtn1Click()
{
    QString fileName;
    // In quiet mode the path already in XEdit1 is used and no field is cleared. Otherwise all five
    // edits are emptied before asking, so a cancelled choice leaves the form blank.
    if (Quiet) {
        fileName = XEdit1->text();
    } else {
        for (QLineEdit *edit : {XEdit1, XEdit2, XEdit3, XEdit4, XEdit5})
            edit->clear();
        fileName = MessageSink()->OpenFileName(QStringLiteral("导入模板"), QString(), QStringLiteral("QELV|*.QELV"));
        if (fileName.isEmpty())
            return;
        XEdit1->setText(fileName);
    }
    QFile file(fileName);
    // A file that cannot be opened returns without a message.
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Only the header is read at first, so the size and program checks run before the whole file
    // is loaded.
    const QByteArray header = file.read(TExportRecord::HeaderSize);
    file.close();
    if (header.size() < TExportRecord::HeaderSize || !ExportRecordHasFileTag(header)) {
        ShowImportError(QStringLiteral("读取模板不完整!"));
        return;
    }
    // Reads a little-endian 32-bit field at the given offset and widens it to 64 bits, so the sum
    // of three fields below cannot wrap.
    const auto word = [&header](int offset) { return qint64(qFromLittleEndian<quint32>(header.constData() + offset)); };
    // Header size plus both text lengths is the file's expected size. For example 64 + 3,000,000 +
    // 6,000,000 = 9,000,064 bytes is refused whenever that total is above MaxImportSize.
    if (word(TExportRecord::oHeaderSize) + word(TExportRecord::oLength1) + word(TExportRecord::oLength2)
        > TExportRecord::MaxImportSize) {
        ShowImportError(QStringLiteral("文件过大,无法打开\r\n能够读取最大的模板: 8M =%1字节").arg(TExportRecord::MaxImportSize));
        return;
    }
    const qint32 appNumber = ExportRecordAppId(header);
    // A template carrying this program's AppId or the number 2 is accepted; any other number is
    // refused.
    if (appNumber != AppId && appNumber != 2) {
        ShowImportError(QStringLiteral("不是") + ProgramTitle + QStringLiteral("使用的模板"));
        return;
    }
    QByteArray record;
    // The whole file is loaded and its tag checked again before it replaces Record; on any failure
    // Record keeps its former content.
    if (!LoadExportRecordFile(fileName, record) || !ExportRecordHasFileTag(record)) {
        ShowImportError(QStringLiteral("读取模板不完整!"));
        return;
    }
    Record = record;
    TExportRecordInfo info;
    ReadExportRecordInfo(Record, info);
    // An existing category with the same trimmed title is selected. Otherwise the index is cleared
    // and the name is left as typed text, which XButton1Click treats as a new category.
    const int found = XComboBox1->findText(info.Category.trimmed());
    if (found >= 0) {
        XComboBox1->setCurrentIndex(found);
    } else {
        QString category = info.Category.trimmed();
        // In quiet mode the marker [目录] is stripped from that name.
        if (Quiet)
            category.remove(QStringLiteral("[目录]"));
        XComboBox1->setCurrentIndex(-1);
        XComboBox1->setEditText(category);
    }
    XEdit2->setText(info.Title.trimmed());
    // The export time is shown to the second; the import later stores only its date.
    XEdit3->setText(FromTDateTime(info.ExportTime).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    XEdit4->setText(info.Author);
    XEdit5->setText(info.Contact);
}

void TFrmImports::XButton1Click()
{
    // Record stays empty until BitBtn1Click has loaded a file.
    if (Record.isEmpty()) {
        ShowImportError(QStringLiteral("请选择模版文件"));
        return;
    }
    TExportRecordInfo info;
    // The header fields are read again from Record; if that fails, nothing is imported and no
    // message is shown.
    if (!ReadExportRecordInfo(Record, info))
        return;
    // Both ids are made up front; categoryId is used only as the parent when no listed category is
    // chosen.
    const QString templateId = NewUniqueId();
    const QString categoryId = NewUniqueId();
    // Versions compare as main * 1000 + sub: 5.12 gives 5012, against the program's own number
    // made the same way.
    const int version = info.MainVersion * 1000 + info.SubVersion;
    // A template newer than the program is refused. Version 0 passes this test but is refused by
    // the next one, since 0 < 5000.
    if (version != 0 && version > ProgramMainVersion * 1000 + ProgramSubVersion) {
        ShowLinkMessage(QStringLiteral("版本错误"),
                        QStringLiteral("您正在导入的模板版本为%1.%2， 而程序版本为%3.%4， 请使用和模板版本相同的程序\r需要安装新版本软件")
                            .arg(info.MainVersion).arg(info.SubVersion).arg(ProgramMainVersion).arg(ProgramSubVersion),
                        QStringLiteral("点此下载最新版程序"), clBlue, clBlack, ProgramDownloadLink());
        return;
    }
    // Anything below 5.0, that is below 5000, is refused as too old.
    if (version < 5000) {
        ShowLinkMessage(QStringLiteral("版本错误"),
                        QStringLiteral("您正在导入的模板版本为%1.%2， 模板不兼容V3.7(含)之前的版本\r需要安装新版本软件")
                            .arg(info.MainVersion).arg(info.SubVersion),
                        QStringLiteral("点此下载最新版程序"), clBlue, clBlack, ProgramDownloadLink());
        return;
    }
    // The digest is checked only when the header says the record carries one.
    if (info.HasDigest && !CheckExportRecord(Record, 0)) {
        ShowLinkMessage(QStringLiteral("文件错误"), QStringLiteral("模板文件不完整，无法导入"), QStringLiteral("点此下载最新模板"),
                        clBlue, clBlack, TemplateUpdateLink());
        return;
    }
    const bool compatible = XCheckBox1->isChecked();
    // The compatibility box changes how both texts are read from the record.
    const QString first = ExportRecordFirstText(Record, compatible);
    const QString second = ExportRecordSecondText(Record, compatible);
    const int selected = XComboBox1->currentIndex();
    // A listed category counts as chosen only while the edit text still equals that item's text.
    // Typing another name makes it a new category whose id is categoryId.
    const bool categoryChosen = selected >= 0 && selected < CategoryIds.size()
        && XComboBox1->itemText(selected) == XComboBox1->currentText();
    const QString parentId = categoryChosen ? CategoryIds.at(selected) : categoryId;
    const QString title = XEdit2->text();
    QString error;
    // The new category, the template and its settings go in together or not at all.
    const bool imported = RunInOneTransaction([&](TFireBirdQuery *query) {
        // A library without a top-level category takes the new one at the top level, where the
        // tree shows it.
        if (!categoryChosen)
            ExecBound(query,
                      QStringLiteral("insert into PP_List (Id, innerid, ParaId, Title, AppId) values "
                                     "(GEN_ID(GEN_PP_LIST_ID, 1), :InnerID, :ParaID, :Title, :AppId)"),
                      {categoryId, TopCategoryId.isEmpty() ? QString::fromLatin1(RootParentId) : TopCategoryId,
                       XComboBox1->currentText(), AppId});
        // The template row takes its parent, the pinyin initials of the title and the lower-case
        // MD5 of the first text. The Blob value in the list is empty because the first text is
        // bound to Blob by name. ItemType is 0 under a chosen category and 1 under a new one, and
        // the creation date is the export date.
        ExecBound(query,
                  QStringLiteral("insert into PP_Items(Id, InnerID, ParaID, PYM, Title, Md5, ModiftyDate, RPData, ItemType, APPID, "
                                 "CREATEDATE) Values (GEN_ID(GEN_PP_ITEMS_ID, 1), :InnerID, :ParaID, :PYM, :Title, :Md5, "
                                 "CURRENT_TIMESTAMP, :Blob, :ItemType, :AppId, :CreateDate)"),
                  {templateId, parentId, PinyinInitials(title), title, Md5LowerOfText(first), QVariant(),
                   categoryChosen ? 0 : 1, AppId, FromTDateTime(info.ExportTime).toString(QStringLiteral("yyyy-MM-dd"))},
                  QStringLiteral("Blob"), first);
        // The custom data row is keyed by the same templateId, with its Blob bound to the second
        // text.
        ExecBound(query,
                  QStringLiteral("insert into PP_CustomData (Id, Innerid, CustomData) Values(GEN_ID(GEN_PP_CUSTOMDATA_ID, 1), "
                                 ":InnerID, :Blob)"),
                  {templateId, QVariant()}, QStringLiteral("Blob"), second);
    }, error);
    // A failed transaction shows the database's error text under the message.
    if (!imported) {
        ShowImportError(QStringLiteral("导入模板失败!\r\n") + error);
        return;
    }
    // The tree is rebuilt only outside quiet mode, and only when the main window and its tree
    // exist.
    if (!Quiet && FMain && FMain->QelvDocTreeView) {
        FMain->ClearTemplateTree();
        FMain->BuildTemplateTree();
    }
    // Accepted only after a committed import; every refusal above returns with the dialog still
    // open.
    accept();
}
