/*
 * Writes a file DSN for a workbook and builds the connection strings that open a workbook as a
 * database, plus a code-page round trip for cell text. GetExcelConnectionString either writes the
 * DSN file under the program's "dsn" folder and points an ODBC string at it, or picks a provider
 * string by kind. The path helpers split only on "/".
 */
#include "ExcelHelp.h"

#include "AppFolder.h"
#include "CodePage.h"

#include <QDir>
#include <QSaveFile>
#include <stdexcept>

namespace {
// The folder part of a path, with its trailing "/"; empty for a bare file name.
QString FolderOf(const QString &path)
{
    // "C:/data/book.xls" gives "C:/data/"; "book.xls" gives "" because lastIndexOf returns -1.
    return path.left(path.lastIndexOf('/') + 1);
}

QString FileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}
} // namespace

QString WriteExcelDsnFile(const QString &workbookPath, const QString &folder)
{
    QDir().mkpath(folder);   // a failure shows when the file is written
    // The DSN is named after the workbook's file name plus ".dsn", so "C:/data/book.xlsx" gives
    // "book.xlsx.dsn" in the folder.
    const QString dsnPath = (folder.endsWith('/') ? folder : folder + '/') + FileNameOf(workbookPath) + ".dsn";
    static const char *const fixedLines[] = {
        "[ODBC]",
        "DRIVER=Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)",
        "UID=admin",
        "UserCommitSync=Yes",
        "Threads=3",
        "SafeTransactions=0",
        "ReadOnly=0",
        "PageTimeout=5",
        "MaxScanRows=8",
        "MaxBufferSize=2048",
        "FIL=excel 12.0",
        "DriverId=1046",
    };
    QString text;
    for (const char *line : fixedLines)
        text += QLatin1String(line) + QLatin1String("\r\n");
    text += "DefaultDir=" + FolderOf(workbookPath) + "\r\n";
    text += "DBQ=" + workbookPath + "\r\n";
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier DSN file
    // as it was.
    QSaveFile file(dsnPath);
    const QByteArray bytes = ToCodePage(text);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("无法写入文件: %1 (%2)").arg(dsnPath, file.errorString()).toStdString());
    return dsnPath;
}

QString GetExcelConnectionString(int kind, const QString &workbookPath, bool withDsnFile)
{
    // With a DSN file, kind is ignored and the file is rewritten on every call. A write failure
    // throws out of this function.
    if (withDsnFile) {
        const QString dsnPath = WriteExcelDsnFile(workbookPath, ProgramPath(QStringLiteral("dsn")));
        return QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DBQ=%1;%2;"
                              "Driver={Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)};DriverId=1046;"
                              "FIL=excel 12.0;FILEDSN=%3;MaxBufferSize=2048;MaxScanRows=8;PageTimeout=5;ReadOnly=1;"
                              "SafeTransactions=0;Threads=3;UID=admin;UserCommitSync=Yes;\"")
            .arg(workbookPath, FolderOf(workbookPath), dsnPath);
    }
    switch (kind) {
    case 2:
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=%1; Extended Properties=\"Excel 8.0;"
                              "HDR=YES;IMEX=0\";Persist Security Info=False")
            .arg(workbookPath);
    case 3: {
        QString folder = FolderOf(workbookPath);
        // The default folder is passed without its trailing slash.
        folder.chop(folder.endsWith('/') ? 1 : 0);
        return QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=Excel Files;"
                              "DBQ=%1;DefaultDir=%2;DriverId=790;MaxBufferSize=2048;PageTimeout=5;\"")
            .arg(workbookPath, folder);
    }
    default:
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=%1; Extended Properties=\"Excel 5.0;"
                              "HDR=YES;IMEX=0\";Persist Security Info=False")
            .arg(workbookPath);
    }
}

QString ExcelCellCodePageText(const QString &text)
{
    QString result = FromCodePage(ToCodePage(text));
    // Every '?' left after the round trip is removed, unless the input already had one. In that
    // case all of them stay, since the code cannot tell which came from the input.
    if (!text.contains('?'))
        result.remove('?');
    return result;
}
