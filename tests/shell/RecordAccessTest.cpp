/*
 * Checks that accessConditions builds SQL conditions for one form from a user's _sysuseraccess
 * rows on the gfield fields marked blcheckauth. Each listed value becomes a prefix like and an
 * empty list adds 1=2. Quotes in values are doubled, and only the ExceptFullRights rule lets full
 * rights skip the conditions.
 */
#include "shell/RecordAccess.h"

#include "platform/db/Errors.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using namespace zx;
using namespace zx::svc;

namespace {

// Form 900: area and room under access control, name not, flag controlled but without
// a row for anyone.
const char* kAccess = R"sql(
insert into gfield (formid, fieldid, headflag, statisid, blcheckauth) values
 (900, 'area', 0, 1, 1), (900, 'room', 0, 2, 1), (900, 'name', 0, 3, 0), (900, 'flag', 0, 4, 1),
 (901, 'area', 0, 1, 1);
insert into _sysuseraccess (usercode, formid, fieldid, modfvalues) values
 ('u1', 900, 'area', 'A;B'), ('u1', 900, 'room', ''),
 ('u2', 900, 'area', 'A;;B;'),
 ('u3', 900, 'area', 'O''N'),
 ('u1', 901, 'area', 'Z'),
 ('u5', 900, 'name', 'X');
)sql";

} // namespace

TEST(RecordAccess, OneBuilderForTheQueryWindowsAndTheTree)
{
    // Traced for u2's 'A;;B;': ExceptFullRights keeps the inner empty item as like '%', EveryUser
    // drops it, and both drop the trailing empty item; u4 and u5 show that a missing row or an
    // uncontrolled field adds nothing.
    struct Case {
        const char* user;
        bool fullRights;
        const char* queryWindows; // ExceptFullRights
        const char* tree;         // EveryUser
    } cases[] = {
        {"u1", false, " and area like 'A%' and area like 'B%' and 1=2 ", " and area like 'A%' and area like 'B%' and 1=2 "},
        {"u1", true, "", " and area like 'A%' and area like 'B%' and 1=2 "},
        {"u2", false, " and area like 'A%' and area like '%' and area like 'B%'", " and area like 'A%' and area like 'B%'"},
        {"u3", false, " and area like 'O''N%'", " and area like 'O''N%'"},
        {"u4", false, "", ""}, // no access row
        {"u5", false, "", ""}, // a row for a field that is not controlled
    };
    test::TestDb db;
    db.run(kAccess);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + (c.fullRights ? " full rights" : ""));
        EXPECT_EQ(accessConditions(db.conn(), 900, c.user, c.fullRights, AccessRule::ExceptFullRights),
                  c.queryWindows);
        EXPECT_EQ(accessConditions(db.conn(), 900, c.user, c.fullRights, AccessRule::EveryUser), c.tree);
    }
    // Rows of form 901 are read apart from those of form 900.
    EXPECT_EQ(accessConditions(db.conn(), 901, "u1", false, AccessRule::ExceptFullRights), " and area like 'Z%'");
}

TEST(RecordAccess, AFieldIdThatIsNotANameIsRefused)
{
    test::TestDb db;
    db.run("insert into gfield (formid, fieldid, blcheckauth) values (900, 'area or 1=1', 1);"
           "insert into _sysuseraccess (usercode, formid, fieldid, modfvalues) values ('u1', 900, 'area or 1=1', 'A')");
    // A field id holding more than a plain name raises DbError instead of becoming part of the
    // conditions.
    EXPECT_THROW(accessConditions(db.conn(), 900, "u1", false, AccessRule::ExceptFullRights), DbError);
}
