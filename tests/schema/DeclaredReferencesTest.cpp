// The references the schema declares (_sysreference), each against the demo database:
// the row named cannot go while a row names it, and a code that names nothing, stored
// before the database held the reference, is printed by the postings check.
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "support/TestDb.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

using zx::test::demoScripts;
using zx::test::sourcePath;
using zx::test::TestDb;

namespace {

QString whereSame(const QStringList& user, const QStringList& ref)
{
    QStringList parts;
    for (int i = 0; i < user.size(); ++i)
        parts << QStringLiteral("u.\"%1\" = p.\"%2\"").arg(user[i], ref[i]);
    return parts.join(QStringLiteral(" and "));
}

} // namespace

TEST(DeclaredReferences, EachKeepsTheRowItNamesAndTheCheckPrintsACodeThatNamesNothing)
{
    TestDb db(demoScripts(), QStringLiteral("declaredrefs"));
    QFile check(sourcePath(QStringLiteral("scripts/check-postings.sql")));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    const QString checkSql = QString::fromUtf8(check.readAll());

    // A refund's hold on the deposits of its kind is a sum, not a code: the documents' own
    // tests hold it.
    const QStringList declared = db.stored(QStringLiteral(
        "select usertable || '|' || usercolumns || '|' || reftable || '|' || refcolumns || '|' || inuse"
        " from _sysreference where userfilter is null"));
    ASSERT_GE(declared.size(), 15);
    struct Reference {
        QString user, ref, inuse;
        QStringList userColumns, refColumns;
    };
    std::vector<Reference> references;
    for (const QString& row : declared) {
        const QStringList r = row.split('|');
        references.push_back({r[0], r[2], r[4], r[1].split(';'), r[3].split(';')});
    }
    const auto trace = [](const Reference& r) {
        return (r.user + '.' + r.userColumns.join(';') + " -> " + r.ref + '.' + r.refColumns.join(';')).toStdString();
    };

    // A row it names, as the demo has one, stays.
    for (const Reference& r : references) {
        SCOPED_TRACE(trace(r));
        const QStringList named = db.stored(QStringLiteral("select p._rowid_ from \"%1\" p where exists "
                                                           "(select 1 from \"%2\" u where %3) limit 1")
                                                .arg(r.ref, r.user, whereSame(r.userColumns, r.refColumns)));
        ASSERT_EQ(named.size(), 1) << "the demo names a row this way";
        try {
            db.run(QStringLiteral("delete from \"%1\" where _rowid_ = %2").arg(r.ref, named.first()));
            ADD_FAILURE() << "deleted";
        } catch (const zx::Error& e) {
            EXPECT_TRUE(e.message().startsWith(r.inuse)) << e.message().toStdString();
        }
    }

    // A code naming nothing, left by a database that did not hold it, is printed (and a
    // posting that follows its row, as a charge's customer's arrears do, with it).
    int orphan = 0;
    for (const Reference& r : references) {
        SCOPED_TRACE(trace(r));
        const QString code = QStringLiteral("ZZ%1").arg(++orphan);
        const QString& column = r.userColumns.first();
        db.runUnguarded(QStringLiteral("update \"%1\" set \"%2\" = '%3' where _rowid_ = "
                                       "(select min(_rowid_) from \"%1\" where ifnull(\"%2\", '') <> '')")
                            .arg(r.user, column, code));
        QStringList printed;
        for (const QString& line : db.stored(checkSql))
            if (line.startsWith(r.user + ' ') && line.endsWith(QStringLiteral(" %1 %2 not there").arg(column, code)))
                printed << line;
        EXPECT_EQ(printed.size(), 1) << db.stored(checkSql).join('\n').toStdString();
    }
}
