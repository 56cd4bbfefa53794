/*
 * Checks print packages: a 36-byte package header, a 36-byte entry for each item, then the items
 * one after another, each a 213-byte header and its data. BuildPrintPackage joins the items,
 * leaving out one without header marks and refusing one that overstates its data, and
 * PrintPackage::FromBytes walks a buffer back into items, refusing any size or count that does not
 * fit. Other tests cover repeating items down the page, scaling rectangles, asking whether a
 * package holds items of a kind and copying a block by its stated size.
 */
#include "EngineFixtures.h"
#include "FileLog.h"
#include "PrintPackage.h"
#include "ProgramClock.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <limits>

namespace {
// Builds a marked item whose drawn and unrotated rectangles start out equal, so later tests can
// tell which of the two an operation moved.
PrintItem TextItem(const QString &text, const TRect &rect, qint32 kind = pikText)
{
    PrintItem item = PrintItem::Allocate();
    item.SetHeaderMarks();
    item.SetKind(kind);
    item.SetRect(rect);
    item.SetUnrotatedRect(rect);
    SetPrintItemText(item, text);
    return item;
}

// The refusals this program logs land in a temporary program folder, not beside the build.
class TLogFolderEnvironment : public ::testing::Environment {
public:
    // A single folder lives for the whole test run, set up before the first test.
    void SetUp() override { FFolder = std::make_unique<TTempProgramFolder>(); }
    void TearDown() override
    {
        // The log writer is stopped before the folder is removed, so the removal happens only
        // after the writer is done.
        StopLogWriter();
        FFolder.reset();
    }
private:
    std::unique_ptr<TTempProgramFolder> FFolder;
};
// Registering at static initialisation puts the environment in place before any test runs;
// googletest takes ownership of it.
[[maybe_unused]] ::testing::Environment *const LogFolder =
    ::testing::AddGlobalTestEnvironment(new TLogFolderEnvironment);

class PinnedClock {
public:
    // While this object lives, the program clock returns one fixed moment, so the creation time in
    // the built bytes is exact; the destructor hands the clock back by passing nullptr.
    PinnedClock() { SetProgramNowForTest([] { return QDateTime(QDate(2016, 3, 5), QTime(12, 0)); }); }
    ~PinnedClock() { SetProgramNowForTest(nullptr); }
};
} // namespace

TEST(PrintPackage, OneTextItemAbIsByteExact)
{
    PinnedClock clock;
    const PrintPackage package = BuildPrintPackage({TextItem(QStringLiteral("ab"), TRect{1, 2, 3, 4})});
    // With one item, the header and one entry fill bytes 0 to 71, so the item starts at 72 and the
    // total is 72 + 217 = 289.
    const QByteArray expected = HexFixture(289, {
        {0, "21010000"},                 // total 289
        {4, "0000000050b8e440"},         // 2016-03-05 12:00 = 42434.5
        {12, "0100"}, {14, "0000"},
        {16, "01000000"},                // one item
        {36, "d9000000"},                // entry: 217
        {72, "d5000000"}, {76, "04000000"}, {80, "0100"},
        {72 + 105, "01000000020000000300000004000000"},
        {72 + 121, "02000000"},
        {72 + 169, "01000000020000000300000004000000"},
        {72 + 213, "61006200"},
    });
    EXPECT_EQ(package.Bytes().toHex(), expected.toHex());
    EXPECT_EQ(package.Count(), 1);
    EXPECT_DOUBLE_EQ(package.CreationTime(), 42434.5);
    // A package of no items is null rather than a header with a count of zero.
    EXPECT_TRUE(BuildPrintPackage({}).IsNull());
    // An item without its header marks or with data it does not hold is left out.
    PrintItem unmarked = PrintItem::Allocate(4);
    PrintItem overstated = TextItem(QStringLiteral("x"), TRect{});
    overstated.SetU32(PrintItem::oDataSize, 1000);
    // The unmarked item, the null item and the one claiming 1000 data bytes are each left out,
    // which leaves nothing to build.
    EXPECT_TRUE(BuildPrintPackage({unmarked, PrintItem(), overstated}).IsNull());
    // Leaving out the unmarked item gives the same bytes as building the marked item alone.
    EXPECT_EQ(BuildPrintPackage({unmarked, TextItem(QStringLiteral("ab"), TRect{1, 2, 3, 4})}).Bytes(), expected);
}

