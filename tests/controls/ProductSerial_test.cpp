/*
 * Exercises the product serial control against a fixture database. Each test gets a control with
 * ID "PS1" and its TProductSerialDesigned design from SetUp. It writes serial parts into the
 * design through SetParts, then reads back either the serial text, the raw setting block, the rows
 * the control stores, or the widgets of its run-settings panel. Counters, dates, integers and
 * dictionary entries come from SerialStore and from the PP_ tables the fixture creates, so every
 * test starts from the fixture's fresh database. Text is the call that makes the design rebuild
 * its serial, which also updates the control's text and any linked followers.
 */
#include "SerialDbFixture.h"
#include "Base64.h"
#include "CodePage.h"
#include "MessageSink.h"
#include "PFrmProductSerial.h"
#include "PSerialStore.h"
#include "ShownCaption.h"

#include <QCalendarWidget>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtEndian>
#include <limits>

namespace {
using PProductSerial::TProductSerialDesigned;

// Fixture holding one serial control and its design; the helpers build parts and read the serial,
// and all of them need SetUp to have run first.
class ProductSerial : public SerialDbFixture {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the database and factory exist before Make is called; the
        // ASSERTs stop the test if the control or its design type is missing.
        SerialDbFixture::SetUp();
        Control = Make<TProductSerial>("TProductSerial");
        ASSERT_NE(Control, nullptr);
        // "PS1" is the ID that stored rows carry in SVALUE and CONTROLID, as the later queries
        // check.
        Control->SetID("PS1");
        Design = dynamic_cast<TProductSerialDesigned *>(Control->GetDesign());
        ASSERT_NE(Design, nullptr);
    }
    void SetParts(const QList<TSerialPart> &parts)
    {
        // The count is set before writing so that every index i passed to SetPart already lies
        // inside the resized block.
        Design->SetPartCount(int(parts.size()));
        for (int i = 0; i < parts.size(); ++i)
            Design->SetPart(parts[i].ToRecord(), i);
    }
    // Kind 8 is the counter part in these tests; DisplayLength is its zero-padded width, so
    // counter value 42 with length 5 reads "00042".
    static TSerialPart Counter(int counter, int length, const QString &name = "C")
    {
        TSerialPart part;
        part.Kind = 8;
        part.CounterIndex = counter;
        part.DisplayLength = length;
        part.Name = name;
        return part;
    }
    QString Text()
    {
        QString text;
        // Asking the design for its text is what rebuilds the serial; callers that ignore the
        // result still rely on this side effect.
        Supports<IQELVSerialDesign>(Control->GetDesign())->GetSerialText(text);
        return text;
    }
    TProductSerial *Control = nullptr;
    TProductSerialDesigned *Design = nullptr;
};

