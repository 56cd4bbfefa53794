/*
 * PrintItemsOf asks one control's print data for its items, CurrentPagePackage joins those of
 * every live control into one package, RenderedPage draws a package on a white image and InkIn
 * counts the non-white pixels in an area of that image.
 */
#pragma once
// Value to paper for the control tests: the print items of every control of the current list
// gathered into a package, and that package drawn on a white page.
#include "DesignedControls.h"
#include "PrintRender.h"
#include "QELVInterface.h"

#include <QImage>
#include <QPainter>

inline QList<PrintItem> PrintItemsOf(QWidget *control)
{
    QList<PrintItem> items;
    auto *element = dynamic_cast<IQELVElment *>(control);
    // A control that is not an IQELVElment gives an empty list instead of failing.
    if (!element)
        return items;
    IQELVPrintData *print = element->GetPrintData();
    for (int i = 0; i < print->GetPrintItemCount(); ++i) {
        PrintItem item = print->GetPrintItem(i);
        // Null items are left out, so counts only cover items that exist.
        if (!item.IsNull())
            items << item;
    }
    return items;
}

inline PrintPackage CurrentPagePackage()
{
    QList<PrintItem> items;
    // Entries whose widget has been destroyed are skipped.
    for (const QPointer<QWidget> &control : CurrentControlList())
        if (control)
            items << PrintItemsOf(control);
    return BuildPrintPackage(items);
}

inline QImage RenderedPage(const PrintPackage &package, QSize size = QSize(800, 400))
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    RenderPrintPackage(package, &painter, 0, 0, 0);
    return page;
}

inline int InkIn(const QImage &page, const QRect &area)
{
    int ink = 0;
    // The area is clipped to the image first, so an area partly off the page counts only its
    // visible pixels and one wholly off counts 0.
    const QRect inside = area.intersected(page.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (page.pixel(x, y) != qRgb(255, 255, 255))
                ++ink;
    return ink;
}

inline QStringList ItemTexts(const QList<PrintItem> &items)
{
    QStringList texts;
    for (const PrintItem &item : items)
        texts << PrintItemText(item);
    return texts;
}
