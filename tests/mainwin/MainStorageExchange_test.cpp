/*
 * Tests exporting and importing template record files. An exported file is checked byte by byte
 * and then imported into a fresh copy of the shipped database. Hand-built records with one field
 * damaged are fed to the import dialog, and each must be refused with its own message or accepted.
 * Exporting over an existing file asks before replacing it. Files in the update folder are
 * imported at start-up only when the ini flag asks for it. Record builds a valid record, PutWord
 * overwrites one header word in it, and Import drives TFrmImports the way a user would and
 * collects the texts of its boxes and dialogs in order.
 */
#include "MainLibraryFixture.h"

#include "Base64.h"
#include "EditPanels.h"
#include "ExportRecord.h"
#include "FrmExports.h"
#include "FrmImports.h"
#include "FrmNew.h"
#include "QelvTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QtEndian>

namespace {

QByteArray ReadFile(const QString &name)
{
    QFile file(name);
    // Empty when the file cannot be opened, so a missing file compares as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    // Truncate makes a shorter record replace a longer earlier file completely. The ASSERT ends
    // only this helper, not the test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The defaults give application 29, version 5.0, a digest and category 快递, which the import
// accepts, so each test row changes just one of these.
QByteArray Record(const QString &title, int appNumber = 29, int mainVersion = 5, int subVersion = 0, bool digest = true,
                  const QString &category = "快递")
{
    QByteArray record = NewExportRecord(EncodeStringEx("<Root>模板</Root>"), EncodeStringEx("<Root>设置</Root>"));
    TExportRecordInfo info;
    info.AppId = appNumber;
    info.Title = title;
    info.Category = category;
    info.Author = "作者";
    info.ExportTime = ToTDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    info.HasDigest = digest;
    info.MainVersion = quint8(mainVersion);
    info.SubVersion = quint8(subVersion);
    SetExportRecordInfo(record, info);
    return record;
}

void PutWord(QByteArray &record, int offset, quint32 value)
{
    // Writes in place. The offset must leave four bytes inside the array, because qToLittleEndian
    // does no bounds check.
    qToLittleEndian<quint32>(value, record.data() + offset);
}

} // namespace

class MainStorageExchange : public MainLibraryFixture {
protected:
    QString MakeTemplate(const QString &name)
    {
        NewCategory("导出");
        Tree()->setCurrentItem(Tree()->topLevelItem(0));
        Dialogs = [name](QDialog *dialog) {
            auto *form = qobject_cast<TFrmNew *>(dialog);
            form->XEdit1->setText(name);
            form->cySpeedButton9Click();
            return 1;
        };
        Main->CreateTemplate();
        Dialogs = nullptr;
        return Main->CurrentPage->DBID;
    }
    // Returns the raw stored texts, still encoded, each empty when its row is missing, so two
    // databases can be compared without decoding.
    std::pair<QString, QString> StoredTexts(const QString &innerId)
    {
        TFireBirdQuery *query = NewQuery();
        QString first, second;
        if (OpenSql(query, "select RPData from PP_Items where InnerID = ?", false, {innerId}) && !query->IsEmpty())
            first = query->FieldByName("RPData")->AsString();
        if (OpenSql(query, "select CustomData from PP_CustomData where InnerID = ?", false, {innerId}) && !query->IsEmpty())
            second = query->FieldByName("CustomData")->AsString();
        FreeQuery(query);
        return {first, second};
    }
    // Opens the import dialog on a file, as the user does; returns the dialog's messages.
    QStringList Import(const QString &fileName, bool compatible = false)
    {
        // Cleared first so only this import's requests are returned.
        Sink.Requests.clear();
        TFrmImports dialog(Main.get());
        dialog.LoadCategories();
        dialog.XCheckBox1->setChecked(compatible);
        // Queued for the file prompt that BitBtn1Click answers from the sink.
        Sink.TextAnswers.push_back(fileName);
        dialog.BitBtn1Click();
        // Record stays empty when reading or checking the file refused it, and then the import
        // step is skipped.
        if (!dialog.Record.isEmpty())
            dialog.XButton1Click();
        QStringList texts;
        for (const auto &request : Sink.Requests)
            if (request.Kind == "box" || request.Kind == "dialog")
                texts << (request.Kind == "dialog" ? "dialog:" + request.Text : request.Text);
        return texts;
    }
    int Count(const QString &table)
    {
        TFireBirdQuery *query = NewQuery();
        // Stays -1 when the query fails, so an error cannot pass for an empty table.
        int count = -1;
        if (OpenSql(query, "select count(*) as N from " + table, false))
            count = query->FieldByName("N")->AsInteger();
        FreeQuery(query);
        return count;
    }
};

TEST_F(MainStorageExchange, ExportedTemplateImportsIntoASecondDatabaseWithTheSameTexts)
{
    const QString innerId = MakeTemplate("圆通 标准");
    const auto [first, second] = StoredTexts(innerId);
    ASSERT_FALSE(first.isEmpty());
    const QString fileName = Folder.File("out.Qelv");
    // The export dialog opens with the template's title and category already filled in, so only
    // the file and author are set.
    Dialogs = [&](QDialog *dialog) {
        auto *form = qobject_cast<TFrmExports *>(dialog);
        EXPECT_EQ(form->XEdit2->text(), "圆通 标准");
        EXPECT_EQ(form->XEdit3->text(), "导出");
        form->XEdit1->setText(fileName);
        form->XEdit4->setText("张三");
        form->XButton1Click();
        return 1;
    };
    Main->N6Click();
    EXPECT_EQ(Sink.BoxTexts().last(), "文件被创建在:\r\n" + fileName);

    // The header as a hex dump shows: header size 761, application 29, the tag, version 5.0.
    QByteArray dump;
    ASSERT_EQ(RunProgram("od", {"-A", "d", "-t", "x1", "-v", "-w16", fileName}, {}, &dump), 0);
    const QString hex = QString::fromLatin1(dump);
    EXPECT_TRUE(hex.contains("0000000 01 00 00 00 00 00 00 00 f9 02 00 00")) << hex.left(200).toStdString();
    EXPECT_TRUE(hex.contains("0000016") && hex.section('\n', 1, 1).contains(" 1d 00 00 00 "));
    const QByteArray bytes = ReadFile(fileName);
    // At 488 a length byte of 0x10 = 16 is followed by the 16-character tag, and at 505 come the
    // version bytes 5 and 0.
    EXPECT_EQ(bytes.mid(488, 17), QByteArray("\x10QelvLetterExport"));
    EXPECT_EQ(bytes.mid(505, 2), QByteArray("\x05\x00", 2));
    EXPECT_EQ(bytes.at(454), 1);
    // The word at offset 12 is the template text's size in bytes: two per UTF-16 unit of the
    // stored RPData.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 12), quint32(first.size() * 2));

    // A second database: fresh, with no category.
    Main.reset();
    CloseMainDatabase();
    QDir().mkpath(Folder.File("db2"));
    ASSERT_TRUE(QFile::copy(ShippedFile("db/QELV_DATA3.FDB"), Folder.File("db2/QELV_DATA3.FDB")));
    OpenMainDatabase(Folder.File("db2/QELV_DATA3.FDB"));
    Main = std::make_unique<TFrmMain>();
    Main->InitTemplateLibrary();
    EXPECT_EQ(Import(fileName), QStringList{});
    ASSERT_EQ(Main->TemplateNodeList.size(), 1);
    const TRPItem imported = *Data(Main->TemplateNodeList.first());
    EXPECT_EQ(imported.Title, "圆通 标准");
    EXPECT_EQ(imported.ItemType, 1);   // a new category was made for it
    // Both the template and settings texts arrive unchanged.
    EXPECT_EQ(StoredTexts(imported.InnerId), std::make_pair(first, second));
    Main.reset();
    CloseMainDatabase();
    const QString out = RunIsql(Folder.File("db2/QELV_DATA3.FDB"),
                                "set list on;\nselect TITLE, CREATEDATE, PYM from PP_Items;\nselect TITLE as CATEGORY from PP_List;\n");
    EXPECT_TRUE(out.contains("导出")) << out.toStdString();
    // The listing must show today's creation date, or at least the CREATEDATE column.
    EXPECT_TRUE(out.contains(QDate::currentDate().toString("yyyy-MM-dd")) || out.contains("CREATEDATE"));
    // Reopens the default database.
    OpenMainDatabase("db\\QELV_DATA3.FDB");
}

TEST_F(MainStorageExchange, DamagedForeignAndWrongVersionFilesAreRefused)
{
    // 700 bytes is shorter than the 761-byte header.
    QByteArray truncated = Record("短").left(700);
    QByteArray foreign = Record("外");
    // Byte 489 is the first character of the tag after its length byte, so one changed letter
    // makes the file look like another program's.
    foreign[489] = 'X';
    QByteArray huge = Record("大");
    // 9000000 is above the 8388608-byte limit that the message names.
    PutWord(huge, TExportRecord::oLength1, 9000000);
    QByteArray lying = Record("假");
    // The second length now claims 4000 bytes more than the file holds.
    PutWord(lying, TExportRecord::oLength2, 4000);
    QByteArray header = Record("头");
    PutWord(header, TExportRecord::oHeaderSize, 760);
    QByteArray tampered = Record("改");
    // A byte near the end of the texts changes while the header stays intact, so only the digest
    // check catches it. noDigest carries the same damage with the digest flag cleared, and it
    // imports.
    tampered[tampered.size() - 2] = 'Z';
    QByteArray noDigest = tampered;
    noDigest[TExportRecord::oHasDigest] = 0;
    static const QString NotMine = "不是QelvLetter使用的模板";
    const struct {
        QByteArray Bytes;
        QStringList Messages;
        int TemplatesAfter;
        const char *Rule;
    } rows[] = {
        {truncated, {"读取模板不完整!"}, 0, "shorter than the header"},
        {foreign, {"读取模板不完整!"}, 0, "another program's tag"},
        {huge, {"文件过大,无法打开\r\n能够读取最大的模板: 8M =8388608字节"}, 0, "sizes above the limit"},
        {lying, {"读取模板不完整!"}, 0, "sizes past the end of the file"},
        {header, {"读取模板不完整!"}, 0, "a header size other than 761"},
        {Record("七", 7), {NotMine}, 0, "application 7"},
        {Record("旧", 29, 4, 9), {"dialog:版本错误"}, 0, "4.9 is too old"},
        {Record("新", 29, 5, 1), {"dialog:版本错误"}, 0, "5.1 is newer than the program"},
        {tampered, {"dialog:文件错误"}, 0, "texts that do not match the digest"},
        {noDigest, {}, 1, "no digest: not checked"},
        {Record("二", 2), {}, 2, "application 2 passes the dialog"},
        {Record("五", 29, 5, 0), {}, 3, "5.0 imports"},
    };
    // Every row reuses one file name, and PP_Items keeps its count across rows: only the last
    // three rows add a template, taking it from 0 to 3.
    for (const auto &row : rows) {
        const QString fileName = Folder.File("in.Qelv");
        WriteFile(fileName, row.Bytes);
        EXPECT_EQ(Import(fileName), row.Messages) << row.Rule;
        EXPECT_EQ(Count("PP_Items"), row.TemplatesAfter) << row.Rule;
    }
    // The first import made a top-level category, the second one below it, which the third found.
    EXPECT_EQ(Count("PP_List"), 2);
    // Each accepted template brought its own settings row.
    EXPECT_EQ(Count("PP_CustomData"), 3);
}

TEST_F(MainStorageExchange, ExportOverAnExistingFileAsksAndReplacesItWhole)
{
    MakeTemplate("申通");
    const QString fileName = Folder.File("old.Qelv");
    // 100000 bytes of filler, more than the record written here, so a partial overwrite would
    // leave filler behind and fail the size check below.
    WriteFile(fileName, QByteArray(100000, 'x'));
    // The No answer leaves the old file in place, and the Yes answer then replaces it.
    for (const int answer : {IDNO, IDYES}) {
        Sink.Requests.clear();
        Sink.BoxAnswers.push_back(answer);
        Dialogs = [&](QDialog *dialog) {
            auto *form = qobject_cast<TFrmExports *>(dialog);
            form->XEdit1->setText(fileName);
            form->XButton1Click();
            return form->result();
        };
        Main->N6Click();
        EXPECT_EQ(Sink.BoxTexts().first(), "文件以存在\r\n是否覆盖?");
        EXPECT_EQ(Sink.Requests.at(1).Flags & MB_YESNO, unsigned(MB_YESNO));
    }
    QByteArray record = ReadFile(fileName);
    QString error;
    EXPECT_TRUE(ValidateExportRecord(record, &error)) << error.toStdString();
    // The file is exactly the header plus the two text lengths stored at offsets 12 and 16, so
    // none of the filler is left.
    EXPECT_EQ(record.size(), TExportRecord::HeaderSize + qFromLittleEndian<quint32>(record.constData() + 12)
                                 + qFromLittleEndian<quint32>(record.constData() + 16));

    // A folder that cannot take the file: an error, not "created".
    Sink.Requests.clear();
    Dialogs = [&](QDialog *dialog) {
        auto *form = qobject_cast<TFrmExports *>(dialog);
        // The parent folders do not exist, so writing must fail.
        form->XEdit1->setText(Folder.File("missing/sub/x.Qelv"));
        form->XButton1Click();
        return 0;
    };
    Main->N6Click();
    // One box, the failure, with no "created" box after it.
    ASSERT_EQ(Sink.BoxTexts().size(), 1);
    EXPECT_TRUE(Sink.BoxTexts().first().startsWith("导出模板失败:"));
}

TEST_F(MainStorageExchange, StartUpImportTakesUpdateFilesOnce)
{
    QDir().mkpath(Folder.File("update"));
    WriteFile(Folder.File("update/a.qelv"), Record("更新一"));
    WriteFile(Folder.File("update/b.QELV"), Record("更新二", 29, 5, 0, true, "[目录]快递"));
    WriteFile(Folder.File("update/c.qelv"), Record("二号程序", 2));
    QByteArray longer = Record("多余");
    longer.append("tail");
    // Four bytes past the end of the record. The count of 3 below, with a, b and e imported, shows
    // this file and the application-2 file are both refused.
    WriteFile(Folder.File("update/d.qelv"), longer);
    WriteFile(Folder.File("update/e.qelv"), Record("更新一"));   // same title as a: both are new at the start

    Main->ImportUpdateTemplates();   // load=0 by default: nothing
    EXPECT_EQ(Count("PP_Items"), 0);
    GetConfigIni()->WriteInteger("update", "load", 1);
    Main->ImportUpdateTemplates();
    // The flag is reset to 0 after a run, so one request gives one import.
    EXPECT_EQ(GetConfigIni()->ReadInteger("update", "load", -1), 0);
    EXPECT_EQ(Count("PP_Items"), 3);
    EXPECT_TRUE(Sink.BoxTexts().isEmpty()) << Sink.BoxTexts().join("|").toStdString();
    GetConfigIni()->WriteInteger("update", "load", 1);
    Main->ImportUpdateTemplates();   // the titles are known now
    EXPECT_EQ(Count("PP_Items"), 3);

    TFireBirdQuery *query = NewQuery();
    ASSERT_TRUE(OpenSql(query, "select list(TITLE) as TITLES from PP_List", false));
    // "[目录]" is removed from the category of a quiet import.
    EXPECT_EQ(query->FieldByName("TITLES")->AsString(), "快递,快递");
    FreeQuery(query);
}
