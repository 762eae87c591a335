#include "platform/data/Provider.h"

#include "platform/data/References.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlDialect.h"
#include "platform/db/SqlText.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>

namespace zx::provider {

namespace {

// A failure that is not the row's: its cause is the database's or the machine's.
bool stopsTheSave(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<TableColumn> tableColumns(Connection& c, const QString& table)
{
    Statement st(c, QStringLiteral("PRAGMA table_info(%1)").arg(sql::quotedName(table)));
    std::vector<TableColumn> cols;
    while (st.step()) {
        TableColumn col;
        col.name = st.column(1).toString();
        col.type = st.column(2).toString();
        col.keyOrder = int(st.column(5).toLongLong());
        col.primaryKey = col.keyOrder > 0;
        cols.push_back(col);
    }
    return cols;
}

namespace {

// The first field named `name`, ignoring case; -1 when none is.
int fieldIndexIn(const std::vector<FieldDef>& fields, const QString& name)
{
    const QString t = name.trimmed();
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(t, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// A row the database refused, in the words of its dataset: the captions of its fields
// and the values it gave them.
class RowInWords : public RefusedRow {
public:
    // `before`: the row as stored (an update, a delete); `after`: as it was to be stored
    // (an insert, an update).
    RowInWords(const std::vector<FieldDef>& fields, const QStringList& labels, Connection& c, const QString& table,
               const std::vector<QString>& columns, const Cells* before, const Cells* after, const OwnRowWords& own)
        : m_fields(fields), m_labels(labels), m_c(c), m_table(table), m_columns(columns),
          m_cells(after ? *after : *before), m_before(before), m_after(after), m_own(own), m_deleted(!after)
    {
    }

    ColumnWords column(const QString& table, const QString& column) const override
    {
        if (!table.isEmpty() && table.compare(m_table, Qt::CaseInsensitive) != 0)
            return {};
        const int i = fieldIndexIn(m_fields, column);
        if (i < 0 || m_columns[size_t(i)].isEmpty())
            return {};
        const QString label = m_labels.value(i);
        return {label.isEmpty() ? m_fields[size_t(i)].name : label,
                Field::text(m_fields[size_t(i)], m_cells[size_t(i)].toVariant())};
    }

    // SQLite does not say which key a row breaks: the first whose values the parent
    // table lacks.
    QStringList brokenForeignKey() const override
    {
        try {
            Statement keys(m_c, QStringLiteral("select id, \"table\", \"from\", \"to\" from pragma_foreign_key_list(?) order by id, seq"));
            keys.bind(1, m_table);
            struct Key {
                QString parent;
                QStringList from, to;
            };
            std::map<qint64, Key> byId;
            while (keys.step()) {
                Key& k = byId[keys.column(0).toLongLong()];
                k.parent = keys.column(1).toString();
                k.from << keys.column(2).toString();
                k.to << keys.column(3).toString();
            }
            for (const auto& [id, k] : byId) {
                QStringList where;
                QVariantList values;
                bool anyNull = false;
                for (int j = 0; j < k.from.size(); ++j) {
                    const int i = fieldIndexIn(m_fields, k.from[j]);
                    const QVariant v = i < 0 ? QVariant() : m_cells[size_t(i)].toVariant();
                    anyNull = anyNull || i < 0 || !v.isValid() || v.isNull();
                    // A key naming no parent column refers to the parent's primary key.
                    where << (k.to[j].isEmpty() ? QStringLiteral("rowid") : sql::quotedName(k.to[j])) + QStringLiteral("=?");
                    values << v;
                }
                if (anyNull)
                    continue;
                Statement probe(m_c, QStringLiteral("select 1 from %1 where %2 limit 1")
                                         .arg(sql::quotedName(k.parent), where.join(QStringLiteral(" and "))));
                for (int j = 0; j < values.size(); ++j)
                    probe.bind(j + 1, values[j]);
                if (!probe.step())
                    return k.from;
            }
        } catch (const Error&) {
        }
        return {};
    }

    bool deleted() const override { return m_deleted; }

    QString named(const QString& reason) const override
    {
        const RowValue before = valuesOf(m_before), after = valuesOf(m_after);
        if (m_before)
            if (const QString users = rowsUsing(m_c, m_table, before, after, reason); !users.isEmpty())
                return reason + QStringLiteral("：") + users;
        if (m_after)
            if (const QString what = missingNamed(m_c, m_table, after, reason, m_own); !what.isEmpty())
                return missingSentence(reason, what);
        return {};
    }

private:
    // The row's value of a column that is a field written to the table.
    RowValue valuesOf(const Cells* cells) const
    {
        if (!cells)
            return {};
        return [this, cells](const QString& column) {
            const int i = fieldIndexIn(m_fields, column);
            return i < 0 || m_columns[size_t(i)].isEmpty() ? QVariant() : (*cells)[size_t(i)].toVariant();
        };
    }

    const std::vector<FieldDef>& m_fields;
    const QStringList& m_labels;
    Connection& m_c;
    const QString& m_table;
    const std::vector<QString>& m_columns;
    const Cells& m_cells;
    const Cells* m_before;
    const Cells* m_after;
    const OwnRowWords& m_own;
    bool m_deleted;
};

} // namespace

TableWriter::TableWriter(Connection& c, const QString& table, const std::vector<FieldDef>& fields,
                         const QStringList& keyFields, const QStringList& labels)
    : m_c(c), m_fields(fields), m_labels(labels), m_table(table), m_tableSql(sql::quotedName(table))
{
    const std::vector<TableColumn> columns = tableColumns(c, table);
    if (columns.empty())
        throw DbError(QStringLiteral("表 %1 不存在").arg(table));

    // Fields that are columns of the table, with the table's spelling.
    const int count = int(fields.size());
    m_columns.resize(size_t(count));
    int pkCount = 0;
    for (const auto& col : columns)
        pkCount += col.primaryKey ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        for (const auto& col : columns) {
            if (col.name.compare(fields[size_t(i)].name, Qt::CaseInsensitive) == 0) {
                m_columns[size_t(i)] = sql::quotedName(col.name);
                if (col.primaryKey && pkCount == 1 && col.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                    m_integerKey = i;
                break;
            }
        }
    }

    if (!keyFields.isEmpty()) {
        for (const QString& k : keyFields) {
            const int i = fieldIndexIn(fields, k);
            if (i < 0)
                throw FieldError(QStringLiteral("字段 '%1' 不存在").arg(k));
            if (!writes(i))
                throw DbError(QStringLiteral("关键字段 %1 不是表 %2 的列").arg(k, table));
            m_keys.push_back(i);
        }
    } else {
        const int rowid = fieldIndexIn(fields, QStringLiteral("rowid"));
        if (rowid >= 0 && writes(rowid)) {
            m_keys.push_back(rowid);
        } else {
            for (int i = 0; i < count; ++i)
                if (writes(i))
                    m_keys.push_back(i);
        }
    }
    if (m_keys.empty())
        throw DbError(QStringLiteral("表 %1 没有可用的关键字段").arg(table));

    for (int k : m_keys)
        m_where += (m_where.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + m_columns[size_t(k)] +
                   QStringLiteral(" is ?");

    // How a new record is read back: by the row id SQLite gave it, under a name no column
    // takes; a table without row ids (or a view) is not read back.
    for (const QString& name : {QStringLiteral("_rowid_"), QStringLiteral("oid"), QStringLiteral("rowid")}) {
        if (std::any_of(columns.begin(), columns.end(),
                        [&](const TableColumn& col) { return col.name.compare(name, Qt::CaseInsensitive) == 0; }))
            continue;
        try {
            Statement probe(c, QStringLiteral("select %1 from %2 limit 0").arg(name, m_tableSql));
            QStringList returned;
            for (int i = 0; i < count; ++i)
                if (writes(i))
                    returned << m_columns[size_t(i)];
            m_readBack = QStringLiteral("select ") + returned.join(QLatin1Char(',')) + QStringLiteral(" from ") +
                         m_tableSql + QStringLiteral(" where ") + name + QStringLiteral(" = ?");
        } catch (const DbError&) {
        }
        break;
    }

    // A key that picks one record whatever else it holds: the primary key, else the first
    // unique index over whole columns, when the fields hold all of its columns.
    const auto fieldsOf = [&](const QStringList& names) {
        std::vector<int> out;
        for (const QString& n : names) {
            const int i = fieldIndexIn(fields, n);
            if (n.isEmpty() || i < 0 || !writes(i))
                return std::vector<int>();
            out.push_back(i);
        }
        return out;
    };
    std::map<int, QString> primary;
    for (const auto& col : columns)
        if (col.primaryKey)
            primary[col.keyOrder] = col.name;
    QStringList primaryNames;
    for (const auto& [order, name] : primary)
        primaryNames << name;
    if (std::vector<int> key = fieldsOf(primaryNames); !key.empty())
        m_uniqueKeys.push_back(std::move(key));
    Statement indexes(c, QStringLiteral("select name from pragma_index_list(?) where \"unique\" and not partial"
                                        " and origin <> 'pk' order by seq desc"));
    indexes.bind(1, table);
    QStringList names;
    while (indexes.step())
        names << indexes.column(0).toString();
    for (const QString& index : names) {
        Statement parts(c, QStringLiteral("select coalesce(name, '') from pragma_index_info(?) order by seqno"));
        parts.bind(1, index);
        QStringList cols;
        while (parts.step())
            cols << parts.column(0).toString();
        if (std::vector<int> key = fieldsOf(cols); !key.empty())
            m_uniqueKeys.push_back(std::move(key));
    }
}

TableWriter::~TableWriter() = default;

Statement& TableWriter::insert(const std::vector<int>& fields)
{
    return statement('I', fields);
}

Statement& TableWriter::update(const std::vector<int>& fields, const std::vector<int>& checked)
{
    return statement('U', fields, checked);
}

Statement& TableWriter::remove()
{
    return statement('D', {});
}

Statement& TableWriter::statement(char kind, const std::vector<int>& fields, const std::vector<int>& checked)
{
    m_shape.assign(1, kind);
    for (int i : fields)
        m_shape.append(reinterpret_cast<const char*>(&i), sizeof i);
    if (!checked.empty()) {
        const int mark = -1;
        m_shape.append(reinterpret_cast<const char*>(&mark), sizeof mark);
        for (int i : checked)
            m_shape.append(reinterpret_cast<const char*>(&i), sizeof i);
    }
    auto it = m_statements.find(m_shape);
    if (it != m_statements.end())
        return *it->second;
    QString sql;
    if (kind == 'D') {
        sql = QStringLiteral("delete from ") + m_tableSql + m_where;
    } else if (kind == 'I') {
        QStringList names, marks;
        for (int i : fields) {
            names << m_columns[size_t(i)];
            marks << QStringLiteral("?");
        }
        sql = fields.empty() ? QStringLiteral("insert into ") + m_tableSql + QStringLiteral(" default values")
                             : QStringLiteral("insert into ") + m_tableSql + QStringLiteral(" (") +
                                   names.join(QLatin1Char(',')) + QStringLiteral(") values (") +
                                   marks.join(QLatin1Char(',')) + QStringLiteral(")");
    } else {
        QStringList sets;
        for (int i : fields)
            sets << m_columns[size_t(i)] + QStringLiteral("=?");
        sql = QStringLiteral("update ") + m_tableSql + QStringLiteral(" set ") + sets.join(QLatin1Char(',')) + m_where;
        for (int i : checked)
            sql += QStringLiteral(" and ") + m_columns[size_t(i)] + QStringLiteral(" is ?");
    }
    return *m_statements.emplace(m_shape, std::make_unique<Statement>(m_c, sql)).first->second;
}

QString TableWriter::refusal(const Statement& st, int code, const QString& error, const Cells* before,
                             const Cells* after) const
{
    const RowInWords row(m_fields, m_labels, m_c, m_table, m_columns, before, after, m_ownRows);
    const QString why = refusalSentence(code, error, &row);
    return why.isEmpty() ? failureSentence(code, st.text()) : why;
}

QString TableWriter::rowWords(const Cells& cells) const
{
    // The fields the window names its records by (their code); else the key fields the
    // user knows by a caption; a key the user never sees (a row id) gives way to the
    // table's own unique key, and only then to the first captioned field, which other
    // records may share.
    const auto captioned = [this](int i) {
        const QString label = m_labels.value(i);
        return !label.isEmpty() && label != m_fields[size_t(i)].name;
    };
    const auto allCaptioned = [&](const std::vector<int>& fields) {
        return !fields.empty() && std::all_of(fields.begin(), fields.end(), captioned);
    };
    std::vector<int> shown;
    for (int i : m_names)
        if (i >= 0 && i < int(m_fields.size()) && captioned(i))
            shown.push_back(i);
    if (shown.empty()) {
        for (int k : m_keys)
            if (captioned(k))
                shown.push_back(k);
    }
    for (const std::vector<int>& key : m_uniqueKeys)
        if (shown.empty() && allCaptioned(key))
            shown = key;
    if (shown.empty()) {
        for (int i = 0; i < int(m_fields.size()) && shown.empty(); ++i)
            if (writes(i) && captioned(i))
                shown.push_back(i);
    }
    if (shown.empty())
        shown = m_keys;
    QStringList words;
    for (int i : shown) {
        const QString label = m_labels.value(i);
        words << (label.isEmpty() ? m_fields[size_t(i)].name : label) + QLatin1Char(' ') +
                     Field::text(m_fields[size_t(i)], cells[size_t(i)].toVariant());
    }
    return words.join(QStringLiteral(", "));
}

bool TableWriter::stillThere(const Cells& original)
{
    if (m_uniqueKeys.empty()) {
        // Key fields chosen for the table pick its record; every field picks nothing that
        // could tell a record gone from one held with other values.
        int columns = 0;
        for (int i = 0; i < int(m_fields.size()); ++i)
            columns += writes(i) ? 1 : 0;
        return int(m_keys.size()) == columns;
    }
    const std::vector<int>& unique = m_uniqueKeys.front();
    QString where;
    for (int k : unique) {
        if (original[size_t(k)].isNull())
            return true;
        where += (where.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + m_columns[size_t(k)] +
                 QStringLiteral(" is ?");
    }
    Statement probe(m_c, QStringLiteral("select 1 from ") + m_tableSql + where + QStringLiteral(" limit 1"));
    int b = 1;
    for (int k : unique)
        probe.bind(b++, original[size_t(k)].toVariant());
    return probe.step();
}

TableWriter::Outcome TableWriter::write(Kind kind, const Cells& values, const Cells& original,
                                       const std::vector<bool>& assigned)
{
    std::vector<int>& cols = m_written;
    std::vector<int>& checked = m_checked;
    cols.clear();
    checked.clear();
    const int count = int(m_fields.size());
    Statement* st = nullptr;
    int b = 1;
    if (kind == Kind::Delete) {
        st = &remove();
    } else if (kind == Kind::Insert) {
        for (int i = 0; i < count; ++i)
            if (writes(i) && assigned[size_t(i)])
                cols.push_back(i);
        st = &insert(cols);
    } else {
        for (int i = 0; i < count; ++i)
            if (writes(i) && !Cell::same(values[size_t(i)], original[size_t(i)]))
                cols.push_back(i);
        if (cols.empty())
            return {};
        const auto written = [&](int i) { return std::find(cols.begin(), cols.end(), i) != cols.end(); };
        for (const std::vector<int>& group : m_together) {
            if (std::none_of(group.begin(), group.end(), written))
                continue;
            for (int i : group)
                if (writes(i) && !written(i) && std::find(checked.begin(), checked.end(), i) == checked.end())
                    checked.push_back(i);
        }
        std::sort(checked.begin(), checked.end());
        st = &update(cols, checked);
    }
    for (int i : cols)
        st->bind(b++, values[size_t(i)].toVariant());
    if (kind != Kind::Insert)
        for (int k : m_keys)
            st->bind(b++, original[size_t(k)].toVariant());
    for (int i : checked)
        st->bind(b++, original[size_t(i)].toVariant());
    QString error;
    int code = 0;
    const int n = st->run(&error, &code);
    if (n < 0 && m_c.transactionEnded())
        throw m_c.endedError();
    // A full disk, a failing file or a lock stops the whole save, not this row alone, also
    // where SQLite took back only the statement (one that runs triggers keeps a journal of
    // its own).
    if (n < 0 && stopsTheSave(code))
        throw DbError::refused(code, error, st->text());
    // A row someone else deleted meanwhile: deleting it too has nothing left to do, and is
    // done. A row still there under the table's unique key (or where nothing can tell) was
    // changed since it was read, or is held with values other than the stored ones: it is
    // not deleted, and the delete is refused as any other change of a row not found,
    // naming the row so that the user can find it and read it again.
    if (n == 0 && kind == Kind::Delete && !stillThere(original))
        return {};
    if (n == 0)
        return {QStringLiteral("记录已被其他用户修改或删除 (表 %1, %2)").arg(m_table, rowWords(original)), {}, {}};
    if (n < 0) {
        noteDiagnostic(diagnosticText(error, st->text()));
        return {refusal(*st, code, error, kind == Kind::Insert ? nullptr : &original,
                        kind == Kind::Delete ? nullptr : &values),
                {}, {}};
    }
    Outcome out;
    if (kind == Kind::Insert && m_integerKey >= 0 && values[size_t(m_integerKey)].isNull() &&
        !assigned[size_t(m_integerKey)])
        out.newKey = qint64(sqlite3_last_insert_rowid(m_c.handle()));
    if (kind != Kind::Insert || m_readBack.isEmpty())
        return out;
    // The new record as stored: the defaults of the columns the client left out, and each
    // value as the column's type keeps it.
    auto& readBack = m_statements["R"];
    if (!readBack)
        readBack = std::make_unique<Statement>(m_c, m_readBack);
    readBack->bind(1, qlonglong(sqlite3_last_insert_rowid(m_c.handle())));
    QVariantList stored;
    const int found = readBack->run(nullptr, nullptr, &stored);
    if (found < 0 && m_c.transactionEnded())
        throw m_c.endedError();
    int column = 0;
    for (int i = 0; i < count && column < stored.size(); ++i) {
        if (!writes(i))
            continue;
        const QVariant& v = stored.at(column++);
        if (!Field::same(values[size_t(i)].toVariant(), v) && !(out.newKey && i == m_integerKey))
            out.stored.emplace_back(i, v);
    }
    return out;
}

} // namespace zx::provider

namespace zx {

QStringList resolveKeyFields(Connection& c, const QString& table, const QStringList& fieldNames)
{
    QStringList rows;
    try {
        Statement st(c, QStringLiteral("select keyfields from _systablekey where tablename = ? collate nocase"));
        st.bind(1, table);
        while (st.step())
            rows << st.column(0).toString();
    } catch (const DbError&) {
        rows.clear();  // no such table: no key rows
    }
    if (rows.size() == 1) {
        QStringList keys;
        for (const QString& k : rows.first().split(QLatin1Char(';'))) {
            if (!k.trimmed().isEmpty())
                keys << k.trimmed();
        }
        if (!keys.isEmpty())
            return keys;
    }
    for (const QString& name : fieldNames)
        if (name.trimmed().compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0)
            return {name};
    return fieldNames;
}

} // namespace zx
