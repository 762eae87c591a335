/*
 * Wraps one prepared SQLite statement. The constructor prepares the text and refuses a second
 * statement after it, bind and bindAll fill its parameters, step or run execute it, and column
 * reads the current row back as QVariant. SQLite failures become DbError with the extended code,
 * the database's message and the statement text. The Connection constructor first refuses a
 * connection whose transaction SQLite has already ended. The destructor finalizes the handle, and
 * run resets the statement and clears its bindings so it can be run again.
 */
#include "platform/data/Statement.h"

#include "platform/data/Format.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"

#include <QDate>
#include <QDateTime>

#include <sqlite3.h>

namespace zx {

namespace {

// Reads the handle's last error, so it must be called before any later SQLite call on that handle
// (finalize, reset) replaces it.
DbError refusedBy(sqlite3* db, const QString& sql)
{
    return DbError::refused(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)), sql);
}

sqlite3* handleOf(Connection& c)
{
    // Nothing more runs in a transaction SQLite has ended.
    if (c.transactionEnded())
        throw c.endedError();
    sqlite3* h = c.handle();
    if (!h)
        throw DbError(QStringLiteral("数据库连接不可用: %1").arg(c.name()));
    return h;
}

} // namespace

Statement::Statement(Connection& c, const QString& sql) : Statement(handleOf(c), sql)
{
}

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db), m_sql(sql)
{
    if (!m_db)
        throw DbError(QStringLiteral("数据库连接不可用"), sql);
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, &tail) != SQLITE_OK) {
        // Built before the finalize, which would otherwise change the message and code read from
        // the handle.
        const DbError error = refusedBy(m_db, sql);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw error;
    }
    // Prepare succeeds with no statement when the text holds only whitespace or comments.
    if (!m_stmt)
        throw DbError(QStringLiteral("没有可执行的语句"), sql);
    // Only semicolons and whitespace may follow the first statement: "select 1; ;" passes, "select
    // 1; select 2" throws.
    if (tail && QString::fromUtf8(tail).trimmed().remove(QLatin1Char(';')).trimmed().size() > 0) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DbError(QStringLiteral("只能执行一条语句"), sql);
    }
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

void Statement::bind(int index, const QVariant& v)
{
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        // Values that fmt's checks take as integer or floating go to the numeric binds whatever
        // their Qt type; all others are chosen by their own type.
        switch (fmt::isIntegerValue(v) ? QMetaType::LongLong : fmt::isFloatValue(v) ? QMetaType::Double : v.typeId()) {
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(m_stmt, index, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_stmt, index, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since the local array dies at the end
            // of this case.
            rc = sqlite3_bind_blob64(m_stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            // An invalid date binds NULL, not an empty string.
            if (!d.isValid()) {
                rc = sqlite3_bind_null(m_stmt, index);
            } else {
                const QString s = d.toString(QStringLiteral("yyyy-MM-dd"));
                // The length is in bytes: two per UTF-16 unit.
                rc = sqlite3_bind_text16(m_stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
            }
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            if (!dt.isValid()) {
                rc = sqlite3_bind_null(m_stmt, index);
            } else {
                const QString s = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                rc = sqlite3_bind_text16(m_stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
            }
            break;
        }
        default: {
            // Text, also the empty text: bound as '' and never as NULL.
            static const char16_t empty[1] = {0};
            const QString s = v.toString();
            // A null data pointer would bind NULL, so empty text points at a zero character with
            // length 0 instead.
            const void* p = s.isEmpty() ? static_cast<const void*>(empty) : static_cast<const void*>(s.utf16());
            rc = sqlite3_bind_text16(m_stmt, index, p, int(s.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    // An index outside the statement's parameters also lands here as a DbError.
    if (rc != SQLITE_OK)
        throw refusedBy(m_db, m_sql);
}

void Statement::bindAll(const QVariantList& positional, const QVariantMap& named)
{
    // Keys are lowercased and lose one leading ':', '@' or '$', so ":Name" and "name" meet; a
    // later duplicate overwrites an earlier one.
    QVariantMap byLower;
    for (auto it = named.begin(); it != named.end(); ++it) {
        QString k = it.key().toLower();
        if (k.startsWith(QLatin1Char(':')) || k.startsWith(QLatin1Char('@')) || k.startsWith(QLatin1Char('$')))
            k.remove(0, 1);
        byLower.insert(k, it.value());
    }
    const int n = sqlite3_bind_parameter_count(m_stmt);
    int nextPositional = 0;
    for (int i = 1; i <= n; ++i) {
        const char* nm = sqlite3_bind_parameter_name(m_stmt, i);
        // A bare "?" takes the next positional value in order.
        if (!nm) {
            if (nextPositional >= positional.size())
                throw DbError(QStringLiteral("参数 %1 没有值").arg(i), m_sql);
            bind(i, positional.at(nextPositional++));
            continue;
        }
        const QString name = QString::fromUtf8(nm);
        if (name.startsWith(QLatin1Char('?'))) {
            // "?3" takes positional[2] and does not advance the bare-'?' counter.
            const int k = name.mid(1).toInt() - 1;
            if (k < 0 || k >= positional.size())
                throw DbError(QStringLiteral("参数 %1 没有值").arg(name), m_sql);
            bind(i, positional.at(k));
            continue;
        }
        // A name missing from the map falls back to the positional value at its own index: a
        // second parameter ":a" with no "a" key takes positional[1].
        const QString key = name.mid(1).toLower();
        if (byLower.contains(key))
            bind(i, byLower.value(key));
        else if (i - 1 < positional.size())
            bind(i, positional.at(i - 1));
        else
            throw DbError(QStringLiteral("参数 %1 没有值").arg(name), m_sql);
    }
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error is read before the reset, which works on the same handle.
    const DbError error = refusedBy(m_db, m_sql);
    sqlite3_reset(m_stmt);
    throw error;
}

int Statement::run(QString* error, int* code, QVariantList* firstRow)
{
    if (firstRow)
        firstRow->clear();
    int rc = sqlite3_step(m_stmt);
    // Only the first row is copied; the loop below steps past the rest so the statement still runs
    // to its end.
    if (rc == SQLITE_ROW && firstRow)
        for (int i = 0; i < columnCount(); ++i)
            firstRow->append(column(i));
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(m_stmt);
    int result = -1;
    if (rc == SQLITE_DONE) {
        result = sqlite3_changes(m_db);
    } else {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(m_db));
        if (code)
            *code = sqlite3_extended_errcode(m_db);
    }
    // Done on success and on failure alike, so the next run starts clean, with parameters unbound
    // (NULL).
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    return result;
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QVariant Statement::column(int i) const
{
    // Meaningful only while a row is ready, after step returned true.
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
        return QVariant(QByteArray(p, sqlite3_column_bytes(m_stmt, i)));
    }
    default:
        // SQL NULL comes back as an invalid QVariant.
        return {};
    }
}

} // namespace zx
