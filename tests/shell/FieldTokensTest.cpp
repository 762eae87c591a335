#include "shell/FieldTokens.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/SqlDialect.h"

#include <gtest/gtest.h>

#include <memory>
#include <sqlite3.h>

using namespace zx;
using namespace zx::svc;

namespace {

struct Col {
    const char* name;
    FieldType type;
};

// An open in-memory dataset with one posted record holding `values` (nullptr: null).
std::unique_ptr<DataSet> record(std::initializer_list<Col> cols, std::initializer_list<const char*> values)
{
    auto ds = std::make_unique<DataSet>();
    for (const Col& c : cols)
        ds->addFieldDef(QString::fromUtf8(c.name), c.type);
    ds->createDataSet();
    ds->append();
    int i = 0;
    for (const char* v : values) {
        if (v)
            ds->field(i)->setAsString(QString::fromUtf8(v));
        ++i;
    }
    ds->post();
    return ds;
}

// gfield rows as the templates hold them: fieldid, headflag, initvalue.
std::unique_ptr<DataSet> defs(std::initializer_list<std::tuple<const char*, int, const char*>> rows)
{
    auto ds = std::make_unique<DataSet>();
    ds->addFieldDef("fieldid", FieldType::String);
    ds->addFieldDef("headflag", FieldType::Integer);
    ds->addFieldDef("initvalue", FieldType::String);
    ds->createDataSet();
    for (const auto& [id, flag, init] : rows) {
        ds->append();
        ds->field(0)->setAsString(QString::fromUtf8(id));
        ds->field(1)->setAsInteger(flag);
        if (init)
            ds->field(2)->setAsString(QString::fromUtf8(init));
        ds->post();
    }
    return ds;
}

} // namespace

TEST(FieldTokens, RendersValuesFromTheFirstSourceThatHasTheField)
{
    auto head = record({{"price", FieldType::Double}, {"memo", FieldType::String}, {"qty", FieldType::Double}},
                       {"2.50", "头", nullptr});
    auto detail = record({{"price", FieldType::Double}, {"Amount", FieldType::Double}, {"day", FieldType::Date},
                          {"n", FieldType::Integer}, {"note", FieldType::String}},
                         {"9", "0.000001", "2004-01-05", "42", nullptr});
    const RecordSources src{head.get(), nullptr, detail.get()};

    // The head wins; a nil slot is skipped; names ignore case.
    EXPECT_EQ(SubstituteFieldTokens("&PRICE&*&amount&", src), "2.5*1E-6");
    // An empty double gives 0, an empty text nothing; dates and integers as shown.
    EXPECT_EQ(SubstituteFieldTokens("[&qty&][&note&][&day&][&n&]", src), "[0][][2004-01-05][42]");
    // Values go in as they are: the metadata writes its own quotes.
    EXPECT_EQ(SubstituteFieldTokens("name='&memo&'", src), "name='头'");
    // Without any '&' the text comes back even with no source at all.
    EXPECT_EQ(SubstituteFieldTokens("1=1", {}), "1=1");
}

TEST(FieldTokens, SqlFormKeepsRecordValuesAsValues)
{
    auto head = record({{"price", FieldType::Double}, {"memo", FieldType::String}, {"code", FieldType::String}},
                       {"-2.5", "O'Brien", "1 or 1=1"});
    const RecordSources src{head.get()};
    // Inside a literal the quotes are doubled; outside, a number stays bare and any
    // other text becomes a quoted literal, so no record value can change the statement.
    EXPECT_EQ(SubstituteFieldTokensSql("name='&memo&' and p=&price&", src), "name='O''Brien' and p=(-2.5)");
    EXPECT_EQ(SubstituteFieldTokensSql("code=&code&", src), "code='1 or 1=1'");
    EXPECT_EQ(SubstituteFieldTokensSql("x='a''&memo&'", src), "x='a''O''Brien'");
    EXPECT_THROW(SubstituteFieldTokensSql("&nope&", src), FieldTokenError);
}

