/*
 * Shows the group number, lets the user copy it, and opens the group page from the link or when
 * the window closes. The number and the page address are read fresh from Config.ini [WebLinks] on
 * every call. Both done and closeEvent call OpenGroupPage, and its FPageOpened flag limits each
 * window to one automatic opening of the page.
 */
#include "InfoFrm.h"

#include "AppFolder.h"
#include "ConfigIni.h"
#include "IniFile.h"
#include "Launcher.h"
#include "MessageSink.h"
#include "MyLinkEx.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace {
const QString kSection = QStringLiteral("WebLinks");
} // namespace

TInfoFrm::TInfoFrm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("加入QQ群"));
    setFixedSize(360, 150);

    LabelNumber = new QLabel(QStringLiteral("QQ群号码"), this);
    LabelNumber->setGeometry(16, 20, 80, 24);
    EditNumber = new QLineEdit(GroupNumber(), this);
    EditNumber->setObjectName(QStringLiteral("EditNumber"));
    EditNumber->setGeometry(100, 20, 130, 24);
    BtnCopy = new QPushButton(QStringLiteral("复制到剪切板"), this);
    BtnCopy->setObjectName(QStringLiteral("BtnCopy"));
    BtnCopy->setToolTip(QStringLiteral("复制到剪切板"));
    BtnCopy->setGeometry(240, 18, 104, 28);
    LinkGroupPage = new TMylinkEx(this);
    LinkGroupPage->setObjectName(QStringLiteral("LinkGroupPage"));
    LinkGroupPage->SetCaption(QStringLiteral("访问QQ群网址--Go!!!"));
    LinkGroupPage->setToolTip(QStringLiteral("加入QQ群和其他用户交换模版"));
    LinkGroupPage->setGeometry(16, 64, 250, 24);
    BtnClose = new QPushButton(QStringLiteral("关闭"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setGeometry(240, 108, 104, 28);

    connect(BtnCopy, &QPushButton::clicked, this, &TInfoFrm::BtnCopyClick);
    connect(LinkGroupPage, &TMylinkEx::clicked, this, &TInfoFrm::LinkGroupPageClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

QString TInfoFrm::GroupNumber()
{
    return GetConfigIni()->ReadString(kSection, QStringLiteral("UserGroupNumber"), QString()).trimmed();
}

QString TInfoFrm::GroupPageUrl()
{
    QString page = GetConfigIni()->ReadString(kSection, QStringLiteral("UserGroupPage"), QString()).trimmed();
    // With no address set, the program's own help page is opened instead.
    if (page.isEmpty())
        return ProgramFolder() + QStringLiteral("help/index.html");
    QUrl url(page);
    const QString scheme = url.scheme().toLower();
    const QString number = GroupNumber();
    // Only an http or https address gets the group number, and only when the number is not empty.
    // The number replaces any existing query and is percent-encoded where needed; for example,
    // number 12345 becomes the query 12345. Addresses with other schemes are returned as written.
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !number.isEmpty()) {
        url.setQuery(QString::fromLatin1(QUrl::toPercentEncoding(number)));
        return url.toString(QUrl::FullyEncoded);
    }
    return page;
}

void TInfoFrm::BtnCopyClick()
{
    QGuiApplication::clipboard()->setText(EditNumber->text());
}

void TInfoFrm::LinkGroupPageClick()
{
    OpenPage(GroupPageUrl());
}

void TInfoFrm::OpenGroupPage()
{
    // The Close button, Escape and the title-bar close all reach this method. A title-bar close
    // can pass through both closeEvent and done, so the flag keeps it to one opening.
    if (FPageOpened)
        return;
    FPageOpened = true;
    OpenPage(GroupPageUrl());
}

void TInfoFrm::done(int result)
{
    OpenGroupPage();
    QDialog::done(result);
}

void TInfoFrm::closeEvent(QCloseEvent *event)
{
    OpenGroupPage();
    QDialog::closeEvent(event);
}

void ShowInfoFrm()
{
    // The form lives on the stack, so it is freed when ExecDialog returns.
    TInfoFrm form;
    MessageSink()->ExecDialog(&form);
}
