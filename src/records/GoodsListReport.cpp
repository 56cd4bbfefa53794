/*
 * Prints a goods list on portrait A4 pages. The first page opens with a title band and the buyer's
 * name. Each item row gets a four-line band followed by a rule, and a footer with three text lines
 * ends every page. Positions are kept in millimetres and converted to device pixels from the
 * printer's DPI. PrintGoodsList begins the document, runs the painter, and aborts the whole job if
 * anything throws.
 */
#include "GoodsListReport.h"

#include "DataSet.h"
#include "PrinterDevice.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <stdexcept>

namespace {

constexpr double kPageWidthMm = 210;
constexpr double kPageHeightMm = 297;
constexpr double kMarginMm = 10;
constexpr double kTitleBandMm = 18;
constexpr double kFooterBandMm = 14;
constexpr double kLineMm = 2.9;                 // one text line of a data band
// Four text lines plus 0.6 mm of room for the separating rule.
constexpr double kItemBandMm = 4 * kLineMm + 0.6;
const QString kFontName = QStringLiteral("宋体");

// The five columns under the headings: caption, item field, share of the band's width.
const struct {
    const char16_t *Caption;
    const char16_t *Field;
    double Share;
} kItemColumns[] = {
    {u"定单编号", u"订单编号", 0.20}, {u"购买数量", u"购买数量", 0.10}, {u"价格", u"价格", 0.10},
    {u"商品属性", u"商品属性", 0.30}, {u"套餐信息", u"套餐信息", 0.30},
};

// Millimetres on the page to device pixels.
class TPageUnits {
public:
    explicit TPageUnits(const PrinterDevice *printer) : FDpiX(printer->dpiX()), FDpiY(printer->dpiY()) {}
    // At 300 dpi, for example, 10 mm converts to about 118 px.
    double X(double mm) const { return mm * FDpiX / 25.4; }
    double Y(double mm) const { return mm * FDpiY / 25.4; }
    QRectF Rect(double left, double top, double width, double height) const
    {
        return QRectF(X(left), Y(top), X(width), Y(height));
    }
    QFont Font(double heightMm, bool bold = false) const
    {
        QFont font(kFontName);
        // The pixel size is kept at 1 or more, so a tiny height still gives a usable font.
        font.setPixelSize(std::max(1, int(Y(heightMm))));
        font.setBold(bold);
        return font;
    }

private:
    int FDpiX;
    int FDpiY;
};

// One line of text in its box, cut at the right edge rather than wrapped into the next band.
void DrawLine(QPainter &painter, const QRectF &box, const QString &text, Qt::Alignment align = Qt::AlignLeft)
{
    const QFontMetrics metrics(painter.font());
    painter.drawText(box, align | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, int(box.width())));
}

class TGoodsListPainter {
public:
    TGoodsListPainter(PrinterDevice *printer, QPainter *painter, const TGoodsListTexts &texts)
        : FPrinter(printer), FPainter(painter), FUnits(printer), FTexts(texts)
    {
    }

    void Run(TDataSet *items)
    {
        // Only the first page carries the title band.
        double y = kMarginMm;
        DrawTitle(y);
        y += kTitleBandMm;
        // The bottom limit is 297 − 10 − 14 = 273 mm. The first page starts its bands at 28 mm, so
        // 20 bands of 12.2 mm fit; later pages start at 10 mm and fit 21.
        const double bottom = kPageHeightMm - kMarginMm - kFooterBandMm;
        for (items->First(); !items->Eof(); items->Next()) {
            if (y + kItemBandMm > bottom) {
                DrawFooter();
                // A refused page throws, and PrintGoodsList turns that into an abort.
                if (!FPrinter->NewPage())
                    throw std::runtime_error("the printer refused a new page");
                y = kMarginMm;
            }
            DrawItem(items, y);
            y += kItemBandMm;
        }
        // The last page, or the only page when there are no items, also gets its footer.
        DrawFooter();
    }

private:
    void DrawTitle(double top)
    {
        const double width = kPageWidthMm - 2 * kMarginMm;
        FPainter->setFont(FUnits.Font(7, true));
        FPainter->drawText(FUnits.Rect(kMarginMm, top, width, 10), Qt::AlignHCenter | Qt::AlignVCenter,
                           QStringLiteral("出 货 单"));
        FPainter->setFont(FUnits.Font(kLineMm * 0.85));
        // The buyer's name is right-aligned in the right half, just below the 10 mm title.
        DrawLine(*FPainter, FUnits.Rect(kMarginMm + width / 2, top + 11, width / 2, kLineMm + 1),
                 QStringLiteral("买家会员名:") + FTexts.Buyer, Qt::AlignRight);
    }

