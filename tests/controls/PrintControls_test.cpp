/*
 * Checks the control registry: the registered class table against the factory's order, creation by
 * name through CreatePrintControl for each built kind, the toolbox getters' class names, and the
 * property caption, help and hidden-property lookups. BuiltKinds is what the creation test splits
 * on: names in it must give a visible control of that exact class on the panel, all other names
 * null.
 */
#include "ControlsFixture.h"
#include "PropCaptions.h"

#include "QELVInterface.h"

// The kinds this library builds so far; every other name gives nil until its kind exists.
static const QStringList BuiltKinds = {
    "TQELVLabel", "TQELVEdit", "TQELVMemo", "TQELVCheckBox", "TQELVRadioButton", "TQELVComboBox", "TQELVImage",
    "TQELVGrid", "TQelvLine", "TQelvShape", "TQelvAreaEdit", "TQelv1dCode", "TQELVQRCode", "TQELVCurrencyEdit",
    "TQELVCurrencyLabel", "TQELVDateEdit", "TQELVZipCodeEdit", "TPersonCardCodeEdit", "TQelvCnMoneyEdit", "TPassWordEdit",
    "TProductSerial", "TOpSerial", "TQelvLetterSN", "TQelvGoodsSN", "TQelvPaperSN"};

using PrintControlsFactory = ControlsFixture;

TEST_F(PrintControlsFactory, ClassTablesKeepRegistrationAndComparisonOrder)
{
    QStringList registered;
    for (const TPrintControlClass &row : PrintControlClasses())
        registered << QString::fromLatin1(row.Name);
    EXPECT_EQ(registered, (QStringList{"TQELVLabel", "TQELVEdit", "TQELVMemo", "TQELVCheckBox", "TQELVRadioButton",
                                       "TQELVComboBox", "TQELVCurrencyEdit", "TQELVCurrencyLabel", "TQELVImage",
                                       "TQELVGrid", "TQELVDateEdit", "TQELVZipCodeEdit", "TPersonCardCodeEdit",
                                       "TProductSerial", "TOpSerial", "TQelv1dCode", "TQelvLine", "TQelvShape",
                                       "TQelvLetterSN", "TQelvGoodsSN", "TQelvPaperSN", "TQelvAreaEdit",
                                       "TQelvCnMoneyEdit", "TPassWordEdit", "TQELVQRCode"}));
    QStringList sortedRegistered = registered, sortedFactory = PrintControlFactoryOrder();
    sortedRegistered.sort();
    sortedFactory.sort();
    EXPECT_EQ(sortedRegistered, sortedFactory);
    // Both tables hold the same names, but at positions 6 to 8 the factory order differs from the
    // registered CurrencyEdit, CurrencyLabel, Image.
    EXPECT_EQ(PrintControlFactoryOrder().mid(6, 3), (QStringList{"TQELVCurrencyEdit", "TQELVImage", "TQELVCurrencyLabel"}));
}

TEST_F(PrintControlsFactory, CreatesEachBuiltKindByItsNameAndNilOtherwise)
{
    for (const QString &name : PrintControlFactoryOrder()) {
        SCOPED_TRACE(name.toStdString());
        // The factory trims and ignores case.
        QWidget *control = CreatePrintControl("  " + name.toLower() + " ", Panel());
        if (!BuiltKinds.contains(name)) {
            EXPECT_EQ(control, nullptr);
            continue;
        }
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(QString::fromLatin1(control->metaObject()->className()), name);
        EXPECT_EQ(control->parentWidget(), Panel());
        EXPECT_FALSE(control->isHidden());
        // Printed kinds answer IQELVElment; the memo and the radio button do not.
        const bool printed = name != "TQELVMemo" && name != "TQELVRadioButton";
        EXPECT_EQ(Supports<IQELVElment>(AsInterface(control)) != nullptr, printed);
        // The designer finds the same classes by their exact names.
        EXPECT_TRUE(bool(FindDesignClass(name)));
    }
    // An unknown name and an empty name both give null.
    EXPECT_EQ(CreatePrintControl("TQELVUnknown", Panel()), nullptr);
    EXPECT_EQ(CreatePrintControl("", Panel()), nullptr);
}

TEST_F(PrintControlsFactory, LabelComesWithAnEmptyCaptionFromTheFactoryOnly)
{
    // Made through the factory, the label's caption is empty, while one built directly keeps its
    // own default caption.
    auto *made = Make<TQELVLabel>("TQELVLabel");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Caption(), QString());
    TQELVLabel plain(Panel());
    EXPECT_EQ(plain.Caption(), QStringLiteral("标签"));
}

