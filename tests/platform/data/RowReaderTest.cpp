// The reader of a query's rows in packets, and the fetcher that holds it for a dataset, on
// their own: whatever the packet size, the rows come once each and in the order asked
// for, also where the sort keys repeat or are null; the packets of one reading show the
// source as it stood at its first packet, whatever another program saves meanwhile (a
// table only this connection sees is read as it stands, and a row the dataset wrote itself
// does not come again).
#include "platform/data/DataRow.h"
#include "platform/data/RowFetcher.h"
#include "platform/data/RowStore.h"
#include "support/TestDb.h"

#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace zx;

namespace {

// Ten rows: k repeats and is null twice, n is null where k is not and repeats too.
struct Reading : ::testing::Test {
    test::TestDb db;
    void SetUp() override
    {
        db.run(QStringLiteral(
            "create table t (id integer primary key, k text, n integer);"
            "insert into t (id, k, n) values (1, 'b', 3), (2, 'a', null), (3, 'b', 1), (4, null, 2), (5, 'c', null),"
            " (6, 'a', 3), (7, null, 1), (8, 'b', 2), (9, 'c', 3), (10, 'a', null);"));
    }
    std::unique_ptr<RowReader> reader(std::vector<RowReader::SortTerm> order, const QString& from = QStringLiteral("t"))
    {
        return std::make_unique<RowReader>(db.conn(), QStringLiteral("select * from ") + from, QVariantList(),
                                           QVariantMap(), std::move(order), std::make_shared<CellPool>());
    }
    // The ids of the rows in the order SQL gives them: the sort, then the id.
    QList<int> expected(const QString& orderBy)
    {
        QList<int> out;
        for (const QString& id : db.stored(QStringLiteral("select id from t order by ") + orderBy + QStringLiteral(", id")))
            out << id.toInt();
        return out;
    }
    static int idOf(const DataRow& r) { return r.cur[0].toVariant().toInt(); }
    // The sort keys of those rows, row by row ("-" for null).
    QStringList keysOf(const QList<int>& ids, const std::vector<RowReader::SortTerm>& order)
    {
        QStringList out;
        for (int id : ids) {
            QStringList key;
            for (const RowReader::SortTerm& t : order)
                key << db.stored(QStringLiteral("select coalesce(%1, '-') from t where id = %2").arg(t.name).arg(id));
            out << key.join(QLatin1Char('/'));
        }
        return out;
    }
};

struct OrderCase {
    const char* name;
    std::vector<RowReader::SortTerm> order;
    const char* orderBy;  // the same order in SQL
};

// Reads every row in packets of each size: each row once, the keys in SQL's order.
void expectEveryRowOnceInOrder(Reading& t, const OrderCase& c)
{
    for (const int packet : {1, 2, 3, 4, 9, 10, 11, 0}) {
        SCOPED_TRACE(std::string(c.name) + ", packets of " + std::to_string(packet));
        auto r = t.reader(c.order);
        QList<int> ids;
        for (int round = 0; round < 20 && !r->atEnd(); ++round) {
            const auto rows = r->next(packet);
            if (packet > 0 && r->paged()) {
                EXPECT_LE(int(rows.size()), packet);
            }
            for (const auto& row : rows)
                ids << Reading::idOf(*row);
        }
        ASSERT_TRUE(r->atEnd());
        if (packet == 1 || packet == 3) {
            EXPECT_TRUE(r->paged());
        }
        const QList<int> all = t.expected(QString::fromLatin1(c.orderBy));
        EXPECT_EQ(QSet<int>(ids.begin(), ids.end()).size(), ids.size()) << "a row came twice";
        EXPECT_EQ(ids.size(), all.size()) << "a row missing";
        EXPECT_EQ(QSet<int>(ids.begin(), ids.end()), QSet<int>(all.begin(), all.end()));
        // Ties may come in either order of their ids; the keys come in SQL's order.
        if (r->ordered()) {
            EXPECT_EQ(t.keysOf(ids, c.order), t.keysOf(all, c.order));
        }
    }
}

TEST_F(Reading, EveryPacketSizeGivesEachRowOnceInTheOrderAsked)
{
    const OrderCase cases[] = {
        {"repeated keys with nulls", {{QStringLiteral("k")}}, "k"},
        {"downwards", {{QStringLiteral("k"), true}}, "k desc"},
        {"numbers with nulls", {{QStringLiteral("n")}}, "n"},
        {"two fields", {{QStringLiteral("k")}, {QStringLiteral("n")}}, "k, n"},
        {"two fields downwards", {{QStringLiteral("n"), true}, {QStringLiteral("k"), true}}, "n desc, k desc"},
    };
    for (const OrderCase& c : cases)
        expectEveryRowOnceInOrder(*this, c);
}

// After a row whose downward sort field is null, where that field is not the first, the
// condition of the next packet once kept the values bound for the fields before it though it
// dropped their terms: the values that followed bound one place off and rows were never read
// (here the second ('a', null) row).
TEST_F(Reading, ANullInALaterDownwardFieldLosesNoRow)
{
    expectEveryRowOnceInOrder(*this, {"then downwards with nulls", {{QStringLiteral("k")}, {QStringLiteral("n"), true}},
                                      "k, n desc"});
}

// A temporary table is this connection's alone, so it is read as it stands. Between packets
// a row is written ahead of the place read so far and another behind it: the one ahead
// comes in a later packet, the one behind does not. A row the dataset wrote itself (the
// fetcher told so) does not come again, though its keys put it ahead.
TEST_F(Reading, RowsWrittenBetweenPacketsOfATableOfThisConnectionComeWhereTheirKeysPutThem)
{
    db.run(QStringLiteral("create temp table t (id integer primary key, k text, n integer);"
                          "insert into temp.t select * from main.t;"));
    struct Case {
        const char* name;
        std::vector<RowReader::SortTerm> order;
        const char* ahead;    // values of row 11, which its keys put after the first packet
        const char* behind;   // of row 0, which they put before it
        const char* ours;     // of row 13, one the dataset wrote, ahead too
    };
    const Case cases[] = {
        {"upwards", {{QStringLiteral("k")}}, "(11, 'a', 0)", "(0, null, 0)", "(13, 'b', 0)"},
        {"downwards", {{QStringLiteral("k"), true}}, "(11, 'b', 0)", "(0, 'c', 0)", "(13, 'a', 0)"},
        {"by numbers", {{QStringLiteral("n")}}, "(11, 'x', 2)", "(0, 'x', null)", "(13, 'x', 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.run(QStringLiteral("delete from temp.t where id not between 1 and 10"));
        auto r = reader(c.order, QStringLiteral("temp.t"));
        QList<int> ids;
        for (const auto& row : r->next(3))
            ids << idOf(*row);
        ASSERT_EQ(ids.size(), 3);
        ASSERT_TRUE(r->paged());
        const std::vector<FieldDef> defs = r->defs();
        RowFetcher fetcher({});
        fetcher.attach(std::move(r));
        ASSERT_TRUE(fetcher.more());

        db.run(QStringLiteral("insert into temp.t (id, k, n) values %1, %2, %3").arg(c.ahead, c.behind, c.ours));
        CellPool pool;
        DataRow ours;
        ours.cur = {pool.make(13), pool.make(QStringLiteral("x")), pool.make(0)};
        fetcher.noteWritten({0}, defs, {}, {&ours.cur});
        while (fetcher.more())
            for (const auto& row : fetcher.next(2))
                ids << idOf(*row);

        EXPECT_TRUE(ids.contains(11)) << "the row written ahead";
        EXPECT_FALSE(ids.contains(0)) << "the row written behind";
        EXPECT_FALSE(ids.contains(13)) << "the dataset's own row";
        EXPECT_EQ(ids.size(), 11);
        EXPECT_EQ(QSet<int>(ids.begin(), ids.end()).size(), ids.size()) << "a row came twice";
    }
}

// Another program deletes, inserts, recodes and changes rows between the first packet and
// the next: over a table with row ids, one without, and a view, each sorted by a code that
// repeats and with no order, the reading gives each row of its source once as it stood at
// the first packet, and the count and sums of the rows not read, asked after the changes,
// make up that moment's. Read as it stood then, deleting the last row read hid the row
// after it, deleting rows already read hid as many others, a row recoded ahead came twice
// and one recoded behind never came.
TEST_F(Reading, PacketsShowTheSourceAsItStoodAtTheFirstPacket)
{
    db.run(QStringLiteral(
        "create table s (id integer primary key, code text, amount real);"
        "create table w (id integer primary key, code text, amount real) without rowid;"
        "create view sv as select id, code, amount * 2 as amount from s;"));
    struct Case {
        const char* name;
        const char* from;
        const char* table;  // the table the other program changes
        std::vector<RowReader::SortTerm> order;
    };
    const Case cases[] = {
        {"table by code", "s", "s", {{QStringLiteral("code")}}},
        {"table unordered", "s", "s", {}},
        {"table without row ids by code", "w", "w", {{QStringLiteral("code")}}},
        {"table without row ids unordered", "w", "w", {}},
        {"view by code, downwards", "sv", "s", {{QStringLiteral("code"), true}}},
        {"view unordered", "sv", "s", {}},
    };
    const int packet = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // twenty rows, each code twice
        db.run(QStringLiteral("delete from %1;"
                              "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20)"
                              " insert into %1 select i, printf('K%02d', (i * 7) % 10), i * 1.25 from n;")
                   .arg(QLatin1String(c.table)));
        const QString from = QLatin1String(c.from);
        const QStringList moment = db.stored(QStringLiteral("select id, code, amount from %1 order by id").arg(from));
        const double total = db.stored(QStringLiteral("select total(amount) from ") + from).value(0).toDouble();

        auto r = reader(c.order, from);
        const auto rowText = [&r](const DataRow& row) {
            QStringList v;
            for (const char* name : {"id", "code", "amount"})
                for (size_t i = 0; i < r->defs().size(); ++i)
                    if (r->defs()[i].name == QLatin1String(name))
                        v << row.cur[i].toVariant().toString();
            return v.join(QLatin1Char('|'));
        };
        QStringList read;
        double sum = 0;
        QList<int> ids;
        for (const auto& row : r->next(packet)) {
            read << rowText(*row);
            ids << idOf(*row);
            sum += row->cur[2].toVariant().toDouble();
        }
        ASSERT_EQ(ids.size(), packet);
        ASSERT_TRUE(r->paged());

        // the last row read and two more of them deleted, one row read recoded to the end
        // and one not read to the start, one not read changed, two rows added
        QList<int> unread;
        for (int id = 1; id <= 20; ++id)
            if (!ids.contains(id))
                unread << id;
        test::runAsAnotherProgram(db.path(), QStringLiteral(
            "delete from %1 where id in (%2, %3, %4);"
            "update %1 set code = 'K99' where id = %5;"
            "update %1 set code = 'K00' where id = %6;"
            "update %1 set amount = amount + 1000 where id = %7;"
            "insert into %1 values (100, 'K00', 1), (101, 'K99', 2);")
                .arg(QLatin1String(c.table)).arg(ids[3]).arg(ids[0]).arg(ids[1]).arg(ids[2])
                .arg(unread.last()).arg(unread.first()));

        EXPECT_EQ(r->countOfRest() + packet, moment.size()) << "the count of the rest";
        std::vector<double> rest;
        ASSERT_TRUE(r->sumsOfRest({QStringLiteral("amount")}, &rest));
        EXPECT_DOUBLE_EQ(sum + rest[0], total) << "the sums of the rest";
        for (int round = 0; round < 20 && !r->atEnd(); ++round)
            for (const auto& row : r->next(packet)) {
                read << rowText(*row);
                sum += row->cur[2].toVariant().toDouble();
            }
        ASSERT_TRUE(r->atEnd());
        std::sort(read.begin(), read.end(), [](const QString& a, const QString& b) {
            return a.section(QLatin1Char('|'), 0, 0).toInt() < b.section(QLatin1Char('|'), 0, 0).toInt();
        });
        EXPECT_EQ(read.join(QStringLiteral("; ")), moment.join(QStringLiteral("; ")));
        EXPECT_DOUBLE_EQ(sum, total);
    }
}

// A view has no row ids to page by (its `_rowid_` reads null yet passes "is not null"):
// the last row of each packet came again, and with no order the first packet came again
// without end. Over views whose keys repeat, are null, or are equal in either case, in
// packets of each size: each row once, and the count and sums of the rows not read yet,
// asked after the first packet, make up the SELECT's own.
// A view, and a table made WITHOUT ROWID (also with STRICT after it), have no row ids to
// go on from: they are read in packets all the same.
TEST_F(Reading, ASourceWithoutRowIdsReadInPacketsGivesEachRowOnceAndItsCountAndSums)
{
    db.run(QStringLiteral(
        "create table u (id integer primary key, c text collate nocase, amount real);"
        "insert into u values (1, 'a', 1.25), (2, 'A', 2), (3, 'b', 4.5), (4, null, 8), (5, 'B', 16), (6, 'a', 32),"
        " (7, 'c', 64), (8, null, 128), (9, 'A', 256), (10, 'b', 512.75);"
        "create view tv as select id, k, n, id * 1.5 + ifnull(n, 0) as amount from (select * from t);"
        "create view uv as select id, c, amount from u;"
        "create table w (id integer primary key, c text collate nocase, amount real) without rowid, strict;"
        "insert into w select * from u;"));
    struct Case {
        const char* name;
        const char* view;
        std::vector<RowReader::SortTerm> order;
    };
    const Case cases[] = {
        {"unique keys", "tv", {{QStringLiteral("id")}}},
        {"repeated keys with nulls", "tv", {{QStringLiteral("k")}}},
        {"two fields downwards", "tv", {{QStringLiteral("n"), true}, {QStringLiteral("k"), true}}},
        {"no order", "tv", {}},
        {"texts equal in either case", "uv", {{QStringLiteral("c")}}},
        {"texts equal in either case, downwards", "uv", {{QStringLiteral("c"), true}}},
        {"a table without row ids, strict", "w", {{QStringLiteral("c")}}},
        {"a table without row ids, strict, no order", "w", {}},
    };
    for (const Case& c : cases) {
        const QString select = QStringLiteral("select * from ") + QLatin1String(c.view);
        const int count = db.stored(QStringLiteral("select count(*) from ") + QLatin1String(c.view)).value(0).toInt();
        const double total = db.stored(QStringLiteral("select total(amount) from ") + QLatin1String(c.view)).value(0).toDouble();
        for (const int packet : {1, 2, 3, 4, 9, 10, 11, 0}) {
            SCOPED_TRACE(std::string(c.name) + ", packets of " + std::to_string(packet));
            RowReader r(db.conn(), select, QVariantList(), QVariantMap(), c.order, std::make_shared<CellPool>());
            QList<int> ids;
            double sum = 0;
            int amountAt = -1;
            for (int round = 0; round < 20 && !r.atEnd(); ++round) {
                for (const auto& row : r.next(packet)) {
                    ids << idOf(*row);
                    if (amountAt < 0)
                        for (size_t i = 0; i < r.defs().size(); ++i)
                            if (r.defs()[i].name == QLatin1String("amount"))
                                amountAt = int(i);
                    sum += row->cur[size_t(amountAt)].toVariant().toDouble();
                }
                if (round == 0 && !r.atEnd()) {
                    EXPECT_TRUE(r.paged());
                    EXPECT_EQ(r.countOfRest() + ids.size(), count) << "the count of the rest";
                    std::vector<double> rest;
                    ASSERT_TRUE(r.sumsOfRest({QStringLiteral("amount")}, &rest));
                    EXPECT_DOUBLE_EQ(sum + rest[0], total) << "the sums of the rest";
                }
            }
            ASSERT_TRUE(r.atEnd());
            if (packet > 0 && packet < count) {
                EXPECT_TRUE(r.paged());
                EXPECT_TRUE(r.pagedWithoutRowIds());
            }
            EXPECT_EQ(QSet<int>(ids.begin(), ids.end()).size(), ids.size()) << "a row came twice";
            EXPECT_EQ(ids.size(), count);
            EXPECT_DOUBLE_EQ(sum, total);
        }
    }
}

// What a reading in packets reads is told by the schema, whatever the words after the
// definition's columns; a SELECT that is not of the plain kind is read at once.
TEST(PagedSource, IsDescribedByTheSchema)
{
    test::TestDb db;
    db.run(QStringLiteral(
        "create table plain (k text, v integer);"
        "create table wr_strict (k text primary key, v integer) without rowid, strict;"
        "create table strict_wr (k text primary key, v integer) strict, without rowid;"
        "create table wr_noted (k text primary key, v integer) without rowid -- k alone picks a row\n;"
        "create view vw as select k, v from plain;"
        "create temp table tmp (k text);"
        "create temp view tmpv as select k from plain;"));
    using Kind = RowReader::Source::Kind;
    struct Case {
        const char* select;
        Kind kind;
        bool rowIds;
        bool temporary;
        const char* orderText;  // read by k
    };
    const Case cases[] = {
        {"select * from plain", Kind::Table, true, false, "\"k\", _rowid_"},
        {"select * from wr_strict", Kind::Table, false, false, "\"k\""},
        {"select k, v from STRICT_WR where v > 0", Kind::Table, false, false, "\"k\""},
        {"select * from wr_noted", Kind::Table, false, false, "\"k\""},
        {"select * from vw", Kind::View, false, false, "\"k\""},
        {"select * from tmp", Kind::Table, true, true, "\"k\", _rowid_"},
        {"select * from tmpv", Kind::View, false, true, "\"k\""},
    };
    const std::vector<RowReader::SortTerm> byK{{QStringLiteral("k")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        const std::optional<RowReader::Source> src = RowReader::Source::of(db.conn(), QString::fromUtf8(c.select), byK);
        ASSERT_TRUE(src.has_value());
        EXPECT_EQ(src->kind, c.kind);
        EXPECT_EQ(src->rowIds, c.rowIds);
        EXPECT_EQ(src->temporary, c.temporary);
        EXPECT_EQ(src->orderText, QString::fromUtf8(c.orderText));
    }
    for (const char* select : {"select * from plain a", "select * from plain, vw", "select k from plain group by k",
                               "select * from plain order by v", "select * from (select * from plain)"}) {
        SCOPED_TRACE(select);
        EXPECT_FALSE(RowReader::Source::of(db.conn(), QString::fromUtf8(select), byK).has_value());
    }
}

} // namespace
