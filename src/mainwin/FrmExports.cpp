/*
 * Builds the template export dialog: a path row with a picker button, four text fields, and OK and
 * Cancel buttons. The picker fills the path, adding the .Qelv suffix when the chosen name has
 * none. OK asks before overwriting an existing file unless Quiet is set, builds an export record
 * from FirstText and SecondText, stamps it with the field values and the current time, and
 * replaces the file through ReplaceFile. The dialog is accepted only when the write did not fail;
 * Cancel rejects it.
 */
#include "FrmExports.h"

#include "AppGlobals.h"
#include "ExportRecord.h"
#include "FileReplace.h"
#include "MessageSink.h"
#include "PlainText.h"
#include "ProgramClock.h"
#include "QelvTypes.h"

#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {
// 32767 is QLineEdit's own default maximum, so callers that pass no limit get the usual behaviour.
QLineEdit *NewEdit(QWidget *owner, const char *name, int maxLength = 32767)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}
} // namespace

TFrmExports::TFrmExports(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmExports"));
    setWindowTitle(QStringLiteral("导出模板"));
    XEdit1 = NewEdit(this, "XEdit1");
    BitBtn1 = new QPushButton(QStringLiteral("..."), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("选择文件储存路径"));
    // Title, category and contact are capped at 64 characters; the path and author keep the
    // default.
    XEdit2 = NewEdit(this, "XEdit2", 64);
    XEdit3 = NewEdit(this, "XEdit3", 64);
    XEdit4 = NewEdit(this, "XEdit4");
    XEdit5 = NewEdit(this, "XEdit5", 64);
    XButton1 = new QPushButton(QStringLiteral("确定"), this);
    XButton1->setObjectName(QStringLiteral("XButton1"));
    XButton2 = new QPushButton(QStringLiteral("取消"), this);
    XButton2->setObjectName(QStringLiteral("XButton2"));
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(XEdit1);
    pathRow->addWidget(BitBtn1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(XButton1);
    buttons->addWidget(XButton2);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("模板保存路径"), pathRow);
    form->addRow(QStringLiteral("标题"), XEdit2);
    form->addRow(QStringLiteral("分类"), XEdit3);
    form->addRow(QStringLiteral("作者"), XEdit4);
    form->addRow(QStringLiteral("联系信息"), XEdit5);
    form->addRow(buttons);
    // The dialog is the context of these connections, so they end with it.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(XButton1, &QPushButton::clicked, this, [this] { XButton1Click(); });
    connect(XButton2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmExports::BitBtn1Click()
{
    QString file = MessageSink()->SaveFileName(QStringLiteral("导出模板"), XEdit1->text(), QStringLiteral("QELV|*.QELV"));
    // An empty name means the picker was cancelled, and the path field keeps its text.
    if (file.isEmpty())
        return;
    // Only a name without any suffix is extended: "模板" becomes "模板.Qelv", while "x.bak" is kept as
    // it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".Qelv");
    XEdit1->setText(file);
    XEdit1->setToolTip(PlainToolTip(file));
}

void TFrmExports::XButton1Click()
{
    const QString file = XEdit1->text();
    // With Quiet set, an existing file is overwritten without asking; otherwise any answer but
    // IDYES stops here.
    if (QFile::exists(file) && !Quiet
        && MessageSink()->MessageBox(QStringLiteral("文件以存在\r\n是否覆盖?"), QStringLiteral("警告"),
                                     MB_YESNO | MB_ICONWARNING | MB_TOPMOST) != IDYES)
        return;
    QByteArray record = NewExportRecord(FirstText, SecondText);
    TExportRecordInfo info;
    info.AppId = AppId;
    info.Title = XEdit2->text();
    info.Category = XEdit3->text();
    info.Author = XEdit4->text();
    info.Contact = XEdit5->text();
    info.ExportTime = ToTDateTime(ProgramNow());
    info.HasDigest = true;
    info.MainVersion = 5;
    info.SubVersion = 0;
    // The info is set into the record here, before ReplaceFile writes it.
    SetExportRecordInfo(record, info);
    // Written aside, synced and renamed over the old file, so an old file is replaced whole or kept.
    QString error;
    const TReplaceResult result = ReplaceFile(file, record, error);
    // On failure the error box shows even when Quiet is set, and the dialog stays open so another
    // path can be chosen.
    if (result == TReplaceResult::Failed) {
        MessageSink()->MessageBox(QStringLiteral("导出模板失败:\r\n") + file + QStringLiteral("\r\n") + error,
                                  QStringLiteral("错误"), MB_OK | MB_ICONERROR);
        return;
    }
    // An unconfirmed write still counts as done: its warning shows whether or not Quiet is set,
    // and the dialog is then accepted.
    if (result == TReplaceResult::Unconfirmed)
        MessageSink()->MessageBox(QStringLiteral("文件被创建在:\r\n") + file + QStringLiteral("\r\n但未能确认已保存到磁盘: ") + error,
                                  QStringLiteral("提示"), MB_OK | MB_ICONWARNING);
    else if (!Quiet)
        MessageSink()->MessageBox(QStringLiteral("文件被创建在:\r\n") + file, QStringLiteral("提示"), MB_OK | MB_ICONINFORMATION);
    accept();
}