TEST(PrintControlsToolbox, GettersAnswerInLayoutOrder)
{
    // The getters in toolbox order; kinds without a built class answer an empty name.
    static const std::pair<const char *, const char *> Expected[] = {
        {"EditClassName", "TQELVEdit"}, {"CheckBoxClassName", "TQELVCheckBox"},
        {"ComboBoxClassName", "TQELVComboBox"}, {"LabelClassName", "TQELVLabel"},
        {"ImageClassName", "TQELVImage"}, {"CurrencyEditClassName", "TQELVCurrencyEdit"},
        {"CurrencyLabelClassName", "TQELVCurrencyLabel"}, {"GridClassName", "TQELVGrid"},
        {"DateEditClassName", "TQELVDateEdit"}, {"ZipCodeEditClassName", "TQELVZipCodeEdit"},
        {"PersonCardCodeEditClassName", "TPersonCardCodeEdit"}, {"CnMoneyEditClassName", "TQelvCnMoneyEdit"},
        {"ProductSerialClassName", "TProductSerial"}, {"OpSerialClassName", "TOpSerial"},
        {"Code1dClassName", "TQelv1dCode"}, {"Code2dClassName", ""}, {"LineClassName", "TQelvLine"},
        {"ShapeClassName", "TQelvShape"}, {"LetterSNClassName", "TQelvLetterSN"}, {"Pdf417ClassName", ""},
        {"MicroPdf417ClassName", ""}, {"QRCodeClassName", "TQELVQRCode"}, {"MicroQRClassName", ""},
        {"Code16KClassName", ""}, {"GS1DataBar14StackedClassName", ""}, {"GS1DataBar14OmniClassName", ""},
        {"GS1DataBarExpandedStackedClassName", ""}, {"Code49ClassName", ""}, {"DataMatrixClassName", ""},
        {"MaxicodeClassName", ""}, {"AztecClassName", ""}, {"GridMatrixClassName", ""},
        {"GoodsSNClassName", "TQelvGoodsSN"}, {"PaperSNClassName", "TQelvPaperSN"},
        {"AreaEditClassName", "TQelvAreaEdit"}, {"PassWordEditClassName", "TPassWordEdit"},
    };
    const QList<TToolboxGetter> &getters = ToolboxGetters();
    ASSERT_EQ(getters.size(), qsizetype(std::size(Expected)));
    for (int i = 0; i < getters.size(); ++i) {
        EXPECT_STREQ(getters[i].GetterName, Expected[i].first);
        EXPECT_EQ(getters[i].Get(), QString::fromUtf8(Expected[i].second)) << Expected[i].first;
    }
    // After every getter has been called, PendingClassName is empty.
    EXPECT_TRUE(PendingClassName.isEmpty());
}

TEST(PropCaptionTables, LookUpsAnswerAsTheTablesSay)
{
    static const struct {
        const char *Name;
        const char *Caption;
        const char *Help;
    } Rows[] = {
        {"boleft", "左边框", ""},
        {"HotKeyIndex", "TAB键顺序", ""},          // ASCII upper-cased, Chinese kept
        {"Unknown", "Unknown", ""},                 // no caption: the name itself
        {"SubIndex", "显示部分文字的位置", "-1表示分  -2表示角 0表示元 1表示10元..."},
        {"Top", "上", ""},
        {"ShowKFlag", "显示千位标志:88,888.00", ""},
        {"SmartForceShowEndText", "有分时,不显示\"整\"", "若选择数字显示，不生效"},
        {"ShowDateTimeLabel", "显示年月日文字", ""},
        {"QRText", "二维码内容", ""},
    };
    for (const auto &row : Rows) {
        EXPECT_EQ(GetPropCaption(row.Name), QString::fromUtf8(row.Caption)) << row.Name;
        EXPECT_EQ(GetPropHelp(row.Name), QString::fromUtf8(row.Help)) << row.Name;
    }
    // Every stored key is upper-cased.
    for (auto it = PropCaptionTable().cbegin(); it != PropCaptionTable().cend(); ++it)
        EXPECT_EQ(it.key(), AsciiUpperCase(it.key()));
}

TEST(PropCaptionTables, HiddenAndClassHiddenProperties)
{
    // fontname and FontSize are both hidden, so the hidden lookup does not depend on ASCII case.
    for (const char *name : {"fontname", "FontSize", "TextStyle", "ControlId", "DateLinkId", "Expr", "FontExtStyle"})
        EXPECT_TRUE(IsHiddenProp(name)) << name;
    for (const char *name : {"Top", "LableCaption", "BoPrint"})
        EXPECT_FALSE(IsHiddenProp(name)) << name;
    // The class-hidden lookup trims and ignores case in both names.
    EXPECT_TRUE(IsClassHiddenProp("TQelvCnMoneyEdit", "asaddrpaser"));
    EXPECT_TRUE(IsClassHiddenProp("tqelvcnmoneyedit", " AsAddrPaser "));
    // AsAddrPaser is hidden only for the money edit, and Top is not hidden for it.
    EXPECT_FALSE(IsClassHiddenProp("TQELVZipCodeEdit", "AsAddrPaser"));
    EXPECT_FALSE(IsClassHiddenProp("TQelvCnMoneyEdit", "Top"));
}

TEST(PropCaptionTables, UpperCasingTouchesAsciiLettersOnly)
{
    // Only a to z change; ÿ, é and the Chinese character stay as they are.
    EXPECT_EQ(AsciiUpperCase(QStringLiteral("abcÿé中z")), QStringLiteral("ABCÿé中Z"));
}
