#include "shell/Formula.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zx;
using namespace zx::svc;

namespace {

class FormulaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.run("create table gunit (uname text, rate real, code text);"
               "insert into gunit values ('吨', 1.5, 'T'), ('千克', 0.001, 'KG');");
        defs.addFieldDef("fieldid", FieldType::String);
        defs.addFieldDef("headflag", FieldType::Integer);
        defs.addFieldDef("calcuField", FieldType::Integer);
        defs.addFieldDef("formula", FieldType::String);
        defs.createDataSet();
    }

    void formula(const char* fieldid, const char* text, int headflag = 1)
    {
        defs.append();
        defs.fieldByName("fieldid")->setAsString(QString::fromUtf8(fieldid));
        defs.fieldByName("headflag")->setAsInteger(headflag);
        defs.fieldByName("calcuField")->setAsInteger(1);
        defs.fieldByName("formula")->setAsString(QString::fromUtf8(text));
        defs.post();
    }

    // A record whose every field recomputes the formulas that name it, as the templates attach
    // it: in the chain of the window the fixture stands for.
    std::unique_ptr<DataSet> record(std::initializer_list<std::pair<const char*, FieldType>> cols, int side)
    {
        auto ds = std::make_unique<DataSet>();
        for (const auto& [name, type] : cols)
            ds->addFieldDef(name, type);
        ds->createDataSet();
        ds->append();
        for (const auto& c : cols)
            ds->onFieldChange(c.first, [this, side](Field& f) {
                calctotal(db.conn(), {.head = head.get(), .detail = detail.get(), .fieldDefs = &defs, .formulas = &chain},
                          f.fieldName(), Side(side), [this](const QString& m) { messages << m; });
            });
        return ds;
    }

    test::TestDb db;
    FormulaChain chain;
    DataSet defs;
    std::unique_ptr<DataSet> head;
    std::unique_ptr<DataSet> detail;
    QStringList messages;
};

} // namespace

TEST_F(FormulaTest, ChangesCascadeThroughDependentFormulas)
{
    formula("amount", "&qty&*&price&");
    formula("tax", "&amount&*0.1");
    formula("total", "&amount&+&tax&");
    detail = record({{"qty", FieldType::Double}, {"price", FieldType::Double}, {"amount", FieldType::Double},
                     {"tax", FieldType::Double}, {"total", FieldType::Double}},
                    1);
    detail->fieldByName("price")->setAsString("2.5");
    detail->fieldByName("qty")->setAsString("4");
    EXPECT_DOUBLE_EQ(detail->fieldByName("amount")->asFloat(), 10);
    EXPECT_DOUBLE_EQ(detail->fieldByName("tax")->asFloat(), 1);
    EXPECT_DOUBLE_EQ(detail->fieldByName("total")->asFloat(), 11);
    EXPECT_TRUE(messages.isEmpty());

    // A formula that mentions its own field is not run by that field's change.
    detail->fieldByName("tax")->setAsString("3");
    EXPECT_DOUBLE_EQ(detail->fieldByName("tax")->asFloat(), 3);
    EXPECT_DOUBLE_EQ(detail->fieldByName("total")->asFloat(), 13);
}

TEST_F(FormulaTest, HeadValueWinsAndEmptyResultGivesZero)
{
    formula("amount", "&qty&*&price&");
    formula("nothing", "null*&qty&");
    head = std::make_unique<DataSet>();
    head->addFieldDef("price", FieldType::Double);
    head->createDataSet();
    head->append();
    head->fieldByName("price")->setAsString("10");
    detail = record({{"qty", FieldType::Double}, {"price", FieldType::Double}, {"amount", FieldType::Double},
                     {"nothing", FieldType::Double}},
                    1);
    detail->fieldByName("price")->setAsString("1");
    detail->fieldByName("nothing")->setAsString("7");
    detail->fieldByName("qty")->setAsString("3");
    EXPECT_DOUBLE_EQ(detail->fieldByName("amount")->asFloat(), 30);
    EXPECT_FALSE(detail->fieldByName("nothing")->isNull());
    EXPECT_DOUBLE_EQ(detail->fieldByName("nothing")->asFloat(), 0);
}

