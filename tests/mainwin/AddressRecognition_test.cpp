/*
 * Tests main-window address recognition: pasted or parsed recipient text is spread over template
 * fields, a text naming two cities raises a single warning, and a binary area file is read to fill
 * sorting-code edits. The fixture clears and refills the region and surname vocabularies once per
 * suite. Before each test it builds small PROVINCE, CITY and COUNTY tables and resets the area
 * list and BoAnalyseDestination, and it resets them again after each test. Templates come from
 * TTemplateMaker, are stored and loaded with Settings(), and are read back by control id.
 * AreaRecord and AreaFile build area-file bytes by hand, so header counts and field lengths can
 * disagree with the data that follows.
 */
#include "MainLibraryFixture.h"
#include "TemplateMaker.h"

#include "AddressArea.h"
#include "AddressVocabulary.h"
#include "Base64.h"
#include "CodePage.h"
#include "EditPanels.h"
#include "FirebirdLocalDb.h"
#include "FrmNew.h"
#include "MainAddress.h"
#include "PDesignPanel.h"
#include "PEditDesigned.h"
#include "PZipCodeEdit.h"
#include "ProgramOptions.h"
#include "QELVXMLDocument.h"
#include "SettingsXml.h"
#include "StringList.h"
#include "TemplateXml.h"
#include "WenkSqlCombobox.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtEndian>