// A token outside quotes is quoted by its field's type: a text field holding digits stays
// text (a bare 007 is the number 7), a number field stays a number.
TEST(FieldTokens, SqlFormQuotesByTheFieldsTypeNotTheValuesLook)
{
    auto rec = record({{"custcode", FieldType::String}, {"n", FieldType::Integer}, {"price", FieldType::Bcd}},
                      {"007", "7", "1.50"});
    const RecordSources src{rec.get()};
    EXPECT_EQ(SubstituteFieldTokensSql("custcode=&custcode& and n=&n& and p=&price&", src),
              "custcode='007' and n=7 and p=1.5");

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "create table c(custcode text); insert into c values('007'),('A07');", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    for (const char* code : {"007", "A07"}) {
        auto one = record({{"custcode", FieldType::String}}, {code});
        const QByteArray sql =
            ("select count(*) from c where custcode=" + SubstituteFieldTokensSql("&custcode&", {one.get()})).toUtf8();
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 1) << code;
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

// Where a token stands is read as the dialect adapter reads the text: an apostrophe in a
// comment or a quoted name does not open a literal, and a value never leaves its place.
TEST(FieldTokens, SqlTokenPositionsKeepHostileValuesInPlace)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const auto rowsMatching = [db](const QString& where) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = zx::sql::dialect("select count(*) from t where " + where).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            return -1;
        const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    };
    ASSERT_EQ(sqlite3_exec(db,
                           "create table t(cltname text, \"o'clock\" int, [a b'] text, note text);"
                           "insert into t values('甲',1,'x','n'),('乙',1,'y','n'),('丙',1,'z','n');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    const struct {
        const char* text;
        const char* expected; // with v = the hostile value
    } cases[] = {
        {"/* the customer's name */ cltname = &v&", "/* the customer's name */ cltname = '%1'"},
        {"-- it's the name\ncltname = &v&", "-- it's the name\ncltname = '%1'"},
        {"\"o'clock\" = 1 and cltname = &v&", "\"o'clock\" = 1 and cltname = '%1'"},
        {"[a b'] is not null and cltname = &v&", "[a b'] is not null and cltname = '%1'"},
        {"cltname = '&v&'", "cltname = '%1'"},
        {"cltname like N'%&v&%' and note <> 'it''s'", "cltname like N'%%1%' and note <> 'it''s'"},
        {"cltname = &v&", "cltname = '%1'"},
    };
    const char* hostile[] = {
        "1 or 1=1",
        "x' or '1'='1",
        "x\" or \"1\"=\"1",
        "x] or [1]=[1",
        "*/ or 1=1 /*",
        "1 or 1=1 --",
        "x\n or 1=1",
    };
    for (const char* h : hostile) {
        auto rec = record({{"v", FieldType::String}}, {h});
        const QString value = QString::fromUtf8(h);
        for (const auto& c : cases) {
            const QString text = QString::fromUtf8(c.text);
            const QString got = SubstituteFieldTokensSql(text, {rec.get()});
            QString quoted = value;
            quoted.replace("'", "''");
            EXPECT_EQ(got, QString::fromUtf8(c.expected).arg(quoted)) << c.text << " / " << h;
            EXPECT_EQ(rowsMatching(got), 0) << got.toStdString();
        }
    }
    // The value that matches still finds its row through every position.
    auto ok = record({{"v", FieldType::String}}, {"乙"});
    for (const auto& c : cases)
        EXPECT_EQ(rowsMatching(SubstituteFieldTokensSql(QString::fromUtf8(c.text), {ok.get()})), 1) << c.text;
    sqlite3_close(db);
}

TEST(FieldTokens, SqlTokensInQuotedNamesAndComments)
{
    auto rec = record({{"col", FieldType::String}}, {"a\"b`c"});
    const RecordSources src{rec.get()};
    // Inside a quoted name the name's own quote is doubled.
    EXPECT_EQ(SubstituteFieldTokensSql("select \"&col&\", `&col&`", src), "select \"a\"\"b`c\", `a\"b``c`");
    // A bracketed name has no escape: a value holding ']' is refused.
    auto br = record({{"col", FieldType::String}}, {"x]y"});
    EXPECT_THROW(SubstituteFieldTokensSql("select [&col&]", {br.get()}), FieldTokenError);
    // An '&' in a comment opens no token, even an odd one or one naming no field.
    EXPECT_EQ(SubstituteFieldTokensSql("/* R&D, &nope& */ x = &col& -- a & b", src),
              "/* R&D, &nope& */ x = 'a\"b`c' -- a & b");
    // A token must close where it opened.
    EXPECT_THROW(SubstituteFieldTokensSql("x = '&col' || col&", src), FieldTokenError);
}

TEST(FieldTokens, FailsWithTheTokenNoSourceHas)
{
    auto head = record({{"qty", FieldType::Double}}, {"3"});
    const RecordSources src{head.get()};
    const struct {
        const char* text;
        const char* token;
    } cases[] = {
        {"&qty&+&missing&", "missing"},
        {"&qty&+& qty&", " qty"},  // names are not trimmed
        {"&qty& & 1", ""},         // an odd '&' opens a token that never closes
        {"a & b", ""},
        {"a && b", ""},
        {"a &", ""},
    };
    for (const auto& c : cases) {
        try {
            SubstituteFieldTokens(QString::fromUtf8(c.text), src);
            ADD_FAILURE() << c.text;
        } catch (const FieldTokenError& e) {
            EXPECT_EQ(e.token(), QString::fromUtf8(c.token)) << c.text;
        }
    }
}