TEST_F(FormulaTest, RecordValuesKeepTheirArithmetic)
{
    // A negative value after a minus, and a value small enough to be written with an exponent.
    formula("diff", "&a&-&b&");
    formula("copy", "&b&");
    detail = record({{"a", FieldType::Double}, {"b", FieldType::Double}, {"diff", FieldType::Double},
                     {"copy", FieldType::Double}},
                    1);
    detail->fieldByName("a")->setAsString("3");
    detail->fieldByName("b")->setAsString("-5");
    EXPECT_DOUBLE_EQ(detail->fieldByName("diff")->asFloat(), 8);
    EXPECT_DOUBLE_EQ(detail->fieldByName("copy")->asFloat(), -5);
    detail->fieldByName("b")->setAsString("0.000001");
    EXPECT_DOUBLE_EQ(detail->fieldByName("copy")->asFloat(), 0.000001);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FormulaTest, QueryFormulaFillsListedFieldsFromTheFirstRow)
{
    formula("uname", "gunit where code='&unit&'|uname;rate");
    formula("x", "gunit where code='&unit&'|x;unit2");  // "unit" is within its list's "unit2": skipped
    formula("weight", "&qty&*&rate&");
    detail = record({{"unit", FieldType::String}, {"unit2", FieldType::String}, {"x", FieldType::String},
                     {"uname", FieldType::String}, {"rate", FieldType::Double}, {"qty", FieldType::Double},
                     {"weight", FieldType::Double}},
                    1);
    detail->fieldByName("qty")->setAsString("4");
    detail->fieldByName("unit")->setAsString("T");
    EXPECT_EQ(detail->fieldByName("uname")->asString(), "吨");
    EXPECT_EQ(detail->fieldByName("rate")->asString(), "1.5");
    EXPECT_TRUE(detail->fieldByName("x")->isNull());
    // The rate written by the first column set off the weight formula, and the
    // nested query did not disturb the row being read.
    EXPECT_DOUBLE_EQ(detail->fieldByName("weight")->asFloat(), 6);

    // No row: texts become empty, floating-point columns "0".
    detail->fieldByName("unit")->setAsString("none");
    EXPECT_EQ(detail->fieldByName("uname")->asString(), "");
    EXPECT_DOUBLE_EQ(detail->fieldByName("rate")->asFloat(), 0);
    EXPECT_DOUBLE_EQ(detail->fieldByName("weight")->asFloat(), 0);
}

TEST_F(FormulaTest, NestedCalculationDoesNotOverwriteTheValuesBeingRead)
{
    // Writing `uname` runs a nested query formula before `rate` is written.
    formula("uname", "gunit where code='&unit&'|uname;rate");
    formula("other", "gunit where code='KG' and uname<>'&uname&'|other;otherrate");
    detail = record({{"unit", FieldType::String}, {"uname", FieldType::String}, {"rate", FieldType::Double},
                     {"other", FieldType::String}, {"otherrate", FieldType::Double}},
                    1);
    detail->fieldByName("unit")->setAsString("T");
    EXPECT_EQ(detail->fieldByName("other")->asString(), "千克");
    EXPECT_DOUBLE_EQ(detail->fieldByName("otherrate")->asFloat(), 0.001);
    EXPECT_DOUBLE_EQ(detail->fieldByName("rate")->asFloat(), 1.5);
}

TEST_F(FormulaTest, CycleStopsWithAMessage)
{
    formula("b", "&a&+1");
    formula("c", "&b&+1");
    formula("a", "&c&+1");
    detail = record({{"a", FieldType::Double}, {"b", FieldType::Double}, {"c", FieldType::Double}}, 1);
    detail->fieldByName("a")->setAsString("1");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), "公式循环引用：a → b → c → a");
    EXPECT_DOUBLE_EQ(detail->fieldByName("a")->asFloat(), 1);
    EXPECT_DOUBLE_EQ(detail->fieldByName("b")->asFloat(), 2);
    EXPECT_DOUBLE_EQ(detail->fieldByName("c")->asFloat(), 3);

    // The next change starts afresh.
    messages.clear();
    detail->fieldByName("b")->setAsString("10");
    EXPECT_EQ(messages, QStringList({"公式循环引用：b → c → a → b"}));
    EXPECT_DOUBLE_EQ(detail->fieldByName("c")->asFloat(), 11);
    EXPECT_DOUBLE_EQ(detail->fieldByName("a")->asFloat(), 12);
}

