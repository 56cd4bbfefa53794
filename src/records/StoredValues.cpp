/*
 * Maps a control's store flag to its value column, caps the text length kept per column,
 * classifies flags as recipient or sender fields, and holds the waybill caption table that
 * StoreFlagCaption searches. It also provides one shared balloon hint. ShowBalloonHint creates the
 * TBalloonHint on first use and keeps it behind a guarded static pointer. Each call lays the hint
 * out again for its text, places it below the control, clamps it to that screen and restarts the
 * hide timer.
 */
#include "StoredValues.h"

#include "PlainText.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

// The tests run in order, so a flag above 1000 never reaches the 101..106 range. For example, 1105
// gives 105, 103 gives 18, 107 gives 0, and 42 passes through as 42.
int StoreFlagToColumn(int flag)
{
    if (flag > 1000)
        return flag - 1000;
    if (flag >= 101 && flag <= 106)
        return flag - 101 + 16;
    if (flag == 107)
        return 0;
    return flag;
}

// Takes a column, not a flag. Column 19 is where flag 104 (the sender's address) lands, so both
// address fields get 300. A negative column falls through to 30.
int ColumnTextLength(int column)
{
    if (column == 4 || column == 19)
        return 300;
    if (column >= 0 && column <= 31)
        return 100;
    return 30;
}

bool IsRecipientKeyFlag(int flag)
{
    switch (flag) {
    case 2: case 3: case 4: case 6: case 7: case 14:
        return true;
    default:
        return false;
    }
}

bool IsRecipientFlag(int flag)
{
    return (flag >= 1 && flag <= 7) || flag == 14 || flag == 15 || (flag >= 33 && flag <= 35) || flag == 79;
}

bool IsSenderFlag(int flag)
{
    return flag == 23 || (flag >= 60 && flag <= 63) || flag == 65 || flag == 80 || (flag >= 101 && flag <= 107)
        || flag == 114;
}

// Rows are grouped by flag but not strictly sorted, because flags 24 and 1109 repeat. The Column
// entries agree with StoreFlagToColumn for every flag except 0, whose row carries -1.
const TStoreFlagCaption StoreFlagCaptions[] = {
    {0, -1, "无", true},
    {1, 1, "收件人--公司/单位", true},
    {2, 2, "收件人--名称", true},
    {3, 3, "收件人--城市", true},
    {4, 4, "收件人--地址", true},
    {5, 5, "收件人--区号", true},
    {6, 6, "收件人--座机", true},
    {7, 7, "收件人--手机", true},
    {8, 8, "商品1--名称", true},
    {14, 14, "收件人--座机/手机", true},
    {15, 15, "收件人--邮编", true},
    {22, 22, "订单号", true},
    {23, 23, "商家名称", true},
    {24, 24, "件数", true},
    {24, 24, "预付金额", true},
    {25, 25, "到付金额", true},
    {26, 26, "开单金额", true},
    {31, 31, "快递单号", false},
    {33, 33, "收件人--省", true},
    {34, 34, "收件人--市", true},
    {35, 35, "收件人--区/县", true},
    {36, 36, "商品1--型号", true},
    {37, 37, "商品1--数量", true},
    {38, 38, "商品1--备注", true},
    {39, 39, "商品2--名称", true},
    {40, 40, "商品2--型号", true},
    {41, 41, "商品2--数量", true},
    {42, 42, "商品2--备注", true},
    {43, 43, "商品3--名称", true},
    {44, 44, "商品3--型号", true},
    {45, 45, "商品3--数量", true},
    {46, 46, "商品3--备注", true},
    {49, 49, "计费类型", true},
    {50, 50, "退款类型", true},
    {60, 60, "代收货款开户行", true},
    {61, 61, "代收货款户名", true},
    {62, 62, "代收货款账户(卡号)", true},
    {63, 63, "代收货款协议号", true},
    {64, 64, "订单来路(如淘宝、京东)", true},
    {65, 65, "商家/客服电话", true},
    {66, 66, "返回单", true},
    {67, 67, "回单编号", true},
    {68, 68, "返优惠券 | 礼品券", true},
    {69, 69, "优惠券礼品券号码", true},
    {70, 70, "运输类别(例:汽运)", true},
    {71, 71, "配载类型(例:精准汽运)", true},
    {72, 72, "包装(例:木托)", true},
    {73, 73, "尺寸(长*高*宽厘米)", true},
    {78, 78, "储运事项", true},
    {79, 79, "收件人--镇/乡", true},
    {80, 80, "月结帐户", true},
    {81, 81, "始发地(站)", true},
    {82, 82, "目的地(站)", true},
    {90, 90, "计价重量(千克)", true},
    {91, 91, "尺寸(长厘米)", true},
    {92, 92, "尺寸(宽厘米)", true},
    {93, 93, "尺寸(高厘米)", true},
    {94, 94, "体积", true},
    {95, 95, "货物重量(千克)", true},
    {101, 16, "寄件人名称", true},
    {102, 17, "寄件人城市", true},
    {103, 18, "寄件人电话", true},
    {104, 19, "寄件人地址", true},
    {105, 20, "寄件人公司/单位", true},
    {106, 21, "寄件人邮编", true},
    {107, 0, "客户编号", true},
    {110, 110, "代收货款(COD)", true},
    {111, 111, "寄方付", true},
    {112, 112, "收方付", true},
    {113, 113, "第三方付", true},
    {114, 114, "月结", true},
    {130, 130, "子单号", true},
    {1100, 100, "运费", true},
    {1101, 101, "代收货款金额", true},
    {1102, 102, "代收款手续费", true},
    {1103, 103, "折扣款", true},
    {1104, 104, "保险费", true},
    {1105, 105, "保险价值", true},
    {1106, 106, "接货费", true},
    {1107, 107, "包装费", true},
    {1108, 108, "送货费(*)", true},
    {1109, 109, "总金额", true},
    {1109, 109, "费率", true},
    {1120, 120, "燃油附加费", true},
};
// Counted from the array itself, so adding or removing rows keeps the count right without editing
// it.
const int StoreFlagCaptionCount = int(sizeof(StoreFlagCaptions) / sizeof(StoreFlagCaptions[0]));

