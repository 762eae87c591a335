/*
 * Builds the WHERE text a list window appends to its base query from the rows of a condition
 * dataset, and stores and reloads named sets of those rows. resolveConditionFields tidies the rows
 * and writes field ids and types into them. conditionRows reads the rows into ConditionRow values,
 * conditionRowText turns each one into a bracketed term whose values pass through conditionValue,
 * and conditionText joins the terms into one " and (...)" term. queryclick appends that term to
 * the base query and reopens the list. saveQuery writes a header row and the detail rows in one
 * transaction and removes the in-memory header again if anything throws.
 */
#include "shell/QueryCondition.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlText.h"
#include "shell/TextTokens.h"

#include <QHash>
#include <QSqlQuery>

#include <optional>

namespace zx::svc {

namespace {

const QString kAnd = QStringLiteral("与");
const QString kMatch = QStringLiteral("匹配");
const QString kIsNull = QStringLiteral("为空");

// Compared by exact spelling, so "varchar(20)" or "VARCHAR" count as neither text nor date here,
// unlike isNumericType, which strips the size and the letter case.
bool isTextOrDateType(const QString& dataType)
{
    return dataType == QLatin1String("varchar") || dataType == QLatin1String("nvarchar") ||
           dataType == QLatin1String("char") || dataType == QLatin1String("datetime");
}

// Messages and the worded form show the caption, and fall back to the id when the row has no
// caption.
QString captionOf(const ConditionRow& row)
{
    return row.fieldname.isEmpty() ? row.fieldid : row.fieldname;
}

// The content of a text written as exactly one SQL literal ('a''b' -> a'b), or nothing.
std::optional<QString> literalContent(const QString& v)
{
    // A text shorter than two characters, or one that does not both open and close with a quote,
    // is not a literal.
    if (v.size() < 2 || !v.startsWith(QLatin1Char('\'')) || !v.endsWith(QLatin1Char('\'')))
        return std::nullopt;
    QString inner;
    for (qsizetype i = 1; i < v.size() - 1; ++i) {
        const QChar c = v.at(i);
        if (c == QLatin1Char('\'')) {
            // A quote inside must be doubled. A lone quote, or one whose partner would be the
            // closing quote, means the text is not one literal: 'a''b' yields a'b, while 'a'b'
            // yields nothing.
            if (i + 1 >= v.size() - 1 || v.at(i + 1) != QLatin1Char('\''))
                return std::nullopt;
            // Skips the second quote of the pair, so inner receives only one.
            ++i;
        }
        inner += c;
    }
    return inner;
}

// A column missing from the dataset reads as an empty text rather than failing, so the readers
// below accept datasets that lack some of the condition columns.
QString textOf(const zx::DataSet& ds, int row, const QString& column)
{
    const int i = ds.fieldIndex(column);
    return i < 0 ? QString() : ds.text(row, i);
}

// Unlike textOf, this expects the column to exist in the dataset.
void setText(zx::DataSet& ds, const QString& column, const QString& text)
{
    ds.fieldByName(column)->setAsString(text);
}

} // namespace

// The list that conditionRowText checks every operator against, because the operator is pasted
// into the SQL as written.
const QStringList& conditionOperators()
{
    static const QStringList ops{QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral(">="),
                                 QStringLiteral("<="), kMatch, kIsNull};
    return ops;
}

QString defaultOperator(const QString& dataType)
{
    // Example: "nvarchar" gives the prefix match, while "int" or "varchar(10)" gives "=".
    return isTextOrDateType(dataType) ? kMatch : QStringLiteral("=");
}

QStringList operatorList(const QString& dataType, bool emptyOffersNone)
{
    // Only an empty type with emptyOffersNone yields no operators; fillConditionRows passes false,
    // so a chosen field with an empty type still gets the five comparisons.
    if (dataType.isEmpty() && emptyOffersNone)
        return {};
    if (isTextOrDateType(dataType))
        return {kMatch, kIsNull};
    return {QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<=")};
}

bool isNumericType(const QString& dataType)
{
    static const QStringList numeric{QStringLiteral("int"),     QStringLiteral("smallint"), QStringLiteral("tinyint"),
                                     QStringLiteral("bigint"),  QStringLiteral("money"),    QStringLiteral("float"),
                                     QStringLiteral("real"),    QStringLiteral("decimal"),  QStringLiteral("numeric"),
                                     QStringLiteral("bit")};
    // "decimal(18,2)" is a decimal.
    const QString base = dataType.section(QLatin1Char('('), 0, 0).trimmed().toLower();
    // Example: "Decimal(18, 2)" reduces to "decimal" and matches; "varchar(10)" reduces to
    // "varchar" and does not.
    return numeric.contains(base);
}

QString conditionValue(const QString& typed, const QString& dataType, const QString& caption)
{
    // Quotes the user typed around a value are the user's way of writing it, not part of it.
    const QString value = literalContent(typed).value_or(typed);
    // For a non-numeric type the unwrapped value is quoted again, so typing 0101 and typing '0101'
    // give the same SQL literal.
    if (!isNumericType(dataType))
        return zx::sql::quoted(value);
    // Only what zx::sql::isNumber accepts goes in bare; the message shows the value as typed,
    // before any unwrapping.
    if (!zx::sql::isNumber(value))
        throw zx::FieldError(QStringLiteral("查询条件“%1”的值“%2”不是数值").arg(caption, typed));
    return zx::sql::number(value);
}

QString conditionRowText(const ConditionRow& row, const QStringList& allowedFields)
{
    // The field must be non-empty and appear in allowedFields, ignoring case. Because fieldid is
    // appended to the SQL unquoted, this check is what limits it to known names.
    bool known = false;
    for (const QString& f : allowedFields)
        if (!row.fieldid.isEmpty() && f.compare(row.fieldid, Qt::CaseInsensitive) == 0)
            known = true;
    if (!known)
        throw zx::FieldError(QStringLiteral("查询条件中的字段“%1”不是本窗体的字段").arg(captionOf(row)));
    // The operator is also appended unquoted, so it must be one of the fixed operators.
    if (!conditionOperators().contains(row.conflag))
        throw zx::FieldError(QStringLiteral("查询条件“%1”的运算符“%2”无效").arg(captionOf(row), row.conflag));

    // Any joinflag other than kAnd, including an empty one, joins with or.
    QString t = row.joinflag == kAnd ? QStringLiteral(" and ( ") : QStringLiteral(" or ( ");
    if (row.notflag)
        t += QStringLiteral(" not ( ");
    // Checking for null takes no values, so fieldvalue is ignored.
    if (row.conflag == kIsNull) {
        t += row.fieldid + QStringLiteral(" is null ");
    } else {
        // Values split at blanks, commas and semicolons; each value becomes an alternative, joined
        // to the others with or inside the row's brackets.
        const QStringList values = StrSplit2(row.fieldvalue);
        if (values.isEmpty())
            throw zx::FieldError(QStringLiteral("查询条件“%1”没有输入值").arg(captionOf(row)));
        for (int i = 0; i < values.size(); ++i) {
            t += i == 0 ? QStringLiteral(" ( ") : QStringLiteral(" or ( ");
            // The match branch does not unwrap quotes; it quotes the value with a trailing %. With
            // the values "王 李" it gives " and (  ( name like '王%' ) or ( name like '李%' ) )" for a
            // row on field name joined with 与.
            if (row.conflag == kMatch)
                t += row.fieldid + QStringLiteral(" like ") + zx::sql::quoted(values[i] + QLatin1Char('%')) +
                     QStringLiteral(" )");
            else
                t += row.fieldid + row.conflag + conditionValue(values[i], row.data_type, captionOf(row)) +
                     QStringLiteral(" ) ");
        }
    }
    // Closes the not group before the row's own outer bracket, in the reverse order of opening.
    if (row.notflag)
        t += QStringLiteral(" )");
    t += QStringLiteral(" )");
    return t;
}

QString conditionText(const QList<ConditionRow>& rows, const QStringList& allowedFields)
{
    if (rows.isEmpty())
        return {};
    QString inner;
    for (int i = 0; i < rows.size(); ++i) {
        QString t = conditionRowText(rows[i], allowedFields);
        // Dropping 4 characters from " and ( x )" or 3 from " or ( x )" leaves " ( x )" in both
        // cases, so the first row's join word never reaches the SQL.
        if (i == 0) // the first row joins the base query through the wrapping "and"
            t = t.mid(t.startsWith(QLatin1String(" and ")) ? 4 : 3);
        inner += t;
    }
    return QStringLiteral(" and (") + inner + QStringLiteral(" )");
}

QString conditionWords(const QList<ConditionRow>& rows)
{
    // Only the five comparisons have words. The match and null operators are handled separately
    // below, and any other operator prints as written through the value default.
    static const QHash<QString, QString> words{{QStringLiteral("="), QStringLiteral("等于")},
                                               {QStringLiteral("<"), QStringLiteral("小于")},
                                               {QStringLiteral(">"), QStringLiteral("大于")},
                                               {QStringLiteral(">="), QStringLiteral("不小于")},
                                               {QStringLiteral("<="), QStringLiteral("不大于")}};
    QStringList out;
    for (int i = 0; i < rows.size(); ++i) {
        const ConditionRow& row = rows[i];
        QString t;
        // The first row carries no join word, as in conditionText.
        if (i > 0)
            t = row.joinflag == kAnd ? QStringLiteral("并且 ") : QStringLiteral("或者 ");
        if (row.notflag)
            t += QStringLiteral("不是 ");
        t += captionOf(row) + QLatin1Char(' ');
        if (row.conflag == kIsNull) {
            t += QStringLiteral("为空");
        } else {
            QStringList values;
            // Values are unwrapped from single-literal quotes for display, so '0101' reads as
            // 0101.
            for (const QString& v : StrSplit2(row.fieldvalue))
                values << literalContent(v).value_or(v);
            if (row.conflag == kMatch) {
                QStringList quoted;
                for (const QString& v : values)
                    quoted << QStringLiteral("“") + v + QStringLiteral("”");
                t += QStringLiteral("以") + quoted.join(QStringLiteral("或")) + QStringLiteral("开头");
            } else {
                // No operator check is made here, so words can be produced for rows that
                // conditionRowText would refuse.
                t += words.value(row.conflag, row.conflag) + QLatin1Char(' ') + values.join(QStringLiteral(" 或 "));
            }
        }
        out << t;
    }
    return out.join(QStringLiteral("，"));
}

QList<ConditionRow> conditionRows(zx::DataSet& conditions)
{
    // Posting first makes the row being typed read with its latest values.
    conditions.checkBrowseMode();
    QList<ConditionRow> rows;
    for (int r = 0; r < conditions.rowCount(); ++r) {
        ConditionRow row;
        row.joinflag = textOf(conditions, r, QStringLiteral("joinflag"));
        // Only the text 1 (after trimming) sets not; empty text or any other value means false.
        row.notflag = textOf(conditions, r, QStringLiteral("notflag")).trimmed() == QLatin1String("1");
        row.fieldid = textOf(conditions, r, QStringLiteral("fieldid"));
        row.fieldname = textOf(conditions, r, QStringLiteral("fieldname"));
        row.conflag = textOf(conditions, r, QStringLiteral("conflag"));
        row.fieldvalue = textOf(conditions, r, QStringLiteral("fieldvalue"));
        row.data_type = textOf(conditions, r, QStringLiteral("data_type"));
        rows << row;
    }
    return rows;
}

std::optional<QString> resolveConditionFields(zx::DataSet& conditions, const QList<ConditionField>& fields)
{
    conditions.checkBrowseMode();
    // Resolves a typed name to a field by trying all ids first, then all non-empty captions, both
    // ignoring case.
    const auto fieldOf = [&](const QString& named) -> const ConditionField* {
        if (named.isEmpty())
            return nullptr;
        // An id before a caption: a caption may spell another field's id.
        for (const ConditionField& f : fields)
            if (named.compare(f.id, Qt::CaseInsensitive) == 0)
                return &f;
        for (const ConditionField& f : fields)
            if (!f.caption.isEmpty() && named.compare(f.caption, Qt::CaseInsensitive) == 0)
                return &f;
        return nullptr;
    };
    std::optional<QString> unknown;
    // r is not advanced after a deletion, since the next row then sits at position r.
    for (int r = 0; r < conditions.rowCount();) {
        const QString typed = textOf(conditions, r, QStringLiteral("fieldname")).trimmed();
        const QString id = textOf(conditions, r, QStringLiteral("fieldid")).trimmed();
        // A row counts as empty only when caption, id and value are all blank after trimming; an
        // operator or a not flag alone does not keep it.
        if (typed.isEmpty() && id.isEmpty() && textOf(conditions, r, QStringLiteral("fieldvalue")).trimmed().isEmpty()) {
            // setRecNo counts rows from 1 here, while the loop counts from 0.
            conditions.setRecNo(r + 1);
            conditions.deleteRecord();
            continue;
        }
        // The typed caption wins over the stored id, so retyping the field name points the row at
        // a different field.
        const QString named = typed.isEmpty() ? id : typed;
        if (const ConditionField* f = fieldOf(named)) {
            conditions.setRecNo(r + 1);
            conditions.edit();
            conditions.fieldByName(QStringLiteral("fieldid"))->setAsString(f->id);
            // The type is written only when the dataset has a data_type column.
            if (zx::Field* type = conditions.findField(QStringLiteral("data_type")))
                type->setAsString(f->dataType);
            conditions.post();
        } else if (!unknown) {
            unknown = named;
        }
        ++r;
    }
    return unknown;
}

QStringList queryColumns(zx::Connection& conn, const zx::DataSet& list, const QString& baseSql)
{
    if (list.isActive())
        return list.fieldNames();
    zx::DataSet probe;
    probe.setConnection(&conn);
    // The base query becomes a derived table filtered by 1=2, so opening it yields the column
    // names with no data.
    probe.setCommandText(QStringLiteral("select * from (") + baseSql + QStringLiteral(") where 1=2"));
    probe.open();
    return probe.fieldNames();
}

void queryclick(zx::DataSet& list, zx::DataSet& conditions, const QString& baseSql, const QStringList& allowedFields)
{
    // The text is built before the list is closed, so a FieldError from a refused condition leaves
    // the list open on its old query.
    const QString where = conditionText(conditionRows(conditions), allowedFields);
    list.close();
    list.setCommandText(baseSql + where);
    list.open();
}

void openSavedQueries(zx::DataSet& savedQueries, const QString& userName, int formId, int formType)
{
    savedQueries.close();
    // Clears any parameters left from an earlier open before binding the new ones; all values go
    // in as bound parameters, not as SQL text.
    savedQueries.clearParams();
    savedQueries.setCommandText(QStringLiteral(
        "select * from _sysquery where username=:username and formid=:formid and formtype=:formtype"));
    savedQueries.setParam(QStringLiteral("username"), userName);
    savedQueries.setParam(QStringLiteral("formid"), formId);
    savedQueries.setParam(QStringLiteral("formtype"), formType);
    savedQueries.open();
}

void loadSavedQuery(zx::DataSet& conditions, const QString& userName, int formId, int formType,
                    const QString& queryName)
{
    // Uses the same close, clear, bind and open sequence as openSavedQueries, with the query name
    // as a fourth key.
    conditions.close();
    conditions.clearParams();
    conditions.setCommandText(QStringLiteral("select * from _sysquerydetail where username=:username and "
                                             "formid=:formid and formtype=:formtype and queryname=:queryname"));
    conditions.setParam(QStringLiteral("username"), userName);
    conditions.setParam(QStringLiteral("formid"), formId);
    conditions.setParam(QStringLiteral("formtype"), formType);
    conditions.setParam(QStringLiteral("queryname"), queryName);
    conditions.open();
}

void saveQuery(zx::Connection& conn, zx::DataSet& conditions, zx::DataSet& savedQueries, int formId, int formType,
               const QString& userName, const QString& queryName)
{
    if (queryName.trimmed().isEmpty())
        throw zx::FieldError(QStringLiteral("请输入查询格式的名称"));
    // Posts pending edits in both datasets before anything is written.
    conditions.checkBrowseMode();
    savedQueries.checkBrowseMode();
    // The four key values, in the order of the ? marks in both the existence check and the delete
    // below.
    const QVariantList owner{userName, formId, formType, queryName};

    zx::Transaction tx(conn);
    bool appended = false;
    // 0 means no header was appended; the catch relies on this.
    qint64 header = 0; // the header row appended for a new name
    try {
        // The open dataset is searched first, ignoring case. Only when it lacks the name is the
        // table asked, with the name bound exactly as typed, so a header already stored is not
        // appended twice.
        if (!savedQueries.locate(QStringLiteral("queryname"), queryName, zx::CaseInsensitive)) {
            QSqlQuery q = conn.rawQuery(QStringLiteral("select 1 from _sysquery where username=? and formid=? and "
                                                       "formtype=? and queryname=?"),
                                        owner);
            const bool stored = q.next();
            // Releases the result before the next statements run on the same connection.
            q.finish();
            if (!stored) {
                savedQueries.append();
                setText(savedQueries, QStringLiteral("formid"), QString::number(formId));
                setText(savedQueries, QStringLiteral("formtype"), QString::number(formType));
                setText(savedQueries, QStringLiteral("queryname"), queryName);
                setText(savedQueries, QStringLiteral("username"), userName);
                savedQueries.post();
                // The bookmark is taken after post so the catch can find this row and remove it if
                // a later step fails.
                header = savedQueries.bookmark();
                // The header is written inside the transaction, and its merge is left to
                // mergeApplied after the commit.
                savedQueries.applyUpdates(-1, zx::DataSet::Merge::Later);
                // Failures from applyUpdates are collected rather than thrown, so they are checked
                // here and raised as a DbError to abort the transaction.
                if (!savedQueries.lastErrors().empty())
                    throw zx::DbError(QStringLiteral("保存查询格式失败: %1").arg(savedQueries.lastErrors().front().message));
                appended = true;
            }
        }

        // Bookmarks are collected first, so each row is visited once whatever the edits do to the
        // cursor.
        QList<qint64> marks;
        for (int r = 0; r < conditions.rowCount(); ++r)
            marks << conditions.bookmarkAt(r);
        // Stamps every row with the owner key and the name, so the insert below can copy these
        // columns from the dataset.
        for (qint64 bm : marks) {
            conditions.gotoBookmark(bm);
            conditions.edit();
            setText(conditions, QStringLiteral("formid"), QString::number(formId));
            setText(conditions, QStringLiteral("formtype"), QString::number(formType));
            setText(conditions, QStringLiteral("queryname"), queryName);
            setText(conditions, QStringLiteral("username"), userName);
            conditions.post();
        }

        // The rows saved under the name before are replaced, not merged with these.
        conn.rawExec(QStringLiteral("delete from _sysquerydetail where username=? and formid=? and formtype=? and "
                                    "queryname=?"),
                     owner);
        QStringList columns;
        QList<int> indexes;
        // Only columns present in both the table and the dataset are inserted; indexes keeps each
        // column's dataset position aligned with columns.
        for (const zx::provider::TableColumn& c : zx::provider::tableColumns(conn, QStringLiteral("_sysquerydetail"))) {
            const int i = conditions.fieldIndex(c.name);
            if (i >= 0) {
                columns << zx::sql::quotedName(c.name);
                indexes << i;
            }
        }
        // One placeholder per inserted column.
        QStringList marksSql;
        for (int i = 0; i < columns.size(); ++i)
            marksSql << QStringLiteral("?");
        const QString insert = QStringLiteral("insert into _sysquerydetail (%1) values (%2)")
                                   .arg(columns.join(QLatin1Char(',')), marksSql.join(QLatin1Char(',')));
        // The rows are inserted with direct statements rather than through the dataset's own
        // update, after the delete removed the old set.
        for (int r = 0; r < conditions.rowCount(); ++r) {
            QVariantList values;
            for (int i : indexes)
                values << conditions.value(r, i);
            conn.rawExec(insert, values);
        }
        tx.commit();
    } catch (...) {
        // Nothing was saved: the header goes with the rest, so that a retry appends it again.
        if (header != 0 && savedQueries.gotoBookmark(header))
            savedQueries.deleteRecord();
        throw;
    }
    // The header is merged only after the commit, so a failed save never records it as stored.
    if (appended)
        savedQueries.mergeApplied();
    // The stamping edits are now in the database, so the dataset's change log is merged rather
    // than applied again.
    conditions.mergeChangeLog();
}

QStringList fillConditionRows(zx::DataSet& conditions, const QList<ChosenField>& chosen)
{
    for (int k = 0; k < chosen.size(); ++k) {
        const ChosenField& c = chosen[k];
        // Nothing here posts, so the last filled row stays in edit or insert state until a later
        // post, such as checkBrowseMode.
        if (k > 0)
            conditions.insert();
        else if (conditions.isEmpty())
            conditions.append();
        else
            conditions.edit();
        setText(conditions, QStringLiteral("fieldid"), c.fieldid);
        setText(conditions, QStringLiteral("fieldname"), c.fieldname);
        setText(conditions, QStringLiteral("data_type"), c.data_type);
        setText(conditions, QStringLiteral("joinflag"), kAnd);
        setText(conditions, QStringLiteral("notflag"), QStringLiteral("0"));
        setText(conditions, QStringLiteral("conflag"), defaultOperator(c.data_type));
    }
    // Only the first field's type chooses the operator list, with emptyOffersNone false so an
    // empty type still offers the five comparisons.
    return chosen.isEmpty() ? QStringList{} : operatorList(chosen.first().data_type, false);
}

} // namespace zx::svc