TEST(PrintPackage, WalkerReadsBackWhatWasBuilt)
{
    const PrintPackage built = BuildPrintPackage({TextItem(QStringLiteral("一"), TRect{0, 0, 5, 5}),
                                                  TextItem(QString(), TRect{1, 1, 2, 2}),
                                                  TextItem(QStringLiteral("xyz"), TRect{3, 3, 9, 9})});
    QString error;
    // Bytes past the stated total are ignored, and Bytes() gives back only the package itself.
    const PrintPackage read = PrintPackage::FromBytes(built.Bytes() + QByteArray("trailing"), &error);
    ASSERT_FALSE(read.IsNull()) << error.toStdString();
    ASSERT_EQ(read.Count(), 3);
    EXPECT_EQ(read.Bytes(), built.Bytes());
    EXPECT_EQ(PrintItemText(read.Item(0)), QStringLiteral("一"));
    EXPECT_EQ(read.Item(1).DataSize(), 0u);
    EXPECT_EQ(PrintItemText(read.Item(2)), QStringLiteral("xyz"));
    // The third item starts after the header, three entries, the first item (213 + 2 bytes for one
    // UTF-16 unit) and the empty second item (213 bytes).
    EXPECT_EQ(read.Entries().at(2).Offset, 36 + 3 * 36 + 215 + 213);
}

TEST(PrintPackage, CorruptBuffersAreRefused)
{
    const QByteArray good =
        BuildPrintPackage({TextItem(QStringLiteral("ab"), TRect{}), TextItem(QStringLiteral("cd"), TRect{})}).Bytes();
    auto patched = [&good](int offset, const char *hex) {
        QByteArray bytes = good;
        const QByteArray field = QByteArray::fromHex(hex);
        bytes.replace(offset, field.size(), field);
        return bytes;
    };
    // With two items, the entries take 72 bytes after the 36-byte header, so the first item starts
    // at 108 and the second 217 bytes later.
    const int first = 36 + 2 * 36;
    const int second = first + 217;
    const struct {
        QByteArray Bytes;
        const char *Why;
    } rows[] = {
        {QByteArray(), "empty"},
        {good.left(35), "shorter than the package header"},
        {good.left(good.size() - 1), "total size past the buffer"},
        {patched(0, "ffffffff"), "total size 4 GiB"},
        {patched(16, "03000000"), "count one too many"},
        {patched(16, "ffffffff"), "count far too large"},
        {patched(first, "d4000000"), "first header size 212"},
        {patched(second, "00000000"), "second header size 0"},
        {patched(first + 4, "ffffffff"), "data size past the end"},
        {patched(first + 4, "ffffff7f"), "data size near 2 GiB"},
        {patched(second + 4, "05000000"), "last item's data one byte past the total"},
        {patched(0, "48000000"), "total too small for the items"},
    };
    for (const auto &row : rows) {
        QString error;
        const PrintPackage package = PrintPackage::FromBytes(row.Bytes, &error);
        EXPECT_TRUE(package.IsNull()) << row.Why;
        EXPECT_FALSE(error.isEmpty()) << row.Why;
        // The routines that take a package answer a refused one with nothing.
        EXPECT_FALSE(PackageHasItemsOfKind(package, 0)) << row.Why;
    }
}

