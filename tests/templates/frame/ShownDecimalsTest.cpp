// What a number field keeps is what it shows: the display format of its definition and the
// fixed point of its column round alike, on the decimal digits, half away from zero.
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Format.h"
#include "support/TestDb.h"
#include "templates/frame/DataSetHelpers.h"

#include <gtest/gtest.h>

using namespace zx;

// The column types and masks the demo's prices, quantities and amounts have, and a mask of
// whole numbers: each value typed is shown, held and stored as one number.
TEST(ShownDecimals, ATypedNumberIsStoredAsItsFieldShowsIt)
{
    test::TestDb db;
    db.run(QStringLiteral(
        "create table prices (rowid text primary key, fen real, tariff real, grouped real, whole real,"
        "                     fixed2 numeric(12,2), fixed4 numeric(12,4), bare2 numeric(12,2));"
        "create table defs (fieldid text, headflag integer, displayformat text);"
        "insert into defs values ('fen', 1, '0.00'), ('tariff', 1, '0.00##'), ('grouped', 1, '#,##0.00'),"
        " ('whole', 1, '0'), ('fixed2', 1, '0.00'), ('fixed4', 1, '0.00##'), ('bare2', 1, null);"));
    DataSet defs;
    tpl::openWith(defs, db.conn(), QStringLiteral("select * from defs"));
    DataSet rows;
    tpl::keepShownDecimals(rows, defs, 1);
    tpl::openWith(rows, db.conn(), QStringLiteral("select * from prices"));

    const char* const columns[] = {"fen", "tariff", "grouped", "whole", "fixed2", "fixed4", "bare2"};
    const struct {
        const char* typed;
        const char* shown[std::size(columns)];
    } cases[] = {
        {"1.255", {"1.26", "1.255", "1.26", "1", "1.26", "1.255", "1.26"}},
        {"1.005", {"1.01", "1.005", "1.01", "1", "1.01", "1.005", "1.01"}},
        {"2.5", {"2.50", "2.50", "2.50", "3", "2.50", "2.50", "2.5"}},
        {"0.5283", {"0.53", "0.5283", "0.53", "1", "0.53", "0.5283", "0.53"}},
        {"-0.125", {"-0.13", "-0.125", "-0.13", "0", "-0.13", "-0.125", "-0.13"}},
        {"0.52835", {"0.53", "0.5284", "0.53", "1", "0.53", "0.5284", "0.53"}},
    };
    for (size_t r = 0; r < std::size(cases); ++r) {
        rows.append();
        rows.fieldByName(QStringLiteral("rowid"))->setAsString(QString::number(r));
        for (const char* column : columns)
            rows.fieldByName(QString::fromLatin1(column))->setAsString(QString::fromLatin1(cases[r].typed));
        rows.post();
    }
    ASSERT_EQ(rows.applyUpdates(0), 0);

    const QString mask[] = {"0.00", "0.00##", "#,##0.00", "0", "0.00", "0.00##", ""};
    for (size_t r = 0; r < std::size(cases); ++r) {
        ASSERT_TRUE(rows.locate(QStringLiteral("rowid"), QString::number(r)));
        for (size_t c = 0; c < std::size(columns); ++c) {
            SCOPED_TRACE(std::string(cases[r].typed) + " in " + columns[c]);
            const Field* f = rows.fieldByName(QString::fromLatin1(columns[c]));
            const QString shown = QString::fromLatin1(cases[r].shown[c]);
            EXPECT_EQ(fmt::formatValue(f->value(), mask[c]), shown);
            EXPECT_EQ(f->asFloat(), shown.toDouble());
            EXPECT_EQ(db.conn().scalar(QStringLiteral("select %1 from prices where rowid = '%2'").arg(columns[c]).arg(r))
                          .toDouble(),
                      shown.toDouble());
        }
    }
}
