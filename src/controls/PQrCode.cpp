/*
 * Turns a text into a QR symbol bitmap, one pixel per module, that serves as both the control's
 * picture and its print data. Text and quiet-zone changes go through SetQRText, which stores the
 * text and then encodes it, at once or later, into FSymbol and the picture. The design object
 * publishes the properties and checks the capacity before printing. The print object packs the
 * symbol as base64 into one print item, and DrawCode2dItem decodes such an item through the
 * picture cache onto the page.
 */
#include "PQrCode.h"

#include "PictureCache.h"
#include "PictureTexts.h"
#include "PlainText.h"
#include "PrintItem.h"
#include "ProcessValues.h"
#include "QelvQRCodeImage.h"

#include <QPainter>
#include <QThread>

TPCostomQRCode::TPCostomQRCode(QWidget *owner) : TQelvPrintableControl<TXImage>(owner)
{
    // The constructor keeps FQuietZone equal to the encoder's quiet zone. The closing SetQRText
    // gives a new control a symbol to show before any template value arrives.
    setToolTip(QStringLiteral("QRCode 二维码"));
    SetStretch(true);
    // Unstretched, the symbol sits at one pixel per module in the top-left corner.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    RegisterDesignedControl();
    FEncoder.SetEncoding(0);
    FEncoder.SetQuietZone(1);
    FQuietZone = 1;
    SetQRText(QStringLiteral("Test"));
}

TPCostomQRCode::~TPCostomQRCode()
{
    // The parts are released before the picture is cleared.
    ReleaseParts();
    SetPicture(QPixmap());
}

void TPCostomQRCode::SetQRText(const QString &text)
{
    FQRText = text;
    // The text is stored at once, so QRText() returns the new value even while the drawing is
    // deferred.
    RunOrDefer(this, TRefreshKind::Symbol, [this] { DrawSymbol(); });
}

void TPCostomQRCode::DrawSymbol()
{
    // The encoder takes the text as UTF-16. Nothing here limits its length: an oversized text only
    // marks the encoder Failed.
    FEncoder.SetText(FQRText.toStdU16String());
    FSymbol.Assign(QRCodeToImage(FEncoder, 1));
    // FSymbol and the picture are set together, so an empty symbol also clears the picture.
    // GetPrintItemCount and GetPrintItem then both find nothing to print.
    SetPicture(FSymbol.IsEmpty() ? QPixmap() : QPixmap::fromImage(FSymbol.Image()));
}

void TPCostomQRCode::SetQuietZone(int modules)
{
    // For example, 150 is held at 100 and -5 at 0. The text is then set again so that the symbol
    // is redrawn with the new padding.
    FQuietZone = qBound(0, modules, 100);
    FEncoder.SetQuietZone(FQuietZone);
    SetQRText(FQRText);
}

void TPCostomQRCode::Refresh()
{
    // Hiding and showing the widget forces a relayout and repaint after the stretch changes.
    hide();
    show();
}

