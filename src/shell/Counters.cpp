/*
 * Hands out new ids and numbers from named counters in the _sysParameters table, and from stored
 * procedures. Each draw goes through drawing(), which turns a full-disk error into a message that
 * says nothing was saved. Row ids for a table column are checked against the ids already stored in
 * it, and drawn again when taken. A RowIdBlock draws a batch of ids ahead into the shared
 * idBlocks() map, and getrowid(conn, table, column) hands those out first while the block lives.
 */
#include "shell/Counters.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FilterExpr.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Procedures.h"
#include "platform/db/SqlText.h"
#include "platform/db/StoredProc.h"
#include "shell/FieldTokens.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>

#include <sqlite3.h>

namespace zx::svc {

namespace {

// The ids of the row-id blocks alive, by connection, table and column.
QHash<QString, QStringList>& idBlocks()
{
    // Shared by every RowIdBlock and by getrowid(conn, table, column). The key comes from
    // blockKey(); each list holds the unused ids in drawn order.
    static QHash<QString, QStringList> blocks;
    return blocks;
}

QString blockKey(zx::Connection& conn, const QString& table, const QString& column)
{
    // Table and column are trimmed and lower-cased, so "Orders" and " orders" share one block. The
    // 0x1f separator keeps the three parts from running into each other.
    return conn.name() + QChar(0x1f) + table.trimmed().toLower() + QChar(0x1f) + column.trimmed().toLower();
}

// The counter moved on by `count` and read under one write lock, so that no other copy can
// slip in between; the last value it gives.
qint64 drawCounters(zx::Connection& conn, const QString& nodename, int count)
{
    zx::Transaction tx(conn);
    // The update takes the write lock before the read, so two callers can never get the same
    // value. No row updated means the counter name is missing. Example: nodeid 100 and count 5
    // leave 105, which is returned; the caller owns 101..105.
    if (conn.rawExec(QStringLiteral("update _sysParameters set nodeid=nodeid+? where nodename=?"), {count, nodename}) < 1)
        throw zx::DbError(QStringLiteral("计数器 %1 不存在 (_sysParameters)，不能生成新编号").arg(nodename));
    QSqlQuery q = conn.rawQuery(QStringLiteral("select nodeid from _sysParameters where nodename=?"), {nodename});
    const bool found = q.next();
    const QVariant value = found ? q.value(0) : QVariant();
    q.finish();
    // A missing or null value throws before commit, so the transaction is not committed and the
    // increment does not stick.
    if (!found || value.isNull())
        throw zx::DbError(QStringLiteral("计数器 %1 没有数值 (_sysParameters)，不能生成新编号").arg(nodename));
    tx.commit();
    return value.toLongLong();
}

QString drawCounter(zx::Connection& conn, const QString& nodename)
{
    return QString::number(drawCounters(conn, nodename, 1));
}

// A number is drawn for a new line or record ("增加"), before anything is saved: on a full
// disk, met by the draw itself or by the commit that keeps it, the user is told the disk
// is full and that nothing was saved, not that a save failed.
template <typename Draw>
auto drawing(Draw draw) -> decltype(draw())
{
    try {
        return draw();
    } catch (const zx::DbError& e) {
        // Only SQLITE_FULL is reworded; the statement, code and reason are kept. Every other
        // DbError is rethrown unchanged.
        if (e.code() == SQLITE_FULL)
            throw zx::DbError(QStringLiteral("磁盘已满，没能生成新编号，什么也没有保存"), e.statement(), e.code(), e.reason());
        throw;
    }
}

} // namespace

QString nextCounter(zx::Connection& conn, const QString& nodename)
{
    return drawing([&] { return drawCounter(conn, nodename); });
}

QString getrowid(zx::Connection& conn)
{
    return nextCounter(conn, QStringLiteral("rowid"));
}

QString unusedId(zx::Connection& conn, const QString& table, const QString& column,
                 const std::function<QString()>& issue)
{
    // The draws and the taken-checks run in one transaction, so a skipped id and the id finally
    // returned are committed together.
    return drawing([&] {
        zx::Transaction tx(conn);
        QString id = issue();
        if (!table.trimmed().isEmpty()) {
            QSqlQuery cols = conn.rawQuery(
                QStringLiteral("select name from pragma_table_info(?) where name=? collate nocase"), {table.trimmed(), column});
            const bool has = cols.next();
            const QString name = has ? cols.value(0).toString() : QString();
            cols.finish();
            if (has) {
                const QString taken = QStringLiteral("select 1 from ") + zx::sql::identifier(table.trimmed())
                    + QStringLiteral(" where ") + zx::sql::identifier(name) + QStringLiteral("=? limit 1");
                // Draws again for as long as the issued id is already stored in the column.
                for (;;) {
                    QSqlQuery t = conn.rawQuery(taken, {id});
                    const bool stored = t.next();
                    t.finish();
                    if (!stored)
                        break;
                    id = issue();
                }
            }
        }
        tx.commit();
        return id;
    });
}

QString getrowid(zx::Connection& conn, const QString& table, const QString& column)
{
    // A live RowIdBlock for this connection, table and column is used first; once its ids run out,
    // ids are drawn one at a time again.
    if (!idBlocks().isEmpty()) {
        const auto it = idBlocks().find(blockKey(conn, table, column));
        if (it != idBlocks().end() && !it->isEmpty())
            return it->takeFirst();
    }
    return unusedId(conn, table, column, [&] { return nextCounter(conn, QStringLiteral("rowid")); });
}

QString rowidFromProc(zx::Connection& conn, const QString& table, const QString& column)
{
    // Same column check as getrowid, but each candidate comes from the stored procedure rather
    // than the rowid counter.
    return unusedId(conn, table, column, [&] { return rowidFromProc(conn); });
}

namespace {

// The ids of a block, drawn and checked in one transaction.
QStringList drawBlock(zx::Connection& conn, const QString& table, const QString& column, int count)
{
    QStringList ids;
    zx::Transaction tx(conn);
    // The column's own spelling, when the table has it: stored ids are passed over.
    QString name;
    if (!table.trimmed().isEmpty()) {
        QSqlQuery cols = conn.rawQuery(
            QStringLiteral("select name from pragma_table_info(?) where name=? collate nocase"), {table.trimmed(), column});
        if (cols.next())
            name = cols.value(0).toString();
        cols.finish();
    }
    // Keeps each IN list to at most 500 placeholders, so one statement never binds more values
    // than that.
    constexpr int kProbe = 500;  // ids looked up per statement
    while (ids.size() < count) {
        const int want = int(count - ids.size());
        // Draws only as many as are still missing. Example: count 3 and last 105 give 103, 104,
        // 105. If 104 is stored, 103 and 105 are kept, and the next round draws one more, 106.
        const qint64 last = drawCounters(conn, QStringLiteral("rowid"), want);
        QStringList drawn;
        for (qint64 v = last - want + 1; v <= last; ++v)
            drawn << QString::number(v);
        QSet<QString> taken;
        // With no matching column, name stays empty, this loop never runs, and every drawn id is
        // kept.
        for (qsizetype from = 0; !name.isEmpty() && from < drawn.size(); from += kProbe) {
            const QStringList part = drawn.mid(from, kProbe);
            QStringList marks;
            QVariantList values;
            for (const QString& id : part) {
                marks << QStringLiteral("?");
                values << id;
            }
            QSqlQuery t = conn.rawQuery(QStringLiteral("select ") + zx::sql::identifier(name) + QStringLiteral(" from ")
                                            + zx::sql::identifier(table.trimmed()) + QStringLiteral(" where ")
                                            + zx::sql::identifier(name) + QStringLiteral(" in (")
                                            + marks.join(QLatin1Char(',')) + QStringLiteral(")"),
                                        values);
            while (t.next())
                taken.insert(t.value(0).toString());
            t.finish();
        }
        for (const QString& id : drawn)
            if (!taken.contains(id))
                ids << id;
    }
    tx.commit();
    return ids;
}

} // namespace

RowIdBlock::RowIdBlock(zx::Connection& conn, const QString& table, const QString& column, int count)
    : m_key(blockKey(conn, table, column))
{
    // Appends to any ids already held under the key, so a second block on the same key adds to the
    // first.
    idBlocks()[m_key] += drawing([&] { return drawBlock(conn, table, column, count); });
}

RowIdBlock::~RowIdBlock()
{
    // Drops the whole list for the key, including ids a nested block on the same key added and
    // never used.
    idBlocks().remove(m_key);
}

QString gettreeid(zx::Connection& conn)
{
    return nextCounter(conn, QStringLiteral("treeid"));
}

QString getautoid(zx::Connection& conn)
{
    return nextCounter(conn, QStringLiteral("autoid"));
}

QString gettable(zx::Connection& conn)
{
    return nextCounter(conn, QStringLiteral("temp"));
}

QString newdoccode(zx::Connection& conn, int formId)
{
    // Calls sp_newdoccode with the form id and returns its @doccode output as text.
    const zx::proc::Result r = zx::proc::call(conn, QStringLiteral("sp_newdoccode"), {{QStringLiteral("@formid"), formId}});
    return r.args.value(QStringLiteral("@doccode")).toString();
}

QString rowidFromProc(zx::Connection& conn)
{
    return drawing([&] {
        zx::StoredProc proc(conn, QStringLiteral("GetXXXX;1"));
        proc.execProc();
        return proc.param(QStringLiteral("@XXXX")).toString();
    });
}

void buildrowid(zx::Connection& conn, zx::DataSet& data)
{
    const int idx = data.fieldIndex(QStringLiteral("rowid"));
    if (idx < 0)
        return;
    data.checkBrowseMode();
    // Fills rows with a null rowid first, then rows whose value is non-null but shows as empty
    // text.
    for (const bool nulls : {true, false}) {
        QList<qint64> marks;
        for (int r = 0; r < data.rowCount(); ++r) {
            const QVariant v = data.value(r, idx);
            const bool isNull = !v.isValid() || v.isNull();
            // Bookmarks are gathered before any edit, because editing and posting can move rows in
            // the data set. A bookmark that can no longer be found is skipped.
            if (nulls ? isNull : (!isNull && data.text(r, idx).isEmpty()))
                marks << data.bookmarkAt(r);
        }
        for (qint64 bm : marks) {
            if (!data.gotoBookmark(bm))
                continue;
            const QString id = rowidFromProc(conn);
            data.edit();
            data.field(idx)->setAsString(id);
            data.post();
        }
    }
}

void buildrowid_doc(zx::Connection& conn, zx::DataSet& fieldDefs, zx::DataSet& data, const QString& docCode)
{
    bool hasRowid = false;
    // Runs only when the field definitions list a rowid field, in any letter case; the data set
    // itself is not checked for that field.
    for (const QStringList& row : definitionRows(fieldDefs, {QStringLiteral("fieldid")}, zx::FilterExpr()))
        if (row.first().compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0)
            hasRowid = true;
    if (!hasRowid)
        return;
    data.checkBrowseMode();
    QList<qint64> marks;
    for (int r = 0; r < data.rowCount(); ++r)
        marks << data.bookmarkAt(r);
    for (qint64 bm : marks) {
        if (!data.gotoBookmark(bm))
            continue;
        data.edit();
        // Every row gets the document code; a rowid is drawn only where the row's rowid text is
        // empty, so existing ids are kept.
        data.fieldByName(QStringLiteral("doccode"))->setAsString(docCode);
        zx::Field* rowid = data.fieldByName(QStringLiteral("rowid"));
        if (rowid->asString().isEmpty())
            rowid->setAsString(rowidFromProc(conn));
        data.post();
    }
}

} // namespace zx::svc
