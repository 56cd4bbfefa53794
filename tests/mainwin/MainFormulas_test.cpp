/*
 * Tests the formula feature at two levels. First, ParseFormulaExpression turns one expression into
 * a parameterised select list or refuses it, and SplitStatements cuts formula text at semicolons.
 * Second, the main window runs stored formulas whenever an operand field changes. Grammar tests
 * call the parser directly with literal cases. Window tests build a designer page with
 * TFormulaMaker, then Load stores it with an encoded formula and an on/off switch. They then type
 * into fields and read the targets' trimmed text, and Warnings counts the refusal boxes the
 * recording sink saw.
 */
#include "MainLibraryFixture.h"
#include "TemplateMaker.h"

#include "Base64.h"
#include "EditPanels.h"
#include "FrmNew.h"
#include "MainFormulas.h"
#include "PCurrencyEdit.h"
#include "PCurrencyLabel.h"
#include "PDesignPanel.h"
#include "PEditDesigned.h"
#include "QELVXMLDocument.h"
#include "SettingsXml.h"
#include "TemplateXml.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// Two 32-character control IDs in different letter cases; the 31-character string in the refused
// list is not taken as an ID.
const QString kA = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
const QString kB = QStringLiteral("fedcba9876543210fedcba9876543210");

// %1 and %2 stand for two control IDs.
QString WithIds(const char *text)
{
    // Each replace runs over the whole text, so a placeholder may appear any number of times; kA
    // and kB contain no "%", so the second replace never touches text the first inserted.
    return QString::fromUtf8(text).replace(QStringLiteral("%1"), kA).replace(QStringLiteral("%2"), kB);
}

TEST(FormulaGrammar, AcceptedFormsBecomeOneParameterPerControl)
{
    static const struct {
        const char *Expression;
        const char *SelectList;   // P for each parameter; blanks removed before comparing
        int Parameters;
    } cases[] = {
        {"7/2", "7.0/2.0", 0},
        {"1.5 * .5 - 3.", "1.5*0.5-3.0", 0},
        {"-(%1 + 2)", "-(P+2.0)", 1},
        {"- -%1", "- -P", 1},   // two minus signs joined would start an SQL comment
        {"COALESCE(%1, %2, 0)", "COALESCE(P,P,0.0)", 2},
        {"round(%1 * 1.05, 2)", "ROUND(P*1.05,2)", 1},
        {"Round(%1, -1)", "ROUND(P,-1)", 1},
        {"ROUND (%1)", "ROUND(P)", 1},
        {"minvalue (%1, 1)", "MINVALUE(P,1.0)", 1},
        {"MaxValue(%1, MINVALUE(%2, 10))", "MAXVALUE(P,MINVALUE(P,10.0))", 2},
        // as the designer's volumetric-weight generator writes it, line breaks included
        {"\r\n                  case when (%1 * %2 * %1 * 1.000/6000) > %2 then (%1 * %2 * %1 * 1.000/6000) else %2 end",
         "CASEWHEN(P*P*P*1.000/6000.0)>PTHEN(P*P*P*1.000/6000.0)ELSEPEND", 8},
        {"CASE WHEN %1 >= 1 THEN 1 WHEN %1 <> 2 THEN 2 ELSE %1 END", "CASEWHENP>=1.0THEN1.0WHENP<>2.0THEN2.0ELSEPEND", 3},
        {"case when %1<=%2 then %1 else %2 end", "CASEWHENP<=PTHENPELSEPEND", 4},
        {"case when %1 = %2 then %1 else %2 end", "CASEWHENP=PTHENPELSEPEND", 4},
        {"%1", "P", 1},
    };
    for (const auto &c : cases) {
        const TFormulaQuery query = ParseFormulaExpression(WithIds(c.Expression), 2);
        ASSERT_TRUE(query.Accepted) << c.Expression;
        QString select = query.SelectList;
        // With a second argument of 2, each parameter appears as this cast; folding it to P keeps
        // the expected lists short.
        select.replace(QStringLiteral("cast(? as numeric(11, 3))"), QStringLiteral("P"));
        // Drops every blank except one with a minus sign on both sides: "- -P" keeps its gap,
        // while "P + 2.0" collapses to "P+2.0" and "CASE WHEN" to "CASEWHEN".
        select.remove(QRegularExpression(QStringLiteral(" (?!-)|(?<!-) ")));
        EXPECT_EQ(select, QString::fromLatin1(c.SelectList)) << c.Expression;
        // ControlIds has one entry per occurrence, not per distinct control: the volumetric case
        // names two controls in eight places and expects 8.
        EXPECT_EQ(query.ControlIds.size(), c.Parameters) << c.Expression;
    }
    // IDs follow their order of appearance in the text, not the placeholder numbers.
    EXPECT_EQ(ParseFormulaExpression(WithIds("%2 - %1"), 2).ControlIds, (QStringList{kB, kA}));
    // A bare integer literal comes back with a decimal part, so 1 becomes 1.0; ROUND's places, as
    // in "ROUND(P,-1)", stay whole.
    EXPECT_TRUE(ParseFormulaExpression("1", 4).SelectList == "1.0");
    // The second argument widens the cast: with 4 a lone control is cast to numeric(13, 5), where
    // 2 gives numeric(11, 3).
    EXPECT_TRUE(ParseFormulaExpression(kA, 4).SelectList.contains("numeric(13, 5)"));
}

