#pragma once
// The provider side of the client dataset: reading a table's columns, the
// statements that write a dataset's changes back, and the key-field rule of the windows.
// Statements run on the connection's SQLite handle, so they share its transaction; each
// is finished before the call returns.
#include "platform/data/Field.h"
#include "platform/data/References.h"
#include "platform/data/RowStore.h"
#include "platform/data/Statement.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zx {

class Connection;
struct DataRow;

namespace provider {

struct TableColumn {
    QString name;
    QString type;
    bool primaryKey = false;
    int keyOrder = 0;  // its place in the primary key, from 1; 0: none
};
// The table's (or view's) columns; none when it does not exist. The name is checked first.
std::vector<TableColumn> tableColumns(Connection& c, const QString& table);

// The statements that write a dataset's changes to one table, where-key-only, and what
// they rest on: the fields that are columns of the table (in the table's spelling), the
// key fields that pick a record in UPDATE and DELETE, and the field of the table's integer
// primary key. One statement is prepared per shape of change (its kind and the columns it
// writes) and serves every record of that shape until finish(). Fields are named by their
// index in `fields`.
class TableWriter {
public:
    // `keyFields` name the fields that pick a record; none: the field "rowid" when that is
    // a column, else every field that is one. `labels` (by field; missing or empty: the
    // field's name) name the fields in refusals. Throws DbError when the table does not
    // exist or no field can pick a record, FieldError when a key field is no field.
    TableWriter(Connection& c, const QString& table, const std::vector<FieldDef>& fields,
                const QStringList& keyFields, const QStringList& labels = {});
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    bool writes(int field) const { return !m_columns[size_t(field)].isEmpty(); }
    const std::vector<int>& keys() const { return m_keys; }
    int integerKeyField() const { return m_integerKey; }  // -1: none
    // The keys that pick one record of the table whatever the other fields hold, as fields:
    // its primary key, then its unique indexes over whole columns, oldest first, each where
    // the fields hold all of its columns.
    const std::vector<std::vector<int>>& uniqueKeys() const { return m_uniqueKeys; }

    // Groups of fields stored together, such as a formula's result and the fields it is
    // computed from: an update that writes a field of a group writes only where the other
    // fields of the group still hold the values the record was read with; else it is
    // refused as changed by another user, so that a stored row never mixes its own result
    // with another program's operands.
    void setWrittenTogether(std::vector<std::vector<int>> groups) { m_together = std::move(groups); }
    // The fields that name a record to the user in a refusal (its code), before its key
    // fields and the table's unique key.
    void setNameFields(std::vector<int> fields) { m_names = std::move(fields); }

    // Values are bound in the order of `fields`, then (update and delete) the values the
    // key fields had, then (update) the values the fields of `checked` had.
    Statement& insert(const std::vector<int>& fields);
    Statement& update(const std::vector<int>& fields, const std::vector<int>& checked = {});
    Statement& remove();
    // Finalizes the statements, before the transaction they ran in ends.
    void finalizeStatements() { m_statements.clear(); }

    // Why the database refused a row, in the user's words: `before` the row as stored (an
    // update, a delete; null: an insert), `after` as it was to be (an insert, an update;
    // null: a delete). The statement `st` ran it and got `code` and `error`.
    QString refusal(const Statement& st, int code, const QString& error, const Cells* before, const Cells* after) const;
    // How a refusal names a row of the writer's own dataset (a tree's parent it names).
    void setOwnRows(OwnRowWords words) { m_ownRows = std::move(words); }

    // Writes one record's change by the statement of its shape. `values`: the record's
    // values as they stand; `original`: the values it was read with, whose key fields pick
    // the record (update, delete); `assigned` (insert): the fields the client wrote, which
    // the insert writes. An update writes the fields whose values differ from `original`,
    // and nothing when none does. An update that finds no record is refused, naming the
    // record; so is a delete that finds none while the record is still there by the table's
    // unique key, or where every field is a key and nothing can tell (a delete of a record
    // gone is done). Throws
    // the connection's error when SQLite ended the transaction (nothing more may be written
    // in it).
    enum class Kind { Insert, Update, Delete };
    struct Outcome {
        QString refusal;               // why the record was not written, in the user's words; empty: written
        std::optional<qint64> newKey;  // the integer key the database gave a new record that had none
        // Inserted: the fields whose stored values differ from `values` (a column's default,
        // a value stored in the column's type), with the values stored.
        std::vector<std::pair<int, QVariant>> stored;
    };
    Outcome write(Kind kind, const Cells& values, const Cells& original, const std::vector<bool>& assigned);

private:
    Statement& statement(char kind, const std::vector<int>& fields, const std::vector<int>& checked = {});
    // The row as the user knows it: captions and values of its name fields, else of its
    // key fields, else of the first unique key of the table whose fields all have
    // captions, else of the first captioned field.
    QString rowWords(const Cells& cells) const;
    // Whether the record with the values of `original` in the first unique key is in the
    // table. Without a unique key: false where the key fields were chosen (they found
    // nothing), true where every field is a key field and nothing can tell; true too where
    // a value of the unique key is null.
    bool stillThere(const Cells& original);

    Connection& m_c;
    std::vector<FieldDef> m_fields;
    QStringList m_labels;
    QString m_table;
    QString m_tableSql;
    std::vector<QString> m_columns;  // by field: its quoted column, "" when it is none
    std::vector<int> m_keys;
    int m_integerKey = -1;
    std::vector<std::vector<int>> m_uniqueKeys;
    std::vector<std::vector<int>> m_together;
    std::vector<int> m_names;
    QString m_where;      // " where <key> is ? and ..."
    QString m_readBack;   // the columns of the fields of a record by its row id; "": none
    std::map<std::string, std::unique_ptr<Statement>> m_statements;  // by shape
    std::string m_shape;
    std::vector<int> m_written;  // the fields of the change being written
    std::vector<int> m_checked;  // the fields an update finds unchanged, besides its key
    OwnRowWords m_ownRows;
};

} // namespace provider

// The key fields a window gives a dataset of `table`: the ';'-list of `_systablekey.keyfields`
// when exactly one row names the table, else "rowid" when the dataset has that field, else
// every field of the dataset (`fieldNames`: the dataset's fields).
QStringList resolveKeyFields(Connection& c, const QString& table, const QStringList& fieldNames);

} // namespace zx