namespace {

// Returns the start document's XML with REALWIDTH 230 and REALHEIGHT 127 added; the local owner
// object is passed to each XmlAddValue call and lives only until the function returns.
QString Settings()
{
    QObject owner;
    QString xml = XmlDocumentText(LoadStartDocument());
    for (const auto &[key, value] : {std::pair<QString, QString>{"REALWIDTH", "230"}, {"REALHEIGHT", "127"}})
        xml = XmlAddValue(xml, key, value, &owner);
    return xml;
}

// One area file record, fields at their offsets; a length above the field is written as given.
QByteArray AreaRecord(const QString &code, const QString &area, const QString &region, const QString &sorting, qint32 kind,
                      int sortingLength = -1)
{
    // Zero-filled, so the byte at offset 0 and every byte past a field's text stay zero.
    QByteArray record(AreaRecordSize, '\0');
    // Each field is one length byte followed by its code-page text, cut to size-1 bytes so it fits
    // after that byte; for the sorting field (offset 92, size 65), 64 bytes fit, and a
    // sortingLength of 250 writes 250 as the length while only 64 bytes follow.
    const auto put = [&record](int offset, int size, const QString &text, int length) {
        const QByteArray bytes = ToCodePage(text).left(size - 1);
        record[offset] = char(length >= 0 ? length : bytes.size());
        record.replace(offset + 1, bytes.size(), bytes);
    };
    put(1, 17, code, -1);
    put(18, 37, area, -1);
    put(55, 37, region, -1);
    put(92, 65, sorting, sortingLength);
    // The kind goes as a little-endian 32-bit value at 157, right after the sorting field ends (92
    // + 65).
    qToLittleEndian<qint32>(kind, record.data() + 157);
    return record;
}

// Header of AreaHeaderSize bytes filled with 0x5A, with the claimed record count as a
// little-endian 32-bit value at offset 4, then the records and an optional tail; the count is
// written as given and need not match the records.
QByteArray AreaFile(const QList<QByteArray> &records, quint32 count, const QByteArray &tail = {})
{
    QByteArray bytes(AreaHeaderSize, '\x5A');
    qToLittleEndian<quint32>(count, bytes.data() + 4);
    for (const QByteArray &record : records)
        bytes += record;
    return bytes + tail;
}

class AddressRecognition : public MainLibraryFixture {
protected:
    static void SetUpTestSuite()
    {
        // Lists are emptied first so the fills below start from empty vocabularies.
        for (TStringList *list : {&Province_List(), &City_List(), &County_List(), &Name_List()})
            list->Clear();
        FillRegionTable();
        FillSurnameTable();
    }
    void SetUp() override
    {
        MainLibraryFixture::SetUp();
        // Two provinces, 浙江省 with an empty short pinyin and 江苏 with SU, three cities and four
        // counties, linked by PARAID; 江苏's SU and its city 苏州 reappear as "SU.苏州" in the area-file
        // test.
        Isql("create table PROVINCE (ID INTEGER, NAME VARCHAR(32), PINYIN VARCHAR(16), SHORTPINYIN VARCHAR(16), CODE VARCHAR(16));\n"
             "create table CITY (ID INTEGER, NAME VARCHAR(32), PINYIN VARCHAR(16), SHORTPINYIN VARCHAR(16), CODE VARCHAR(16), PARAID INTEGER);\n"
             "create table COUNTY (ID INTEGER, NAME VARCHAR(32), NAMEEX VARCHAR(8), PINYIN VARCHAR(16), SHORTPINYIN VARCHAR(16), "
             "CODE VARCHAR(16), PARAID INTEGER);\ncommit;\n"
             "insert into PROVINCE (ID, NAME, SHORTPINYIN, CODE) values (1, '浙江省', '', '33');\n"
             "insert into PROVINCE (ID, NAME, SHORTPINYIN, CODE) values (2, '江苏', 'SU', '32');\n"
             "insert into CITY (ID, NAME, CODE, PARAID) values (1, '杭州', '3301', 1);\n"
             "insert into CITY (ID, NAME, CODE, PARAID) values (2, '湖州', '3305', 1);\n"
             "insert into CITY (ID, NAME, CODE, PARAID) values (3, '苏州', '3205', 2);\n"
             "insert into COUNTY (ID, NAME, NAMEEX, CODE, PARAID) values (1, '余杭', '区', '330110', 1);\n"
             "insert into COUNTY (ID, NAME, NAMEEX, CODE, PARAID) values (2, '临安', '市', '330185', 1);\n"
             "insert into COUNTY (ID, NAME, NAMEEX, CODE, PARAID) values (3, '吴兴', '区', '330502', 2);\n"
             "insert into COUNTY (ID, NAME, NAMEEX, CODE, PARAID) values (4, '姑苏', '区', '320508', 3);\ncommit;\n");
        // The flag starts off, so editing an address analyses no destination until a test sets it.
        BoAnalyseDestination = false;
        AreaList().clear();
    }
    void TearDown() override
    {
        // Closes the local database that some tests open, then clears the shared state again so
        // the next test starts from the same point.
        CloseLocalDatabase();
        AreaList().clear();
        BoAnalyseDestination = false;
        MainLibraryFixture::TearDown();
    }
    QString Text(const QString &id) const
    {
        // A control that is missing or is not a TPCostomEdit gives "<missing>", so a failed lookup
        // shows up in the assertion instead of passing as empty text.
        auto *edit = dynamic_cast<TPCostomEdit *>(FindControlById(id));
        return edit ? edit->text() : QStringLiteral("<missing>");
    }
    void WriteAreaFile(const QByteArray &bytes)
    {
        QDir().mkpath(Folder.File("Area"));
        QFile file(Folder.File("Area/LetterArea.QelvAddr"));
        // ASSERT_TRUE in this void helper only returns from the helper; the test itself goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

} // namespace

TEST_F(AddressRecognition, PastedBlockFillsTheRecipientFields)
{
    QMap<int, QString> ids;
    QString zipId, xml;
    {
        TTemplateMaker maker;
        // The expectations below show which flag receives which part, for example flag 2 the name
        // and flag 7 the mobile.
        for (int flag : {2, 7, 33, 34, 35, 79, 4, 14, 5, 1})
            ids[flag] = maker.Field(flag);
        auto *zip = maker.Make<TQELVZipCodeEdit>("TQELVZipCodeEdit");
        // This zip edit takes part in parsing; it is where the 311100 at the end of the pasted
        // text lands.
        zip->AsAddrPaser = true;
        zipId = zip->GetID();
        xml = maker.Xml();
    }
    StoreAndLoad(xml, Settings());
    ASSERT_NE(Main->CurrentPage, nullptr);

    // Full-width digits and commas, as shops paste them.
    QGuiApplication::clipboard()->setText("张三，１３８１２３４５６７８，浙江省杭州市余杭区良渚镇良渚路１８号，311100");
    // Recognition reads the clipboard, fills the fields, and returns the text it read.
    const QString memo = RecogniseClipboardAddress();
    EXPECT_EQ(memo, QGuiApplication::clipboard()->text());
    EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << Sink.BoxTexts().join("|").toStdString();
    EXPECT_EQ(Text(ids[2]), "张三");
    EXPECT_EQ(Text(ids[7]), "13812345678");
    EXPECT_EQ(Text(ids[33]), "浙江");
    EXPECT_EQ(Text(ids[34]), "杭州");
    EXPECT_EQ(Text(ids[35]), "余杭");
    EXPECT_EQ(Text(ids[79]), "良渚");
    // The comma piece before the zip code stays part of the address, as the splitter keeps it.
    EXPECT_EQ(Text(ids[4]), "浙江省杭州市余杭区良渚镇良渚路18号,");
    EXPECT_EQ(Text(ids[14]), "13812345678");
    // The pasted text holds no landline, so the field that later takes an area code stays empty.
    EXPECT_EQ(Text(ids[5]), "");
    EXPECT_EQ(Text(ids[1]), "");
    auto *zip = dynamic_cast<TQELVZipCodeEdit *>(FindControlById(zipId));
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->ZipCodeStr(), "311100");