// Reads a little-endian 32-bit integer at a byte offset; the offset plus four must lie inside the
// bytes, which the callers ensure by checking the block size first.
qint32 IntAt(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

TEST_F(ProductSerial, FreshDatabaseHoldsTheTablesAndSequences)
{
    // The query lists the four tables by name and counts the generators: the GEN_PP_APP_ID_ family
    // plus the four named table generators.
    const QString out = Isql(
        "select trim(rdb$relation_name) from rdb$relations where rdb$relation_name in "
        "('PP_EXTDATA', 'PP_EXT_INVIOCESERIAL', 'PP_DICTDIR', 'PP_DICTDETAIL') order by 1;\n"
        "select count(*) from rdb$generators where rdb$generator_name starting with 'GEN_PP_APP_ID_' "
        "or rdb$generator_name in ('GEN_PP_EXTDATA_ID', 'GEN_PP_EXT_INVIOCESERIAL_ID', 'GEN_PP_DICTDIR_ID', "
        "'GEN_PP_DICTDETAIL_ID');\n");
    // "order by 1" returns the names alphabetically, which is why the pattern expects DICTDETAIL
    // before DICTDIR.
    EXPECT_TRUE(out.contains(QRegularExpression("PP_DICTDETAIL\\s+PP_DICTDIR\\s+PP_EXTDATA\\s+PP_EXT_INVIOCESERIAL")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("\\b14\\b"))) << out.toStdString();
}

// The setting block is a 16-byte header of four int32 values (1, header size 16, data length, part
// count) followed by one 683-byte record per part; with two parts the data length is 1366 and part
// 1 starts at 16 + 683 = 699.
TEST_F(ProductSerial, SettingBlockIsByteExactAtItsOffsets)
{
    TSerialPart part = Counter(3, 5, QStringLiteral("批次号"));
    part.DictDir = "ABCDEF";
    part.Minimum = -2;
    part.Maximum = 999;
    part.AffectedCounter = 4;
    part.InvoiceMode = true;
    part.MoveDays = 365;
    // A default part fills slot 0 so the tested fields sit in the second record.
    SetParts({TSerialPart(), part});
    const QByteArray block = DecodeBytesEx(Design->GetProductSerialSetting());
    ASSERT_EQ(block.size(), 16 + 2 * 683);
    EXPECT_EQ(IntAt(block, 0), 1);
    EXPECT_EQ(IntAt(block, 4), 16);
    EXPECT_EQ(IntAt(block, 8), 2 * 683);
    EXPECT_EQ(IntAt(block, 12), 2);
    const int p = 16 + 683;
    EXPECT_EQ(quint8(block.at(p)), 8);
    // Inside a record: kind byte at 0, counter index at 1, then a length byte at 5 with the
    // dictionary category bytes after it.
    EXPECT_EQ(IntAt(block, p + 1), 3);
    EXPECT_EQ(quint8(block.at(p + 5)), 6);
    EXPECT_EQ(block.mid(p + 6, 6), QByteArray("ABCDEF"));
    EXPECT_EQ(quint8(block.at(p + 90)), 6);   // three GBK characters, two bytes each
    EXPECT_EQ(block.mid(p + 91, 6), ToCodePage(QStringLiteral("批次号")));
    // Display length, minimum and maximum are consecutive int32 values at 141, 145 and 149; the
    // affected counter sits at 154 and the moved days at 173.
    EXPECT_EQ(IntAt(block, p + 141), 5);
    EXPECT_EQ(IntAt(block, p + 145), -2);
    EXPECT_EQ(IntAt(block, p + 149), 999);
    EXPECT_EQ(IntAt(block, p + 154), 4);
    EXPECT_EQ(IntAt(block, p + 173), 365);
    EXPECT_EQ(quint8(block.at(p + 177)), 1);
    // The invoice flag is the last written byte at 177, so 683 - 178 = 505 trailing bytes must all
    // be zero.
    EXPECT_EQ(block.mid(p + 178), QByteArray(505, '\0'));

    // Through the template text into another control, unchanged.
    auto *other = Make<TProductSerial>("TProductSerial");
    auto *otherDesign = dynamic_cast<TProductSerialDesigned *>(other->GetDesign());
    // The round trip goes through the encoded text, not the raw bytes, so it checks both the
    // encoding and the decoding of the GBK name.
    otherDesign->SetProductSerialSetting(Design->GetProductSerialSetting());
    EXPECT_EQ(otherDesign->Block(), block);
    EXPECT_EQ(otherDesign->Part(1).Name, QStringLiteral("批次号"));
}

TEST_F(ProductSerial, MalformedBlocksAndPartCounts)
{
    // Each row is a total block size and whether the design keeps any parts; the header's count is
    // set to the whole number of 683-byte records that fit, and the other header words stay zero.
    static const struct {
        int Size;
        bool Kept;
    } Rows[] = {{16, false}, {16 + 682, false}, {16 + 683, true}, {16 + 684, false}, {16 + 3 * 683, true}};
    for (const auto &row : Rows) {
        QByteArray bytes(row.Size, '\0');
        if (row.Size >= 16)
            qToLittleEndian<quint32>(quint32((row.Size - 16) / 683), bytes.data() + 12);
        // The setting text is Base64 with '/' swapped for '_', the form GetProductSerialSetting
        // produces and the setter reads.
        Design->SetProductSerialSetting(Base64EncodeBuffer(bytes.constData(), bytes.size()).replace('/', '_'));
        EXPECT_EQ(Design->GetPartCount() > 0, row.Kept) << row.Size;
    }
    // A header that claims more parts than the block holds addresses only what is there.
    QByteArray lying = SerialSettingBlock::NewBlock(2);
    // The header now claims 7 parts while only 2 records follow.
    qToLittleEndian<quint32>(7, lying.data() + 12);
    Design->SetProductSerialSetting(QString::fromLatin1(Base64EncodeBuffer(lying.constData(), lying.size())).replace('/', '_'));
    EXPECT_EQ(Design->GetPartCount(), 2);
    QByteArray part;
    // Index 5 lies past the two real records, and the design answers with a zeroed 683-byte
    // record.
    Design->GetPart(5, part);
    EXPECT_EQ(part, QByteArray(683, '\0'));

    // Shrinking keeps the first parts as they were.
    QList<TSerialPart> five;
    for (int i = 0; i < 5; ++i)
        five << Counter(i, i + 1);
    SetParts(five);
    // Shrinking from five to three must keep records 0 to 2 byte for byte, checked through their
    // display lengths 1, 2 and 3.
    Design->SetPartCount(3);
    ASSERT_EQ(Design->GetPartCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Design->Part(i).DisplayLength, i + 1);
    Design->SetPartCount(0);
    // With no parts the serial text is empty.
    EXPECT_EQ(Text(), QString());
}

TEST_F(ProductSerial, CounterIntegerAndDictionaryParts)
{
    EXPECT_EQ(Text(), QString());   // no parts
    SerialStore::RestartCounter(0, 42);
    SetParts({Counter(0, 5)});
    EXPECT_EQ(Text(), QStringLiteral("00042"));
    SerialStore::RestartCounter(0, 123456);
    // A counter pads to its display length but never cuts: 123456 at length 5 shows all six
    // digits.
    EXPECT_EQ(Text(), QStringLiteral("123456"));
    // PrevText holds the text from the rebuild before, here the five-digit "00042".
    EXPECT_EQ(Control->PrevText, QStringLiteral("00042"));
    // A damaged block's display length pads to the 255 characters the serial's columns hold, no more.
    SetParts({Counter(0, std::numeric_limits<qint32>::max())});
    // 249 padding zeros plus the six digits make exactly 255 characters.
    EXPECT_EQ(Text(), QString(249, '0') + "123456");

    TSerialPart integer;
    // Kind 6 is an integer part; its value is padded to as many digits as Maximum has, so 7 with
    // Maximum 999 shows as "007" and with Maximum 0 has no padding.
    integer.Kind = 6;
    integer.Value = 7;
    integer.Maximum = 999;
    SetParts({integer});
    EXPECT_EQ(Text(), QStringLiteral("007"));
    integer.Maximum = 0;
    SetParts({integer});
    EXPECT_EQ(Text(), QStringLiteral("7"));

    // A dictionary part (kind 4) looks up the entry whose DIRID is its category and whose ID is
    // its Value, and shows DICTDATA: here "BJ", followed by the integer part's "7".
    ASSERT_TRUE(ExecSqlCommit("insert into PP_DICTDETAIL (ID, INNERID, TITLE, DICTDATA, PYM, DIRID) "
                              "values (5, 'E5', '北京', 'BJ', 'BJ', 'CAT1')"));
    TSerialPart dict;
    dict.Kind = 4;
    dict.DictDir = "CAT1";
    dict.Value = 5;
    SetParts({dict, integer});
    EXPECT_EQ(Text(), QStringLiteral("BJ7"));
    dict.DictDir = "CAT1' or ''='";   // a category is a bound value, never statement text
    SetParts({dict});
    EXPECT_EQ(Text(), QString());
}

TEST_F(ProductSerial, DatePartsWithClockMovedDaysAndTheDayChange)
{
    // Kind 2 writes the date as yymmdd, so 2016-03-05 shows "160305".
    SetToday(QDateTime(QDate(2016, 3, 5), QTime(9, 30)));
    TSerialPart date;
    date.Kind = 2;
    date.DateSaveIndex = 1;
    // AffectedCounter ties the date's change to counter 1, and ChangeAction 2 decides what a
    // change does to that counter.
    date.AffectedCounter = 1;
    TSerialPart counter = Counter(1, 3);
    counter.ChangeAction = 2;   // a new day restarts the counter at 0
    // The counter starts at 55 so the restart to 000 is visible.
    SerialStore::RestartCounter(1, 55);
    SetParts({date, counter});
    // No stored date yet: the day counts as changed.
    EXPECT_EQ(Text(), QStringLiteral("160305000"));
    SerialStore::AdvanceCounter(1);
    EXPECT_EQ(Text(), QStringLiteral("160305001"));   // same day: no second restart
    // A later time on the next day is enough to count as a change: the counter restarts again.
    SetToday(QDateTime(QDate(2016, 3, 6), QTime(0, 5)));
    EXPECT_EQ(Text(), QStringLiteral("160306000"));
    date.MoveDate = true;
    date.MoveDays = 365;
    // Kind 3 writes yyyymmdd; 2016-03-06 moved by 365 days lands on 2017-03-06, since 29 February
    // 2016 lies before the start date.
    date.Kind = 3;
    SetParts({date});
    EXPECT_EQ(Text(), QStringLiteral("20170306"));
    // The stored row keeps the real day 2016-03-06, not the moved one, under index 1
    // (DateSaveIndex) and value type 5.
    const QString out = Isql("select IVALUEIDX, IVALUETYPE, DVALUE, SVALUE from PP_EXTDATA where EXTID = 0;\n");
    EXPECT_TRUE(out.contains(QRegularExpression("1\\s+5\\s+2016-03-06\\s+PS1"))) << out.toStdString();
    EXPECT_EQ(out.count("PS1"), 1) << out.toStdString();   // the last date replaces the one before
}

TEST_F(ProductSerial, RangedAndInvoiceChecks)
{
    TSerialPart ranged = Counter(4, 3, QStringLiteral("批号"));
    ranged.Ranged = true;
    ranged.Minimum = 1;
    ranged.Maximum = 100;
    // A ranged counter passes only when Minimum <= value <= Maximum, here 1 to 100; each failing
    // part adds "\r\n" + its name + "\r\n" to the messages.
    SetParts({ranged});
    auto *query = Supports<IQelvQueryPrintInfo>(Control->GetDesign());
    ASSERT_NE(query, nullptr);
    static const struct {
        int Value;
        bool Passes;
    } Ranged[] = {{0, false}, {1, true}, {100, true}, {101, false}};
    for (const auto &row : Ranged) {
        SerialStore::RestartCounter(4, row.Value);
        QString messages;
        EXPECT_EQ(query->CheckPrintCounters(messages), row.Passes) << row.Value;
        EXPECT_EQ(messages, row.Passes ? QString() : QStringLiteral("\r\n批号\r\n")) << row.Value;
    }

    TSerialPart invoice = Counter(5, 3, QStringLiteral("票据"));
    // In invoice mode the counter is checked against the stored invoice range for this control and
    // serial 0, here 100 to 109 inclusive.
    invoice.Ranged = true;
    invoice.InvoiceMode = true;
    invoice.Maximum = 10;
    SetParts({invoice});
    SerialStore::StoreInvoiceRange("PS1", 0, 100, 109);
    static const struct {
        int Value;
        bool Passes;
    } Book[] = {{99, false}, {100, true}, {108, true}, {109, true}, {110, false}};
    for (const auto &row : Book) {
        SerialStore::RestartCounter(5, row.Value);
        QString messages;
        EXPECT_EQ(query->CheckPrintCounters(messages), row.Passes) << row.Value;
    }
    // Storing again for the same control and serial replaces the first range; the query shows the
    // new one and no trace of 100.
    SerialStore::StoreInvoiceRange("PS1", 0, 200, 209);   // the row is updated, not doubled
    const QString out = Isql("select CONTROLID, SERIALID, IVALUE1, IVALUE2, IVALUE3 from PP_EXT_INVIOCESERIAL;\n");
    EXPECT_TRUE(out.contains(QRegularExpression("PS1\\s+0\\s+200\\s+209\\s+0"))) << out.toStdString();
    EXPECT_FALSE(out.contains("100")) << out.toStdString();
}

TEST_F(ProductSerial, NextAutoValueAdvancesOnlyFlaggedCounters)
{
    // Counter 6 is kept in GEN_PP_APP_ID_7 and counter 7 in GEN_PP_APP_ID_8, as the query below
    // reads them.
    SerialStore::RestartCounter(6, 10);
    SerialStore::RestartCounter(7, 20);
    TSerialPart advancing = Counter(6, 2);
    advancing.AdvanceAfterPrint = true;
    SetParts({advancing, Counter(7, 2)});
    // Only the flagged counter 6 advances from 10 to 11; counter 7 stays 20, so the two-digit
    // parts read "11" and "20".
    Supports<IQelvAutoValue>(Control->GetDesign())->NextAutoValue();
    EXPECT_EQ(Control->Text(), QStringLiteral("1120"));
    const QString out = Isql("select gen_id(GEN_PP_APP_ID_7, 0), gen_id(GEN_PP_APP_ID_8, 0) from rdb$database;\n");
    EXPECT_TRUE(out.contains(QRegularExpression("\\b11\\s+20\\b"))) << out.toStdString();

    // A page that did not print gives the drawn value back, and the text shows the page's again.
    Supports<IQelvAutoValue>(Control->GetDesign())->NextAutoValue();
    EXPECT_EQ(Control->Text(), QStringLiteral("1220"));
    Supports<IQelvAutoValue>(Control->GetDesign())->GiveBackAutoValue();
    EXPECT_EQ(Control->Text(), QStringLiteral("1120"));
    EXPECT_EQ(SerialStore::ReadCounter(6), 11);

    // The tiles of a sheet that did not print give back every value, the last tile's first; a kept
    // page's value is out of reach.
    Supports<IQelvAutoValue>(Control->GetDesign())->KeepAutoValue();
    for (int tile = 0; tile < 3; ++tile)
        Supports<IQelvAutoValue>(Control->GetDesign())->NextAutoValue();
    EXPECT_EQ(SerialStore::ReadCounter(6), 14);
    // Each give-back undoes the latest draw (14 to 13, 13 to 12, 12 to 11); the fourth finds only
    // the kept 11 and leaves it.
    for (const int counter : {13, 12, 11, 11}) {
        Supports<IQelvAutoValue>(Control->GetDesign())->GiveBackAutoValue();
        EXPECT_EQ(SerialStore::ReadCounter(6), counter);
    }
    EXPECT_EQ(Control->Text(), QStringLiteral("1120"));
}

TEST_F(ProductSerial, FollowersTakeTheText)
{
    auto *follower = Make<TQELVEdit>("TQELVEdit");
    // The follower is linked by ID and receives the serial text each time the design rebuilds it.
    Supports<IQELVEvent>(Control->GetDesign())->AddLinkedId(follower->ID());
    follower->TryNum = true;   // a text field's own pushes would cut the text to its number
    ASSERT_TRUE(ExecSqlCommit("insert into PP_DICTDETAIL (ID, INNERID, TITLE, DICTDATA, PYM, DIRID) "
                              "values (3, 'E3', '上海', 'SH', 'SH', 'CAT3')"));
    TSerialPart dict;
    dict.Kind = 4;
    dict.DictDir = "CAT3";
    dict.Value = 3;
    SerialStore::RestartCounter(8, 9);
    SetParts({dict, Counter(8, 4)});
    Text();
    // "SH" from the dictionary entry plus counter 9 padded to four digits.
    EXPECT_EQ(follower->Text(), QStringLiteral("SH0009"));
}

TEST_F(ProductSerial, RunSettingsPanel)
{
    SetToday(QDateTime(QDate(2016, 3, 5), QTime(9, 30)));
    ASSERT_TRUE(ExecSqlCommit("insert into PP_DICTDETAIL (ID, INNERID, TITLE, DICTDATA, PYM, DIRID) "
                              "values (1, 'E1', '甲', 'A', 'J', 'CAT2')"));
    ASSERT_TRUE(ExecSqlCommit("insert into PP_DICTDETAIL (ID, INNERID, TITLE, DICTDATA, PYM, DIRID) "
                              "values (2, 'E2', '乙', 'B', 'Y', 'CAT2')"));
    // A hand-set date (kind 1) gets a calendar in the panel; the dictionary part gets a radio
    // group of its category's titles; the integer part a spin box; the counter a reset button.
    TSerialPart date;
    date.Kind = 1;
    date.DateByHand = true;
    date.AffectedCounter = -1;
    TSerialPart dict;
    dict.Kind = 4;
    dict.DictDir = "CAT2";
    dict.Name = QStringLiteral("地区");
    dict.Value = 1;
    dict.AffectedCounter = -1;
    TSerialPart integer;
    integer.Kind = 6;
    integer.Name = QStringLiteral("班次");
    integer.IntegerSaveIndex = 2;   // save numbers of dates and integers share one space
    integer.Minimum = 0;
    integer.Maximum = 99;
    integer.AffectedCounter = -1;
    TSerialPart counter = Counter(9, 3, QStringLiteral("计数"));
    counter.Minimum = 1;
    counter.Maximum = 500;
    SerialStore::RestartCounter(9, 7);
    SetParts({date, dict, integer, counter});

    QWidget grandparent;
    // The panel sizes the container's grandparent, so the test gives the container two parent
    // levels.
    grandparent.resize(320, 100);
    QWidget parent(&grandparent);
    QWidget container(&parent);
    container.resize(300, 800);
    QString caption;
    Supports<IQelvSerialRunSetting>(Control->GetDesign())->BuildRunSettings(&container, caption);
    // Besides building widgets, BuildRunSettings fills the caption.
    EXPECT_TRUE(caption.startsWith(QStringLiteral("产品流水号")));
    auto *calendar = container.findChild<QCalendarWidget *>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->geometry(), QRect(5, 20, 287, 153));
    auto *group = container.findChild<TXRadioGroup *>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Items(), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    EXPECT_EQ(group->height(), 60);
    auto *spin = container.findChild<QSpinBox *>();
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->maximum(), 99);
    auto *button = container.findChild<TSerialResetButton *>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("重设计数器[计数]"));
    EXPECT_EQ(button->size(), QSize(150, 30));
    // The grandparent's height ends 50 pixels below the reset button.
    EXPECT_EQ(grandparent.height(), button->geometry().bottom() + 1 + 50);
    const QImage picture = container.grab(QRect(0, 0, 300, grandparent.height())).toImage();
    EXPECT_FALSE(picture.isNull());
    // The saved picture is for people to look at; only its non-null grab is asserted.
    picture.save(ReviewFolder() + "ProductSerialRunSettings.png");

    calendar->clicked(QDate(2016, 7, 1));
    // Kind 1 shows mmdd: "0701", then entry "A", the integer 0 padded to Maximum 99's two digits,
    // and counter 7 padded to three.
    EXPECT_EQ(Control->Text(), QStringLiteral("0701A00007"));
    group->SetItemIndex(1);
    EXPECT_EQ(Control->Text(), QStringLiteral("0701B00007"));
    spin->setValue(12);
    EXPECT_EQ(Control->Text(), QStringLiteral("0701B12007"));

    // Reset: Yes, then an entry outside the range, then a good one.
    TRecordingMessageSink sink;
    // The guard routes message boxes and text prompts to the recording sink for its lifetime,
    // answering them from BoxAnswers and TextAnswers in order.
    TMessageSinkGuard guard(&sink);
    sink.BoxAnswers = {IDYES, IDOK};
    sink.TextAnswers = {"501"};
    // Yes to the reset question, then "501" is above the counter's Maximum 500: a box asks for a
    // valid new value and the text keeps counter 7.
    button->click();
    EXPECT_TRUE(sink.BoxTexts().contains(QStringLiteral("请输入有效的计数器新值")));
    EXPECT_EQ(Control->Text(), QStringLiteral("0701B12007"));
    sink.BoxAnswers = {IDYES};
    sink.TextAnswers = {"250"};
    button->click();
    // 250 lies inside 1 to 500, so the counter is reset and the text shows it.
    EXPECT_EQ(Control->Text(), QStringLiteral("0701B12250"));
    EXPECT_EQ(sink.Requests.front().Caption, QStringLiteral("重置流水号?"));

    // A new panel shows the last typed integer again.
    QWidget again;
    Design->BuildRunSettings(&again, caption);
    ASSERT_NE(again.findChild<QSpinBox *>(), nullptr);
    EXPECT_EQ(again.findChild<QSpinBox *>()->value(), 12);
    // The typed integer 12 was saved under index 2 with value type 2 for this control, and that
    // row is what the new panel reads back.
    const QString out = Isql("select EXTID, IVALUEIDX, IVALUETYPE, IVALUE, SVALUE from PP_EXTDATA where IVALUETYPE = 2;\n");
    EXPECT_TRUE(out.contains(QRegularExpression("0\\s+2\\s+2\\s+12\\s+PS1"))) << out.toStdString();
}

