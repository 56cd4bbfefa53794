#include "LoginAskingProxy.h"
#include "MarkupProbe.h"
#include "MessageSink.h"
#include "PlainText.h"
#include "PrintService.h"
#include "PrintServiceLogin.h"
#include "PrivateCups.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <atomic>

// The print service's own windows name a printer as the service listed it: the window that says the
// program waits for the service, and its question for a login. A name carrying markup shows as
// written and the picture it points at is never loaded. Tool tips that carry outside text read so too.

namespace {

struct TShown {
    QString Text;
    Qt::TextFormat Format = Qt::AutoText;
};

TShown ShownBy(QLabel *label)
{
    if (!label) {
        ADD_FAILURE() << "no label";
        return {};
    }
    // Laid out and painted as on a screen: pictures in rich text load then.
    label->window()->grab();
    return {label->text(), label->textFormat()};
}

} // namespace

TEST(PlainText, ThePrintServicesWindowsNameThePrinterAsWritten)
{
    TMarkupProbe probe;
    ASSERT_TRUE(probe.Ready());
    const QString printer = probe.MarkupText();
    const QString named = QStringLiteral("打印机[%1]").arg(printer);

    // The wait: the exchange holds on until the window showed.
    TShown wait;
    std::atomic<bool> seen{false};
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowTitle() == PrintServiceWaitTitle && !seen) {
                wait = ShownBy(window->findChild<QLabel *>(QStringLiteral("PrintServiceWaitText")));
                seen = true;
            }
        }
    });
    watch.start(50);
    EXPECT_TRUE(WaitForPrintService(printer, [&seen] {
        for (int ms = 0; !seen && ms < 20000; ms += 10) {
            NotePrintServiceProgress();
            QThread::msleep(10);
        }
    }));
    watch.stop();
    EXPECT_TRUE(wait.Text.contains(named)) << wait.Text.toStdString();
    EXPECT_EQ(wait.Format, Qt::PlainText);

    // The question for a login, asked by the service behind a proxy that wants one for every request.
    TPrivateCups cups;
    ASSERT_TRUE(cups.Running());
    TLoginAskingProxy proxy(cups.Socket(), TLoginAskingProxy::TPolicy::EveryRequest, QStringLiteral("qelv"),
                            QStringLiteral("secret"));
    ASSERT_TRUE(proxy.Listening());
    PointCupsAt(proxy.Socket());
    const QByteArray user = cupsUser();
    TShown login;
    TRecordingMessageSink sink;
    sink.DialogHandler = [&login](QDialog *dialog) {
        login = ShownBy(dialog->findChild<QLabel *>(QStringLiteral("PrintServiceLoginText")));
        return int(QDialog::Rejected);
    };
    {
        TMessageSinkGuard guard(&sink);
        AskForLoginOnThisThread(printer);
        cups_dest_t *dests = nullptr;
        cupsFreeDests(cupsGetDests2(CUPS_HTTP_DEFAULT, &dests), dests);
    }
    cupsSetUser(user.constData());
    cupsSetPasswordCB2(nullptr, nullptr);
    UseNoPrinter();
    EXPECT_TRUE(login.Text.contains(named)) << login.Text.toStdString();
    EXPECT_EQ(login.Format, Qt::PlainText);

    EXPECT_FALSE(probe.Opened()) << "the picture the name points at was loaded";
}

// A tip is read as Qt reads it (rich text when it might be): what shows is the text as written, and
// a tip without markup is left as it was.
TEST(PlainText, TipsShowTheirTextAsWritten)
{
    TMarkupProbe probe;
    ASSERT_TRUE(probe.Ready());
    static const struct {
        const char *Tip;
        bool Unchanged;
        const char *Rule;
    } Rows[] = {
        {"当前绑定文件位置: \r\n/home/用户/收件人.xlsx", true, "no markup: the tip is not touched"},
        {"<b>x</b>.xlsx", false, "a tag of a file's name shows as written"},
        {"/tmp/<h1>BIG</h1>  两个空格.xlsx\r\n第二行", false, "the lines and spaces stay"},
        {"a &lt; b", false, "an entity shows as written"},
    };
    for (const auto &row : Rows) {
        SCOPED_TRACE(row.Rule);
        const QString tip = QString::fromUtf8(row.Tip);
        const QString given = PlainToolTip(tip);
        EXPECT_EQ(given == tip, row.Unchanged);
        if (row.Unchanged)
            continue;
        QTextDocument read;
        ASSERT_TRUE(Qt::mightBeRichText(given));
        read.setHtml(given);
        EXPECT_EQ(read.toPlainText(), QString(tip).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    // Shown as a tip is.
    QWidget anchor;
    anchor.show();
    QToolTip::showText(anchor.mapToGlobal(QPoint(1, 1)), PlainToolTip(probe.MarkupText()), &anchor);
    QApplication::processEvents();
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->inherits("QTipLabel"))
            window->grab();
    QToolTip::hideText();
    EXPECT_FALSE(probe.Opened()) << "the tip loaded the picture it names";
}
