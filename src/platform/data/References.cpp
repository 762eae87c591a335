/*
 * Turns a database refusal into words about the rows it concerns, using the references declared in
 * the `_sysreference` table. A reason text selects the declared references whose `inuse` or
 * `missing` column equals it, and they are read again on each call. rowsUsing names the rows of
 * other tables that still use a row being changed or deleted. missingNamed names the value a row
 * refers to that is not there, and missingSentence places that value into the reason's sentence.
 */
#include "platform/data/References.h"

#include "platform/data/Statement.h"
#include "platform/db/SqlText.h"
#include "platform/db/Errors.h"

#include <vector>

namespace zx {

namespace {

// One declared reference: `userColumns` of `userTable` hold the values of `refColumns` of
// `refTable`. `userWhat` and `userKey` name a using row, `userFilter` is an extra SQL condition on
// using rows, and `inUse` and `missing` are the two refusal texts it answers.
struct Reference {
    QString userTable;
    QStringList userColumns;
    QString refTable;
    QStringList refColumns;
    QStringList userKey;
    QString userWhat;
    QString userFilter;
    QString inUse;
    QString missing;
};

// Splits a ';'-list into trimmed names and drops blank entries, so "a; ;b" gives ["a", "b"].
QStringList columnList(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

// The references whose refusal is `reason`; none when the database declares none.
std::vector<Reference> references(Connection& c, const QString& reason, bool inUse)
{
    std::vector<Reference> out;
    if (reason.isEmpty())
        return out;
    try {
        Statement st(c, QStringLiteral("select usertable, usercolumns, reftable, refcolumns, userkey, userwhat, "
                                                 "userfilter, inuse, missing from _sysreference where %1 = ?")
                                      .arg(inUse ? QStringLiteral("inuse") : QStringLiteral("missing")));
        st.bind(1, reason);
        while (st.step()) {
            Reference r{st.column(0).toString(), columnList(st.column(1).toString()), st.column(2).toString(),
                        columnList(st.column(3).toString()), columnList(st.column(4).toString()),
                        st.column(5).toString(), st.column(6).toString().trimmed(), st.column(7).toString(),
                        st.column(8).toString()};
            // A reference is kept only with at least one column and equal counts on both sides,
            // because the values of one side are bound to the other side's placeholders one to
            // one.
            if (!r.userColumns.isEmpty() && r.userColumns.size() == r.refColumns.size())
                out.push_back(std::move(r));
        }
    } catch (const Error&) {
        out.clear();  // no such view: an older database, or one of another schema
    }
    return out;
}

bool sameTable(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value that names something: an empty code names nothing.
bool names(const QVariant& v)
{
    return v.isValid() && !v.isNull() && !v.toString().isEmpty();
}

// Gives "c1 is ? and c2 is ?" for values bound in column order. `is` lets a null value match a
// null column, where `=` would match nothing.
QString whereColumns(const QStringList& columns)
{
    QStringList parts;
    for (const QString& c : columns)
        parts << sql::quotedName(c) + QStringLiteral(" is ?");
    return parts.join(QStringLiteral(" and "));
}

} // namespace

// Names at most three distinct rows that use the row: for each matching reference to `table`, the
// values of its `refColumns` in `before` are looked up in its `userTable`. A found row is named by
// `userWhat` and its `userKey` columns, or its `userColumns` when there is no key. " 等" is
// appended when a fourth distinct name appears. The result is empty when no row is found.
QString rowsUsing(Connection& c, const QString& table, const RowValue& before, const RowValue& after,
                  const QString& reason)
{
    constexpr int shown = 3;
    QStringList found;
    bool more = false;
    for (const Reference& r : references(c, reason, true)) {
        if (!sameTable(r.refTable, table))
            continue;
        QVariantList values;
        // A delete (no `after`) always counts. An update counts only when a referenced column
        // changes as text, so an update that keeps the key is not blamed on the rows using it.
        bool changed = !after;
        for (const QString& column : r.refColumns) {
            const QVariant v = before(column);
            values << v;
            if (after && after(column).toString() != v.toString())
                changed = true;
        }
        if (!changed || !names(values.value(0)))
            continue;
        const QStringList key = r.userKey.isEmpty() ? r.userColumns : r.userKey;
        QStringList selected;
        for (const QString& k : key)
            selected << sql::quotedName(k);
        try {
            // Asking for one row more than is shown lets the loop detect that more rows exist
            // without counting them.
            Statement st(c, QStringLiteral("select %1 from %2 where %3%4 limit %5")
                                          .arg(selected.join(QLatin1Char(',')), sql::quotedName(r.userTable),
                                               whereColumns(r.userColumns),
                                               r.userFilter.isEmpty() ? QString()
                                                                      : QStringLiteral(" and (%1)").arg(r.userFilter))
                                          .arg(shown + 1));
            for (int i = 0; i < values.size(); ++i)
                st.bind(i + 1, values[i]);
            while (st.step()) {
                QStringList words{r.userWhat};
                for (int i = 0; i < st.columnCount(); ++i)
                    words << st.column(i).toString();
                const QString name = words.join(QLatin1Char(' ')).trimmed();
                if (found.contains(name))
                    continue;
                // A new name arriving while three are already shown sets `more` and stops reading
                // this reference; a repeated name is skipped first, so it never sets `more`.
                if (found.size() == shown) {
                    more = true;
                    break;
                }
                found << name;
            }
        } catch (const Error&) {
            // A reference the database declares over columns it lacks names nothing.
        }
    }
    return found.join(QStringLiteral("、")) + (more ? QStringLiteral(" 等") : QString());
}

// Returns the value of the first matching reference from `table` that `refTable` lacks, or `own`'s
// words when the reference points into the same table. When one of the row's values is null or
// empty, no probe is run and that reference is taken as the one that failed. A reference whose
// probe cannot run is skipped.
QString missingNamed(Connection& c, const QString& table, const RowValue& row, const QString& reason,
                     const OwnRowWords& own)
{
    for (const Reference& r : references(c, reason, false)) {
        if (!sameTable(r.userTable, table))
            continue;
        QVariantList values;
        bool all = true;
        for (const QString& column : r.userColumns) {
            values << row(column);
            all = all && names(values.back());
        }
        if (!names(values.value(0)))
            continue;
        try {
            if (all) {
                Statement probe(c, QStringLiteral("select 1 from %1 where %2 limit 1")
                                                 .arg(sql::quotedName(r.refTable), whereColumns(r.refColumns)));
                for (int i = 0; i < values.size(); ++i)
                    probe.bind(i + 1, values[i]);
                if (probe.step())
                    continue;  // there: not what this row lacks
            }
        } catch (const Error&) {
            continue;
        }
        // A row of its own table (a tree's parent) is named as the clerk's window shows it.
        if (own && sameTable(r.refTable, table)) {
            const QString words = own(r.refColumns, values, r.userKey);
            if (!words.isEmpty())
                return words;
        }
        return values.value(0).toString();
    }
    return {};
}

// "A不存在" with `what` "7" gives "A“7”不存在". Any other reason, including one that is only the suffix,
// gets "：" and the value appended.
QString missingSentence(const QString& reason, const QString& what)
{
    static const QString missing = QStringLiteral("不存在");
    if (reason.endsWith(missing) && reason.size() > missing.size())
        return reason.chopped(missing.size()) + QStringLiteral("“") + what + QStringLiteral("”") + missing;
    return reason + QStringLiteral("：") + what;
}

} // namespace zx
