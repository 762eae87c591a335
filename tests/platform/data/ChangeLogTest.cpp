// The change log of a client dataset on its own: what it gives to write after a run of
// edits, inserts and deletes (in the order they were made, by the keys the records were
// read with), what a discard gives back, and how it marks an apply's rows written or refused.
#include "platform/data/ChangeLog.h"
#include "platform/data/DataRow.h"
#include "platform/data/RowStore.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace zx;

namespace {

enum class Op { Edit, Insert, Delete };

struct Step {
    Op op;
    qint64 id;         // the row's bookmark
    QString key = {};  // Edit, Insert: the key it is given
    qint64 before = 0; // Insert: the row it goes before (0: at the end)
};

// A dataset's rows as the log sees them: one field (the record's key), rows 1, 2 and 3
// read as "a", "b" and "c".
struct Book {
    CellPool pool;
    ChangeLog log;
    ChangeLog::Rows rows;  // in order

    Book()
    {
        int n = 0;
        for (const char* key : {"a", "b", "c"}) {
            auto r = std::make_unique<DataRow>();
            r->id = ++n;
            r->ord = 1024.0 * n;
            r->cur = {pool.text(QString::fromLatin1(key))};
            rows.push_back(std::move(r));
        }
    }

    DataRow* row(qint64 id)
    {
        for (auto& r : rows)
            if (r->id == id)
                return r.get();
        return nullptr;
    }

    // As the dataset does it: an edit posted, a new row posted, a row deleted.
    void run(const Step& s)
    {
        if (s.op == Op::Edit) {
            DataRow* r = row(s.id);
            const Cells before = r->cur;
            r->cur[0] = pool.text(s.key);
            log.posted(r, false, before);
        } else if (s.op == Op::Insert) {
            auto r = std::make_unique<DataRow>();
            r->id = s.id;
            r->cur.resize(1);
            ChangeLog::started(r.get(), 1);
            r->cur[0] = pool.text(s.key);
            ChangeLog::assigned(r.get(), 0);
            auto at = rows.end();
            if (s.before != 0)
                at = std::find_if(rows.begin(), rows.end(), [&](const auto& p) { return p->id == s.before; });
            // At the end past every order given (the deleted rows' too), else halfway to the row before.
            r->ord = at == rows.end() ? 1024.0 * double(10 + s.id)
                                      : (at == rows.begin() ? 0 : (*std::prev(at))->ord) / 2 + (*at)->ord / 2;
            DataRow* p = r.get();
            rows.insert(at, std::move(r));
            log.posted(p, true, {});
        } else {
            const auto at = std::find_if(rows.begin(), rows.end(), [&](const auto& p) { return p->id == s.id; });
            std::unique_ptr<DataRow> back = log.removed(std::move(*at));
            rows.erase(at);
        }
    }

