#include "GdiCanvas.h"
#include "TestSupport.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TPageText {
    const QString &Family;
    int PointSize;
    bool Bold;
    const char *Text;
};

// Three pages: the second repeats one text of the first beside a new value, the third draws the
// first page's texts again in another size and another face. Every text must come out in its own
// font, as the painter's own drawText draws it, however the texts before it were drawn.
const TPageText Pages[][2] = {
    {{TestChineseFamily, 12, false, "收件人张三"}, {TestLatinFamily, 9, false, "Waybill"}},
    {{TestChineseFamily, 12, false, "收件人李四"}, {TestLatinFamily, 9, false, "Waybill"}},
    {{TestChineseFamily, 18, false, "收件人张三"}, {TestChineseFamily, 9, true, "Waybill"}},
};

void WritePages(const QString &file, bool throughGdi)
{
    QPdfWriter writer(file);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QSizeF(100, 40), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int page = 0; page < int(std::size(Pages)); ++page) {
        if (page > 0)
            writer.newPage();
        for (int line = 0; line < 2; ++line) {
            const TPageText &text = Pages[page][line];
            painter.setFont(GdiFont(text.Family, text.PointSize, 600, text.Bold));
            const QPoint topLeft(100, 100 + line * 300);
            if (throughGdi)
                GdiTextOut(&painter, topLeft.x(), topLeft.y(), QString::fromUtf8(text.Text));
            else
                painter.drawText(QPoint(topLeft.x(), topLeft.y() + painter.fontMetrics().ascent()),
                                 QString::fromUtf8(text.Text));
        }
    }
}

// The words poppler reads on a page, each with its box.
QString PageWords(const QString &file, int page)
{
    QByteArray out;
    const QString number = QString::number(page);
    RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), number, QStringLiteral("-l"),
                                             number, file, QStringLiteral("-")}, QByteArray(), &out);
    static const QRegularExpression Word(QStringLiteral("<word [^>]*>[^<]*</word>"));
    QStringList words;
    for (const QRegularExpressionMatch &match : Word.globalMatch(QString::fromUtf8(out)))
        words << match.captured(0);
    return words.join(QLatin1Char('\n'));
}

TEST(GdiCanvas, PdfTextComesInItsOwnFontAndPlaceOnEveryPage)
{
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
    const QString painters = dir.filePath(QStringLiteral("painter.pdf"));
    WritePages(ours, true);
    WritePages(painters, false);
    for (int page = 1; page <= int(std::size(Pages)); ++page) {
        SCOPED_TRACE(page);
        const QString words = PageWords(ours, page);
        for (const TPageText &text : Pages[page - 1])
            EXPECT_TRUE(words.contains(QString::fromUtf8(text.Text))) << qPrintable(words);
        EXPECT_EQ(words, PageWords(painters, page));
    }
    EXPECT_FALSE(PageWords(ours, 2).contains(QStringLiteral("张三")));
}

} // namespace
