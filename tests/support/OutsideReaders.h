#pragma once
#include "TestSupport.h"
#include "ZXingReader.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

// What the program left, read with the outside readers the roads end with.

// The newest file under `folder` whose name ends with `suffix` (".pdf"); empty when none.
QString NewestFile(const QString &folder, const QString &suffix);
// A PDF's text as poppler's pdftotext reads it (every page; pages end with a form feed).
QString PdfText(const QString &file);
// The number of pages and the first page's size in millimetres, as poppler's pdfinfo reports them.
int PdfPageCount(const QString &file);
QSizeF PdfPageSizeMm(const QString &file);
// One page of a PDF as pdftoppm draws it at the resolution; a null image when it could not.
QImage PdfPage(const QString &file, int page, int dpi);
// Every symbol zxing-cpp finds on an image (each one decoded on its own).
std::vector<TDecoded> ReadSymbols(const QImage &image);
// The rows of a workbook's sheet (0: the first) as Debian's readers read them: openpyxl for .xlsx,
// xlrd for .xls, told the system code page as Excel is for a file that names none (the simple .xls
// export writes its texts in GBK); each cell as text (a whole number without ".0"), empty for an
// empty cell.
QList<QStringList> WorkbookRows(const QString &file, int sheet = 0);
// Writes a workbook with a writer that is not ours: openpyxl for .xlsx, xlwt for .xls; one sheet
// named `sheet`, the rows as text cells. False when the writer failed.
bool WriteWorkbook(const QString &file, const QList<QStringList> &rows, const QString &sheet = QStringLiteral("Sheet1"));

// What Firebird's own isql-fb answers to a select, read by column name: each row maps the column
// names as isql prints them (upper case unless quoted) to the value's text ("<null>" for null).
// Ok is false, with isql's words in Output, when the statement failed (no such database, table or
// column), so a check on the rows cannot pass on an error text.
struct TIsqlRows {
    bool Ok = false;
    QString Output;
    QList<QMap<QString, QString>> Rows;
    // The values of one column, row by row.
    QStringList Column(const QString &name) const;
};
TIsqlRows IsqlSelect(const QString &database, const QString &select);
// The waybill query's record-number index PP_EXT_LETTER_ID_DESC as isql-fb reads the catalogue:
// "<relation> <descending> <segment>", empty when the database lacks it (a failed read is a failure).
QString RecordNumberIndex(const QString &database);

// Where a word stands on the first page that holds it, in points from the page's top left, as
// poppler's pdftotext -bbox reads it; a null rectangle when no page has it.
QRectF PdfWordBox(const QString &file, const QString &word);
