#include "templates/queries/PeriodEnd.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlText.h"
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
    // The scratch copy holds what this close carries: the non-zero closing stock.
    conn.rawExec(QStringLiteral("delete from tempimatstbalance"));
    conn.rawExec(QStringLiteral("insert into tempimatstbalance (periodid,stcode,matcode,cv1,cv2,cv3,cv4,cv5,stock) "
                                "select ?,stcode,matcode,cv1,cv2,cv3,cv4,cv5,stock from imatstbalance "
                                "where periodid=? and stock<>0"),
                 {n, p});
    // Each row of the next period whose key this period holds opens at this period's
    // closing stock (0 for a key that holds none now), whatever an earlier close or a hand
    // edit left there. A key this period does not hold keeps its opening: that is an
    // initial balance entered for the next period, not something this close carried.
    conn.rawExec(QStringLiteral("update imatstbalance as b set prestock=a.stock,stock=a.stock+b.indigit-b.outdigit "
                                "from imatstbalance a where b.periodid=? and a.periodid=? and "
                                "a.stcode=b.stcode and a.matcode=b.matcode and a.cv1=b.cv1 and a.cv2=b.cv2 and "
                                "a.cv3=b.cv3 and a.cv4=b.cv4 and a.cv5=b.cv5"),
                 {n, p});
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
    // As for stock: the keys this period holds open at its closing balance; the others
    // keep the opening they have.
    conn.rawExec(QStringLiteral("update fsubbalance as b set prebalance=a.balance,balance=a.balance+b.debit-b.credit "
                                "from fsubbalance a where b.periodid=? and a.periodid=? and "
                                "a.acctcode=b.acctcode and a.cv=b.cv and a.cvvalue=b.cvvalue"),
                 {n, p});
}

// The first period before `periodId` that is still open; "" when none. Only period ids
// of the form yyyy-mm take part: they sort as their months do.
QString earlierOpenPeriod(zx::Connection& conn, const QString& periodId)
{
    QSqlQuery q = conn.rawQuery(QStringLiteral("select periodid from gperiod where state=? and periodid<? and "
                                               "periodid glob '[0-9][0-9][0-9][0-9]-[01][0-9]' "
                                               "order by periodid limit 1"),
                                {kOpen, periodId});
    const QString earlier = q.next() ? q.value(0).toString() : QString();
    q.finish();
    return earlier;
}

// The tables documents are kept in: the header table of any form that is a real table
// with a document code, date and status.
QStringList documentTables(zx::Connection& conn)
{
    QStringList tables;
    QSqlQuery q = conn.rawQuery(
        QStringLiteral("select distinct m.name from gform g join sqlite_master m on m.type='table' and "
                       "m.name=g.hdtable collate nocase where m.name not glob '*[^A-Za-z0-9_]*' and "
                       "(select count(*) from pragma_table_info(m.name) p where lower(p.name) in "
                       "('doccode','docdate','docstatus'))=3 order by m.name"));
    while (q.next())
        tables << q.value(0).toString();
    q.finish();
    return tables;
}

struct Unconfirmed {
    int count = 0;
    QStringList firstCodes;
};

constexpr int kCodesNamed = 5;

// The documents dated in the period that are not confirmed (status 0 or none): once the
// period is closed they could be neither confirmed, nor deleted, nor re-dated.
Unconfirmed unconfirmedDocuments(zx::Connection& conn, const QString& periodId)
{
    Unconfirmed u;
    QStringList codes;
    for (const QString& table : documentTables(conn)) {
        const QString t = zx::sql::identifier(table);
        // The date compared as stored text, so that the date index can serve it.
        QSqlQuery q = conn.rawQuery(QStringLiteral("select distinct d.doccode from ") + t +
                                        QStringLiteral(" d join gperiod p on p.periodid=? and d.docdate>=date(p.begindate) "
                                                       "and d.docdate<date(p.enddate,'+1 day') "
                                                       "where coalesce(d.docstatus,0)=0"),
                                    {periodId});
        while (q.next()) {
            ++u.count;
            codes << q.value(0).toString();
        }
        q.finish();
    }
    codes.sort();
    u.firstCodes = codes.mid(0, kCodesNamed);
    return u;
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
    // Months close in order: a later month closed first would leave the earlier one
    // never closable, its balances never carried.
    if (const QString earlier = earlierOpenPeriod(conn, periodId); !earlier.isEmpty())
        return refused(PeriodOutcome::EarlierOpen,
                       QStringLiteral("之前的期间“%1”还没有结账，请按月份顺序先结账“%1”，没有结账“%2”")
                           .arg(earlier, periodId));
    if (const Unconfirmed u = unconfirmedDocuments(conn, periodId); u.count > 0)
        return refused(PeriodOutcome::Unconfirmed,
                       QStringLiteral("期间“%1”还有 %2 张未确认的单据（%3%4），请先确认或删除，没有结账")
                           .arg(periodId)
                           .arg(u.count)
                           .arg(u.firstCodes.join(QStringLiteral("、")),
                                u.count > u.firstCodes.size() ? QStringLiteral("等") : QString()));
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
