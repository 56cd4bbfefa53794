/*
 * Builds the fixed-size choice dialog and shows it modally through SelectFromList. The constructor
 * places a prompt label, a titled radio group and an OK button that accepts, then centres the
 * window on the primary screen. SelectFromList fills in the caption, prompt and choices, runs the
 * dialog, and reads back whichever radio button is checked.
 */
#include "SelFrmUtils.h"

#include "MessageSink.h"
#include "XBitBtn.h"
#include "XStandard.h"

#include <QGuiApplication>
#include <QScreen>

TSelFrm::TSelFrm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setFixedSize(373, 241);
    XLabel1 = new TXLabel(this);
    XLabel1->setObjectName(QStringLiteral("XLabel1"));
    XLabel1->setGeometry(16, 16, 337, 25);

    XRadioGroup1 = new TXRadioGroup(this);
    XRadioGroup1->setObjectName(QStringLiteral("XRadioGroup1"));
    XRadioGroup1->setGeometry(8, 56, 357, 130);
    XRadioGroup1->setTitle(QStringLiteral("请选择"));

    XOk1 = new TXOk(this);
    XOk1->setObjectName(QStringLiteral("XOk1"));
    XOk1->setGeometry(240, 205, 90, 30);
    connect(XOk1, &QPushButton::clicked, this, &QDialog::accept);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

int SelectFromList(const QString &caption, const QString &prompt, int defaultIndex, const QStringList &choices)
{
    TSelFrm form(nullptr);
    form.setWindowTitle(caption);
    form.XLabel1->setText(prompt);
    form.XRadioGroup1->SetItems(choices);
    form.XRadioGroup1->SetItemIndex(defaultIndex);
    MessageSink()->ExecDialog(&form);
    // The result is read after the dialog closes, whether it was accepted or dismissed, so the
    // choice made before closing is what is returned.
    return form.XRadioGroup1->ItemIndex();
}