TEST_F(ProductSerial, InvoiceResetThroughTheRangeDialog)
{
    TSerialPart invoice = Counter(0, 4, QStringLiteral("票据"));
    invoice.InvoiceMode = true;
    invoice.Ranged = true;
    invoice.Maximum = 10;
    SetParts({invoice});
    QWidget container;
    QString caption;
    Design->BuildRunSettings(&container, caption);
    TRecordingMessageSink sink;
    TMessageSinkGuard guard(&sink);
    // The handler plays the user: a start of 100 fills the end field with 109, that is start +
    // Maximum - 1 for Maximum 10.
    sink.DialogHandler = [](QDialog *dialog) {
        auto *form = dynamic_cast<TPProductSerialFrm *>(dialog);
        form->XEdit1->setText("100");
        EXPECT_EQ(form->XEdit2->text(), QStringLiteral("109"));
        form->ConfirmClick();
        return form->result();
    };
    sink.BoxAnswers = {IDYES};
    Design->ShowCounterResetDialog(0);
    // Confirming resets counter 0 to the start, shown padded to four digits.
    EXPECT_EQ(Control->Text(), QStringLiteral("0100"));
    SerialStore::RestartCounter(0, 110);
    QString messages;
    EXPECT_FALSE(Design->CheckPrintCounters(messages));
    // 110 lies past the 100 to 109 range, so the check fails and the part's reset button flashes.
    EXPECT_TRUE(Design->ResetButtons().value(0)->BoFlash());
    // Closing the dialog unconfirmed changes nothing.
    sink.DialogHandler = [](QDialog *) { return 0; };
    sink.BoxAnswers = {IDYES};
    Design->ShowCounterResetDialog(0);
    EXPECT_TRUE(sink.BoxTexts().contains(QStringLiteral("请输入有效的票据号")));
}
// A dictionary part's name and entries show in the run setting's group as written: an "&" in them is
// no shortcut mark.
TEST_F(ProductSerial, AnAmpersandInADictionaryPartShowsAsWritten)
{
    ASSERT_TRUE(ExecSqlCommit("insert into PP_DICTDETAIL (ID, INNERID, TITLE, DICTDATA, PYM, DIRID) "
                              "values (1, 'E1', 'A&B', 'A', 'AB', 'CAT2')"));
    TSerialPart dict;
    dict.Kind = 4;
    dict.DictDir = "CAT2";
    dict.Name = QStringLiteral("R&D");
    dict.Value = 1;
    dict.AffectedCounter = -1;
    SetParts({dict});
    QWidget grandparent;
    QWidget parent(&grandparent);
    QWidget container(&parent);
    QString caption;
    Design->BuildRunSettings(&container, caption);
    auto *group = container.findChild<TXRadioGroup *>();
    ASSERT_NE(group, nullptr);
    // ShownCaption gives the text as displayed; both the group's title and its first button must
    // show the "&" literally and carry no shortcut mark.
    EXPECT_EQ(ShownCaption(group->title()), QStringLiteral("R&D")) << group->title().toStdString();
    EXPECT_FALSE(HasShortcutMark(group->title()));
    ASSERT_NE(group->Button(0), nullptr);
    EXPECT_EQ(ShownCaption(group->Button(0)->text()), QStringLiteral("A&B")) << group->Button(0)->text().toStdString();
    EXPECT_FALSE(HasShortcutMark(group->Button(0)->text()));
}
} // namespace
