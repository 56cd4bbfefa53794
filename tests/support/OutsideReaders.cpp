/*
 * Reads what the program under test wrote by running outside tools: poppler's tools for PDFs,
 * Debian's Python with its spreadsheet modules for workbooks, and isql-fb for a Firebird database.
 * ZXing decodes barcodes in a picture. Each reader returns an empty or invalid value when its tool
 * fails, so a test sees no match and not an exception.
 */
#include "OutsideReaders.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

QString NewestFile(const QString &folder, const QString &suffix)
{
    QString newest;
    QDateTime newestTime;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo &file : files) {
        // Suffix ".pdf" also matches "A.PDF".
        if (!file.fileName().endsWith(suffix, Qt::CaseInsensitive))
            continue;
        // Equal times go to the greater name, so a.pdf and b.pdf written within the same moment
        // give b.pdf. Returns "" when no file matches.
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
    // "-" sends the text to standard output. A failed run gives an empty string.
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
    // Takes the first line that begins with "key:", with the rest trimmed. With key "Pages" and
    // the line "Pages:          3" it gives "3".
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    return QString();
}

} // namespace

int PdfPageCount(const QString &file)
{
    // A failed pdfinfo gives "", and toInt makes that 0.
    return PdfInfoLine(file, QStringLiteral("Pages")).toInt();
}

QSizeF PdfPageSizeMm(const QString &file)
{
    // "595.276 x 841.89 pts (A4)"
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^([0-9.]+) x ([0-9.]+) pts"))
                                              .match(PdfInfoLine(file, QStringLiteral("Page size")));
    if (!match.hasMatch())
        return QSizeF();
    // 595.276 × 25.4 / 72 ≈ 210.0 and 841.89 × 25.4 / 72 ≈ 297.0, so the example line gives 210 ×
    // 297 mm.
    const double mmPerPoint = 25.4 / 72.0;
    return QSizeF(match.captured(1).toDouble() * mmPerPoint, match.captured(2).toDouble() * mmPerPoint);
}

QImage PdfPage(const QString &file, int page, int dpi)
{
    QTemporaryDir folder;
    const QString stem = folder.filePath(QStringLiteral("page"));
    // -f and -l name the same page, so only one picture is made. -singlefile writes stem.png
    // without a page number.
    if (RunProgram(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                    QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), QStringLiteral("-png"),
                    file, stem},
                   QByteArray()) != 0)
        return QImage();
    // Loaded before `folder` is removed at return. A missing file gives a null image.
    return QImage(stem + QStringLiteral(".png"));
}

std::vector<TDecoded> ReadSymbols(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The line length is passed as the stride, because a QImage line can be longer than its width
    // in bytes.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    std::vector<TDecoded> found;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        // Results that fail to decode are skipped, so only valid symbols come back, in the order
        // ZXing found them.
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
        "import sys\n"
        "def text(v):\n"
        "    if v is None: return ''\n"
        "    if isinstance(v, float) and v.is_integer(): v = int(v)\n"
        "    return str(v).replace('\\t', ' ').replace('\\n', ' ')\n"
        "if sys.argv[1].lower().endswith('.xls'):\n"
        "    import xlrd\n"
        "    s = xlrd.open_workbook(sys.argv[1], encoding_override='cp936').sheet_by_index(int(sys.argv[2]))\n"
        "    rows = [[c.value for c in s.row(r)] for r in range(s.nrows)]\n"
        "else:\n"
        "    import openpyxl\n"
        "    book = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)\n"
        "    rows = book.worksheets[int(sys.argv[2])].iter_rows(values_only=True)\n"
        "for row in rows:\n"
        "    sys.stdout.buffer.write(('\\t'.join(text(v) for v in row) + '\\n').encode('utf-8'))\n");
    QByteArray out;
    QList<QStringList> rows;
    // Debian's Python, where python3-openpyxl and python3-xlrd live (a python3 earlier on the PATH may lack them).
    if (RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file, QString::number(sheet)},
                   QByteArray(), &out) != 0)
        return rows;
    // SkipEmptyParts drops empty lines, including a row whose only cell is empty. A failed run
    // returns no rows.
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows << line.split(QLatin1Char('\t'));
    return rows;
}

