#include "platform/db/Errors.h"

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
    while (j < n && statement[j].isLetter())
        ++j;
    return statement.mid(i, j - i).toLower();
}

} // namespace

DbError DbError::refused(int code, const QString& reason, const QString& statement)
{
    return DbError(failureSentence(code, statement) + QLatin1Char('\n') + reason, statement, code & 0xff);
}

bool DbError::isBusy() const
{
    return m_code == SQLITE_BUSY || m_code == SQLITE_LOCKED;
}

QString failureSentence(int code, const QString& statement)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("数据库正忙，请稍后重试");
    case SQLITE_READONLY: return QStringLiteral("数据库是只读的，不能保存修改");
    case SQLITE_FULL: return QStringLiteral("磁盘已满，保存失败");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return QStringLiteral("数据库文件已损坏");
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return QStringLiteral("无法读写数据库文件");
    default: break;
    }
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

} // namespace zx