// Each round moves every source item down by one more step, so two rounds of 100 put A at 110 and
// then 210, and the copies are appended in round order.
TEST(PrintPackage, RepeatPrintItemsMovesCopiesDownInRounds)
{
    const QList<PrintItem> source = {TextItem(QStringLiteral("A"), TRect{0, 10, 5, 20}),
                                     TextItem(QStringLiteral("B"), TRect{0, 30, 5, 40})};
    QList<PrintItem> target;
    RepeatPrintItems(source, target, 2, 100);
    const struct {
        const char *Text;
        int Top;
        int Bottom;
    } expected[] = {{"A", 110, 120}, {"B", 130, 140}, {"A", 210, 220}, {"B", 230, 240}};
    ASSERT_EQ(target.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(PrintItemText(target[i]), QString::fromLatin1(expected[i].Text));
        EXPECT_EQ(target[i].Rect().Top, expected[i].Top);
        EXPECT_EQ(target[i].Rect().Bottom, expected[i].Bottom);
        EXPECT_EQ(target[i].UnrotatedRect(), source[i % 2].Rect());   // not moved
    }
    EXPECT_EQ(source[0].Rect().Top, 10);
    // A count of zero or less appends nothing.
    RepeatPrintItems(source, target, 0, 100);
    RepeatPrintItems(source, target, -1, 100);
    EXPECT_EQ(target.size(), 4);

    // Far steps are held where the renderer holds rectangles, never wrapped round.
    target.clear();
    // Three rounds of half the int range would overflow; the test expects top and bottom both held
    // at MaxStoredNumber, and at its negative for the most negative step.
    RepeatPrintItems(source, target, 3, std::numeric_limits<int>::max() / 2);
    RepeatPrintItems(source, target, 2, std::numeric_limits<int>::min());
    ASSERT_EQ(target.size(), 10);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(target[i].Rect(), (TRect{0, MaxStoredNumber, 5, MaxStoredNumber})) << i;
    for (int i = 6; i < 10; ++i)
        EXPECT_EQ(target[i].Rect(), (TRect{0, -MaxStoredNumber, 5, -MaxStoredNumber})) << i;
}

// The x factor scales left and width, and y scales top and height. Each size is rounded apart from
// its edge and added to the rounded edge, so 3..5 at 1.5 gives 4.5, rounded to 4, then width 3,
// ending at 7.
TEST(PrintPackage, ScaleRoundsTiesToEvenAndKeepsTheUnrotatedRect)
{
    const struct {
        double X;
        double Y;
        TRect Before;
        TRect After;
        const char *Rule;
    } rows[] = {
        {1.5, 1.5, {3, 3, 5, 5}, {4, 4, 7, 7}, "4.5 goes to 4, right = 1.5 * 2 + 4"},
        {2, 0, {3, 3, 5, 5}, {3, 3, 5, 5}, "a zero factor changes nothing"},
        {0, 2, {3, 3, 5, 5}, {3, 3, 5, 5}, "a zero factor changes nothing"},
        {2.5, 0.5, {1, 5, 3, 9}, {2, 2, 7, 4}, "2.5 to 2, 2.5 to 2; 5+2=7, 2+2=4"},
        {6.25, 6.25, {-10, 20, 90, 50}, {-62, 125, 563, 312}, "-62.5 to -62; 625-62; 187.5+125 = 312.5 to 312"},
    };
    for (const auto &row : rows) {
        PrintPackage package = BuildPrintPackage({TextItem(QStringLiteral("x"), row.Before),
                                                  TextItem(QStringLiteral("y"), row.Before, pikJpeg)});
        ScalePrintPackage(package, row.X, row.Y);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(package.Item(i).Rect(), row.After) << row.Rule;
            EXPECT_EQ(package.Item(i).UnrotatedRect(), row.Before) << row.Rule;
        }
        EXPECT_EQ(PrintItemText(package.Item(1)), QStringLiteral("y")) << "data untouched";
    }
    PrintPackage null;
    // Scaling a null package leaves it null.
    ScalePrintPackage(null, 2, 2);
    EXPECT_TRUE(null.IsNull());
}

