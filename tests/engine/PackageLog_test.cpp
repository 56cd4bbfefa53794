#include "FileLog.h"
#include "PrintPackage.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

// Alone in its program so that the log writer starts in the temporary program folder.
namespace {
PrintItem TextItem(const QString &text, const TRect &rect)
{
    PrintItem item = PrintItem::Allocate();
    item.SetHeaderMarks();
    item.SetRect(rect);
    SetPrintItemText(item, text);
    return item;
}
} // namespace

// A damaged package is refused and logged readably; no bytes at all are no package, refused with a
// reason for the caller and not logged as a damaged one.
TEST(PrintPackage, RefusedPackageIsLoggedReadably)
{
    TTempProgramFolder folder;
    QString error;
    EXPECT_TRUE(PrintPackage::FromBytes(QByteArray(), &error).IsNull());
    EXPECT_FALSE(error.isEmpty());
    QByteArray bytes = BuildPrintPackage({TextItem(QStringLiteral("ab"), TRect{})}).Bytes();
    bytes.replace(16, 4, QByteArray::fromHex("09000000"));
    QFile file(folder.File(QStringLiteral("LastPrintInfo.dat")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(PrintPackage::FromBytes(file.readAll()).IsNull());
    StartLogWriter()->Flush();

    QString logged;
    QDirIterator it(folder.Path() + QStringLiteral("log"), {QStringLiteral("*_Error.log")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile log(it.next());
        if (log.open(QIODevice::ReadOnly))
            logged += QString::fromLatin1(log.readAll());
    }
    EXPECT_TRUE(logged.contains(QStringLiteral("Corrupt print package refused: print package count 9")))
        << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("print package of 0 bytes"))) << logged.toStdString();
}


