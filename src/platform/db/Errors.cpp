/*
 * Turns SQLite result codes and messages into the sentences users see. failureSentence picks a
 * sentence from the primary result code, or else from the statement's first word. refusalSentence
 * parses SQLite's constraint message and, when given a RefusedRow, names the fields and values
 * involved. DbError::refused joins the two sentences, and renamed puts a caller's sentence in
 * place of the generic one. Two process-wide settings live here as function-local statics, read
 * whenever a message is built: the diagnostics sink and the database path named in the
 * damaged-file sentence.
 */
#include "platform/db/Errors.h"
#include "platform/db/FileTrouble.h"

#include <QRegularExpression>
#include <QtGlobal>

#include <cerrno>

#include <sqlite3.h>

namespace zx {

namespace {

// The statement's first word, lower case, after blanks, comments and brackets.
QString firstWord(const QString& statement)
{
    qsizetype i = 0;
    const qsizetype n = statement.size();
    for (;;) {
        while (i < n && (statement[i].isSpace() || statement[i] == QLatin1Char('(')))
            ++i;
        if (statement.mid(i, 2) == QLatin1String("--")) {
            const qsizetype e = statement.indexOf(QLatin1Char('\n'), i);
            i = e < 0 ? n : e + 1;
        } else if (statement.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype e = statement.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    // Only letters count, so the word ends at the first blank, bracket or digit.
    while (j < n && statement[j].isLetter())
        ++j;
    return statement.mid(i, j - i).toLower();
}

} // namespace

DbError DbError::refused(int code, const QString& reason, const QString& statement)
{
    // Called without a row, so no field is named: the reason comes out in its generic wording, or
    // empty when the code is no constraint.
    const QString why = refusalSentence(code, reason);
    QString message = failureSentence(code, statement);
    if (!why.isEmpty())
        message += QLatin1Char('\n') + why;
    return DbError(message, statement, code, reason);
}

DbError DbError::renamed(const QString& failed) const
{
    // Drops the generic sentence only when the code adds nothing to it. For a refused insert, code
    // 19 and code 0 both give "保存失败", so "保存失败\n已有相同的记录" becomes failed + "\n已有相同的记录". A busy
    // error's own sentence differs, so its whole message stays under `failed`.
    QString detail = message();
    const QString sentence = failureSentence(0, m_statement);
    if (failureSentence(m_code, m_statement) == sentence) {
        if (detail == sentence)
            detail.clear();
        else if (detail.startsWith(sentence + QLatin1Char('\n')))
            detail.remove(0, sentence.size() + 1);
    }
    return DbError(detail.isEmpty() ? failed : failed + QLatin1Char('\n') + detail, m_statement, m_code, m_reason);
}

bool DbError::isBusy() const
{
    return code() == SQLITE_BUSY || code() == SQLITE_LOCKED;
}

QString failureSentence(int code, const QString& statement)
{
    // Masking keeps the primary code of an extended one: SQLITE_IOERR_WRITE (778) & 0xff is 10,
    // SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("数据库正忙，请稍后重试");
    case SQLITE_READONLY: return QStringLiteral("数据库文件是只读的，不能保存修改");
    case SQLITE_FULL:
        // What the full disk stopped: a save, a delete, a read (a sort's temporary file).
        return QStringLiteral("磁盘已满，") + failureSentence(0, statement);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return damagedFileSentence();
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return QStringLiteral("无法读写数据库文件");
    case SQLITE_NOMEM: return QStringLiteral("内存不足，操作没有完成");
    case SQLITE_INTERRUPT: return QStringLiteral("操作被中断，没有完成");
    default: break;
    }
    // Any other code, including 0, is worded by the kind of statement.
    const QString w = firstWord(statement);
    if (w == QLatin1String("delete"))
        return QStringLiteral("删除失败");
    if (w == QLatin1String("insert") || w == QLatin1String("update") || w == QLatin1String("replace")
        || w == QLatin1String("begin") || w == QLatin1String("commit") || w == QLatin1String("end")
        || w == QLatin1String("savepoint") || w == QLatin1String("release"))
        return QStringLiteral("保存失败");
    if (w == QLatin1String("select") || w == QLatin1String("with") || w == QLatin1String("values")
        || w == QLatin1String("pragma"))
        return QStringLiteral("读取数据失败");
    if (w == QLatin1String("create") || w == QLatin1String("drop") || w == QLatin1String("alter"))
        return QStringLiteral("修改数据库结构失败");
    if (w == QLatin1String("exec") || w == QLatin1String("execute"))
        return QStringLiteral("执行过程失败");
    return QStringLiteral("数据库操作失败");
}

namespace {

enum class Constraint { None, Unique, NotNull, Check, ForeignKey, Trigger };

struct Refusal {
    Constraint kind = Constraint::None;
    // "table.column" pairs as SQLite names them (unique, not null).
    QList<std::pair<QString, QString>> columns;
    QString check;  // the check's expression or name
};

QString after(const QString& text, QLatin1String marker)
{
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? QString() : text.mid(at + marker.size()).trimmed();
}

// Recognises the reason only by SQLite's English message text, testing the markers in this order.
// A constraint code with none of them is a trigger's RAISE or a plain refusal.
Refusal parseRefusal(int code, const QString& reason)
{
    Refusal r;
    static const QLatin1String unique("UNIQUE constraint failed:"), notNull("NOT NULL constraint failed:"),
        check("CHECK constraint failed:"), foreign("FOREIGN KEY constraint failed");
    QString list;
    if (reason.contains(unique)) {
        r.kind = Constraint::Unique;
        list = after(reason, unique);
    } else if (reason.contains(notNull)) {
        r.kind = Constraint::NotNull;
        list = after(reason, notNull);
    } else if (reason.contains(check)) {
        r.kind = Constraint::Check;
        r.check = after(reason, check);
    } else if (reason.contains(foreign)) {
        r.kind = Constraint::ForeignKey;
    } else if ((code & 0xff) == SQLITE_CONSTRAINT) {
        // RAISE() in a trigger speaks the schema's own words; SQLite's plain "constraint
        // failed" (a refused commit) says nothing the user could read.
        r.kind = reason.trimmed().endsWith(QLatin1String("constraint failed")) ? Constraint::Check : Constraint::Trigger;
    }
    // "t.a, t.b"; an index on expressions reads "index 'name'" and names no column.
    if (!list.startsWith(QLatin1String("index "))) {
        // Each "table.column" part becomes a pair; a part without a dot gets an empty table. For a
        // CHECK or a foreign key the list is empty, so nothing is added.
        for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString p = part.trimmed();
            const qsizetype dot = p.indexOf(QLatin1Char('.'));
            r.columns.append({dot < 0 ? QString() : p.left(dot), p.mid(dot + 1)});
        }
    }
    return r;
}

// "客户编码“K0001”", the parts joined by "、"; empty unless every column is known.
QString named(const RefusedRow* row, const QList<std::pair<QString, QString>>& columns)
{
    // Returns empty as soon as any column has no caption, so callers fall back to their generic
    // sentence rather than naming only some fields.
    if (!row || columns.isEmpty())
        return {};
    QStringList parts;
    for (const auto& [table, column] : columns) {
        const ColumnWords w = row->column(table, column);
        if (w.caption.isEmpty())
            return {};
        parts << w.caption + QStringLiteral("“") + w.value + QStringLiteral("”");
    }
    return parts.join(QStringLiteral("、"));
}

} // namespace

QString refusalSentence(int code, const QString& reason, const RefusedRow* row)
{
    const Refusal r = parseRefusal(code, reason);
    switch (r.kind) {
    case Constraint::None:
        return {};
    case Constraint::Unique: {
        // With every column named, e.g. "客户编码“K0001”已存在"; otherwise the generic sentence.
        const QString n = named(row, r.columns);
        return n.isEmpty() ? QStringLiteral("已有相同的记录") : n + QStringLiteral("已存在");
    }
    case Constraint::NotNull: {
        // A caption is looked up only when SQLite named exactly one column.
        const ColumnWords w = row && r.columns.size() == 1 ? row->column(r.columns[0].first, r.columns[0].second)
                                                            : ColumnWords{};
        return w.caption.isEmpty() ? QStringLiteral("有必须填写的数据没有填写") : w.caption + QStringLiteral("不能为空");
    }
    case Constraint::Check: {
        // The first name in the check's text that is a field of the row.
        static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
        // Runs only with a row. For "CHECK constraint failed: qty >= 0" the names tried are "qty"
        // and so on, each looked up with no table, and the first with a caption is named.
        for (auto it = word.globalMatch(r.check); row && it.hasNext();) {
            const ColumnWords w = row->column(QString(), it.next().captured());
            if (!w.caption.isEmpty())
                return w.caption + QStringLiteral("“") + w.value + QStringLiteral("”不符合要求");
        }
        return QStringLiteral("数据不符合要求");
    }
    case Constraint::ForeignKey: {
        // SQLite's message does not say which key broke, so the row tells whether a deletion was
        // refused for being referenced.
        if (row && row->deleted())
            return QStringLiteral("该记录已被其他数据引用，不能删除");
        QList<std::pair<QString, QString>> columns;
        if (row)
            for (const QString& c : row->brokenForeignKey())
                columns.append({QString(), c});
        const QString n = named(row, columns);
        if (!n.isEmpty())
            return n + QStringLiteral("不存在");
        // Without a row, either cause is possible, so both are named.
        return row ? QStringLiteral("引用的数据不存在") : QStringLiteral("引用的数据不存在，或该记录已被其他数据引用");
    }
    case Constraint::Trigger: {
        // Without the name of the procedure that ran the statement ("sp_post: ...").
        static const QRegularExpression named(QStringLiteral("^[A-Za-z_][A-Za-z0-9_;]*: "));
        // Strips a leading "name: " prefix, so "sp_post: 库存不足" leaves "库存不足".
        const QString words = reason.trimmed().remove(named);
        // The row may reword the trigger's text; when it gives nothing, the text is shown as it
        // is.
        const QString said = row ? row->named(words) : QString();
        return said.isEmpty() ? words : said;
    }
    }
    return {};
}

namespace {

std::function<void(const QString&)>& diagnosticsSink()
{
    // Empty until setDiagnosticsSink is called; noteDiagnostic drops text while no sink is set,
    // and always drops empty text.
    static std::function<void(const QString&)> sink;
    return sink;
}

} // namespace

void setDiagnosticsSink(std::function<void(const QString&)> sink)
{
    diagnosticsSink() = std::move(sink);
}

void noteDiagnostic(const QString& text)
{
    if (diagnosticsSink() && !text.isEmpty())
        diagnosticsSink()(text);
}

QString diagnosticText(const QString& reason, const QString& statement)
{
    // Joins both parts when both are present, e.g. "no such table: x | select * from x"; either
    // part alone is returned unchanged.
    if (reason.isEmpty())
        return statement;
    if (statement.isEmpty())
        return reason;
    return reason + QStringLiteral(" | ") + statement;
}

namespace {

QString& databaseFileForMessages()
{
    static QString path;
    return path;
}

} // namespace

void setDatabaseFileForMessages(const QString& path)
{
    databaseFileForMessages() = path;
}

QString damagedFileSentence()
{
    // As at the sign-in: which file, and what helps.
    const QString& path = databaseFileForMessages();
    // Until setDatabaseFileForMessages gives a path, the sentence names no file.
    if (path.isEmpty())
        return QStringLiteral("数据库文件已损坏，其中的数据读不出来。请退出程序，用它的备份替换它，再登录。");
    return QStringLiteral("数据库文件 %1 已损坏，其中的数据读不出来。请退出程序，用它的备份替换它，再登录。").arg(path);
}

QString fileWriteReason(const QString& errorString)
{
    // The file's error text is the system's text of the error number.
    for (const int full : {ENOSPC, EDQUOT})
        if (errorString.contains(qt_error_string(full)))
            return QStringLiteral("磁盘已满");
    return errorString;
}

} // namespace zx
