#include "templates/frame/LookupCodes.h"

#include "platform/data/DataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/FormFields.h"
#include "platform/db/SqlText.h"

#include <QHash>
#include <QStringList>

#include <vector>

namespace zx::tpl {

namespace {

struct Lookup {
    int field;       // its index in the rows saved
    QString caption;
    QString sql;     // "select 1 from <table> where <column>=? limit 1"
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
        out.push_back({field, f.fieldname2,
                       QStringLiteral("select 1 from ") + zx::sql::identifier(table) + QStringLiteral(" where ")
                           + zx::sql::identifier(sources.at(at)) + QStringLiteral("=? limit 1")});
    }
    return out;
}

} // namespace

QString unmatchedCode(zx::Connection& conn, zx::DataSet& data, int formId, int headFlag)
{
    if (!data.isActive() || !data.hasPending())
        return {};
    const std::vector<Lookup> lookups = lookupsOf(conn, data, formId, headFlag);
    if (lookups.empty())
        return {};
    QHash<QString, bool> found;  // per statement and code: a code on many rows is read once
    for (int r = 0; r < data.rowCount(); ++r) {
        if (data.rowStatusAt(r) == zx::RowStatus::Unchanged)
            continue;
        for (const Lookup& l : lookups) {
            const QString code = data.text(r, l.field);
            if (code.trimmed().isEmpty())
                continue;
            const QString key = l.sql + QLatin1Char('\n') + code;
            auto it = found.find(key);
            if (it == found.end())
                it = found.insert(key, conn.scalar(l.sql, {code}).isValid());
            if (!it.value()) {
                data.setRecNo(r + 1);
                return QStringLiteral("%1“%2”不存在").arg(l.caption, code);
            }
        }
    }
    return {};
}

} // namespace zx::tpl