TEST(PrintPackage, KindQuestions)
{
    // Question 0 is asked of coloured items, question 1 of items that are both rotated and
    // rotatable, and question 2 of stretched pictures; the test expects question 7 to answer
    // false.
    PrintItem coloured = TextItem(QStringLiteral("c"), TRect{});
    coloured.SetFontColor(255);
    PrintItem turned = TextItem(QStringLiteral("t"), TRect{});
    turned.SetRotatable(true);
    turned.SetRotation(900);
    PrintItem turnedNotRotatable = TextItem(QStringLiteral("t"), TRect{});
    turnedNotRotatable.SetRotation(900);
    PrintItem stretched = TextItem(QStringLiteral("p"), TRect{}, pikJpeg);
    stretched.SetStretch(true);
    // A coloured 1D barcode does not count as coloured for question 0.
    PrintItem colouredBarcode = TextItem(QStringLiteral("b"), TRect{}, pikBarCode1D);
    colouredBarcode.SetFontColor(255);

    const struct {
        QList<PrintItem> Items;
        int Question;
        bool Expected;
    } rows[] = {
        {{coloured}, 0, true},
        {{colouredBarcode}, 0, false},
        {{turned}, 1, true},
        {{turnedNotRotatable}, 1, false},
        {{stretched}, 2, true},
        {{coloured, turned}, 2, false},
        {{stretched}, 7, false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(PackageHasItemsOfKind(BuildPrintPackage(row.Items), row.Question), row.Expected) << row.Question;
    EXPECT_FALSE(PackageHasItemsOfKind(PrintPackage(), 0));
}

TEST(PrintPackage, CopySizedBlockCopiesTheStatedSize)
{
    // The copy takes as many bytes as the package's leading total states, here dropping the tail;
    // an empty buffer or one shorter than its stated total gives nothing.
    const QByteArray package = BuildPrintPackage({TextItem(QStringLiteral("ab"), TRect{})}).Bytes();
    EXPECT_EQ(CopySizedBlock(package + QByteArray("tail")), package);
    EXPECT_TRUE(CopySizedBlock(QByteArray()).isEmpty());
    EXPECT_TRUE(CopySizedBlock(package.left(100)).isEmpty());
}

// Pages of large packages, one after the other as a job builds them, of sizes that go up and down:
// a package built after an earlier one went holds its own items, and a package that a copy still holds is never written over.
TEST(PrintPackage, LargePackagesOfOnePageAfterAnotherKeepTheirOwnBytes)
{
    // Text lengths alternate between 60,000 and 60,500 characters from page to page, so each
    // package is larger or smaller than the one before.
    const auto large = [](QChar fill, int page) {
        return BuildPrintPackage({TextItem(QString(60000 + page % 2 * 500, fill), TRect{page, 0, 10, 10}),
                                  TextItem(QString::number(page), TRect{0, page, 5, 5})});
    };
    PrintPackage kept = large(u'a', 0);
    // This copy shares the package's bytes, so anything written into storage it still holds would
    // show up here.
    const QByteArray keptBytes = kept.Bytes();   // a reader's copy, sharing the package's bytes
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        const QChar fill(u'a' + page);
        PrintPackage package = large(fill, page);
        ScalePrintPackage(package, 2, 2);
        ASSERT_EQ(package.Count(), 2);
        EXPECT_EQ(PrintItemText(package.Item(0)), QString(60000 + page % 2 * 500, fill));
        EXPECT_EQ(PrintItemText(package.Item(1)), QString::number(page));
        // After scaling by 2, the first item's left edge is twice its page number, which ties each
        // package to its own page.
        EXPECT_EQ(package.ItemHeader(0).Rect().Left, 2 * page);
        if (page == 2)
            kept = PrintPackage();   // the first page's package goes; its copy stays
    }
    // Offsets 4 to 11 hold the creation time, which differs between the two builds because this
    // test does not pin the clock.
    EXPECT_EQ(keptBytes.mid(12), large(u'a', 0).Bytes().mid(12)) << "as built, its creation time aside";
    EXPECT_EQ(PrintItemText(PrintPackage::FromBytes(keptBytes).Item(0)), QString(60000, u'a'));
}
