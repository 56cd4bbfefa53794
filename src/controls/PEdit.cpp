/*
 * Implements the printable text field and its sorting-code variant. Edits pass the field's text to
 * follower fields, which are listed by control ID. Design and print objects come from NewDesign
 * and NewPrintData, and EditDesign and EditPrintData hand them out typed. Change and paintEvent
 * both lead to PaintWrapPreview, which repaints the panel only when the text differs from the last
 * preview; PaintOnPanel then draws from the print data. RegisterPublished maps property names onto
 * the public fields through member pointers.
 */
#include "PEdit.h"

#include "FormatSettings.h"
#include "PEditDesigned.h"
#include "PEditPrintData.h"

#include <QFontMetrics>
#include <QPainter>

int TControlCanvas::TextWidth(const QString &text) const
{
    return QFontMetrics(FControl->font()).horizontalAdvance(text);
}

// The text argument is ignored, so every string, empty or not, gives the same height.
int TControlCanvas::TextHeight(const QString &) const
{
    return QFontMetrics(FControl->font()).height();
}

TPCostomEdit::TPCostomEdit(QWidget *owner) : TQelvPrintableControl<TQelvBaseEdit>(owner)
{
    // The text is cleared before the follower handler is installed, so this first change pushes
    // nothing to followers.
    SetText(QString());
    // This is the same handler DefaultOnEditChange hands out, so assigning that value later brings
    // the follower push back.
    OnChange = [this](QObject *sender) { PushTextToFollowers(sender); };
    Font.SetColor(0);
    Font.SetSize(9);
    Font.SetName(QStringLiteral("MS Sans Serif"));
    FontCharset = 134;
    RefreshFont();
    RegisterDesignedControl();
    // Going through SetDropButtonVisible keeps FDropButtonVisible and the shown button in
    // agreement from the start.
    SetDropButtonVisible(false);
}

TPCostomEdit::~TPCostomEdit()
{
    // The design object leaves its source while the field's ID can still be read.
    ReleaseParts();
}

std::unique_ptr<TQelvBaseDesigned> TPCostomEdit::NewDesign()
{
    return std::make_unique<TPEditDesigned>(this);
}

std::unique_ptr<TQelvBasePrint> TPCostomEdit::NewPrintData()
{
    return std::make_unique<TPEditPrintData>(this);
}

TPEditDesigned *TPCostomEdit::EditDesign()
{
    // GetDesign is called only for its effect; the cast of ExistingDesign holds because NewDesign
    // here and in TPCostomAreaEdit builds a TPEditDesigned or its subclass.
    GetDesign();
    return static_cast<TPEditDesigned *>(ExistingDesign());
}

TPEditPrintData *TPCostomEdit::EditPrintData()
{
    GetPrintData();
    return static_cast<TPEditPrintData *>(ExistingPrintData());
}

void TPCostomEdit::SetDropButtonVisible(bool visible)
{
    FDropButtonVisible = visible;
    SetShowButton(visible);
}

void TPCostomEdit::SetColor(TColor color)
{
    FColor = color;
    // Only the Base role changes; FColor is what Color() returns, and the design object reads it
    // when it is built.
    SetPaletteColor(this, QPalette::Base, TColorToQColor(color));
}

void TPCostomEdit::AddFollower(const QString &id)
{
    if (!FFollowers.contains(id, Qt::CaseInsensitive))
        FFollowers.append(id);
}

void TPCostomEdit::RemoveFollower(const QString &id)
{
    const qsizetype index = FFollowers.lastIndexOf(id);
    if (index >= 0)
        FFollowers.removeAt(index);
}

void TPCostomEdit::PushTextToFollowers(QObject *)
{
    // The loop runs over a copy, so a follower's handler that adds or removes followers of this
    // field cannot disturb the iteration.
    const QStringList followers = FFollowers;
    for (const QString &id : followers) {
        try {
            QWidget *follower = FindControlById(id);
            if (!follower || !PublishesProperty(follower, QStringLiteral("Text")))
                continue;
            const QVariant tryNum = GetPublishedValue(follower, QStringLiteral("TryNum"));
            if (!tryNum.isValid())
                continue;   // a follower without TryNum keeps its text
            const QString text = Text();
            // With TryNum on, a follower gets the number form from TryNumText; with it off, it
            // gets the text as it stands.
            SetPublishedValue(follower, QStringLiteral("Text"), tryNum.toInt() != 0 ? TryNumText(text) : text);
            follower->update();
        } catch (...) {
            // One follower's failure leaves it as it was; the others are still served.
        }
    }
}

TNotifyEvent TPCostomEdit::DefaultOnEditChange()
{
    return [this](QObject *sender) { PushTextToFollowers(sender); };
}

QString TPCostomEdit::TryNumText(const QString &text)
{
    // Only the first run of digits and dots is taken. For "x7.5kg9", start stops at 1 and end at
    // 4, giving "7.5", and the later 9 is ignored. A dot counts as a number char, so a stray dot
    // just before the digits starts the run.
    auto isNumberChar = [](QChar c) { return c == u'.' || (c >= u'0' && c <= u'9'); };
    qsizetype start = 0;
    while (start < text.size() && !isNumberChar(text.at(start)))
        ++start;
    qsizetype end = start;
    while (end < text.size() && isNumberChar(text.at(end)))
        ++end;
    double value = 0;
    if (!TryStrToFloat(text.mid(start, end - start), value))
        return text;
    return FloatToStr(value);
}

void TPCostomEdit::Change()
{
    TQelvBaseEdit::Change();
    // The base handling runs first, so the preview compares against the new text.
    PaintWrapPreview();
}

void TPCostomEdit::paintEvent(QPaintEvent *event)
{
    TQelvBaseEdit::paintEvent(event);
    PaintWrapPreview();
}

