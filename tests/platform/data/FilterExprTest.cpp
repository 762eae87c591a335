// Record filters written as text: the texts the windows write, nulls, case, prefixes,
// like, syntax errors and unknown fields.
#include "platform/data/FilterExpr.h"
#include "platform/db/Errors.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

using zx::FilterExpr;

namespace {

// One record: field names as the dataset holds them, looked up without regard to case.
using Row = QList<QPair<QString, QVariant>>;

// Scans the row in order and returns the value of the first field whose name equals the asked name
// regardless of case, so "VISIBLE" in a row answers a lookup of "visible". A name not in the row
// throws zx::FieldError, which lets the tests check that unknown fields reach the caller.
QVariant lookup(const Row& row, const QString& name)
{
    for (const auto& [field, value] : row)
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    throw zx::FieldError(QStringLiteral("no field %1").arg(name));
}

// Parses the text afresh on every call and hands matches a resolver bound to this row, so each
// case exercises parsing and evaluation together.
bool eval(const QString& text, const Row& row)
{
    return FilterExpr::parse(text).matches([&](const QString& n) { return lookup(row, n); });
}

// A default-constructed QVariant is invalid, and the cases use it as a database null. Several
// cases show the rules: null matches "=0" and "=''", but not "=1" or "<>''".
const QVariant null;

// One table entry: the filter text as UTF-8, the record it is evaluated against, and whether it
// should match.
struct Case {
    const char* text;
    Row row;
    bool expected;
};

// The gfield filters.
const Case kDefinitionCases[] = {
    {"(visible=1) and (headflag=0)", {{"visible", 1}, {"headflag", 0}}, true},
    {"(visible=1) and (headflag=0)", {{"visible", 1}, {"headflag", 1}}, false},
    {"(visible=1) and (headflag=0)", {{"visible", "1"}, {"headflag", null}}, true},
    {"(visible=1) and (headflag=0)", {{"visible", 0}, {"headflag", 0}}, false},
    {"(visible=1) and (headflag=1)", {{"VISIBLE", 1}, {"HeadFlag", 1}}, true},
    {"(dataLink=1) and (headflag=0)", {{"datalink", 1}, {"headflag", 0}}, true},
    {"(dataLink=1) and (headflag=0)", {{"datalink", null}, {"headflag", 0}}, false},
    {"(initvalue<>'') and (headflag=0)", {{"initValue", "@day"}, {"headflag", 0}}, true},
    {"(initvalue<>'') and (headflag=0)", {{"initValue", null}, {"headflag", 0}}, false},
    {"(initvalue<>'') and (headflag=0)", {{"initValue", ""}, {"headflag", 0}}, false},
    {"(initvalue<>'') and (headflag=0)", {{"initValue", "0"}, {"headflag", 0}}, true},
    {"(keyinput=1) and (headflag=1)", {{"keyinput", 1}, {"headflag", 1}}, true},
    {"(keyinput=1) and (headflag=1)", {{"keyinput", 1}, {"headflag", 0}}, false},
    {" (calcuField=1) and (formula like '%&price&%') and (fieldid<>'price') ",
     {{"calcufield", 1}, {"formula", "&qty&*&PRICE&"}, {"fieldid", "amount"}}, true},
    {" (calcuField=1) and (formula like '%&price&%') and (fieldid<>'price') ",
     {{"calcufield", 1}, {"formula", "&qty&*&price&"}, {"fieldid", "Price"}}, false},
    {" (calcuField=1) and (formula like '%&price&%') and (fieldid<>'price') ",
     {{"calcufield", 1}, {"formula", "&qty&*&priced&"}, {"fieldid", "amount"}}, false},
    {" (calcuField=1) and (formula like '%&price&%') and (fieldid<>'price') ",
     {{"calcufield", 1}, {"formula", null}, {"fieldid", "amount"}}, false},
    {"headflag=0 and visible=1 and readonly=0", {{"headflag", 0}, {"visible", 1}, {"readonly", null}}, true},
    {"headflag=0 and visible=1 and readonly=0", {{"headflag", 0}, {"visible", 1}, {"readonly", 1}}, false},
    {"StatisID ='x'", {{"statisid", "X"}}, true},
    {"StatisID ='x'", {{"statisid", "x2"}}, false},
};

// The record filters of the lists and documents.
const Case kRecordCases[] = {
    {"formid=2001", {{"formid", 2001}}, true},
    {"formid=2001", {{"formid", "2001"}}, true},
    {"formid=2001", {{"formid", 2001.0}}, true},
    {"formid=2001", {{"formid", 2002}}, false},
    {"rowid='ABC123'", {{"rowid", "ABC123"}}, true},
    {"rowid='ABC123'", {{"rowid", "abc123"}}, true},
    {"rowid='ABC123'", {{"rowid", "ABC1234"}}, false},
    {"rowid=''", {{"rowid", null}}, true},
    {" ( docstatus = 0 ) or (  docstatus = 1)", {{"docstatus", 1}}, true},
    {" ( docstatus = 0 ) or (  docstatus = 1)", {{"docstatus", 2}}, false},
    {" ( docstatus = 0 ) or (  docstatus = 1)", {{"docstatus", null}}, true},
    {"docstatus < 0", {{"docstatus", -1}}, true},
    {"docstatus < 0", {{"docstatus", 0}}, false},
    {"docstatus < 0", {{"docstatus", "-5"}}, true},
    {"docstatus > 1", {{"docstatus", 2}}, true},
    {"treecontrol ='000001*'", {{"treecontrol", "000001"}}, true},
    {"treecontrol ='000001*'", {{"treecontrol", "000001000002"}}, true},
    {"treecontrol ='000001*'", {{"treecontrol", "00000"}}, false},
    {"treecontrol ='000001*'", {{"treecontrol", "000002000001"}}, false},
    {"treecontrol ='ab*'", {{"treecontrol", "ABC"}}, true},
    {"treecontrol <> '000001*'", {{"treecontrol", "000001003"}}, false},
    {"treecontrol like '000001%'", {{"treecontrol", "000001"}}, true},
    {"treecontrol like '000001%'", {{"treecontrol", "000001000002"}}, true},
    {"treecontrol like '000001%'", {{"treecontrol", "100000100"}}, false},
    {"1=1", {}, true},
    {"1=2", {}, false},
};

// The rest of the grammar.
const Case kGrammarCases[] = {
    {"not (visible=1)", {{"visible", 0}}, true},
    {"not visible=1 and headflag=0", {{"visible", 1}, {"headflag", 0}}, false},
    {"a=1 or b=1 and c=1", {{"a", 1}, {"b", 0}, {"c", 0}}, true},
    {"(a=1 or b=1) and c=1", {{"a", 1}, {"b", 0}, {"c", 0}}, false},
    {"2001 = formid", {{"formid", 2001}}, true},
    {"'000001*' = treecontrol", {{"treecontrol", "0000012"}}, true},
    {"amount > -1.5", {{"amount", -1}}, true},
    {"amount >= +2.50", {{"amount", "2.5"}}, true},
    {"amount <= .5", {{"amount", 0.5}}, true},
    {"price = 1.5", {{"price", "1.50"}}, true},
    {"a <> b", {{"a", "x"}, {"b", "X"}}, false},
    {"a = b", {{"a", null}, {"b", null}}, true},
    {"name = 'O''Brien'", {{"name", "o'brien"}}, true},
    {"name < 'b'", {{"name", "Apple"}}, true},
    {"name > 'b'", {{"name", "Apple"}}, false},
    {"code = 10", {{"code", "abc"}}, false},
    {"headflag=0", {{"headflag", ""}}, true},
    {"qty <> ''", {{"qty", 0}}, true},
    {"code like 'A_C'", {{"code", "abc"}}, true},
    {"code like 'A_C'", {{"code", "abbc"}}, false},
    {"code like '%'", {{"code", null}}, true},
    {"code not like 'a%'", {{"code", "ba"}}, true},
    {"code like '%b%c'", {{"code", "abxbbc"}}, true},
    {"name like '%物业%'", {{"name", "小区物业费"}}, true},
    {"qty like '1.5%'", {{"qty", 1.5}}, true},
    {"x is null", {{"x", null}}, true},
    {"x is null", {{"x", ""}}, false},
    {"x IS NOT NULL", {{"x", 0}}, true},
    {"x in (1, 2, 3)", {{"x", 2}}, true},
    {"x in (1, 2, 3)", {{"x", 4}}, false},
    {"x not in ('a', 'b')", {{"x", "B"}}, false},
    {"x in ('p*')", {{"x", "pq"}}, true},
    {"docdate >= '2024-05-01'", {{"docdate", QDateTime(QDate(2024, 5, 1), QTime(10, 0))}}, true},
    {"docdate >= '2024-05-01'", {{"docdate", QDate(2024, 4, 30)}}, false},
    {"docdate = '2024-05-01'", {{"docdate", QDate(2024, 5, 1)}}, true},
    {"docdate = '2024-5-1 10:00:00'", {{"docdate", QDateTime(QDate(2024, 5, 1), QTime(10, 0))}}, true},
    {"docdate like '2024-05%'", {{"docdate", QDateTime(QDate(2024, 5, 3), QTime(8, 0))}}, true},
    {"docdate = '2024-05-01 10:00:00'", {{"docdate", "2024-05-01 10:00:00"}}, true},
};

// EXPECT_EQ rather than ASSERT_EQ keeps the loop going after a mismatch, so one run reports every
// failing case.
void runCases(const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c) {
        // Attaches the filter text to any failure, since the row and result alone do not say which
        // entry broke.
        SCOPED_TRACE(c->text);
        // fromUtf8 is needed because some texts, such as the like pattern with Chinese characters,
        // are not ASCII.
        EXPECT_EQ(eval(QString::fromUtf8(c->text), c->row), c->expected);
    }
}

} // namespace