// Each window computes in a chain of its own: a change of another window's record, made
// while this window's chain runs, is the first change of that window's chain, and so is
// undone as a whole when a division by zero refuses it.
TEST_F(FormulaTest, EachWindowComputesInAChainOfItsOwn)
{
    formula("yearly", "&monthfee&*12/&area&");
    formula("b", "&a&+1");
    FormulaChain otherChain;
    DataSet other;
    for (const char* name : {"monthfee", "area", "yearly"})
        other.addFieldDef(name, FieldType::Double);
    other.createDataSet();
    other.append();
    for (const char* name : {"monthfee", "area", "yearly"})
        other.onFieldChange(name, [&](Field& f) {
            calctotal(db.conn(), {.detail = &other, .fieldDefs = &defs, .formulas = &otherChain}, f.fieldName(),
                      Side::Detail, {});
        });
    other.fieldByName("area")->setAsString("100");
    other.fieldByName("monthfee")->setAsString("270");
    ASSERT_DOUBLE_EQ(other.fieldByName("yearly")->asFloat(), 32.4);

    detail = record({{"a", FieldType::Double}, {"b", FieldType::Double}}, 1);
    bool refused = false;
    detail->onFieldChange("b", [&](Field&) {
        try {
            other.fieldByName("area")->setAsString("0");
        } catch (const FieldError&) {
            refused = true;
        }
    });
    detail->fieldByName("a")->setAsString("1");
    EXPECT_TRUE(refused);
    EXPECT_DOUBLE_EQ(other.fieldByName("area")->asFloat(), 100);
    EXPECT_DOUBLE_EQ(other.fieldByName("yearly")->asFloat(), 32.4);
    EXPECT_DOUBLE_EQ(detail->fieldByName("b")->asFloat(), 2);
    EXPECT_TRUE(messages.isEmpty());
}

// A formula set up wrong, whether a token names no field or its query fails: "公式设置错误",
// the change computes nothing more, and the value typed stands (no refusal that would
// keep the cell in edit with the text typed, for the next key to add to).
TEST_F(FormulaTest, AFormulaSetUpWrongShowsTheMessageAndStopsThatChange)
{
    for (const char* wrong : {"&a&+&missing&", "&a&+", "&a&+nosuch", "nosuchfn(&a&)", "nosuchtable where x=&a&|b",
                              "gunit where rate > &a& and|b"}) {
        SCOPED_TRACE(wrong);
        while (!defs.isEmpty()) {
            defs.first();
            defs.deleteRecord();
        }
        messages.clear();
        formula("b", wrong);
        formula("c", "&a&*2");
        detail = record({{"a", FieldType::Double}, {"b", FieldType::Double}, {"c", FieldType::Double}}, 1);
        EXPECT_NO_THROW(detail->fieldByName("a")->setAsString("5"));
        EXPECT_EQ(messages, QStringList({"公式设置错误"}));
        EXPECT_DOUBLE_EQ(detail->fieldByName("a")->asFloat(), 5);
        EXPECT_TRUE(detail->fieldByName("c")->isNull());
    }
}

TEST_F(FormulaTest, AMissingTargetThrows)
{
    detail = record({{"a", FieldType::Double}, {"b", FieldType::Double}}, 1);
    DataSet other;
    other.addFieldDef("fieldid", FieldType::String);
    other.addFieldDef("calcuField", FieldType::Integer);
    other.addFieldDef("formula", FieldType::String);
    other.createDataSet();
    other.append();
    other.fieldByName("fieldid")->setAsString("nosuch");
    other.fieldByName("calcuField")->setAsInteger(1);
    other.fieldByName("formula")->setAsString("&a&*2");
    other.post();
    EXPECT_THROW(calctotal(db.conn(), {.detail = detail.get(), .fieldDefs = &other}, "a", Side::Detail, {}), FieldError);
}

