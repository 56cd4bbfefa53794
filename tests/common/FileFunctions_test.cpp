/*
 * Checks ListFolderFiles and the file-handle helpers against a scratch folder. The mask test
 * creates six empty files and one subfolder, lists them with each mask, strips the folder prefix
 * from each returned path, sorts, and compares with the expected names, '.' and '..' included.
 * Later steps cover a list created when the pointer is null, appending across calls, and clearing
 * on a missing folder. The handle test keeps the missing, invalid and open states of TFileHandle
 * apart and shows that descriptor 0 counts as open.
 */
#include "FileFunctions.h"
#include "StringList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {
// Cuts the folder prefix off each item and sorts, so the comparison ignores both the folder path
// and the listing order; e.g. prefix "dir/" turns "dir/a.txt" into "a.txt".
QStringList Sorted(const TStringList &list, const QString &prefix)
{
    QStringList names;
    for (const QString &item : list.Items())
        names << item.mid(prefix.size());
    names.sort();
    return names;
}
} // namespace

TEST(FileFunctions, ListFolderFilesMasks)
{
    QTemporaryDir dir;
    // Opening for writing creates each file empty; the mixed case of B.TXT and c.Doc lets the
    // masks show case-insensitivity.
    for (const char *name : {"a.txt", "B.TXT", "noext", "c.Doc", "d.docx", "video.wmv"})
        QFile(dir.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QString prefix = dir.path() + '/';

    // Each case pairs a mask with its expected names; the rule text is printed only when the case
    // fails.
    static const struct {
        const char *mask;
        const char *names;   // sorted, joined by blanks
        const char *rule;
    } cases[] = {
        {"*.*", ". .. B.TXT a.txt c.Doc d.docx noext sub video.wmv", "every name, also without a dot, folders too"},
        {"*", ". .. B.TXT a.txt c.Doc d.docx noext sub video.wmv", "every name"},
        {"*.txt", "B.TXT a.txt", "case-insensitive"},
        {"*.Doc", "c.Doc", "the extension as a whole"},
        {"?.txt", "B.TXT a.txt", "one character"},
        {"noext.*", "noext", "'.*' also matches no extension"},
        {"*.", ". .. noext sub", "'*.' matches names without an extension"},
        {"*.wmv", "video.wmv", ""},
        {"*.xyz", "", "no match adds nothing"},
    };
    for (const auto &c : cases) {
        TStringList list;
        // ListFolderFiles takes the list pointer by reference, as the null pointer later shows, so
        // a named pointer variable is passed.
        TStringList *pointer = &list;
        // The last argument true clears the list before adding, as the missing-folder step below
        // shows by dropping the count to 0.
        ListFolderFiles(dir.path(), QString::fromLatin1(c.mask), pointer, true);
        EXPECT_EQ(Sorted(list, prefix).join(' '), QLatin1String(c.names)) << c.mask << " " << c.rule;
    }

    // The list is made when missing, appended to unless cleared, and a missing folder adds nothing.
    TStringList *made = nullptr;
    // A null pointer makes ListFolderFiles allocate the list; despite the trailing slash on the
    // folder, the item has a single separator, as the expected text shows.
    ListFolderFiles(dir.path() + '/', QStringLiteral("a.txt"), made, false);
    // The caller owns the allocated list, so unique_ptr frees it when the test ends.
    std::unique_ptr<TStringList> owner(made);
    ASSERT_NE(made, nullptr);
    // Text ends every item with CRLF, the last one included.
    EXPECT_EQ(made->Text(), prefix + "a.txt\r\n");
    ListFolderFiles(dir.path(), QStringLiteral("*.wmv"), made, false);
    // false appends: the a.txt already listed plus video.wmv gives 2.
    EXPECT_EQ(made->Count(), 2);
    ListFolderFiles(dir.path() + "/missing", QStringLiteral("*.*"), made, true);
    EXPECT_EQ(made->Count(), 0);
}

TEST(FileFunctions, HandlesKeepMissingFailedAndOpenApart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    // A file that does not exist opens as missing, not invalid, and its size reads as 0.
    EXPECT_TRUE(OpenFileReadOnly(path).IsMissing());
    EXPECT_EQ(GetFileSize64(path), 0);
    {
        // Leaving the block destroys the handle before the size is read back as 5.
        TFileHandle handle = OpenFileReadWrite(path);   // made when missing
        ASSERT_TRUE(handle.IsOpen());
        ASSERT_EQ(::write(handle.Descriptor(), "12345", 5), 5);
    }
    EXPECT_EQ(GetFileSize64(path), 5);
    TFileHandle reader = OpenFileReadOnly(path);
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_TRUE(OpenFileReadOnly(dir.path()).IsInvalid());          // a folder is no file
    // A missing parent folder is not created, so the open is invalid rather than missing.
    EXPECT_TRUE(OpenFileReadWrite(dir.path() + "/no/such/file").IsInvalid());
    // A folder also reports size 0.
    EXPECT_EQ(GetFileSize64(dir.path()), 0);

    // Descriptor 0 is an open file like any other.
    const int saved = ::dup(0);
    ::close(0);
    {
        // POSIX hands out the lowest free descriptor, so with 0 closed this open receives 0 and
        // must still count as open.
        TFileHandle zero = OpenFileReadOnly(path);
        EXPECT_TRUE(zero.IsOpen());
        EXPECT_EQ(zero.Descriptor(), 0);
    }
    // Standard input is put back only if the earlier dup succeeded.
    if (saved >= 0) {
        ::dup2(saved, 0);
        ::close(saved);
    }
}