bool TPCostomEdit::WrapPreviewApplies() const
{
    // This guards the static_cast in PaintWrapPreview: the parent is treated as a design panel
    // only after qobject_cast confirms it.
    return AutoWrapble && qobject_cast<TQELVDesignPanel *>(parentWidget());
}

void TPCostomEdit::PaintWrapPreview()
{
    if (!WrapPreviewApplies())
        return;
    // Print data is made to exist before the panel repaint that draws from it.
    GetPrintData();
    // Comparing with the last previewed text keeps a paint with unchanged text from requesting yet
    // another panel repaint.
    if (Text() != FLastPreviewText) {
        auto *panel = static_cast<TQELVDesignPanel *>(parentWidget());
        panel->update();
        panel->DoPaintEvent();
        FLastPreviewText = Text();
    }
}

void TPCostomEdit::PaintOnPanel(QPainter &painter)
{
    if (!WrapPreviewApplies())
        return;
    try {
        TPEditPrintData *print = EditPrintData();
        const int count = print->GetPrintItemCount();
        // The field shows the first line itself, so fewer than two items leaves nothing to draw.
        if (count < 2)
            return;
        // Only the name and size are copied from the field's font, so the other styles of the
        // field's font are not carried over.
        TFont lineFont;
        lineFont.SetName(Font.Name());
        lineFont.SetSize(Font.Size());
        const QFont font = QelvQFont(lineFont);
        painter.setFont(font);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(TColorToQColor(clHotLight));
        const QFontMetrics metrics(font);
        // Lines start at the field's content left in panel coordinates plus PrintXOffSet, 5 pixels
        // below the field. With count 3, GetLine(1) is drawn there and GetLine(2) one font height
        // lower.
        const int x = contentsRect().left() + this->x() + PrintXOffSet;
        int y = this->y() + height() + 5;
        for (int k = 2; k <= count; ++k) {
            const QString line = print->GetLine(k - 1);
            painter.drawText(x, y + metrics.ascent(), line);
            y += metrics.height();
        }
    } catch (...) {
        // A preview that cannot be built draws nothing; the painter is restored by the panel.
    }
}

void TPCostomEdit::RegisterPublished()
{
    using C = TPCostomEdit;
    auto boolRow = [](const char *name, bool C::*member) {
        // Each row captures a member pointer, so the getter and setter touch that field directly;
        // the numeric setters narrow the 64-bit value to int.
        return BoolProperty<C>(name, [member](const C *c) { return c->*member; }, [member](C *c, bool v) { c->*member = v; });
    };
    auto numRow = [](const char *name, int C::*member) {
        return NumProperty<C>(name, [member](const C *c) { return c->*member; },
                              [member](C *c, qint64 v) { c->*member = int(v); });
    };
    auto keyRow = [](const char *name, int C::*member) {
        return Int32Property<C>(name, [member](const C *c) { return c->*member; },
                                [member](C *c, qint64 v) { c->*member = int(v); });
    };
    auto charRow = [](const char *name, QString C::*member) {
        return CharProperty<C>(name, [member](const C *c) { return c->*member; },
                               [member](C *c, const QString &v) { c->*member = v; });
    };
    // Each published name is the string given here; the design object publishes PrintXOffSet under
    // another name, SecLinePrintXOffSet.
    RegisterPublishedProperties(&staticMetaObject, {
        numRow("TextStyle", &C::TextStyle),
        IdPublished<C>(),
        boolRow("AutoWrapble", &C::AutoWrapble),
        numRow("LineSapce", &C::LineSapce),
        boolRow("ForceShowEndText", &C::ForceShowEndText),
        boolRow("TryNum", &C::TryNum),
        boolRow("BoPrint", &C::BoPrint),
        boolRow("BoPrintZero", &C::BoPrintZero),
        numRow("DbStoreFlag", &C::DbStoreFlag),
        boolRow("BoPrintMoney", &C::BoPrintMoney),
        numRow("GoodsLine", &C::GoodsLine),
        keyRow("ClientId", &C::ClientId),
        charRow("ClientName", &C::ClientName),
        charRow("ClientPhone", &C::ClientPhone),
        charRow("ClientMPhone", &C::ClientMPhone),
        charRow("ClientFax", &C::ClientFax),
        charRow("ClientAddr", &C::ClientAddr),
        charRow("StarStr", &C::StarStr),
        charRow("EndStr", &C::EndStr),
        PaperIndexPublished<C>(),
        boolRow("EnWrapble", &C::EnWrapble),
        charRow("DefaultStr", &C::DefaultStr),
        keyRow("BindDirItemid", &C::BindDirItemid),
        boolRow("ShowRightQuickConfig", &C::ShowRightQuickConfig),
        numRow("PrintXOffSet", &C::PrintXOffSet),
        numRow("AutoWrapblePrintYOffSet", &C::AutoWrapblePrintYOffSet),
    });
}

TPCostomAreaEdit::TPCostomAreaEdit(QWidget *owner) : TPCostomEdit(owner)
{
    SetDropButtonVisible(true);
    SetColor(16567990);
    Font.SetSize(22);
    SetFontBold(Font, true);
    // The design object gets the same size and bold as the field's font. The interface pointer is
    // used unchecked, so the design object must support IQELVTextDesign.
    IQELVTextDesign *design = Supports<IQELVTextDesign>(GetDesign());
    design->SetFontSize(22);
    design->SetFontBold(true);
    LetterId = LI_Common;
}

std::unique_ptr<TQelvBaseDesigned> TPCostomAreaEdit::NewDesign()
{
    // This design object adds ShowParaName, ShowTown and LetterId, and EditDesign's cast still
    // accepts it as a TPEditDesigned.
    return std::make_unique<TPAreaEditDesigned>(this);
}
