#include "templates/queries/PeriodEnd.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/widgets/Messages.h"
#include "shell/Periods.h"

#include <QSqlQuery>

namespace zx::query {

namespace {

const QString kNotStarted = QStringLiteral("未启用");
const QString kOpen = QStringLiteral("打开");
const QString kClosed = QStringLiteral("已结账");

// The state of the first gperiod row of the period; "" when there is none.
QString periodState(zx::Connection& conn, const QString& periodId)
{
    QSqlQuery q = conn.rawQuery(QStringLiteral("select state from gperiod where periodid=?"), {periodId});
    const QString state = q.next() ? q.value(0).toString() : QString();
    q.finish();
    return state;
}

void logPeriod(zx::Connection& conn, const QString& user, const QString& doctype, const QString& periodId)
{
    conn.rawExec(QStringLiteral("insert into log_gperiod (username,doctype,periodid) values (?,?,?)"),
                 {user, doctype, periodId});
}

// Stock: one carried row per stcode, matcode, cv1..cv4 of the closing period (cv5 is not
// part of the carried key, so keys differing only there sum into one row). Keys are
// compared column by column: joined texts could collide ('AB'+'C' and 'A'+'BC').
void carryStock(zx::Connection& conn, const QString& p, const QString& n)
{
    conn.rawExec(QStringLiteral(
                     "insert into imatstbalance (periodid,stcode,matcode,cv1,cv2,cv3,cv4) "
                     "select ?,a.stcode,a.matcode,a.cv1,a.cv2,a.cv3,a.cv4 from imatstbalance a "
                     "where a.periodid=? and a.stock<>0 and not exists (select 1 from imatstbalance b "
                     "where b.periodid=? and b.stcode=a.stcode and b.matcode=a.matcode and b.cv1=a.cv1 "
                     "and b.cv2=a.cv2 and b.cv3=a.cv3 and b.cv4=a.cv4) "
                     "group by a.stcode,a.matcode,a.cv1,a.cv2,a.cv3,a.cv4"),
                 {n, p, n});
    conn.rawExec(QStringLiteral("delete from tempimatstbalance"));
    conn.rawExec(QStringLiteral("insert into tempimatstbalance (periodid,stcode,matcode,cv1,cv2,cv3,cv4,stock) "
                                "select ?,stcode,matcode,cv1,cv2,cv3,cv4,sum(stock) from imatstbalance "
                                "where periodid=? and stock<>0 group by stcode,matcode,cv1,cv2,cv3,cv4"),
                 {n, p});
    // The next period's rows start from the carried stock: what an update through
    // vendimatstbalance does, written as one UPDATE ... FROM (no trigger per row).
    conn.rawExec(QStringLiteral("update imatstbalance as b set prestock=t.stock,stock=t.stock+b.indigit-b.outdigit "
                                "from tempimatstbalance t where b.periodid=? and t.periodid=b.periodid and "
                                "t.stcode=b.stcode and t.matcode=b.matcode and t.cv1=b.cv1 and t.cv2=b.cv2 and "
                                "t.cv3=b.cv3 and t.cv4=b.cv4"),
                 {n});
}

void carryAccounts(zx::Connection& conn, const QString& p, const QString& n)
{
    conn.rawExec(QStringLiteral("insert into fsubbalance (periodid,acctcode,cv,cvvalue) "
                                "select ?,a.acctcode,a.cv,a.cvvalue from fsubbalance a "
                                "where a.periodid=? and a.balance<>0 and not exists (select 1 from fsubbalance b "
                                "where b.periodid=? and b.acctcode=a.acctcode and b.cv=a.cv and b.cvvalue=a.cvvalue)"),
                 {n, p, n});
    conn.rawExec(QStringLiteral("delete from tempfsubbalance"));
    conn.rawExec(QStringLiteral("insert into tempfsubbalance (periodid,acctcode,cv,cvvalue,balance) "
                                "select ?,acctcode,cv,cvvalue,balance from fsubbalance "
                                "where periodid=? and balance<>0"),
                 {n, p});
    // As vendfsubbalance would.
    conn.rawExec(QStringLiteral("update fsubbalance as b set prebalance=t.balance,balance=t.balance+b.debit-b.credit "
                                "from tempfsubbalance t where b.periodid=? and t.periodid=b.periodid and "
                                "t.acctcode=b.acctcode and t.cv=b.cv and t.cvvalue=b.cvvalue"),
                 {n});
}

PeriodResult refused(PeriodOutcome outcome, const QString& message)
{
    return {outcome, message};
}

void show(const PeriodResult& r, QWidget* parent)
{
    if (r.outcome == PeriodOutcome::WrongState)
        zx::showWarning(r.message, parent);
    else if (r.outcome == PeriodOutcome::BadPeriod)
        zx::showMessage(r.message, parent);
}

} // namespace

PeriodResult openPeriod(zx::Connection& conn, const QString& signedInUser, const QString& periodId)
{
    zx::Transaction tx(conn); // the write lock before the check
    if (periodState(conn, periodId) != kNotStarted)
        return refused(PeriodOutcome::WrongState, QStringLiteral("该期间不处于未未启用状态！"));
    conn.rawExec(QStringLiteral("update gperiod set state=? where periodid=?"), {kOpen, periodId});
    logPeriod(conn, signedInUser, QStringLiteral("打开"), periodId);
    tx.commit();
    return {};
}

PeriodResult closePeriod(zx::Connection& conn, const QString& signedInUser, const QString& periodId)
{
    QString next;
    try {
        next = zx::svc::nextperiod(periodId);
    } catch (const zx::FieldError&) { // not yyyy-mm, or no month after it
        return refused(PeriodOutcome::BadPeriod,
                       QStringLiteral("期间“%1”的格式不对，应为 yyyy-mm，没有结账").arg(periodId));
    }

    zx::Transaction tx(conn);
    if (periodState(conn, periodId) != kOpen)
        return refused(PeriodOutcome::WrongState, QStringLiteral("该期间不处于打开状态，不能结账！！"));
    carryStock(conn, periodId, next);
    carryAccounts(conn, periodId, next);
    conn.rawExec(QStringLiteral("update gperiod set state=? where periodid=?"), {kClosed, periodId});
    logPeriod(conn, signedInUser, QStringLiteral("结账"), periodId);
    tx.commit();
    return {};
}

PeriodResult sp_openperiod(zx::Connection& conn, const QString& signedInUser, const QString& periodId, QWidget* parent)
{
    const PeriodResult r = openPeriod(conn, signedInUser, periodId);
    show(r, parent);
    return r;
}

PeriodResult periodend(zx::Connection& conn, const QString& signedInUser, const QString& periodId, QWidget* parent)
{
    const PeriodResult r = closePeriod(conn, signedInUser, periodId);
    show(r, parent);
    return r;
}

} // namespace zx::query