TEST(FilterExpr, DefinitionFilters)
{
    runCases(std::begin(kDefinitionCases), std::end(kDefinitionCases));
}

TEST(FilterExpr, RecordFilters)
{
    runCases(std::begin(kRecordCases), std::end(kRecordCases));
}

TEST(FilterExpr, Grammar)
{
    runCases(std::begin(kGrammarCases), std::end(kGrammarCases));
}

TEST(FilterExpr, ParsedOnceEvaluatedPerRow)
{
    // The filter is parsed once and then evaluated against several rows through a copy. This shows
    // that a copied FilterExpr evaluates the same as the one it was parsed into.
    const FilterExpr f = FilterExpr::parse(QStringLiteral("(visible=1) and (headflag=0)"));
    const FilterExpr copy = f;
    const QList<Row> rows = {
        {{"visible", 1}, {"headflag", 0}},
        {{"visible", 1}, {"headflag", 1}},
        {{"visible", 0}, {"headflag", 0}},
        {{"visible", 1}, {"headflag", null}},
    };
    QList<bool> got;
    // Each row gets its own resolver lambda capturing that row. The fourth row's null headflag
    // still satisfies headflag=0, so it matches.
    for (const Row& r : rows)
        got.append(copy.matches([&](const QString& n) { return lookup(r, n); }));
    EXPECT_EQ(got, (QList<bool>{true, false, false, true}));
}