TEST_F(FormulaTest, DivisionIsOfRealNumbers)
{
    // Whole-valued numbers reach SQLite as integers, which it divides as integers.
    formula("price", "&amount&/&qty&");
    formula("yearly", "&monthfee&*12/&area&");
    formula("share", "gunit where rate > &qty&/8|share");
    detail = record({{"amount", FieldType::Double}, {"qty", FieldType::Double}, {"price", FieldType::Double},
                     {"monthfee", FieldType::Double}, {"area", FieldType::Double}, {"yearly", FieldType::Double},
                     {"share", FieldType::String}},
                    1);
    detail->fieldByName("qty")->setAsString("4");
    detail->fieldByName("amount")->setAsString("10");
    EXPECT_DOUBLE_EQ(detail->fieldByName("price")->asFloat(), 2.5);
    EXPECT_EQ(detail->fieldByName("share")->asString(), "吨"); // 4/8 is 0.5, not 0
    detail->fieldByName("area")->setAsString("150");
    detail->fieldByName("monthfee")->setAsString("270");
    EXPECT_DOUBLE_EQ(detail->fieldByName("yearly")->asFloat(), 21.6);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FormulaTest, DivisionByZeroRefusesTheChangeNamingTheFormula)
{
    formula("yearly", "&monthfee&*12/&area&");
    formula("rate", "(select &monthfee&/(&area& - 150) as r)|rate");
    detail = record({{"monthfee", FieldType::Double}, {"area", FieldType::Double}, {"yearly", FieldType::Double},
                     {"rate", FieldType::Double}},
                    1);
    detail->fieldByName("area")->setAsString("100");
    detail->fieldByName("monthfee")->setAsString("270");
    ASSERT_DOUBLE_EQ(detail->fieldByName("yearly")->asFloat(), 32.4);
    ASSERT_DOUBLE_EQ(detail->fieldByName("rate")->asFloat(), -5.4);
    for (const char* area : {"0", "150"}) {
        try {
            detail->fieldByName("area")->setAsString(area);
            FAIL() << "a division by zero passed, area " << area;
        } catch (const FieldError& e) {
            EXPECT_TRUE(e.message().contains(area == QLatin1String("0") ? "&monthfee&*12/&area&" : "&monthfee&/(&area& - 150)"))
                << qPrintable(e.message());
        }
        // The record is as before the change, its formulas with it.
        EXPECT_DOUBLE_EQ(detail->fieldByName("area")->asFloat(), 100) << area;
        EXPECT_DOUBLE_EQ(detail->fieldByName("yearly")->asFloat(), 32.4) << area;
        EXPECT_DOUBLE_EQ(detail->fieldByName("rate")->asFloat(), -5.4) << area;
    }
}

