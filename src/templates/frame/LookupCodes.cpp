#include "templates/frame/LookupCodes.h"

#include "platform/data/DataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/FormFields.h"
#include "platform/db/SqlText.h"
#include "shell/FieldTokens.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace zx::tpl {

namespace {

struct Lookup {
    int field;       // its index in the rows saved
    QString caption;
    QString table;   // the picker's table, checked
    QString column;  // its column that returns into the field, checked
    QString filter;  // the lookup's extra condition, with its &field& tokens
    QStringList premiseFrom; // the caller's fields (or literal values) ...
    QStringList premiseInto; // ... that these columns of the picker's table equal
    // Whether the conditions read the caller's records, so the row looked at is made current.
    bool readsRecords = false;
};

QStringList pieces(const QString& list)
{
    QStringList out;
    for (const QString& p : list.split(QLatin1Char(';')))
        out << p.trimmed();
    return out;
}

// The table whose rows a picker of this form type offers: the single-table lists and
// trees their header table, the windows with a parameter panel their detail table.
QString pickerTable(const zx::GFormRow& form, int ftFormType)
{
    switch (ftFormType) {
    case 0:
    case 1:
    case 2:
    case 3:
        return form.hdtable.trimmed();
    case 10:
    case 20:
    case 30:
        return form.dttable.trimmed();
    default:
        return {};
    }
}

bool hasColumn(zx::Connection& conn, const QString& table, const QString& column)
{
    for (const auto& c : zx::provider::tableColumns(conn, table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::vector<Lookup> lookupsOf(zx::Connection& conn, const zx::DataSet& data, int formId, int headFlag)
{
    std::vector<Lookup> out;
    for (const zx::GFieldRow& f : zx::readFields(conn, {.formid = formId, .headflag = headFlag})) {
        if (f.panelControl() != zx::ControlType::Lookup && f.gridControl() != zx::ControlType::Lookup)
            continue;
        const int field = data.fieldIndex(f.fieldid.trimmed());
        bool numeric = false;
        const int ft = f.ft.trimmed().toInt(&numeric);
        if (field < 0 || !numeric)
            continue;
        // The picker's column that returns into this field.
        const QStringList targets = pieces(f.seekgroupid);
        const QStringList sources = pieces(f.fK);
        int at = -1;
        for (int i = 0; i < targets.size() && at < 0; ++i)
            if (targets.at(i).compare(f.fieldid.trimmed(), Qt::CaseInsensitive) == 0)
                at = i;
        if (at < 0 || at >= sources.size() || sources.at(at).isEmpty())
            continue;
        const QString table = pickerTable(zx::readForm(conn, ft), f.FTFormType);
        if (table.isEmpty() || !hasColumn(conn, table, sources.at(at)))
            continue;
        Lookup l{field, f.fieldname2, table, sources.at(at), f.efilter.trimmed(), {}, {}, false};
        // The premises the picker narrows its rows by: those that name its table's columns.
        const QStringList from = pieces(f.spremissfield);
        const QStringList into = pieces(f.dpremissfield);
        for (int i = 0; i < into.size(); ++i) {
            if (into.at(i).isEmpty() || !hasColumn(conn, table, into.at(i)))
                continue;
            l.premiseInto << into.at(i);
            l.premiseFrom << from.value(i);
        }
        l.readsRecords = l.filter.contains(QLatin1Char('&')) || !l.premiseInto.isEmpty();
        out.push_back(l);
    }
    return out;
}

// The lookup's conditions beside the code, as they read for the records' current rows.
QString offeredConditions(const Lookup& l, const zx::svc::RecordSources& sources)
{
    QString out;
    for (int i = 0; i < l.premiseInto.size(); ++i) {
        const zx::Field* f = zx::svc::findSourceField(sources, l.premiseFrom.at(i));
        out += QStringLiteral(" and ") + zx::sql::identifier(l.premiseInto.at(i)) + QStringLiteral(" = ")
            + zx::sql::quoted(f ? f->asString() : l.premiseFrom.at(i));
    }
    if (!l.filter.isEmpty())
        out += QStringLiteral(" and (") + zx::svc::SubstituteFieldTokensSql(l.filter, sources) + QLatin1Char(')');
    return out;
}

} // namespace

QString unmatchedCode(zx::Connection& conn, zx::DataSet& data, int formId, int headFlag,
                      const zx::svc::RecordSources& sources)
{
    if (!data.isActive() || !data.hasPending())
        return {};
    const std::vector<Lookup> lookups = lookupsOf(conn, data, formId, headFlag);
    if (lookups.empty())
        return {};
    const zx::svc::RecordSources records = sources.isEmpty() ? zx::svc::RecordSources{&data} : sources;
    const qint64 at = data.bookmark();
    QHash<QString, bool> found;  // per statement and code: a code on many rows is read once
    const auto holds = [&](const QString& sql, const QString& code) {
        const QString key = sql + QLatin1Char('\n') + code;
        auto it = found.find(key);
        if (it == found.end())
            it = found.insert(key, conn.scalar(sql, {code}).isValid());
        return it.value();
    };
    for (int r = 0; r < data.rowCount(); ++r) {
        if (data.rowStatusAt(r) == zx::RowStatus::Unchanged)
            continue;
        for (const Lookup& l : lookups) {
            const QString code = data.text(r, l.field);
            if (code.trimmed().isEmpty())
                continue;
            if (l.readsRecords && data.currentRow() != r)
                data.setRecNo(r + 1);
            const QString exists = QStringLiteral("select 1 from ") + zx::sql::identifier(l.table)
                + QStringLiteral(" where ") + zx::sql::identifier(l.column) + QStringLiteral("=?");
            const QString conditions = offeredConditions(l, records);
            if (holds(exists + conditions + QStringLiteral(" limit 1"), code))
                continue;
            data.setRecNo(r + 1);
            if (conditions.isEmpty() || !holds(exists + QStringLiteral(" limit 1"), code))
                return QStringLiteral("%1“%2”不存在").arg(l.caption, code);
            return QStringLiteral("%1“%2”不在可选范围内").arg(l.caption, code);
        }
    }
    if (data.bookmark() != at)
        data.gotoBookmark(at);
    return {};
}

bool looksUpCode(zx::DataSet* defs, int headFlag, const QString& field, bool inGrid)
{
    if (!defs || !defs->isActive() || field.isEmpty())
        return false;
    const QString column = inGrid ? QStringLiteral("GridControlType") : QStringLiteral("ControlType");
    const QList<QStringList> rows = zx::svc::definitionRows(*defs, {QStringLiteral("fieldid"), column},
                                                            QStringLiteral("headflag=%1").arg(headFlag));
    return std::any_of(rows.cbegin(), rows.cend(), [&](const QStringList& d) {
        return d.at(0).compare(field, Qt::CaseInsensitive) == 0 && d.at(1).toInt() == 3;
    });
}

} // namespace zx::tpl
