/*
 * Checks the settings XML helpers and the base64 picture helpers. Settings reads, writes and
 * appends are driven by a table of rows, each holding a call made with a shared owner object, its
 * expected answer and a rule printed when it fails. Further tests cover the parsed document the
 * module keeps between calls and the value index built for one text. They also cover a property
 * element added to a page's XML that LoadTemplateProps then applies, and conversions between
 * pictures, byte blocks and base64 text.
 */
#include "Base64.h"
#include "EditPanels.h"
#include "PictureTexts.h"
#include "PrintGraphics.h"
#include "SettingsXml.h"
#include "TemplateXml.h"

#include <QBuffer>
#include <QScrollArea>
#include <QCryptographicHash>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The text holds an upper-case element, a mixed-case one, two KEY elements and one element without
// a VALUE attribute, so the rows can cover case folding, duplicates and a missing attribute.
const QString Settings = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<Root ver=\"1.0\">\r\n"
                         " <REALWIDTH VALUE=\"210\"/>\r\n <Title VALUE=\"模板\"/>\r\n"
                         " <KEY VALUE=\"1\"/>\r\n <KEY VALUE=\"2\"/>\r\n <NOVALUE/>\r\n</Root>\r\n";

struct TSettingsRow {
    std::function<QString(QObject *owner)> Ask;
    QString Expected;
    const char *Rule;
};

TEST(SettingsXml, ReadersAndWritersEdgeCases)
{
    QObject owner;
    // Rows with a null owner, blank or ill-formed text, or an empty key show the failure answers:
    // an empty string from the reader and the input text handed back by the writers.
    const TSettingsRow Rows[] = {
        {[](QObject *o) { return XmlGetValue(Settings, "realwidth", o); }, "210", "lower-case key finds the upper-case element"},
        {[](QObject *o) { return XmlGetValue(Settings, "missing", o); }, "", "no such key"},
        {[](QObject *o) { return XmlGetValue(Settings, "NOVALUE", o); }, "", "element without VALUE"},
        {[](QObject *o) { return XmlGetValue(Settings, "KEY", o); }, "1", "first of two"},
        {[](QObject *) { return XmlGetValue(Settings, "KEY", nullptr); }, "", "no owner"},
        {[](QObject *o) { return XmlGetValue(" \r\n ", "KEY", o); }, "", "blank text"},
        {[](QObject *o) { return XmlGetValue("<Root><KEY VALUE=\"1\">", "KEY", o); }, "", "ill-formed"},
        {[](QObject *o) { return XmlGetValue(XmlSetValue(Settings, "newKey", "v", o), "NEWKEY", o); }, "v",
         "set of a missing key appends it"},
        {[](QObject *o) { return XmlSetValue(Settings, "newKey", "v", o).contains("<NEWKEY VALUE=\"v\"/>") ? "upper" : "no"; },
         "upper", "the appended element is named in upper case"},
        {[](QObject *o) { return XmlGetValue(XmlSetValue(Settings, "key", "abc", o, true), "KEY", o); }, "ABC",
         "upperValue"},
        {[](QObject *o) { return XmlGetValue(XmlSetValue(Settings, "title", "abc", o), "TITLE", o); }, "abc",
         "case of the value kept"},
        {[](QObject *o) { return XmlSetValue("<broken", "KEY", "v", o); }, "<broken", "ill-formed: input answered"},
        {[](QObject *) { return XmlSetValue(Settings, "KEY", "v", nullptr) == Settings ? "same" : "changed"; }, "same",
         "no owner"},
        {[](QObject *o) { return XmlGetValue(XmlAddValue(XmlAddValue(Settings, "dup", "1", o), "dup", "2", o), "DUP", o); },
         "1", "two adds give two elements; the first answers"},
        {[](QObject *o) { return QString::number(XmlAddValue(XmlAddValue(Settings, "dup", "1", o), "dup", "2", o).count("<DUP ")); },
         "2", "both elements are there"},
        {[](QObject *o) { return XmlAddValue("<?xml version=\"1.0\"?>", "K", "v", o); }, "<?xml version=\"1.0\"?>",
         "no root"},
        {[](QObject *o) { return XmlSetValue(Settings, "two words", "v", o) == Settings ? "same" : "changed"; }, "same",
         "a key that names no element: the text stays readable"},
        {[](QObject *o) { return XmlAddValue(Settings, "", "v", o) == Settings ? "same" : "changed"; }, "same",
         "empty key"},
    };
    for (const TSettingsRow &row : Rows)
        EXPECT_EQ(row.Ask(&owner), row.Expected) << row.Rule;
}

