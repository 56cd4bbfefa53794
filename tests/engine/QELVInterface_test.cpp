/*
 * Tests the interface layer: text digests, new ids, the ordered list of interface id texts, and
 * how stub designs and controls answer QueryInterface. The digest is checked against the system's
 * iconv and md5sum through sh, so all three must be present. Query answers are checked row by row
 * and then over the whole id list, so an object that answers even one id too many fails.
 */
#include "QELVInterface.h"
#include "StubControls.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(QELVInterface, Md5LowerOfTextDigestsTheFirstNCodePageBytes)
{
    EXPECT_EQ(Md5LowerOfText(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(Md5LowerOfText(QStringLiteral("中文")), QStringLiteral("5301da37e5ffca1823a5cef67488d4bf"));
    // Against an outside digest of the iconv bytes cut to the UTF-16 length.
    const QString texts[] = {QStringLiteral("abc"), QStringLiteral("a中b文c_/+="), QString(300, QChar(0x4E2D)),
                             QStringLiteral("iVBORw0KGgo_AAAA/x==")};
    // Each text is converted to GBK and cut to its UTF-16 length in bytes, so double-byte
    // characters lose the tail: 300 such characters give 600 bytes, of which 300 are digested.
    for (const QString &text : texts) {
        QByteArray output;
        const QString script = QStringLiteral("iconv -f UTF-8 -t GBK | head -c %1 | md5sum").arg(text.size());
        ASSERT_EQ(RunProgram(QStringLiteral("sh"), {QStringLiteral("-c"), script}, text.toUtf8(), &output), 0);
        // md5sum prints the digest first, so its first 32 characters are compared, and the
        // function must match them in lower case.
        EXPECT_EQ(Md5LowerOfText(text), QString::fromLatin1(output.left(32))) << text.left(20).toStdString();
    }
}

TEST(QELVInterface, NewUniqueIdIsNewUpperCaseHex)
{
    const QString first = NewUniqueId();
    const QString second = NewUniqueId();
    // The pattern is anchored at both ends, so an id must be exactly 32 upper-case hex digits with
    // no braces or dashes.
    const QRegularExpression hex(QStringLiteral("^[0-9A-F]{32}$"));
    EXPECT_TRUE(hex.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(hex.match(second).hasMatch());
    EXPECT_NE(first, second);
}

TEST(QELVInterface, TheIdTextsInOrder)
{
    const QStringList &texts = InterfaceIdTexts();
    // Position in the list matters, so the entries at 0, 1 and 7 and the last one are pinned.
    ASSERT_EQ(texts.size(), 28);
    EXPECT_EQ(texts.first(), QStringLiteral("RPNULL"));
    EXPECT_EQ(texts.at(1), QString::fromLatin1(IQELVDesign::IID));
    EXPECT_EQ(texts.at(7), QStringLiteral("{860A505C-CDF1-4DEF-B7C4-C6C95C358BED}"));
    EXPECT_EQ(texts.last(), QString::fromLatin1(IQELVHotKey::IID));
}

TEST(QELVInterface, ObjectsAnswerOnlyTheInterfacesTheyImplement)
{
    TStubTextDesign text;
    TStubLineDesign line;
    const struct {
        IInterface *Object;
        QString Iid;
        bool Answers;
        const char *Why;
    } rows[] = {
        {&text, SID_IQELVTextDesign, true, "text field: text design"},
        {&text, SID_IQELVDesign, true, "text design is a design"},
        {&text, SID_IQELVHotKey, true, "text field: hot key"},
        {&text, QStringLiteral("abb2787b-5a5e-47e6-8cb4-c7520866356c"), true, "no braces, lower case"},
        {&text, SID_IQelvLineDesign, false, "text field: no line design"},
        {&line, SID_IQELVTextDesign, false, "line: no text design"},
        {&line, SID_IQelvLineDesign, true, "line: line design"},
        {&line, SID_IQELVDesign, true, "line: design"},
        {&text, SID_Reserved860A505C, false, "reserved"},
        {&text, SID_Reserved489E9809, false, "reserved"},
        {&line, SID_Reserved917D9122, false, "reserved"},
        {&line, SID_Reserved375D7457, false, "reserved"},
        {&text, SID_Reserved29CABC68, false, "reserved"},
        {&text, SID_Reserved0EA38F77, false, "reserved"},
        {&text, RootParentId, false, "not a GUID"},
        {&text, QString(), false, "empty"},
    };
    // An id matches without braces and in lower case, while reserved ids, RootParentId and the
    // empty text answer null.
    for (const auto &row : rows)
        EXPECT_EQ(row.Object->QueryInterface(row.Iid) != nullptr, row.Answers) << row.Why;

    // The pointer answered is the interface's own: calls through it reach the object.
    auto *hotKey = static_cast<IQELVHotKey *>(text.QueryInterface(SID_IQELVHotKey));
    EXPECT_FALSE(hotKey->IsFocused());
    auto *textDesign = static_cast<IQELVTextDesign *>(text.QueryInterface(SID_IQELVTextDesign));
    // SetFontSize through the interface changes the stub's font.
    textDesign->SetFontSize(21);
    EXPECT_EQ(text.Font.Size(), 21);
    // Supports returns the interface pointer, or null when the object lacks it or is itself null.
    EXPECT_EQ(Supports<IQELVFontDesign>(&text), static_cast<IQELVFontDesign *>(&text));
    EXPECT_EQ(Supports<IQELVFontDesign>(&line), nullptr);
    EXPECT_EQ(Supports<IQELVFontDesign>(nullptr), nullptr);
}

TEST(QELVInterface, EveryIdTextAnswersExactlyWhatAKindImplements)
{
    TStubTextDesign text;
    TStubLineDesign line;
    QWidget parent;
    TStubControl control(&parent, &text);
    const struct {
        IInterface *Object;
        QStringList Answers;
        const char *Kind;
    } rows[] = {
        {&text, {SID_IQELVDesign, SID_IQELVTextDesign, SID_IQELVFontDesign, SID_IQELVHotKey}, "text field"},
        {&line, {SID_IQELVDesign, SID_IQelvLineDesign}, "line"},
        {AsInterface(&control), {SID_IQELVElment}, "visual control"},
    };
    // Every text in the list is queried on every kind, and each kind must answer exactly its
    // listed ids and nothing else.
    for (const auto &row : rows) {
        for (const QString &iid : InterfaceIdTexts())
            EXPECT_EQ(row.Object->QueryInterface(iid) != nullptr, row.Answers.contains(iid))
                << row.Kind << " " << iid.toStdString();
    }
    // A plain widget that is not a control gives no interface.
    EXPECT_EQ(AsInterface(&parent), nullptr);
}

// A design kind that derives from another and names IQELVDesign again still answers one design.
class TStubSubclassDesign : public TStubTextDesign, public virtual IQELVDesign {
};

TEST(QELVInterface, RepeatedDesignBaseStaysUnambiguous)
{
    TStubSubclassDesign design;
    // The repeated virtual base leaves a single IQELVDesign, so the query succeeds and calls reach
    // the stub's GetTextStyle, which returns 2.
    auto *asDesign = static_cast<IQELVDesign *>(design.QueryInterface(SID_IQELVDesign));
    ASSERT_NE(asDesign, nullptr);
    EXPECT_EQ(asDesign->GetTextStyle(), 2);
}

TEST(QELVInterface, DroppingInterfacesNeverFrees)
{
    auto *design = new TStubTextDesign;
    IQELVDesign *asDesign = design;
    // _AddRef and _Release both return 1 however often they are called, so dropping references
    // never deletes the object; its owner does that, here with delete.
    EXPECT_EQ(asDesign->_AddRef(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(asDesign->_Release(), 1);
    EXPECT_EQ(design->GetTextStyle(), 2);   // still alive: ASan would catch a free
    delete design;

    QWidget parent;
    TStubControl control(&parent, nullptr);
    // A control answers the same way; here it lives on the stack and is destroyed when it goes out
    // of scope.
    EXPECT_EQ(control._Release(), 1);
}

TEST(QELVInterface, StoreValueOfTextTypeHasZeroNumbers)
{
    TDataStoreValue value;
    value.IntValue = 5;
    value.FloatValue = 2.5;
    // Clear zeroes the numeric fields set before it, and setting the text type and text afterwards
    // leaves them at 0.
    value.Clear();
    value.ValueType = svtText;
    value.TextValue = QStringLiteral("x");
    EXPECT_EQ(value.IntValue, 0);
    EXPECT_EQ(value.Int64Value, 0);
    EXPECT_EQ(value.FloatValue, 0.0);
    EXPECT_EQ(value.DateTimeValue, 0.0);
    EXPECT_FALSE(value.BoolValue);
}