TEST(FormulaGrammar, EverythingElseIsRefused)
{
    // The cases cover a second statement, a subquery, string concatenation, quoted text, comments,
    // functions outside the accepted set, a non-ASCII comma, non-literal or fractional rounding
    // places, CASE without a comparison or without ELSE, dangling or unbalanced syntax, empty
    // text, an ID one character short, a system table name, exponent notation, a bare comparison
    // and a dotted pair of IDs.
    static const char *const refused[] = {
        "1; delete from PP_CONFIG",
        "(select max(ID) from PP_CONFIG)",
        "%1 || %2",
        "'1'",
        "\"result\"",
        "1 -- comment",
        "1 /* comment */",
        "ABS(1)",
        "minvalue (1， 2)",           // a full-width comma
        "ROUND(%1, %2)",              // the places must be a literal
        "ROUND(1, 2.5)",
        "CASE WHEN 1 THEN 2 ELSE 3 END",   // no comparison
        "CASE WHEN 1 = 1 THEN 2 END",      // no ELSE
        "1 +",
        "(1",
        "1)",
        "",
        "0123456789ABCDEF0123456789ABCDE",   // 31 characters: no control ID
        "rdb$database",
        "1e5",
        "2 = 2",
        "%1.%2",
    };
    for (const char *text : refused)
        EXPECT_FALSE(ParseFormulaExpression(WithIds(text), 2).Accepted) << text;
    // Deep nesting is refused instead of exhausting the stack.
    EXPECT_FALSE(ParseFormulaExpression(QString(5000, u'(') + u'1' + QString(5000, u')'), 2).Accepted);
}

TEST(FormulaGrammar, StatementsAreSplitAfterEachSemicolon)
{
    static const struct {
        const char *Text;
        QStringList Statements;
    } cases[] = {
        {"a=1;b=2;", {"a=1;", "b=2;"}},
        {"a=1;\r\n  \r\nb=2", {"a=1;", "\r\n  \r\nb=2"}},
        {"a=1;  \r\n", {"a=1;"}},
        {"  \r\n", {}},
    };
    // A statement ends right after its semicolon. The whitespace that follows starts the next
    // statement, a remainder of only whitespace is dropped, and a last statement without a
    // semicolon is kept.
    for (const auto &c : cases)
        EXPECT_EQ(SplitStatements(QString::fromUtf8(c.Text)), c.Statements) << c.Text;
}

// Number, text and currency fields on a designer page, as the designer saves them; each returns its ID.
class TFormulaMaker : public TTemplateMaker {
public:
    QString NumberEdit(TJvValidateEditDisplayFormat format = dfDecimal)
    {
        auto *edit = Make<TPCostomEdit>("TQELVEdit");
        edit->SetDisplayFormat(format);
        return Supports<IQELVElment>(AsInterface(edit))->GetID();
    }
    // Same element type name as the number edit, but made as a plain QWidget with no display
    // format.
    QString TextEdit() { return Supports<IQELVElment>(AsInterface(Make<QWidget>("TQELVEdit")))->GetID(); }
    QString CurrencyEdit()
    {
        return Supports<IQELVElment>(AsInterface(Make<QWidget>("TQELVCurrencyEdit")))->GetID();
    }
};