TEST(SettingsXml, KeptDocumentBelongsToTheModule)
{
    QObject owner;
    // Starting from no kept document makes the later checks depend only on the calls made in this
    // test.
    ClearKeptSettingsDocument();
    EXPECT_EQ(KeptSettingsDocument(), nullptr);
    {
        QObject window;
        // The call leaves its parsed document with the module; the window is destroyed at the end
        // of this block, and the next checks show the document outlives it.
        XmlGetValue(Settings, "KEY", &window);
    }
    // The window that owned the call is gone; the document is still sound.
    ASSERT_NE(KeptSettingsDocument(), nullptr);
    EXPECT_EQ(KeptSettingsDocument()->documentElement().firstChildElement().tagName(), "REALWIDTH");
    XmlGetValue(Settings, "KEY", nullptr);
    EXPECT_NE(KeptSettingsDocument(), nullptr) << "no owner: nothing happens";
    // The ill-formed text still replaces what was kept, leaving nothing.
    XmlGetValue("<broken", "KEY", &owner);
    EXPECT_EQ(KeptSettingsDocument(), nullptr) << "the next parse frees the previous document";
}

TEST(SettingsXml, ValueIndexAnswersForItsOwnText)
{
    QObject owner;
    // The index belongs to this exact text; an indexed read of any other text below answers from
    // that text instead.
    XmlIndexValues(Settings, &owner);
    EXPECT_EQ(XmlGetValueIndexed(Settings, "realwidth", &owner), "210") << "position 0 goes through XmlGetValue";
    EXPECT_EQ(XmlGetValueIndexed(Settings, "title", &owner), QStringLiteral("模板"));
    EXPECT_EQ(XmlGetValueIndexed(Settings, "KEY", &owner), "1") << "the first element of a name";
    EXPECT_EQ(XmlGetValueIndexed(Settings, "MISSING", &owner), "");
    const QString other = XmlSetValue(Settings, "TITLE", "other", &owner);
    EXPECT_EQ(XmlGetValueIndexed(other, "TITLE", &owner), "other") << "another text is read, not the index";

    // Indexing text that does not parse must not break indexed reads of the valid text.
    XmlIndexValues("<broken", &owner);
    EXPECT_EQ(XmlGetValueIndexed(Settings, "TITLE", &owner), QStringLiteral("模板"));
}

TEST(SettingsXml, SetElementPropAppendsAPropertyTheReaderApplies)
{
    QObject owner;
    const QString xml = "<Root><TEditPanels TYPE=\"CLASS\"><Title VALUE=\"t\" TYPE=\"CHAR\"/>"
                        "<LinkPriceId VALUE=\"1\" TYPE=\"NUM\"/></TEditPanels><TITLE VALUE=\"t\"/></Root>";
    // Element and property names are matched without case; a missing property is appended with its
    // name and TYPE in upper case, while an existing one keeps its written name and only its VALUE
    // changes.
    QString changed = XmlSetElementProp(xml, "teditpanels", "BoLinkPrice", "enum", "True", &owner);
    changed = XmlSetElementProp(changed, "TEditPanels", "linkpriceid", "num", "42", &owner);
    EXPECT_TRUE(changed.contains("<BOLINKPRICE VALUE=\"True\" TYPE=\"ENUM\"/>")) << changed.toStdString();
    EXPECT_TRUE(changed.contains("<LinkPriceId VALUE=\"42\" TYPE=\"NUM\"/>"));
    EXPECT_EQ(XmlSetElementProp(xml, "TOther", "X", "CHAR", "1", &owner), xml);
    EXPECT_EQ(XmlSetElementProp(xml, "TEditPanels", "X", "CHAR", "1", nullptr), xml);

    QScrollArea host;
    TEditPanels page(0, &host);
    // -1 makes LoadTemplateProps begin at the element's first property instead of wherever an
    // earlier load stopped.
    LastAppliedPropertyIndex = -1;
    // The root's first child is the TEditPanels element; true is the flag that also lets a
    // ControlId property apply.
    LoadTemplateProps(NewXmlDocumentFromText(changed).documentElement().firstChildElement(), &page, true);
    EXPECT_TRUE(page.BoLinkPrice);
    EXPECT_EQ(page.LinkPriceId, 42);
}

