#include "templates/queries/PeriodEnd.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/Messages.h"
#include "shell/Periods.h"

#include <QSqlQuery>

#include <cmath>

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

// A balance table the close carries into the next period: its key, its closing figure,
// the opening that figure becomes, the movements of the next period on top of it, and
// the decimals its figures are kept to. The scratch table holds what a close carried
// (the closing figures that are not zero at those decimals).
struct Carry {
    QLatin1StringView table;
    QLatin1StringView scratch;
    QList<QLatin1StringView> key;
    QLatin1StringView closing;
    QLatin1StringView opening;
    QLatin1StringView in;
    QLatin1StringView out;
    int decimals;
};

// Stock: each key (stcode, matcode, cv1..cv5) carries into the row of the next period
// with the same values, so the next period's opening stock, summed over any coarser key,
// is the closing stock; then the accounts, the same way. Keys are compared column by
// column: joined texts could collide ('AB'+'C' and 'A'+'BC'). Quantities are counted to
// two decimals (as every stock field shows them), money to the fen.
const Carry kCarries[] = {
    {QLatin1StringView("imatstbalance"), QLatin1StringView("tempimatstbalance"),
     {QLatin1StringView("stcode"), QLatin1StringView("matcode"), QLatin1StringView("cv1"), QLatin1StringView("cv2"),
      QLatin1StringView("cv3"), QLatin1StringView("cv4"), QLatin1StringView("cv5")},
     QLatin1StringView("stock"), QLatin1StringView("prestock"), QLatin1StringView("indigit"),
     QLatin1StringView("outdigit"), 2},
    {QLatin1StringView("fsubbalance"), QLatin1StringView("tempfsubbalance"),
     {QLatin1StringView("acctcode"), QLatin1StringView("cv"), QLatin1StringView("cvvalue")},
     QLatin1StringView("balance"), QLatin1StringView("prebalance"), QLatin1StringView("debit"),
     QLatin1StringView("credit"), 2},
};

// "a.k1=b.k1 and a.k2=b.k2 ..." over the key.
QString sameKey(const Carry& c, QStringView a, QStringView b)
{
    QStringList terms;
    for (QLatin1StringView k : c.key)
        terms << QStringLiteral("%1.%3=%2.%3").arg(a, b, k);
    return terms.join(QStringLiteral(" and "));
}

// "k1,k2,..." or, with a prefix, "a.k1,a.k2,...".
QString keyList(const Carry& c, QStringView prefix = {})
{
    QStringList names;
    for (QLatin1StringView k : c.key)
        names << (prefix.isEmpty() ? QString(k) : prefix.toString() + QLatin1Char('.') + k);
    return names.join(QLatin1Char(','));
}

// Carries period `p` of one balance table into period `n`. A figure is zero when it shows
// as zero at its decimals: sums of whole fen such as 0.1+0.2-0.3 leave a binary residue
// (5.6e-17) that is no balance, and carrying it would replace an opening entered in the
// next period. What is carried is the figure at its decimals.
void carry(zx::Connection& conn, const Carry& c, const QString& p, const QString& n)
{
    const QString closing = QStringLiteral("round(a.%1,%2)").arg(c.closing).arg(c.decimals);
    // Half a unit of the last decimal: below it a figure rounds to zero.
    const QString held = QStringLiteral("abs(a.%1)>=%2").arg(c.closing).arg(0.5 / std::pow(10.0, c.decimals));
    // A key with a figure to carry gets its row in the next period.
    conn.rawExec(QStringLiteral("insert into %1 (periodid,%2) select ?,%3 from %1 a where a.periodid=? and %4 "
                                "and not exists (select 1 from %1 b where b.periodid=? and %5)")
                     .arg(c.table, keyList(c), keyList(c, u"a"), held, sameKey(c, u"b", u"a")),
                 {n, p, n});
    // The scratch copy holds what this close carries.
    conn.rawExec(QStringLiteral("delete from %1").arg(c.scratch));
    conn.rawExec(QStringLiteral("insert into %1 (periodid,%2,%3) select ?,%4,%5 from %6 a where a.periodid=? and %7")
                     .arg(c.scratch, keyList(c), c.closing, keyList(c, u"a"), closing, c.table, held),
                 {n, p});
    // Each row of the next period whose key closes here at a figure to carry opens at it.
    // Every other row keeps its opening: a key this period does not hold, or holds at
    // zero, carries nothing, and what the next period holds for it is an opening entered
    // there by hand.
    conn.rawExec(QStringLiteral("update %1 as b set %2=%3,%4=%3+b.%5-b.%6 from %1 a where b.periodid=? and "
                                "a.periodid=? and %7 and %8")
                     .arg(c.table, c.opening, closing, c.closing, c.in, c.out, held, sameKey(c, u"a", u"b")),
                 {n, p});
}