class MainFormulas : public MainLibraryFixture {
protected:
    // Tests change PriceDecimals and the default locale, so both go back to 2 and the C locale
    // before the base teardown.
    void TearDown() override
    {
        PriceDecimals = 2;
        QLocale::setDefault(QLocale::c());
        MainLibraryFixture::TearDown();
    }
    // Stores the template with the formula text (switched on unless told) and loads it.
    void Load(const QString &templateXml, const QString &formula, const QString &switchValue = "1")
    {
        // Passed to each XmlAddValue call and destroyed when Load returns.
        QObject owner;
        QString settings = XmlDocumentText(LoadStartDocument());
        // The formula is stored encoded under ExprStr and the switch under BoExprStr, both added
        // to the start document's settings.
        settings = XmlAddValue(settings, "ExprStr", EncodeStringEx(formula), &owner);
        settings = XmlAddValue(settings, "BoExprStr", switchValue, &owner);
        StoreAndLoad(templateXml, settings);
        // An ASSERT in a helper only returns from Load; the calling test goes on unless it checks
        // for fatal failures.
        ASSERT_TRUE(Main->CurrentPage);
    }
    TPCostomEdit *Edit(const QString &id) { return qobject_cast<TPCostomEdit *>(FindControlById(id)); }
    TPCostomCurrencyEdit *Currency(const QString &id)
    {
        return qobject_cast<TPCostomCurrencyEdit *>(FindControlById(id));
    }
    QString Value(const QString &id) { return Edit(id)->text().trimmed(); }
    int Warnings() const
    {
        int count = 0;
        // Counts only boxes that open with the refused-formula text; other boxes the sink recorded
        // are ignored.
        for (const QString &text : Sink.BoxTexts())
            count += text.startsWith(QStringLiteral("公式中含有不允许的内容")) ? 1 : 0;
        return count;
    }
};

