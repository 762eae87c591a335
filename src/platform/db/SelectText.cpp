/*
 * Reads the outer shape of a SELECT's text character by character, without a full parse.
 * findOuterWord is the shared scanner: it steps over quoted runs and line comments, counts
 * parentheses, and offers each word at depth zero to a predicate. tableFromSelect uses it to find
 * FROM and read the name after it; withOrder uses it to turn away text that already has ORDER or
 * LIMIT.
 */
#include "platform/db/SelectText.h"

namespace zx::sql {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

int findOuterWord(const QString& sql, const std::function<bool(QStringView)>& match)
{
    const int n = int(sql.size());
    int depth = 0;
    int i = 0;
    // Moves i past the closing quote. A doubled quote, as in 'it''s', stays inside the run, except
    // for ']', which closes at once; an unclosed run leaves i at n and ends the scan.
    auto skipQuoted = [&](QChar close) {
        ++i;
        while (i < n) {
            if (sql[i] == close) {
                if (i + 1 < n && sql[i + 1] == close && close != QLatin1Char(']')) {
                    i += 2;
                    continue;
                }
                ++i;
                return;
            }
            ++i;
        }
    };
    while (i < n) {
        const QChar ch = sql[i];
        if (ch == QLatin1Char('\'')) {
            skipQuoted(QLatin1Char('\''));
        } else if (ch == QLatin1Char('"') || ch == QLatin1Char('`')) {
            skipQuoted(ch);
        } else if (ch == QLatin1Char('[')) {
            skipQuoted(QLatin1Char(']'));
        } else if (ch == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // A line comment runs up to the newline, which the next pass steps over as a plain
            // character.
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (ch == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (ch == QLatin1Char(')')) {
            --depth;
            ++i;
        } else if (isWordChar(ch)) {
            const int start = i;
            while (i < n && isWordChar(sql[i]))
                ++i;
            // The whole word is read before the test, so the returned index is just past it: in
            // "select a from t", "from" matches and 13 comes back. Words inside parentheses never
            // match, so a sub-query's FROM is passed over.
            if (depth == 0 && match(QStringView(sql).mid(start, i - start)))
                return i;
        } else {
            ++i;
        }
    }
    return -1;
}

QString tableFromSelect(const QString& sql)
{
    int i = findOuterWord(sql, [](QStringView w) { return w.compare(QLatin1String("from"), Qt::CaseInsensitive) == 0; });
    if (i < 0)
        return {};
    const int n = int(sql.size());
    // The name after FROM, possibly quoted and schema-qualified.
    QString name;
    // Each pass reads one name segment, and a '.' after it starts another, so "main.Orders" leaves
    // "Orders", the last segment.
    for (;;) {
        while (i < n && sql[i].isSpace())
            ++i;
        if (i >= n)
            return {};
        const QChar q = sql[i];
        if (q == QLatin1Char('"') || q == QLatin1Char('`') || q == QLatin1Char('[')) {
            const QChar close = q == QLatin1Char('[') ? QLatin1Char(']') : q;
            const int s = i + 1;
            int e = sql.indexOf(close, s);
            // A doubled closing quote belongs to the name, so the search goes on past it.
            while (e >= 0 && close != QLatin1Char(']') && e + 1 < n && sql[e + 1] == close)
                e = sql.indexOf(close, e + 2);
            if (e < 0)
                return {};
            name = sql.mid(s, e - s);
            i = e + 1;
        } else if (isWordChar(q)) {
            const int s = i;
            while (i < n && isWordChar(sql[i]))
                ++i;
            name = sql.mid(s, i - s);
        } else {
            // Anything else after FROM, such as a sub-query's '(', gives no table.
            return {};
        }
        if (i < n && sql[i] == QLatin1Char('.')) {
            ++i;
            continue;
        }
        break;
    }
    int j = i;
    while (j < n && sql[j].isSpace())
        ++j;
    if (j < n && sql[j] == QLatin1Char('('))
        return {};  // a table function
    return name;
}

QString withOrder(const QString& select, const QString& orderBy)
{
    const auto clause = [](QStringView w) {
        return w.compare(QLatin1String("order"), Qt::CaseInsensitive) == 0 ||
               w.compare(QLatin1String("limit"), Qt::CaseInsensitive) == 0;
    };
    // Only an ORDER or LIMIT at the outer level counts; one inside a sub-query does not stop the
    // append.
    if (orderBy.isEmpty() || findOuterWord(select, clause) >= 0)
        return {};
    QString text = select;
    // Trailing blanks and semicolons go so the clause joins the statement: "select * from t;"
    // becomes "select * from t\norder by x".
    while (!text.isEmpty() && (text.back().isSpace() || text.back() == QLatin1Char(';')))
        text.chop(1);
    return text + QStringLiteral("\norder by ") + orderBy;
}

} // namespace zx::sql