// A divisor that is a text, no number at all, is a formula set up wrong, named as such;
// a zero, typed or in a text, is a division by zero.
TEST_F(FormulaTest, ADivisorThatIsNoNumberIsAFormulaSetUpWrong)
{
    formula("share", "&q1&/&memo&");
    detail = record({{"q1", FieldType::Double}, {"memo", FieldType::String}, {"share", FieldType::Double}}, 1);
    detail->fieldByName("memo")->setAsString("4");
    detail->fieldByName("q1")->setAsString("10");
    ASSERT_DOUBLE_EQ(detail->fieldByName("share")->asFloat(), 2.5);
    const struct {
        const char* memo;
        const char* message;
    } cases[] = {
        {"说明", "公式设置错误：公式 &q1&/&memo& 的除数“说明”不是数值"},
        {"0", "公式 &q1&/&memo& 的除数为零"},
        {" 0.0 ", "公式 &q1&/&memo& 的除数为零"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memo);
        try {
            detail->fieldByName("memo")->setAsString(QString::fromUtf8(c.memo));
            ADD_FAILURE() << "computed";
        } catch (const FieldError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(detail->fieldByName("memo")->asString(), "4");
        EXPECT_DOUBLE_EQ(detail->fieldByName("share")->asFloat(), 2.5);
    }
}

// An operand not typed yet divides by nothing: the formula waits for it, refusing nothing
// and keeping what was typed, whichever field comes first. A zero that was typed is refused.
// An operand emptied later empties the result: a kept old value would be saved as if true.
TEST_F(FormulaTest, ADivisionWaitsForAnOperandNotTypedYet)
{
    formula("price", "&amount&/&qty&");
    formula("unit", "(select &amount&/&qty& as p)|unit");
    struct Step {
        const char* field;
        const char* typed;
        bool refused;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* amount;
        const char* qty;
        const char* price; // "" while not computed
    };
    const Case cases[] = {
        {"amount first", {{"amount", "10", false}, {"qty", "4", false}}, "10", "4", "2.5"},
        {"qty first", {{"qty", "4", false}, {"amount", "10", false}}, "10", "4", "2.5"},
        {"amount alone", {{"amount", "10", false}}, "10", "", ""},
        {"zero after amount", {{"amount", "10", false}, {"qty", "0", true}}, "10", "", ""},
        {"zero first", {{"qty", "0", true}, {"amount", "10", false}}, "10", "", ""},
        {"zero typed over a quantity", {{"qty", "4", false}, {"amount", "10", false}, {"qty", "0", true}}, "10", "4", "2.5"},
        // An operand emptied after the result was computed empties the result, either operand.
        {"qty cleared", {{"amount", "10", false}, {"qty", "4", false}, {"qty", "", false}}, "10", "", ""},
        {"amount cleared", {{"amount", "10", false}, {"qty", "4", false}, {"amount", "", false}}, "", "4", ""},
        {"qty cleared, typed again", {{"amount", "10", false}, {"qty", "4", false}, {"qty", "", false}, {"qty", "5", false}},
         "10", "5", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        detail = record({{"amount", FieldType::Double}, {"qty", FieldType::Double}, {"price", FieldType::Double},
                         {"unit", FieldType::Double}},
                        1);
        for (const Step& st : c.steps) {
            bool refused = false;
            try {
                detail->fieldByName(st.field)->setAsString(st.typed);
            } catch (const FieldError& e) {
                refused = true;
                EXPECT_TRUE(e.message().contains("&amount&/&qty&")) << qPrintable(e.message());
            }
            EXPECT_EQ(refused, st.refused) << st.field << " " << st.typed;
        }
        EXPECT_EQ(detail->fieldByName("amount")->asString(), c.amount);
        EXPECT_EQ(detail->fieldByName("qty")->asString(), c.qty);
        EXPECT_EQ(detail->fieldByName("price")->asString(), c.price);
        EXPECT_EQ(detail->fieldByName("unit")->asString(), c.price);
        EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('|'));
    }
}

// The rewritten division, evaluated by SQLite through the dialect adapter: what binds
// tighter than '/' stays with its divisor, and text that only looks like a division is no
// division.
TEST_F(FormulaTest, RealDivisionKeepsTheGrammarsGrouping)
{
    const struct {
        const char* expr;
        double value;
    } cases[] = {
        {"10/4", 2.5},
        {"270*12/150", 21.6},
        {"7/2/2", 1.75},
        {"1+9/2*2", 10},
        {"-9/-2", 4.5},
        {"9/(1+1)", 4.5},
        {"9/abs(-2)", 4.5},
        {"9 / case when 1 then 2 else 3 end + 1", 5.5},
        {"9/(select 2)", 4.5},
        {"(9/2)/(3/2)", 3},
        {"9/2 || ''", 4.5},
        {"9/'2'", 4.5},
        {"9/.5", 18},
        {"9/2e0", 4.5},
        {"9/cast('2' as integer)", 4.5},
        {"9 /* 1/0 */ / 2", 4.5},
        {"length('1/0') / 2", 1.5},
        {"length(#2024/01/02#)/4", 2.5},
    };
    for (const auto& c : cases) {
        const QString sql = QStringLiteral("select ") + realDivision(QString::fromUtf8(c.expr));
        EXPECT_DOUBLE_EQ(db.conn().scalar(sql).toDouble(), c.value) << c.expr << " -> " << qPrintable(sql);
    }
    EXPECT_TRUE(db.conn().scalar(QStringLiteral("select ") + realDivision("9/null")).isNull());
    for (const char* zero : {"1/0", "1/(2-2)", "1/'0'", "1/0.0", "(1/2)/(0/5)"})
        EXPECT_THROW(db.conn().scalar(QStringLiteral("select ") + realDivision(QString::fromUtf8(zero))), DbError)
            << zero;
}