    // "U b>y" (an update of the record read as b), "I >d", "D b", in the order given.
    static QString describe(const ChangeLog::Change& c)
    {
        const QString was = ChangeLog::original(c.row)[0].toVariant().toString();
        const QString now = c.row->cur[0].toVariant().toString();
        if (c.deleted)
            return QStringLiteral("D ") + was;
        if (c.row->status == RowStatus::Inserted)
            return QStringLiteral("I >") + now;
        return QStringLiteral("U ") + was + QLatin1Char('>') + now;
    }
    std::string changes()
    {
        QStringList out;
        for (const ChangeLog::Change& c : log.changes())
            out << describe(c);
        return out.join(QStringLiteral(", ")).toStdString();
    }
    static std::string keys(const ChangeLog::Rows& rows)
    {
        QStringList out;
        for (const auto& r : rows)
            out << r->cur[0].toVariant().toString();
        return out.join(QLatin1Char(' ')).toStdString();
    }
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* written;  // what an apply is given to write
    int count;
    const char* restored; // the rows after a discard
};

const std::vector<Case> kCases = {
    {"insert then delete leaves nothing to write",
     {{Op::Insert, 4, "d"}, {Op::Delete, 4}}, "", 0, "a b c"},
    {"a row inserted in the middle and deleted leaves nothing either",
     {{Op::Insert, 4, "d", 2}, {Op::Edit, 4, "e"}, {Op::Delete, 4}}, "", 0, "a b c"},
    {"edit twice keeps the first prior value",
     {{Op::Edit, 2, "x"}, {Op::Edit, 2, "y"}}, "U b>y", 1, "a b c"},
    {"an edit back to the values read is still written",
     {{Op::Edit, 2, "x"}, {Op::Edit, 2, "b"}}, "U b>b", 1, "a b c"},
    {"an edit that changes nothing is no change",
     {{Op::Edit, 2, "b"}}, "", 0, "a b c"},
    {"delete of an edited row writes the delete with the original key",
     {{Op::Edit, 2, "x"}, {Op::Delete, 2}}, "D b", 1, "a b c"},
    {"an edit of a new row stays its insert, in the insert's place",
     {{Op::Edit, 3, "z"}, {Op::Insert, 4, "d"}, {Op::Edit, 1, "w"}, {Op::Edit, 4, "e"}}, "U c>z, I >e, U a>w", 3,
     "a b c"},
    {"a delete takes the place of the row's edit in the order",
     {{Op::Edit, 1, "w"}, {Op::Edit, 2, "x"}, {Op::Delete, 1}}, "U b>x, D a", 2, "a b c"},
    {"a discard puts back order and values",
     {{Op::Delete, 3}, {Op::Edit, 2, "x"}, {Op::Insert, 4, "d", 2}, {Op::Delete, 1}, {Op::Insert, 5, "e"}},
     "D c, U b>x, I >d, D a, I >e", 5, "a b c"},
};

TEST(ChangeLog, GivesTheChangesToWriteAndADiscardGivesTheRowsBack)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Book book;
        for (const Step& s : c.steps)
            book.run(s);
        EXPECT_EQ(book.changes(), c.written);
        EXPECT_EQ(book.log.count(), c.count);
        ChangeLog::Rows back = book.log.discardAll(std::move(book.rows));
        EXPECT_EQ(Book::keys(back), c.restored);
        EXPECT_EQ(book.log.count(), 0);
        EXPECT_TRUE(book.log.deleted().empty());
        for (const auto& r : back) {
            EXPECT_EQ(r->status, RowStatus::Unchanged);
            EXPECT_TRUE(r->old.empty());
        }
        // Every row keeps its own order, ascending: a later insert finds its place.
        for (size_t i = 1; i < back.size(); ++i)
            EXPECT_LT(back[i - 1]->ord, back[i]->ord);
    }
}

TEST(ChangeLog, ALongLogWithManyChangesGoneKeepsTheRestInOrder)
{
    // New rows deleted again leave the log, as do rows written by an apply: the changes
    // left must still be found, ordered, merged and undone.
    Book book;
    book.run({Op::Edit, 1, "x"});
    for (qint64 id = 4; id < 104; ++id)
        book.run({Op::Insert, id, QStringLiteral("n%1").arg(id)});
    for (qint64 id = 4; id < 104; ++id)
        if (id != 50 && id != 90)
            book.run({Op::Delete, id});
    book.run({Op::Edit, 2, "y"});
    book.run({Op::Delete, 1});  // its edit's place goes: the delete is the later change
    EXPECT_EQ(book.changes(), "I >n50, I >n90, U b>y, D a");
    EXPECT_EQ(book.log.count(), 4);
    for (const ChangeLog::Change& c : book.log.changes()) {
        if (c.row->id == 50)
            book.log.refused(c, QStringLiteral("refused"));
        else
            book.log.written(c);
    }
    book.log.mergeWritten();
    EXPECT_EQ(book.changes(), "I >n50");
    EXPECT_EQ(book.log.count(), 1);
    EXPECT_EQ(Book::keys(book.log.discardAll(std::move(book.rows))), "y c n90");
}