// A linear scan over every row, so a repeated flag yields only the caption of its earlier row. A
// flag absent from the table, such as 9, returns a null QString.
QString StoreFlagCaption(int flag)
{
    for (const TStoreFlagCaption &row : StoreFlagCaptions)
        if (row.Flag == flag)
            return QString::fromUtf8(row.Caption);
    return QString();
}

// A splash-type window: on top, without focus or a task-bar entry, and not raised on every show.
TBalloonHint::TBalloonHint() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    // The object name lets the style sheet's ID selector match this widget as well as the class
    // selector.
    setObjectName(QStringLiteral("BalloonHint"));
    setStyleSheet(QStringLiteral("TBalloonHint, QWidget#BalloonHint { background: #ffffe1; border: 1px solid #767676; }"));
    HeaderLabel = new QLabel(this);
    QFont bold = HeaderLabel->font();
    bold.setBold(true);
    HeaderLabel->setFont(bold);
    HintLabel = new QLabel(this);
    MakePlain(HeaderLabel);
    MakePlain(HintLabel);
    HintLabel->setWordWrap(true);
    // A single-shot timer parented to the hint, so it is freed with it. Its timeout hides the
    // window but does not delete it, so the same widget is reused next time.
    HideTimer = new QTimer(this);
    HideTimer->setSingleShot(true);
    HideTimer->setInterval(5000);
    connect(HideTimer, &QTimer::timeout, this, &QWidget::hide);
}

// Relabels the header and hint, sizes both labels and the window by hand, positions the window,
// shows it and restarts the 5000 ms timer. A call while the hint is visible therefore replaces its
// text and extends its time.
void TBalloonHint::ShowAt(QWidget *control, const QString &hint, const QString &header)
{
    HeaderLabel->setText(header);
    HeaderLabel->setVisible(!header.isEmpty());
    HintLabel->setText(hint);
    // Laid out by hand: a layout would put size constraints on the tool-tip window.
    const int margin = 8;
    int top = 6;
    int contentWidth = 0;
    // With an empty header the hint label starts at the top margin of 6, and the content width
    // comes only from the hint.
    if (!header.isEmpty()) {
        const QSize size = HeaderLabel->sizeHint();
        HeaderLabel->setGeometry(margin, top, size.width(), size.height());
        top += size.height() + 4;
        contentWidth = size.width();
    }
    // The width is the text's single-line advance plus 4, kept between 1 and 360. A short hint
    // gets a snug width, and a long one wraps within 360 pixels. The minimum of 1 avoids a zero
    // width for an empty hint.
    HintLabel->setFixedWidth(qMin(360, qMax(1, HintLabel->fontMetrics().horizontalAdvance(hint) + 4)));
    // Word wrap is on, so heightForWidth gives the wrapped height for the fixed width. A
    // non-positive answer falls back to the label's size hint.
    const int hintHeight = HintLabel->heightForWidth(HintLabel->width());
    HintLabel->setGeometry(margin, top, HintLabel->width(), hintHeight > 0 ? hintHeight : HintLabel->sizeHint().height());
    contentWidth = qMax(contentWidth, HintLabel->width());
    // Window height is the hint's bottom edge plus one (QRect::bottom is inclusive) plus a 6-pixel
    // bottom margin. Window width is the wider label plus a margin on each side.
    resize(contentWidth + 2 * margin, HintLabel->geometry().bottom() + 1 + 6);
    // Below the control's middle, kept on the control's screen.
    QPoint at = control ? control->mapToGlobal(QPoint(control->width() / 2, control->height())) : QPoint();
    const QScreen *screen = control && control->screen() ? control->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // qMax keeps the upper bound at or above the lower one, so qBound stays valid when the
        // hint is wider or taller than the screen. For example, with area left 0, right 1919 and
        // width 200, x is held between 0 and 1719.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - width())));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
    // start() restarts a running timer, so the 5000 ms count always begins at the latest show.
    HideTimer->start();
}

namespace {
// A function-local static holds the single instance. QPointer turns null if the widget is deleted
// elsewhere, so ShowBalloonHint then builds a new one.
QPointer<TBalloonHint> &TheBalloonHint()
{
    static QPointer<TBalloonHint> balloon;
    return balloon;
}

void FreeBalloonHint()
{
    // Deleting a null pointer does nothing, so this is harmless when the hint is already gone.
    delete TheBalloonHint().data();
}
} // namespace

TBalloonHint *BalloonHint()
{
    return TheBalloonHint().data();
}

void ShowBalloonHint(QWidget *control, const QString &hint, const QString &header)
{
    QPointer<TBalloonHint> &balloon = TheBalloonHint();
    // A new hint is created whenever the guarded pointer is null. Each creation registers the post
    // routine again, which qAddPostRoutine runs when the application object is destroyed.
    if (!balloon) {
        balloon = new TBalloonHint;
        qAddPostRoutine(FreeBalloonHint);
    }
    balloon->ShowAt(control, hint, header);
}