QByteArray JpegBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

QByteArray Decoded(const QString &text)
{
    QByteArray block;
    qint64 size = -1;
    // size starts at -1 so the check below proves Base64ToBuffer set it to the decoded length.
    Base64ToBuffer(text, block, size);
    EXPECT_EQ(size, block.size());
    return block;
}

TEST(PictureTexts, PicturesAndBlocks)
{
    const QByteArray jpegBytes = JpegBytes(20, 10);
    JpegImage jpeg;
    ASSERT_TRUE(jpeg.LoadFromBytes(jpegBytes));
    EXPECT_EQ(Decoded(JpegToBase64(&jpeg)), jpegBytes) << "a JPEG is written as loaded";
    EXPECT_EQ(JpegToBase64(nullptr), "");

    BitmapImage bitmap;
    bitmap.Assign(QImage(4, 4, QImage::Format_RGB32));
    // A bitmap passed to JpegToBase64 is encoded anew as JPEG, while BitmapToBase64 answers empty
    // when given a JPEG.
    EXPECT_TRUE(Decoded(JpegToBase64(&bitmap)).startsWith("\xFF\xD8")) << "another picture becomes a JPEG";
    EXPECT_TRUE(Decoded(BitmapToBase64(&bitmap)).startsWith("BM"));
    EXPECT_EQ(BitmapToBase64(&jpeg), "");

    JpegImage target;
    ASSERT_TRUE(target.LoadFromBytes(JpegBytes(3, 3)));
    // Only the first 7 bytes of a valid JPEG: the target keeps its 3×3 picture, as it does for
    // bytes that are no picture, and only the full 20×10 bytes change its width.
    SetBase64ToImg(&target, BufferToBase64(jpegBytes.constData(), 7));
    EXPECT_EQ(target.Width(), 3) << "fewer than 8 bytes: unchanged";
    SetBase64ToImg(&target, BufferToBase64("not a picture", 13));
    EXPECT_EQ(target.Width(), 3) << "bytes the JPEG reader refuses: unchanged";
    SetBase64ToImg(&target, BufferToBase64(jpegBytes.constData(), jpegBytes.size()));
    EXPECT_EQ(target.Width(), 20);
    SetBase64ToImg(nullptr, "x");

    EXPECT_EQ(BufferToBase64(nullptr, 5), "");
    EXPECT_EQ(BufferToBase64("abc", 0), "");
    QByteArray block = "x";
    qint64 size = 9;
    // Decoding empty text resets both outputs: the block to a null array and the size from 9 to 0.
    Base64ToBuffer("", block, size);
    EXPECT_TRUE(block.isNull());
    EXPECT_EQ(size, 0);
    const QByteArray binary("\x00\x01\xFF/?>", 6);
    // The block mixes a zero byte, 0xFF and punctuation; its text must contain no '/' and decode
    // back to the same six bytes.
    const QString text = BufferToBase64(binary.constData(), binary.size());
    EXPECT_FALSE(text.contains('/')) << "base64 \"_\" text";
    EXPECT_EQ(Decoded(text), binary);
}

} // namespace
