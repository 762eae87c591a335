#pragma once
// The keys the program issues itself: row ids, tree ids and temporary-table numbers
// from the counters of _sysParameters, and document codes from gdoctype.
//
// Each number is issued atomically (increment and read in one write transaction, or in
// the caller's), so two copies of the program never receive the same one. A counter or
// numbering row that does not exist is an error, never an empty or repeated key.
#include <QString>

#include <functional>

namespace zx {
class Connection;
class DataSet;
}

namespace zx::svc {

// The next value of the counter row `nodename` as decimal text (no padding).
// Throws zx::DbError when the row does not exist.
QString nextCounter(zx::Connection& conn, const QString& nodename);

QString getrowid(zx::Connection& conn);   // 'rowid': new records of lists and detail grids
// A row id for a new row of `table`: the counter's next value, and past it while that id
// is stored in the table's `column` already (a counter set back, rows brought in), so that
// a save never meets an id taken before. Issued and checked in one transaction. An empty
// table, or one without that column, takes the counter's value as it comes.
QString getrowid(zx::Connection& conn, const QString& table, const QString& column = QStringLiteral("rowid"));
// Row ids drawn ahead for `count` new rows of `table` (a paste of many lines): the 'rowid'
// counter moved on once by as many as are needed, past the ids stored in the table's
// `column` already, in one transaction. While it lives, getrowid(conn, table, column) hands
// them out in order before it draws again; the ones not handed out are never used.
class RowIdBlock {
public:
    RowIdBlock(zx::Connection& conn, const QString& table, const QString& column, int count);
    ~RowIdBlock();
    RowIdBlock(const RowIdBlock&) = delete;
    RowIdBlock& operator=(const RowIdBlock&) = delete;

private:
    QString m_key;
};
QString gettreeid(zx::Connection& conn);  // 'treeid': new nodes of tree lists
QString getautoid(zx::Connection& conn);  // 'autoid'
QString gettable(zx::Connection& conn);   // 'temp': names of temporary result tables

// The next document code of a document form: its prefix, zeros, the sequence number,
// ten characters unless prefix and number are longer. Issued by sp_newdoccode, the
// same routine the document windows call. Throws zx::DbError without a gdoctype row.
QString newdoccode(zx::Connection& conn, int formId);

// A new six-character row id from the GetXXXX procedure (the main window's rowidproc).
QString rowidFromProc(zx::Connection& conn);
// The same for a new row of `table`, past the ids stored in its `column` (as getrowid).
QString rowidFromProc(zx::Connection& conn, const QString& table, const QString& column);
// Ids from `issue` until one is not stored in the table's column, in one transaction.
QString unusedId(zx::Connection& conn, const QString& table, const QString& column,
                 const std::function<QString()>& issue);

// Gives every record of `data` whose rowid is null, then every one whose rowid is empty,
// a new id from GetXXXX. A dataset without a rowid field is left alone.
void buildrowid(zx::Connection& conn, zx::DataSet& data);

// When fieldDefs has a row whose fieldid is "rowid" (any case): stamps docCode into the
// doccode of every record of `data` and gives the records without a rowid a new one.
void buildrowid_doc(zx::Connection& conn, zx::DataSet& fieldDefs, zx::DataSet& data, const QString& docCode);

} // namespace zx::svc