bool WriteWorkbook(const QString &file, const QList<QStringList> &rows, const QString &sheet)
{
    // The rows reach the script as UTF-8 on its input: cells split by a tab, rows by a line feed.
    static const QString script = QStringLiteral(
        "import sys\n"
        "rows = [line.split('\\t') for line in sys.stdin.buffer.read().decode('utf-8').split('\\n') if line]\n"
        "if sys.argv[1].lower().endswith('.xls'):\n"
        "    import xlwt\n"
        "    book = xlwt.Workbook(encoding='utf-8')\n"
        "    s = book.add_sheet(sys.argv[2])\n"
        "    for r, row in enumerate(rows):\n"
        "        for c, v in enumerate(row): s.write(r, c, v)\n"
        "    book.save(sys.argv[1])\n"
        "else:\n"
        "    import openpyxl\n"
        "    book = openpyxl.Workbook()\n"
        "    s = book.active\n"
        "    s.title = sys.argv[2]\n"
        "    for row in rows: s.append(row)\n"
        "    book.save(sys.argv[1])\n");
    QByteArray input;
    for (const QStringList &row : rows)
        input += row.join(QLatin1Char('\t')).toUtf8() + '\n';
    QByteArray out;
    const int code = RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file, sheet}, input, &out);
    if (code != 0)
        qWarning("the workbook writer failed: %s", out.constData());
    return code == 0;
}

QStringList TIsqlRows::Column(const QString &name) const
{
    QStringList values;
    // value() gives "" for a row without the column, so the list has one entry per row.
    for (const auto &row : Rows)
        values << row.value(name);
    return values;
}

TIsqlRows IsqlSelect(const QString &database, const QString &select)
{
    TIsqlRows result;
    QByteArray out;
    // In list form isql prints each value on a line of its own after the column's name, and a blank
    // line after each row; -bail stops at the first error with a non-zero exit code.
    const int code = RunProgram(QStringLiteral("isql-fb"),
                                {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                 QStringLiteral("-user"), QStringLiteral("SYSDBA"), database},
                                (QStringLiteral("set list on;\n") + select.trimmed() +
                                 (select.trimmed().endsWith(QLatin1Char(';')) ? QString() : QStringLiteral(";")) +
                                 QStringLiteral("\n"))
                                    .toUtf8(),
                                &out);
    result.Output = QString::fromUtf8(out);
    // isql can print an error and still exit 0, so the output is searched for error text too.
    result.Ok = code == 0 && !result.Output.contains(QLatin1String("SQLSTATE")) &&
                !result.Output.contains(QLatin1String("Statement failed"));
    if (!result.Ok)
        return result;
    static const QRegularExpression field(QStringLiteral("^(\\S+) +(.*)$"));
    QMap<QString, QString> row;
    for (const QString &line : result.Output.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            if (!row.isEmpty())
                result.Rows << row;
            row.clear();
            continue;
        }
        // The name is the first word at the start of the line, and the value is the rest with its
        // spaces trimmed. A line that starts with a space keeps only its trimmed text, as a name
        // with an empty value. A repeated name in one row keeps its last value.
        const QRegularExpressionMatch match = field.match(line);
        if (match.hasMatch())
            row.insert(match.captured(1), match.captured(2).trimmed());
        else
            row.insert(trimmed, QString());
    }
    // Output without a blank line after the last row still keeps that row.
    if (!row.isEmpty())
        result.Rows << row;
    return result;
}

QString RecordNumberIndex(const QString &database)
{
    const TIsqlRows rows = IsqlSelect(
        database, QStringLiteral("select trim(i.RDB$RELATION_NAME) as REL, i.RDB$INDEX_TYPE as DESCENDING, "
                                 "trim(s.RDB$FIELD_NAME) as SEGMENT from RDB$INDICES i join RDB$INDEX_SEGMENTS s "
                                 "on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME where i.RDB$INDEX_NAME = 'PP_EXT_LETTER_ID_DESC'"));
    // The failure is recorded in the test, but the result is still built from whatever rows came
    // back.
    EXPECT_TRUE(rows.Ok) << rows.Output.toStdString();
    QStringList found;
    // One entry per index segment, "REL DESCENDING SEGMENT", joined by commas. A relation "T",
    // type "1" and segment "ID" give "T 1 ID". The result is "" when no such index exists.
    for (const auto &row : rows.Rows)
        found << row.value(QStringLiteral("REL")) + QLatin1Char(' ') + row.value(QStringLiteral("DESCENDING"))
                     + QLatin1Char(' ') + row.value(QStringLiteral("SEGMENT"));
    return found.join(QLatin1Char(','));
}

QRectF PdfWordBox(const QString &file, const QString &word)
{
    QByteArray out;
    // -bbox gives each word with its box in points, measured from the page's top left.
    if (RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")}, QByteArray(), &out) != 0)
        return QRectF();
    // <word xMin="56.1" yMin="70.2" xMax="80.3" yMax="82.4">张三</word>
    static const QRegularExpression wordLine(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto it = wordLine.globalMatch(QString::fromUtf8(out)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Only an exact, whole-word match counts, and the first one on any page wins. An empty
        // QRectF means no match or a failed run.
        if (match.captured(5) == word)
            return QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                          QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()));
    }
    return QRectF();
}
