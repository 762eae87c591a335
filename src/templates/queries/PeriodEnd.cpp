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

bool anyInState(zx::Connection& conn, const QString& periodId, const QString& state)
{
    return conn.scalar(QStringLiteral("select count(*) from gperiod where periodid=? and state=?"), {periodId, state})
               .toInt()
        > 0;
}

void logPeriod(zx::Connection& conn, const QString& user, const QString& doctype, const QString& periodId)
{
    conn.rawExec(QStringLiteral("insert into log_gperiod (username,doctype,periodid) values (?,?,?)"),
                 {user, doctype, periodId});
}

// The scratch table of the stock carry holds the whole key. A database made before cv5
// was part of it gets the column here: the table is emptied by every close, so nothing
// stored depends on its shape.
void ensureScratchKey(zx::Connection& conn)
{
    QSqlQuery q = conn.rawQuery(QStringLiteral("select 1 from pragma_table_info('tempimatstbalance') where name='cv5'"));
    const bool hasCv5 = q.next();
    q.finish();
    if (!hasCv5)
        conn.rawExec(QStringLiteral("alter table tempimatstbalance add column cv5 TEXT NOT NULL DEFAULT ''"));
}

// Stock: each key of the closing period (stcode, matcode, cv1..cv5) carries into the
// row of the next period with the same five values, so the next period's opening stock,
// summed over any coarser key, is the closing stock. Keys are compared column by column:
// joined texts could collide ('AB'+'C' and 'A'+'BC').
void carryStock(zx::Connection& conn, const QString& p, const QString& n)
{
    ensureScratchKey(conn);
    conn.rawExec(QStringLiteral(
                     "insert into imatstbalance (periodid,stcode,matcode,cv1,cv2,cv3,cv4,cv5) "
                     "select ?,a.stcode,a.matcode,a.cv1,a.cv2,a.cv3,a.cv4,a.cv5 from imatstbalance a "
                     "where a.periodid=? and a.stock<>0 and not exists (select 1 from imatstbalance b "
                     "where b.periodid=? and b.stcode=a.stcode and b.matcode=a.matcode and b.cv1=a.cv1 "
                     "and b.cv2=a.cv2 and b.cv3=a.cv3 and b.cv4=a.cv4 and b.cv5=a.cv5)"),
                 {n, p, n});
    conn.rawExec(QStringLiteral("delete from tempimatstbalance"));
    conn.rawExec(QStringLiteral("insert into tempimatstbalance (periodid,stcode,matcode,cv1,cv2,cv3,cv4,cv5,stock) "
                                "select ?,stcode,matcode,cv1,cv2,cv3,cv4,cv5,stock from imatstbalance "
                                "where periodid=? and stock<>0"),
                 {n, p});
    // The next period's rows open at the carried stock, a row whose key holds no stock
    // here at 0, whatever an earlier close or a hand edit left there: every opening is
    // set back first, then the carried ones are set (as an update through
    // vendimatstbalance would, written as one UPDATE ... FROM, no trigger per row).
    conn.rawExec(QStringLiteral("update imatstbalance set prestock=0,stock=indigit-outdigit "
                                "where periodid=? and prestock<>0"),
                 {n});
    conn.rawExec(QStringLiteral("update imatstbalance as b set prestock=t.stock,stock=t.stock+b.indigit-b.outdigit "
                                "from tempimatstbalance t where b.periodid=? and t.periodid=b.periodid and "
                                "t.stcode=b.stcode and t.matcode=b.matcode and t.cv1=b.cv1 and t.cv2=b.cv2 and "
                                "t.cv3=b.cv3 and t.cv4=b.cv4 and t.cv5=b.cv5"),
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
    // As for stock: every opening of the next period is set back first, so a key that
    // holds nothing here opens at 0 whatever an earlier close left there; then the
    // carried ones are set, as vendfsubbalance would.
    conn.rawExec(QStringLiteral("update fsubbalance set prebalance=0,balance=debit-credit "
                                "where periodid=? and prebalance<>0"),
                 {n});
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
    else if (r.outcome != PeriodOutcome::Done)
        zx::showMessage(r.message, parent);
}

// A statement the database refused: the operation is named as what failed, in place of
// the sentence the data layer gives the statement alone ("保存失败" for an insert); what
// the database said stays below it.
template <class Operation>
PeriodResult named(const QString& failed, Operation operation)
{
    try {
        return operation();
    } catch (const zx::DbError& e) {
        throw e.renamed(failed);
    }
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
    // The next period's opening is the closing stock of this one: once the next period
    // is closed its figures are final, and a late close here would rewrite them.
    if (anyInState(conn, next, kClosed))
        return refused(PeriodOutcome::NextClosed,
                       QStringLiteral("下一期间“%1”已结账，不能再结账“%2”").arg(next, periodId));
    carryStock(conn, periodId, next);
    carryAccounts(conn, periodId, next);
    conn.rawExec(QStringLiteral("update gperiod set state=? where periodid=?"), {kClosed, periodId});
    logPeriod(conn, signedInUser, QStringLiteral("结账"), periodId);
    tx.commit();
    return {};
}

PeriodResult sp_openperiod(zx::Connection& conn, const QString& signedInUser, const QString& periodId, QWidget* parent)
{
    const PeriodResult r = named(QStringLiteral("期间“%1”开启失败，没有开启").arg(periodId),
                                 [&] { return openPeriod(conn, signedInUser, periodId); });
    show(r, parent);
    return r;
}

PeriodResult periodend(zx::Connection& conn, const QString& signedInUser, const QString& periodId, QWidget* parent)
{
    const PeriodResult r = named(QStringLiteral("期间“%1”结账失败，没有结账").arg(periodId),
                                 [&] { return closePeriod(conn, signedInUser, periodId); });
    show(r, parent);
    return r;
}

} // namespace zx::query
