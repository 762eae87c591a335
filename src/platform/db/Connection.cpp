#include "platform/db/Connection.h"

#include "platform/db/Errors.h"
#include "platform/db/Procedures.h"
#include "platform/db/SqlDialect.h"
#include "platform/db/SqlFunctions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>

#include <memory>
#include <sqlite3.h>
#include <vector>

namespace zx {

namespace {

QHash<QString, Connection*>& registry()
{
    static QHash<QString, Connection*> r;
    return r;
}

std::vector<HandleHook>& hooks()
{
    static std::vector<HandleHook> h;
    return h;
}

QString describe(const QSqlError& e, const QString& sql)
{
    QString msg = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    if (!sql.isEmpty())
        msg += QStringLiteral("\n") + sql;
    return msg;
}

void bindAll(QSqlQuery& q, const QVariantList& binds)
{
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
}

} // namespace

void addConnectionHook(HandleHook hook)
{
    for (HandleHook h : hooks())
        if (h == hook)
            return;
    hooks().push_back(hook);
}

Connection::Connection(const QString& name, const QString& path) : m_name(name), m_path(path) {}

QString Connection::defaultPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/db/data2000.db");
}

Connection* Connection::open(const QString& name, const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile())
        throw DbError(QStringLiteral("数据库文件不存在: %1").arg(path));
    close(name);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // mode=rw: an existing file only, never an empty new database.
        db.setDatabaseName(QStringLiteral("file:%1?mode=rw")
                               .arg(QString::fromUtf8(QUrl::toPercentEncoding(fi.absoluteFilePath(), "/"))));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            const QString msg = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw DbError(QStringLiteral("无法打开数据库 %1: %2").arg(path, msg));
        }
    }
    auto* c = new Connection(name, fi.absoluteFilePath());
    registry().insert(name, c);
    try {
        c->configure();
    } catch (...) {
        close(name);
        throw;
    }
    return c;
}

Connection* Connection::byName(const QString& name)
{
    return registry().value(name, nullptr);
}

void Connection::close(const QString& name)
{
    if (Connection* c = registry().take(name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        delete c;
    }
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

sqlite3* Connection::handle() const
{
    const QVariant v = database().driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

void Connection::configure()
{
    rawExec(QStringLiteral("PRAGMA journal_mode=WAL"));
    rawExec(QStringLiteral("PRAGMA busy_timeout=5000"));
    rawExec(QStringLiteral("PRAGMA foreign_keys=ON"));
    sqlite3* h = handle();
    if (!h)
        throw DbError(QStringLiteral("无法取得数据库句柄: %1").arg(m_path));
    sql::registerFunctions();
    for (HandleHook hook : hooks())
        hook(*this, h);
}

QSqlQuery Connection::rawQuery(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(describe(q.lastError(), sql));
    bindAll(q, binds);
    if (!q.exec())
        throw DbError(describe(q.lastError(), sql));
    return q;
}

int Connection::rawExec(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = rawQuery(sql, binds);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

QSqlQuery Connection::query(const QString& sql, const QVariantList& binds)
{
    const sql::Translated t = sql::translate(sql);
    if (t.isExec) {
        if (!binds.isEmpty())
            throw DbError(QStringLiteral("过程调用不接受绑定值: %1").arg(sql));
        // A defined procedure's last result set, or an empty result.
        return proc::resultQuery(*this, proc::callText(*this, t.procName, t.args, true), sql);
    }
    return rawQuery(t.sql, binds);
}

int Connection::exec(const QString& sql, const QVariantList& binds)
{
    const sql::Translated t = sql::translate(sql);
    if (t.isExec) {
        if (!binds.isEmpty())
            throw DbError(QStringLiteral("过程调用不接受绑定值: %1").arg(sql));
        return proc::callText(*this, t.procName, t.args).changes;
    }
    return rawExec(t.sql, binds);
}

QVariant Connection::scalar(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = query(sql, binds);
    if (!q.next())
        return {};
    return q.value(0);
}

void Connection::begin()
{
    if (m_depth == 0)
        rawExec(QStringLiteral("BEGIN IMMEDIATE"));
    ++m_depth;
}

void Connection::commit()
{
    if (m_depth == 0)
        throw DbError(QStringLiteral("没有打开的事务"));
    if (m_depth == 1)
        rawExec(QStringLiteral("COMMIT"));
    --m_depth;
}

void Connection::rollback()
{
    if (m_depth == 0)
        return;
    m_depth = 0;
    rawExec(QStringLiteral("ROLLBACK"));
}

Transaction::Transaction(Connection& c) : m_conn(c)
{
    m_own = !c.inTransaction();
    if (m_own)
        c.begin();
}

Transaction::~Transaction()
{
    if (m_own && !m_done) {
        try {
            m_conn.rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    if (m_own && !m_done)
        m_conn.commit();
    m_done = true;
}

} // namespace zx