// An apply in which the database refuses the update of row 2 and writes the rest.
struct ChangeLogApply : ::testing::Test {
    Book book;
    void SetUp() override
    {
        for (const Step& s : {Step{Op::Edit, 1, "w"}, Step{Op::Edit, 2, "x"}, Step{Op::Delete, 3}, Step{Op::Insert, 4, "d"}})
            book.run(s);
    }
    void applyRefusingRowTwo()
    {
        for (const ChangeLog::Change& c : book.log.changes()) {
            if (c.row->id == 2)
                book.log.refused(c, QStringLiteral("refused"));
            else
                book.log.written(c);
        }
    }
};

TEST_F(ChangeLogApply, AFailedWriteKeepsTheRowPendingWithItsError)
{
    applyRefusingRowTwo();
    ASSERT_EQ(book.log.errors().size(), 1u);
    EXPECT_EQ(book.log.errors()[0].bookmark, 2);
    EXPECT_EQ(book.log.errors()[0].message, QStringLiteral("refused"));
    EXPECT_EQ(book.log.writtenRows().size(), 2u);  // rows 1 and 4; the deleted row is no row

    book.log.mergeWritten();
    EXPECT_EQ(book.changes(), "U b>x");
    EXPECT_EQ(book.log.count(), 1);
    EXPECT_TRUE(book.log.deleted().empty());
    EXPECT_EQ(book.row(1)->status, RowStatus::Unchanged);
    EXPECT_EQ(book.row(4)->status, RowStatus::Unchanged);
    EXPECT_TRUE(book.log.errors().empty());  // the next apply starts afresh
}

TEST_F(ChangeLogApply, AChangeMadeAfterTheWriteStaysPendingAtTheMerge)
{
    applyRefusingRowTwo();
    book.run({Op::Edit, 1, "v"});  // written as w, now v
    book.run({Op::Edit, 4, "e"});
    book.log.mergeWritten();
    EXPECT_EQ(book.changes(), "U a>v, U b>x, I >e");
    EXPECT_EQ(book.log.count(), 3);
}

TEST_F(ChangeLogApply, ARolledBackApplyMergesNothingAndKeepsItsErrors)
{
    applyRefusingRowTwo();
    book.log.rolledBack(true);
    book.log.mergeWritten();
    EXPECT_EQ(book.log.count(), 4);
    EXPECT_EQ(book.log.errors().size(), 1u);
    EXPECT_TRUE(book.log.writtenRows().empty());

    applyRefusingRowTwo();
    book.log.rolledBack(false);  // an error ended it: the caller has it
    EXPECT_TRUE(book.log.errors().empty());
    EXPECT_EQ(book.log.count(), 4);
}

TEST_F(ChangeLogApply, MergingEverythingKeepsTheValuesAsTheyStand)
{
    book.log.mergeAll();
    EXPECT_EQ(book.log.count(), 0);
    EXPECT_TRUE(book.log.deleted().empty());
    EXPECT_EQ(Book::keys(book.rows), "w x d");
    // A discard now has nothing to undo.
    EXPECT_EQ(Book::keys(book.log.discardAll(std::move(book.rows))), "w x d");
}

TEST(ChangeLog, AHandlerSeesTheValueItsOwnAssignmentReplaced)
{
    ChangeLog log;
    // Only the fields' identities count here.
    const int one = 0, two = 0;
    const auto* f = reinterpret_cast<const Field*>(&one);
    const auto* g = reinterpret_cast<const Field*>(&two);
    EXPECT_EQ(log.priorOf(f), nullptr);
    log.pushPrior(f, 1);
    log.pushPrior(g, 2);
    log.pushPrior(f, 3);  // a handler of f assigned f again
    EXPECT_EQ(*log.priorOf(f), 3);
    EXPECT_EQ(*log.priorOf(g), 2);
    log.popPrior();
    EXPECT_EQ(*log.priorOf(f), 1);
    log.popPrior();
    log.popPrior();
    EXPECT_EQ(log.priorOf(f), nullptr);
}

} // namespace