    // What no field took follows the address; lone commas are not carried along.
    ParseAddressText("李四 ,0571-88886666 ,浙江省杭州市余杭区文一路 ,请放门卫", QString());
    EXPECT_EQ(Text(ids[2]), "李四");
    EXPECT_EQ(Text(ids[5]), "0571");
    // The area code 0571 goes to flag 5, and the number after the dash goes to flag 14 with a
    // trailing / since no mobile follows it.
    EXPECT_EQ(Text(ids[14]), "88886666/");
    // The landline's digits without their dash occur in no field, so they follow the address too.
    EXPECT_EQ(Text(ids[4]), "浙江省杭州市余杭区文一路,请放门卫  057188886666");

    // A blank clipboard is reported and nothing changes.
    QGuiApplication::clipboard()->setText(" ");
    // A clipboard holding only a space counts as blank, so a message box is shown and the fields
    // keep the previous parse.
    RecogniseClipboardAddress();
    EXPECT_EQ(Sink.BoxTexts().join("|"), "请将地址拷贝到粘贴板！");
    EXPECT_EQ(Text(ids[2]), "李四");
}

TEST_F(AddressRecognition, TwoCitiesWarnOnceAndOneCharacterEntriesDoNot)
{
    QString nameId, xml;
    {
        TTemplateMaker maker;
        nameId = maker.Field(2);
        xml = maker.Xml();
    }
    StoreAndLoad(xml, Settings());
    // 文化路 holds no city name, so only 杭州 is found and nothing is shown.
    ParseAddressText("王五 浙江省杭州市文化路", QString());
    EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << Sink.BoxTexts().join("|").toStdString();
    // 湖州路 contains the city 湖州, so two cities are found and exactly one warning lists both.
    ParseAddressText("王五 浙江省杭州市湖州路", QString());
    ASSERT_EQ(Sink.BoxTexts().size(), 1);
    EXPECT_EQ(Sink.BoxTexts().first(),
              "地址可能有错误:\r\n\r\n地址中包含2个以上\"市\" \r\n[杭州,湖州]\r\n\r\n\r\n请您检测地址是否正确...");
    EXPECT_EQ(Text(nameId), "王五");
}

TEST_F(AddressRecognition, AreaFileGivesTheSortingCodeOfTheAddress)
{
    // The town table gets two towns under the district code 330110; only 良渚镇 appears in the
    // address used below.
    RunIsql(Folder.File("db/QELV_AREA.FDB"),
            "insert into town (code, name) values ('330110005000', '良渚镇');\n"
            "insert into town (code, name) values ('330110006000', '仁和镇');\ncommit;\n");
    OpenLocalDatabase("db\\QELV_AREA.FDB");
    // The count claims four records; the file holds two and a half.
    WriteAreaFile(AreaFile({AreaRecord("3301", "杭州", "浙江杭州", "杭州中转", 0),
                            AreaRecord("330110005", "良渚", "浙江杭州", QString(64, QChar('Z')), 1, 250)},
                           4, QByteArray(100, '\x01')));
    // The path uses backslashes, as the program writes them. The half record and the tail are not
    // taken as a third record, so two records load.
    LoadAreaFile("Area\\LetterArea.QelvAddr");
    ASSERT_EQ(AreaList().size(), 2);
    EXPECT_EQ(AreaList()[1].SortingCode, QString(64, QChar('Z')));   // the length is cut to its field
    EXPECT_EQ(AreaList()[1].LetterKind, 1);

    QString addressId, commonId, ztId, xml;
    {
        TTemplateMaker maker;
        addressId = maker.Field(4);
        auto *common = maker.Make<TQelvAreaEdit>("TQelvAreaEdit");
        commonId = common->GetID();
        auto *zt = maker.Make<TQelvAreaEdit>("TQelvAreaEdit");
        // With LI_ZT set, this edit ends up with the sorting code of the kind-1 record coded
        // 330110005, while the plain edit gets the kind-0 city record.
        zt->LetterId = LI_ZT;
        ztId = zt->GetID();
        xml = maker.Xml();
    }
    StoreAndLoad(xml, Settings());
    auto *address = dynamic_cast<TQELVEdit *>(FindControlById(addressId));
    ASSERT_NE(address, nullptr);

    // Off: editing the address changes nothing.
    address->setText("浙江省杭州市余杭区良渚镇良渚路18号");
    EXPECT_EQ(Text(commonId), "");
    EXPECT_EQ(Text(ztId), "");

    BoAnalyseDestination = true;
    // The trailing space makes this text differ from the previous one, so the edit sees a new text
    // now that analysis is on.
    address->setText("浙江省杭州市余杭区良渚镇良渚路18号 ");
    EXPECT_EQ(Text(commonId), "杭州中转");
    EXPECT_EQ(Text(ztId), QString(64, QChar('Z')));
    EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << Sink.BoxTexts().join("|").toStdString();
    // A long pasted block after the district finds the same town, in time and memory that grow
    // with its length only.
    address->setText("浙江省杭州市余杭区良渚镇良渚路18号" + QString(3000, QChar(u'路')));
    EXPECT_EQ(Text(ztId), QString(64, QChar('Z')));

    // Without records the common field shows the prefix and city, the other stays empty.
    AreaList().clear();
    // 平江区 is in no county row; with the list empty, the common edit falls back to 江苏's short
    // pinyin SU and the city.
    address->setText("江苏省苏州市平江区观前街");
    EXPECT_EQ(Text(commonId), "SU.苏州");
    EXPECT_EQ(Text(ztId), "");
}

TEST_F(AddressRecognition, AreaFileIsReadOnlyAndBounded)
{
    // A missing file is not created and leaves the list empty.
    AreaList().append(TAreaRecord());
    LoadAreaFile("Area\\LetterArea.QelvAddr");
    EXPECT_EQ(AreaList().size(), 1);
    EXPECT_FALSE(QFile::exists(Folder.File("Area/LetterArea.QelvAddr")));
    // The shipped header alone: no records.
    EXPECT_TRUE(ReadAreaRecords(AreaFile({}, 0)).isEmpty());
    // Six bytes, whatever their value, give no records.
    EXPECT_TRUE(ReadAreaRecords(QByteArray(6, '\xFF')).isEmpty());
    // A huge count reads only what is there.
    const QByteArray record = AreaRecord("11", "北京", "北京", "京", 0);
    // The all-ones count is not trusted; reading stops at the two records present.
    EXPECT_EQ(ReadAreaRecords(AreaFile({record, record}, 0xFFFFFFFFu)).size(), 2);
    // A count below the records present also limits the read, so only one of two is returned.
    EXPECT_EQ(ReadAreaRecords(AreaFile({record, record}, 1)).size(), 1);
}