std::unique_ptr<TQelvBaseDesigned> TPCostomQRCode::NewDesign()
{
    return std::make_unique<TPQRCodeDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCostomQRCode::NewPrintData()
{
    return std::make_unique<TPQRCodePrintData>(this);
}

void TPCostomQRCode::RegisterPublished()
{
    using C = TPCostomQRCode;
    // Only TextStyle, the ID and the paper index are published on the control itself. Everything
    // else goes through the design object.
    RegisterPublishedProperties(&staticMetaObject, {
        NumProperty<C>("TextStyle", [](const C *c) { return c->TextStyle; }, [](C *c, qint64 v) { c->TextStyle = int(v); }),
        IdPublished<C>(),
        PaperIndexPublished<C>(),
    });
}

void TPQRCodeDesigned::SetBindValue(const QString &value)
{
    FBindValue = value;
    FControl->SetQRText(value);
    FControl->setToolTip(PlainToolTip(value));
    // The main window clears the flag while it walks its rows in bulk.
    if (BoundValuePause)
        QThread::msleep(600);
}

void TPQRCodeDesigned::GetHelpText(QString &text)
{
    // GetHelpText gives the caption that CheckPrintCounters puts in front of its message, so each
    // message names its control.
    text = QStringLiteral("图片显示控件") + ControlNameTail(FControl);
}

bool TPQRCodeDesigned::CheckPrintCounters(QString &messages)
{
    // Only the encoder's failure flag is checked. An empty symbol from any other cause still
    // passes.
    if (!FControl->Encoder().Failed())
        return true;
    QString caption;
    GetHelpText(caption);
    messages += QStringLiteral("\r\n") + caption + QStringLiteral("：二维码内容超出二维码的容量");
    return false;
}

void TPQRCodeDesigned::RegisterPublished()
{
    using D = TPQRCodeDesigned;
    QList<TPublishedProperty> rows;
    rows << BoundsPublished<D>("Top", TBoundsEdge::Top) << BoundsPublished<D>("Left", TBoundsEdge::Left)
         << BoundsPublished<D>("Height", TBoundsEdge::Height) << BoundsPublished<D>("Width", TBoundsEdge::Width)
         << ControlNamePublished<D>() << ControlIdPublished<D>()
         << BoolProperty<D>("PAutoSize", [](const D *d) { return d->Control()->Stretch(); },
                            [](D *d, bool v) {
                                // Changing PAutoSize switches stretching and refreshes the
                                // control, so the new layout shows at once.
                                d->Control()->SetStretch(v);
                                d->Control()->Refresh();
                            })
         << NumProperty<D>("FontExtStyle", [](const D *d) { return d->FFontExtStyle; },
                           [](D *d, qint64 v) { d->FFontExtStyle = int(v); })
         << CharProperty<D>("QRText", [](const D *d) { return d->Control()->QRText(); },
                            [](D *d, const QString &v) { d->Control()->SetQRText(v); })
         << NumProperty<D>("QuietZone", [](const D *d) { return d->Control()->QuietZone(); },
                           [](D *d, qint64 v) { d->Control()->SetQuietZone(int(qBound(qint64(-1), v, qint64(101)))); });
    // The QuietZone setter narrows the qint64 to -1..101 before converting it to int. SetQuietZone
    // then clamps again, so 101 becomes 100 and -1 becomes 0.
    RegisterPublishedProperties(&staticMetaObject, rows);
}

int TPQRCodePrintData::GetPrintItemCount()
{
    // Both conditions are needed for the one item. A text without a symbol, or a cleared
    // PrintFlag, yields none.
    return !FControl->Picture().isNull() && FControl->PrintFlag ? 1 : 0;
}

PrintItem TPQRCodePrintData::GetPrintItem(int)
{
    if (FControl->SymbolBitmap().IsEmpty())
        return PrintItem();
    // The one-pixel-per-module bitmap travels as base64 text. DataSize is that text's byte size,
    // as PrintTextByteSize computes it.
    const QString text = BitmapToBase64(&FControl->SymbolBitmap());
    TPrintItemRecipe recipe;
    recipe.Kind = pikBitmapOrLine;
    recipe.Rotatable = false;
    recipe.KeepBase = false;
    recipe.WithHAlign = false;
    recipe.DataSize = int(PrintTextByteSize(text));
    PrintItem item = NewControlPrintItem(FControl, FControl->GetDesign(), recipe);
    // The picture itself is never turned; only its rectangle moves within the page.
    item.SetRotation(0);
    // The stretch flag goes into the item, so the printout keeps the same sizing choice as the
    // screen.
    item.SetStretch(FControl->Stretch());
    SetPrintItemText(item, text);
    return item;
}

void DrawCode2dItem(QPainter *canvas, const TRect &, const PrintItem &item, int xOffset, int yOffset)
{
    if (!canvas)
        return;
    // The item's text bytes are decoded through the shared picture cache. An undecodable payload
    // gives a null image, and nothing is drawn.
    const QImage picture = PrintPictureCache().Picture(TPictureFormat::Bitmap, PrintItemTextBytes(item));
    if (picture.isNull())
        return;
    const TRect rect = item.Rect();
    // The width and height come from the item's own rectangle. For example, Rect (10, 20, 110, 70)
    // with offsets 5 and 5 gives a target at (15, 25) that is 100 by 50.
    const QRect target(rect.Left + xOffset, rect.Top + yOffset, rect.Right - rect.Left, rect.Bottom - rect.Top);
    // A rectangle whose right or bottom edge is at or before its left or top edge is skipped
    // rather than drawn mirrored.
    if (target.width() <= 0 || target.height() <= 0)
        return;
    // The symbol reaches a PDF or printer as the one-bit picture it is, never as a lossy one.
    canvas->setRenderHint(QPainter::LosslessImageRendering, true);
    canvas->drawImage(target, picture);
}