    void DrawItem(TDataSet *items, double top)
    {
        const double left = kMarginMm;
        const double width = kPageWidthMm - 2 * kMarginMm;
        QFont plain = FUnits.Font(kLineMm * 0.8);
        QFont bold = FUnits.Font(kLineMm * 0.8, true);

        FPainter->setFont(plain);
        DrawLine(*FPainter, FUnits.Rect(left, top, width, kLineMm),
                 QStringLiteral("商品信息：") + ShopColumnText(items, QStringLiteral("标题")));
        double x = left;
        for (const auto &column : kItemColumns) {
            const double columnWidth = width * column.Share;
            FPainter->setFont(bold);
            // Each column box is 1 mm narrower than its share, leaving a gap before the next
            // column.
            DrawLine(*FPainter, FUnits.Rect(x, top + kLineMm, columnWidth - 1, kLineMm),
                     QString::fromUtf16(column.Caption));
            FPainter->setFont(plain);
            DrawLine(*FPainter, FUnits.Rect(x, top + 2 * kLineMm, columnWidth - 1, kLineMm),
                     ShopColumnText(items, QString::fromUtf16(column.Field)));
            x += columnWidth;
        }
        DrawLine(*FPainter, FUnits.Rect(left, top + 3 * kLineMm, width, kLineMm),
                 QStringLiteral("备注：") + ShopColumnText(items, QStringLiteral("备注")));
        // The rule lies 0.3 mm below the fourth line, and its pen is at least 1 px wide.
        const double lineY = FUnits.Y(top + 4 * kLineMm + 0.3);
        QPen pen(Qt::black);
        pen.setWidthF(std::max(1.0, FUnits.Y(0.2)));
        FPainter->setPen(pen);
        FPainter->drawLine(QPointF(FUnits.X(left), lineY), QPointF(FUnits.X(left + width), lineY));
    }

    void DrawFooter()
    {
        const double width = (kPageWidthMm - 2 * kMarginMm) / 2;
        const double left = kMarginMm + width;
        double top = kPageHeightMm - kMarginMm - kFooterBandMm + 2;
        FPainter->setFont(FUnits.Font(kLineMm * 0.85));
        for (const QString &line : {FTexts.ShopLine, FTexts.AddressLine, FTexts.DateLine}) {
            DrawLine(*FPainter, FUnits.Rect(left, top, width, 3.8), line, Qt::AlignRight);
            top += 3.8;
        }
    }

    PrinterDevice *FPrinter;
    QPainter *FPainter;
    TPageUnits FUnits;
    // Holds a reference, so the texts must outlive the painter; PrintGoodsList keeps the painter
    // alive for a single expression.
    const TGoodsListTexts &FTexts;
};

const TField *ShopColumn(const TDataSet *rows, const QString &name)
{
    if (!rows || !rows->Active())
        return nullptr;
    // The quoted column name is tried first, then the bare name.
    if (const TField *quoted = rows->FindField(u'"' + name + u'"'))
        return quoted;
    return rows->FindField(name);
}

} // namespace

QString ShopColumnText(const TDataSet *rows, const QString &name)
{
    const TField *field = ShopColumn(rows, name);
    // Returns an empty string when the data set is null, inactive or lacks the column.
    return field ? field->AsString() : QString();
}

bool HasShopColumn(const TDataSet *rows, const QString &name)
{
    return ShopColumn(rows, name) != nullptr;
}

void PrintGoodsList(PrinterDevice *printer, TDataSet *items, const TGoodsListTexts &texts)
{
    printer->SetOrientation(TPrinterOrientation::poPortrait);
    // Paper size is given in tenths of a millimetre: 2100 × 2970.
    printer->SetUserPaperSize(int(kPageWidthMm * 10), int(kPageHeightMm * 10));
    printer->SetTitle(QStringLiteral("出货单"));
    QPainter *painter = printer->BeginDoc();
    // Without a painter, it throws with the printer's last error or a fallback text.
    if (!painter)
        throw std::runtime_error(printer->LastErrorOr(JobNotBegunText).toStdString());
    try {
        TGoodsListPainter(printer, painter, texts).Run(items);
    } catch (...) {
        // Half a list is no list: nothing of it is sent.
        printer->AbortDoc();
        throw;
    }
    // A failed EndDoc throws even though every page was drawn.
    if (!printer->EndDoc())
        throw std::runtime_error(printer->LastErrorOr(JobNotEndedText).toStdString());
    TellPrinterNotice(printer);   // a list commits no row
}
