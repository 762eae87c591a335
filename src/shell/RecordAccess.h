#pragma once
// Record access: the value prefixes a user may see in the controlled fields of a form
// (gfield.blcheckauth 1, rows of vsysuseraccessdetail), as conditions for a query that
// ends in "where 1=1 ". One builder for every window that filters by it.
#include <QString>

namespace zx {
class Connection;
}

namespace zx::svc {

enum class AccessRule {
    // Query list and summary: nothing for a user with full rights; the value list is
    // split as StrSplit splits (an empty piece inside the list stays).
    ExceptFullRights,
    // Master-detail tree: every user, full rights or not; empty pieces are dropped.
    EveryUser,
};

// For each controlled field of the form that has an access row for the user: " and " +
// field + " like 'v%'" per value v of its ';'-list (so a row must begin with every one),
// or " and 1=2 " when the list is empty. A controlled field without a row for the user
// adds nothing. Values are quoted; a field id that is not a plain name throws DbError.
QString accessConditions(zx::Connection& conn, int formId, const QString& userCode, bool fullRights,
                         AccessRule rule);

} // namespace zx::svc