TEST_F(MainFormulas, TypingIntoAnOperandRecomputesTheWeight)
{
    QString length, width, height, weight, extra, text;
    QString xml;
    {
        TFormulaMaker maker;
        length = maker.NumberEdit();
        width = maker.NumberEdit();
        height = maker.NumberEdit(dfInteger);
        weight = maker.NumberEdit();
        extra = maker.NumberEdit();
        text = maker.TextEdit();
        xml = maker.Xml();
    }
    // The second statement sees the first one's result; one without "=" changes nothing.
    Load(xml, QStringLiteral("%1 = %2 * %3 * %4\r\n / 6000;\r\n%5 = ROUND(%1 * 1.5, 2);\r\n%6;")
                  .arg(weight, length, width, height, extra, text));
    Edit(length)->SetText("60");
    Edit(width)->SetText("50");
    EXPECT_EQ(Value(weight), "");   // the height is still blank
    // Worked: 60 × 50 × 40 / 6000 = 20, shown as 20.00. The next statement sees it: ROUND(20 ×
    // 1.5, 2) = 30.00. With height 7, 21000 / 6000 = 3.50 and 3.5 × 1.5 = 5.25.
    Edit(height)->SetText("40");
    EXPECT_EQ(Value(weight), "20.00");
    EXPECT_EQ(Value(extra), "30.00");
    Edit(height)->SetText("7");
    EXPECT_EQ(Value(weight), "3.50");
    EXPECT_EQ(Value(extra), "5.25");
    // Text that is not a number fails the statement: the weight stays.
    Edit(length)->setText("abc");
    EXPECT_EQ(Value(weight), "3.50");
    // A statement that fails on non-numeric text raises no refusal box; only statements the
    // grammar refuses are counted.
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(MainFormulas, DivisionRoundingAndLocale)
{
    QString a, b, half, rounded, guarded;
    QString xml;
    {
        TFormulaMaker maker;
        a = maker.NumberEdit();
        b = maker.NumberEdit();
        half = maker.NumberEdit();
        rounded = maker.NumberEdit();
        guarded = maker.NumberEdit();
        xml = maker.Xml();
    }
    // Three price decimals make every target show three places, as in 3.500.
    PriceDecimals = 3;
    Load(xml, QStringLiteral("%1 = %2 / 2;%3 = ROUND(%2 / %4, 2);%5 = case when (%2 * 1.000/6000) > %4 then "
                             "(%2 * 1.000/6000) else %4 end;")
                  .arg(half, a, rounded, b, guarded));
    // Set after loading; the expected results below still use a decimal point.
    QLocale::setDefault(QLocale(QLocale::German));   // decimal comma
    Edit(b)->SetText("3");
    Edit(a)->SetText("7");
    // Worked: 7 / 2 = 3.500, ROUND(7 / 3, 2) = 2.330, and 7 × 1.000 / 6000 ≈ 0.0012 is not above b
    // = 3, so the CASE yields 3.000.
    EXPECT_EQ(Value(half), "3.500");
    EXPECT_EQ(Value(rounded), "2.330");
    EXPECT_EQ(Value(guarded), "3.000");
    // 60000 × 1.000 / 6000 = 10 now exceeds b = 3, so the CASE takes the quotient.
    Edit(a)->SetText("60000");
    EXPECT_EQ(Value(guarded), "10.000");
}

TEST_F(MainFormulas, RefusedStatementsWarnOncePerLoadAndNeverReachTheDatabase)
{
    QString a, b;
    QString xml;
    {
        TFormulaMaker maker;
        a = maker.NumberEdit();
        b = maker.NumberEdit();
        xml = maker.Xml();
    }
    // The first two statements hold a subselect and a concatenation and are refused; only the
    // third, b = a + 1, is run.
    Load(xml, QStringLiteral("%1 = (select count(*) from PP_CONFIG);%1 = 0 || 1;%1 = %2 + 1;").arg(b, a));
    // Row count taken before typing and compared afterwards, so a refused statement that had
    // executed would show up.
    const QString before = Isql("select count(*) from PP_CONFIG;");
    Edit(a)->SetText("4");
    Edit(a)->SetText("5");
    EXPECT_EQ(Value(b), "6.00");   // the sound statement still runs
    // Two edits and two refused statements still give one box, which names only the first refused
    // statement; b = 5 + 1 gives 6.00.
    EXPECT_EQ(Warnings(), 1);
    EXPECT_TRUE(Sink.BoxTexts().contains(
        QStringLiteral("公式中含有不允许的内容，此条公式不计算：\r\n%1 = (select count(*) from PP_CONFIG);").arg(b)))
        << Sink.BoxTexts().join('|').toStdString();
    EXPECT_EQ(Isql("select count(*) from PP_CONFIG;"), before);

    // The next load warns again.
    Main->LoadTemplate();
    Edit(a)->SetText("6");
    EXPECT_EQ(Warnings(), 2);
}

TEST_F(MainFormulas, UnaryMinusSignsAreComputed)
{
    QString five, twice, negated, nested;
    QString xml;
    {
        TFormulaMaker maker;
        five = maker.NumberEdit();
        twice = maker.NumberEdit();
        negated = maker.NumberEdit();
        nested = maker.NumberEdit();
        xml = maker.Xml();
    }
    // Each formula multiplies %4 by 0, so typing into that field reruns it while the result stays
    // constant: - -5 = 5, 2 × - -5 = 10 and -(-5) = 5.
    Load(xml, QStringLiteral("%1 = - -5 + 0 * %4;%2 = 2 * - -5 + 0 * %4;%3 = -(-5) + 0 * %4;").arg(five, twice, negated, nested));
    Edit(nested)->SetText("1");
    EXPECT_EQ(Value(five), "5.00");
    EXPECT_EQ(Value(twice), "10.00");
    EXPECT_EQ(Value(negated), "5.00");
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(MainFormulas, CyclesEndAndTheSwitchKeepsFormulasOff)
{
    QString a, b;
    QString xml;
    {
        TFormulaMaker maker;
        a = maker.NumberEdit();
        b = maker.NumberEdit();
        xml = maker.Xml();
    }
    Load(xml, QStringLiteral("%1 = %2 + 1;%2 = %1 + 1;").arg(b, a));
    // Each statement runs once a change; the value a formula writes raises no change event.
    Edit(a)->SetText("1");
    EXPECT_EQ(Value(b), "2.00");
    EXPECT_EQ(Value(a), "3.00");
    Edit(a)->SetText("10");
    EXPECT_EQ(Value(b), "11.00");
    EXPECT_EQ(Value(a), "12.00");

    // Same page reloaded with the switch at "0": the formula text is stored, but b stays blank
    // after an edit.
    Load(xml, QStringLiteral("%1 = %2 + 1;").arg(b, a), "0");
    Edit(a)->SetText("1");
    EXPECT_EQ(Value(b), "");
}

TEST_F(MainFormulas, CurrencyEditsAsOperandAndTarget)
{
    QString amount, price, money;
    QString xml;
    {
        TFormulaMaker maker;
        amount = maker.NumberEdit();
        price = maker.CurrencyEdit();
        money = maker.CurrencyEdit();
        xml = maker.Xml();
    }
    // Worked: amount 1.5 gives price 15, held as 150000 ten-thousandths, and money 15 × 1.5 =
    // 22.5, held as 225000.
    Load(xml, QStringLiteral("%1 = %2 * 10;%3 = %1 * %2;").arg(price, amount, money));
    Edit(amount)->SetText("1.5");
    EXPECT_EQ(Currency(price)->Money(), 150000);
    EXPECT_EQ(Currency(money)->Money(), 225000);
    // Typing into the currency edit's cells runs the formulas too.
    TPCostomCurrencyEdit *edit = Currency(price);
    // Writes a digit three cells from the end of the currency edit; the expected money is whatever
    // amount the cells now round to, times 1.5.
    edit->Cells(edit->CellsLength() - 3)->setText("2");
    EXPECT_EQ(Currency(money)->Money(), int(1.5 * edit->RoundedCellsAmount()));
    // A negative result meets the edit's own refusal and warning.
    Sink.Requests.clear();
    Edit(amount)->SetText("-1");
    EXPECT_TRUE(Currency(price)->AmountRefused());
    EXPECT_FALSE(Sink.BoxTexts().isEmpty());
}

} // namespace
