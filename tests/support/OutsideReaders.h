#pragma once
#include "ZXingReader.h"

#include <QImage>
#include <QList>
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
// The rows of a workbook's sheet (0: the first) as openpyxl reads them; each cell as text, empty
// for an empty cell.
QList<QStringList> WorkbookRows(const QString &file, int sheet = 0);

// Where a word stands on the first page that holds it, in points from the page's top left, as
// poppler's pdftotext -bbox reads it; a null rectangle when no page has it.
QRectF PdfWordBox(const QString &file, const QString &word);
