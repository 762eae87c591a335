#pragma once
// Opening and closing an accounting period (the operations of forms 75 and 77).
//
// A period moves "未启用" -> "打开" -> "已结账" and never back. Each operation is one
// write transaction, taken before the state is read, so two copies of the program
// cannot both pass the check; a failure leaves every table as it was. No box is shown
// while the write lock is held: the outcome is returned, and the shorthands below show
// it after the transaction has ended.
#include <QString>

class QWidget;

namespace zx {
class Connection;
}

namespace zx::query {

enum class PeriodOutcome {
    Done,       // state moved on, balances carried (close), log row written
    WrongState, // the period is not in the state the operation starts from; nothing written
    BadPeriod,  // not a "yyyy-mm" period id (close only); nothing written
    NextClosed, // close only: the next period is closed already; nothing written
    EarlierOpen, // close only: an earlier period is not closed (open or not started); nothing written
    Unconfirmed, // close only: documents dated in the period are not confirmed; nothing written
    MonthMissing // the month before has no period row while an earlier month has one; nothing written
};

struct PeriodResult {
    PeriodOutcome outcome = PeriodOutcome::Done;
    QString message; // what to tell the user; empty for Done
};

// Months follow the calendar: a month is neither opened nor closed while the month before
// it has no period row and an earlier month has one (the database refuses that state
// change too); the refusal names the missing month.

// "未启用" -> "打开", with a log row ("打开") in the name of the signed-in user.
PeriodResult openPeriod(zx::Connection& conn, const QString& signedInUser, const QString& periodId);

// "打开" -> "已结账", refused while the next period is closed, while an earlier period
// is not closed (open, or not started yet), and while a document dated in the period is
// not confirmed (status 0). First carries the period's stock balances into the next
// period (each key, stock place, material and cv1..cv5, into the next period's row of the
// same key, made where needed), then its account balances: each key closing at a figure
// that is not zero at its decimals (two: the fen, and a quantity's two decimals) opens
// there at that figure so rounded (prestock / prebalance) plus the next period's own
// movements. A next-period row of a key that closes at zero or is not held here keeps its
// opening (an initial balance entered there). Keys already in the next period are
// updated, not added again. Then the state, then the log row ("结账"). A database error
// rolls everything back and is thrown as zx::DbError.
PeriodResult closePeriod(zx::Connection& conn, const QString& signedInUser, const QString& periodId);

// The operations as the operation window calls them: a refusal is shown (the state
// warning with caption "注意", or a plain message for any other refusal) once the transaction has ended. A database error is thrown as zx::DbError
// whose message says that the open or the close failed.
PeriodResult sp_openperiod(zx::Connection& conn, const QString& signedInUser, const QString& periodId,
                           QWidget* parent = nullptr);
PeriodResult periodend(zx::Connection& conn, const QString& signedInUser, const QString& periodId,
                       QWidget* parent = nullptr);

} // namespace zx::query