TEST(FilterExpr, BlankTextIsEmptyAndMatchesEverything)
{
    // Covers both a null QString and a whitespace-only string. Both must parse to an empty filter
    // rather than a syntax error.
    for (const QString& text : {QString(), QStringLiteral("   ")}) {
        const FilterExpr f = FilterExpr::parse(text);
        EXPECT_TRUE(f.isEmpty());
        EXPECT_TRUE(f.fieldNames().isEmpty());
        // The resolver throws for any name, so a pass proves an empty filter matches without
        // reading a single field.
        EXPECT_TRUE(f.matches([](const QString& n) -> QVariant { throw zx::FieldError(n); }));
    }
    EXPECT_TRUE(FilterExpr().isEmpty());
    // "1=1" names no fields, yet it still counts as a non-empty filter. Emptiness therefore
    // depends on there being an expression, not on there being field references.
    EXPECT_FALSE(FilterExpr::parse(QStringLiteral("1=1")).isEmpty());
}

TEST(FilterExpr, FieldNamesFirstSpellingInOrder)
{
    // Names keep the spelling they have in the text ("calcuField", not the lower-case form) and
    // appear in order of first use.
    EXPECT_EQ(FilterExpr::parse(QStringLiteral(
                  " (calcuField=1) and (formula like '%&price&%') and (fieldid<>'price') ")).fieldNames(),
              (QStringList{"calcuField", "formula", "fieldid"}));
    // "A" is dropped as a case-insensitive repeat of "a". "b" counts even on the right of a
    // comparison, and so does the bare "c" inside an in-list, while the quoted 'd' is a literal
    // and adds nothing.
    EXPECT_EQ(FilterExpr::parse(QStringLiteral("a=1 or A=2 or 3 = b or b in (c, 'd')")).fieldNames(),
              (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(FilterExpr::parse(QStringLiteral("1=1")).fieldNames().isEmpty());
}

TEST(FilterExpr, SyntaxErrorsThrow)
{
    // Each entry must fail while parsing, not during evaluation. This covers unbalanced
    // parentheses, an unterminated string, "==", a dangling operator, an identifier starting with
    // digits, two comparisons with no connective, and an empty group.
    const char* bad[] = {
        "visible=",        "(visible=1",      "visible=1)",    "visible 1",     "name = 'abc",
        "a = 1 and",       "a == 1",          "x is 1",        "x in 1",        "x in (1, 2",
        "a = #",           "and",             "12abc = 1",     "a = 1 b = 2",   "()",
        "not",             "a like",          "- = 1",         "a = 1 or or b = 1",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // Only parse is called here, so the error must come from parsing alone with no row
        // involved.
        EXPECT_THROW(FilterExpr::parse(QString::fromUtf8(text)), zx::Error);
    }
}

TEST(FilterExpr, SyntaxErrorNamesThePlaceAndTheText)
{
    // FAIL returns from the test if parse unexpectedly succeeds, so the catch block only runs on a
    // thrown error.
    try {
        FilterExpr::parse(QStringLiteral("(visible=1"));
        FAIL() << "no error";
    } catch (const zx::Error& e) {
        // The text is ten characters long, so the position the message must name is 11, just past
        // the end, where the closing parenthesis was expected.
        EXPECT_TRUE(e.message().contains(QStringLiteral("第11个字符"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("(visible=1"))) << e.what();
    }
}

TEST(FilterExpr, UnknownFieldErrorReachesTheCaller)
{
    const Row row = {{"visible", 1}};
    // An unknown field in a compared operand is not swallowed as false; the resolver's exception
    // propagates through matches.
    EXPECT_THROW(eval(QStringLiteral("nosuch=1"), row), zx::FieldError);
    EXPECT_THROW(eval(QStringLiteral("visible=1 and nosuch=1"), row), zx::FieldError);
    // and / or read only the fields they need.
    EXPECT_FALSE(eval(QStringLiteral("visible=0 and nosuch=1"), row));
    // The left side is already true, so the right side is never evaluated and the unknown field is
    // never looked up.
    EXPECT_TRUE(eval(QStringLiteral("1=1 or nosuch=1"), row));
}

// Nesting deep enough to exhaust the stack is refused with a message naming the text.
TEST(FilterExpr, DeepNestingIsRefusedNamingTheText)
{
    const Row row{{"a", 1}};
    // Three texts go deep enough to exhaust the stack: 20000 balanced parentheses, 50000 "not "
    // prefixes, and 20000 opening parentheses that are never closed. The third must still be
    // reported as too deep, rather than as a missing parenthesis, so depth is refused before the
    // end of the text is reached.
    for (const QString& text : {QString(20000, u'(') + "a=1" + QString(20000, u')'),
                                QString("not ").repeated(50000) + "a=1", QString(20000, u'(') + "a=1"}) {
        try {
            FilterExpr::parse(text);
            // ADD_FAILURE rather than FAIL, so the loop still tries the remaining texts. Only the
            // first 20 characters are printed to keep the output short.
            ADD_FAILURE() << text.left(20).toStdString();
        } catch (const zx::Error& e) {
            EXPECT_TRUE(e.message().contains("嵌套太深")) << e.message().left(80).toStdString();
            // The message must quote the start of the offending text; 40 characters are enough to
            // check it without comparing the whole 40000-character input.
            EXPECT_TRUE(e.message().contains(text.left(40))) << e.message().left(80).toStdString();
        }
    }
    // Moderate depth must still be accepted: 100 parentheses around a double negation, which
    // cancels and leaves a=1 true.
    EXPECT_TRUE(eval(QString(100, u'(') + "not not a=1" + QString(100, u')'), row));
    // 200 "not " prefixes are an even count, so they cancel and the row with a=1 still matches.
    EXPECT_TRUE(eval(QString("not ").repeated(200) + "a=1", row));
}