// The first period before `periodId` that is not closed, with its state; none when every
// earlier one is. Only period ids of the form yyyy-mm take part: they sort as their months do.
struct Unclosed {
    QString periodId;
    QString state;
};

Unclosed earlierUnclosedPeriod(zx::Connection& conn, const QString& periodId)
{
    QSqlQuery q = conn.rawQuery(QStringLiteral("select periodid, state from gperiod where ifnull(state,'')<>? and "
                                               "periodid<? and periodid glob '[0-9][0-9][0-9][0-9]-[01][0-9]' "
                                               "order by periodid limit 1"),
                                {kClosed, periodId});
    Unclosed u;
    if (q.next())
        u = {q.value(0).toString(), q.value(1).toString()};
    q.finish();
    return u;
}

// The month before `periodId` when it has no period row though an earlier month has one:
// balances would be carried past it, and once its row is added it could never close.
// "" when the month before is there, or `periodId` is the first month (or no yyyy-mm id).
QString missingMonthBefore(zx::Connection& conn, const QString& periodId)
{
    QString before;
    try {
        before = zx::svc::preperiod(periodId);
    } catch (const zx::FieldError&) { // not yyyy-mm, or the first month there is
        return {};
    }
    const QVariant gap = conn.scalar(
        QStringLiteral("select not exists (select 1 from gperiod where periodid=?) and exists (select 1 from gperiod "
                       "where periodid<? and periodid glob '[0-9][0-9][0-9][0-9]-[01][0-9]')"),
        {before, before});
    return gap.toInt() ? before : QString();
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
    if (const QString missing = missingMonthBefore(conn, periodId); !missing.isEmpty())
        return refused(PeriodOutcome::MonthMissing,
                       QStringLiteral("上一期间“%1”不在会计期间中，请先增加“%1”，没有开启“%2”").arg(missing, periodId));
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
    if (const QString missing = missingMonthBefore(conn, periodId); !missing.isEmpty())
        return refused(PeriodOutcome::MonthMissing,
                       QStringLiteral("上一期间“%1”不在会计期间中，请先增加并结账“%1”，没有结账“%2”").arg(missing, periodId));
    // Months close in order, every earlier month closed first whatever its state: a later
    // month closed first would leave the earlier one never closable (its next month
    // closed), its balances never carried. A month not started yet is opened first.
    if (const Unclosed earlier = earlierUnclosedPeriod(conn, periodId); !earlier.periodId.isEmpty())
        return refused(PeriodOutcome::EarlierOpen,
                       earlier.state == kOpen
                           ? QStringLiteral("之前的期间“%1”还没有结账，请按月份顺序先结账“%1”，没有结账“%2”")
                                 .arg(earlier.periodId, periodId)
                           : QStringLiteral("之前的期间“%1”还没有开启和结账，请按月份顺序先开启并结账“%1”，没有结账“%2”")
                                 .arg(earlier.periodId, periodId));
    if (const Unconfirmed u = unconfirmedDocuments(conn, periodId); u.count > 0)
        return refused(PeriodOutcome::Unconfirmed,
                       QStringLiteral("期间“%1”还有 %2 张未确认的单据（%3%4），请先确认或删除，没有结账")
                           .arg(periodId)
                           .arg(u.count)
                           .arg(u.firstCodes.join(QStringLiteral("、")),
                                u.count > u.firstCodes.size() ? QStringLiteral("等") : QString()));
    ensureScratchKey(conn);
    for (const Carry& c : kCarries)
        carry(conn, c, periodId, next);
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
