#include "OutsideReaders.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

QString NewestFile(const QString &folder, const QString &suffix)
{
    QString newest;
    QDateTime newestTime;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo &file : files) {
        if (!file.fileName().endsWith(suffix, Qt::CaseInsensitive))
            continue;
        if (newest.isEmpty() || file.lastModified() > newestTime ||
            (file.lastModified() == newestTime && file.fileName() > QFileInfo(newest).fileName())) {
            newest = file.absoluteFilePath();
            newestTime = file.lastModified();
        }
    }
    return newest;
}

QString PdfText(const QString &file)
{
    QByteArray out;
    if (RunProgram(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}, QByteArray(), &out) != 0)
        return QString();
    return QString::fromUtf8(out);
}

namespace {

QString PdfInfoLine(const QString &file, const QString &key)
{
    QByteArray out;
    if (RunProgram(QStringLiteral("pdfinfo"), {file}, QByteArray(), &out) != 0)
        return QString();
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    return QString();
}

} // namespace

int PdfPageCount(const QString &file)
{
    return PdfInfoLine(file, QStringLiteral("Pages")).toInt();
}

QSizeF PdfPageSizeMm(const QString &file)
{
    // "595.276 x 841.89 pts (A4)"
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^([0-9.]+) x ([0-9.]+) pts"))
                                              .match(PdfInfoLine(file, QStringLiteral("Page size")));
    if (!match.hasMatch())
        return QSizeF();
    const double mmPerPoint = 25.4 / 72.0;
    return QSizeF(match.captured(1).toDouble() * mmPerPoint, match.captured(2).toDouble() * mmPerPoint);
}

QImage PdfPage(const QString &file, int page, int dpi)
{
    QTemporaryDir folder;
    const QString stem = folder.filePath(QStringLiteral("page"));
    if (RunProgram(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                    QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), QStringLiteral("-png"),
                    file, stem},
                   QByteArray()) != 0)
        return QImage();
    return QImage(stem + QStringLiteral(".png"));
}

std::vector<TDecoded> ReadSymbols(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    std::vector<TDecoded> found;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        TDecoded decoded;
        decoded.Valid = true;
        decoded.Text = result.text();
        decoded.Bytes.assign(result.bytes().begin(), result.bytes().end());
        decoded.Format = result.format();
        decoded.SymbologyIdentifier = result.symbologyIdentifier();
        found.push_back(decoded);
    }
    return found;
}

QList<QStringList> WorkbookRows(const QString &file, int sheet)
{
    // Cells joined by a tab, rows by a line feed; tabs and line feeds inside a cell become spaces.
    static const QString script = QStringLiteral(
        "import sys, openpyxl\n"
        "book = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)\n"
        "sheet = book.worksheets[int(sys.argv[2])]\n"
        "for row in sheet.iter_rows(values_only=True):\n"
        "    cells = ['' if v is None else str(v).replace('\\t', ' ').replace('\\n', ' ') for v in row]\n"
        "    sys.stdout.buffer.write(('\\t'.join(cells) + '\\n').encode('utf-8'))\n");
    QByteArray out;
    QList<QStringList> rows;
    // Debian's Python, where python3-openpyxl lives (a python3 earlier on the PATH may lack it).
    if (RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file, QString::number(sheet)},
                   QByteArray(), &out) != 0)
        return rows;
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows << line.split(QLatin1Char('\t'));
    return rows;
}

QRectF PdfWordBox(const QString &file, const QString &word)
{
    QByteArray out;
    if (RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")}, QByteArray(), &out) != 0)
        return QRectF();
    // <word xMin="56.1" yMin="70.2" xMax="80.3" yMax="82.4">张三</word>
    static const QRegularExpression wordLine(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto it = wordLine.globalMatch(QString::fromUtf8(out)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(5) == word)
            return QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                          QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()));
    }
    return QRectF();
}