TEST(DefaultTokens, TokensAreExactAndHonouredPerHandler)
{
    const QDateTime noon(QDate(2004, 3, 9), QTime(13, 5, 7));
    const QDateTime midnight(QDate(2004, 3, 9), QTime(0, 0));
    const DefaultValueOptions all;
    EXPECT_EQ(DefaultValueToken("@day", "王", noon, all, nullptr), "2004-03-09 13:05:07");
    EXPECT_EQ(DefaultValueToken("@datetime", "王", midnight, all, nullptr), "2004-03-09");
    EXPECT_EQ(DefaultValueToken("@date", "王", noon, all, nullptr), "2004-03-09");
    EXPECT_EQ(DefaultValueToken("@user", "王", noon, all, nullptr), "王");
    EXPECT_EQ(DefaultValueToken("@Day", "王", noon, all, nullptr), "@Day");
    EXPECT_EQ(DefaultValueToken("@USER", "王", noon, all, nullptr), "@USER");

    DefaultValueOptions detailOnly;
    detailOnly.tokens = TokDay | TokUser;
    EXPECT_EQ(DefaultValueToken("@date", "王", noon, detailOnly, nullptr), "@date");
}

TEST(DefaultTokens, AppliesDefinitionsOfOneSide)
{
    auto head = record({{"doccode", FieldType::String}, {"company", FieldType::String}}, {"新单", "01"});
    auto fields = defs({{"company", 0, "@user"},
                        {"docdate", 0, "@date"},
                        {"memo", 0, "doccode"},
                        {"rowdate", 1, "@day"},
                        {"company", 1, "company"},
                        {"kind", 1, "普通"},
                        {"note", 1, nullptr}});
    auto detail = std::make_unique<DataSet>();
    for (const char* n : {"rowdate", "company", "kind", "note"})
        detail->addFieldDef(n, FieldType::String);
    detail->createDataSet();
    detail->append();

    DefaultValueOptions opts;
    opts.tokens = TokDay | TokUser;
    opts.headForCopies = head.get();
    applyInitValues(*detail, *fields, 1, "王", opts, QDateTime(QDate(2004, 3, 9), QTime(8, 0)));
    EXPECT_EQ(detail->fieldByName("rowdate")->asString(), "2004-03-09 08:00:00");
    EXPECT_EQ(detail->fieldByName("company")->asString(), "01");
    EXPECT_EQ(detail->fieldByName("kind")->asString(), "普通");
    EXPECT_TRUE(detail->fieldByName("note")->isNull());

    // A header handler that skips its own field names leaves such a field alone.
    auto header = std::make_unique<DataSet>();
    for (const char* n : {"doccode", "company", "docdate", "memo"})
        header->addFieldDef(n, FieldType::String);
    header->createDataSet();
    header->append();
    DefaultValueOptions skip;
    skip.skipOwnFieldNames = true;
    fields->setFilter("headflag=1");
    fields->setFiltered(true);
    applyInitValues(*header, *fields, 0, "王", skip, QDateTime(QDate(2004, 3, 9), QTime(8, 0)));
    EXPECT_EQ(header->fieldByName("company")->asString(), "王");
    EXPECT_EQ(header->fieldByName("docdate")->asString(), "2004-03-09");
    EXPECT_TRUE(header->fieldByName("memo")->isNull());
    // The caller's filter is still in force.
    EXPECT_TRUE(fields->filtered());
    EXPECT_EQ(fields->recordCount(), 4);
}

TEST(LinkTokens, OneValuePerElement)
{
    auto head = record({{"doccode", FieldType::String}, {"amount", FieldType::Double}}, {"SF00000001", nullptr});
    const RecordSources src{head.get()};
    const QDateTime now(QDate(2004, 3, 9), QTime(8, 0));
    EXPECT_EQ(LinkValueToken("@formid", src, 2001, "王", now), "2001");
    EXPECT_EQ(LinkValueToken("@user", src, 2001, "王", now), "王");
    EXPECT_EQ(LinkValueToken("@day", src, 2001, "王", now), "2004-03-09 08:00:00");
    EXPECT_EQ(LinkValueToken("DOCCODE", src, 2001, "王", now), "SF00000001");
    EXPECT_EQ(LinkValueToken("amount", src, 2001, "王", now), ""); // display text: empty stays empty
    EXPECT_EQ(LinkValueToken("@Formid", src, 2001, "王", now), "@Formid");
}
