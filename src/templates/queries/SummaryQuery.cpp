#include "templates/queries/SummaryQuery.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/SqlText.h"
#include "templates/queries/QueryRefused.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace zx::query {

namespace {

const QString kGroup = QStringLiteral("分组");

bool isDateType(const QString& dataType)
{
    return dataType.contains(QLatin1String("date")) || dataType == QLatin1String("time");
}

bool isQuotedType(const QString& dataType)
{
    return dataType == QLatin1String("varchar") || dataType == QLatin1String("char") ||
           dataType == QLatin1String("nvarchar") || dataType == QLatin1String("datetime");
}

// "去重计数" counts the different values of a column: the documents of charge lines
// (each document once however many lines it has), where "个数" counts the lines.
const QString kDistinctCount = QStringLiteral("去重计数");

// The aggregate of a summary type; empty for "分组" and for a type not known.
QString aggregateOf(const QString& statisType)
{
    if (statisType == QStringLiteral("汇总"))
        return QStringLiteral("sum");
    if (statisType == QStringLiteral("最大"))
        return QStringLiteral("max");
    if (statisType == QStringLiteral("最小"))
        return QStringLiteral("min");
    if (statisType == QStringLiteral("平均"))
        return QStringLiteral("avg");
    if (statisType == QStringLiteral("个数") || statisType == kDistinctCount)
        return QStringLiteral("count");
    return {};
}

// What the aggregate of a type takes of the column's expression: "distinct " before it
// for the distinct count.
QString aggregated(const QString& statisType, const QString& expression)
{
    return statisType == kDistinctCount ? QStringLiteral("distinct ") + expression : expression;
}

// A cross value that is empty, NULL or '', is one value, '': every statement of a run
// reads it so, or a cell of one would hold rows that another leaves out, and the cells
// would not add up to the total.
QString crossValueOf(const QString& crossField)
{
    return QStringLiteral("ifnull(") + crossField + QStringLiteral(",'')");
}

// The title of a cross value's column: the empty value is named, not left blank.
QString crossTitle(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("（空）") : value;
}

// The aggregate of the rows of one cross value. The other rows count as 0 (so a per-value
// average or minimum takes them in), except for the count, which counts only the value's rows.
QString perValueItem(const QString& statisType, const QString& aggregate, const QString& crossField,
                     const QString& value, const QString& field)
{
    const QString otherRows = aggregate == QLatin1String("count") ? QString() : QStringLiteral(" else 0");
    // Only the empty value needs the NULLs read as '': no other value matches a NULL.
    const QString compared = value.isEmpty() ? crossValueOf(crossField) : crossField;
    return aggregate + QLatin1Char('(') +
           aggregated(statisType, QStringLiteral("case ") + compared + QStringLiteral(" when ") +
                                      zx::sql::quoted(value) + QStringLiteral(" then ") + field + otherRows +
                                      QStringLiteral(" end")) +
           QStringLiteral(" )");
}

// Checks shared by both statements of a run; returns the condition text. A definition
// that selects nothing would send "select  from …", which the database only calls a
// syntax error: it is refused by name.
QString checkedConditions(const SummaryRun& run)
{
    if (run.columns.isEmpty())
        throw QueryRefused(QStringLiteral("汇总格式“%1”没有定义输出列").arg(run.definition));
    const bool selects = std::any_of(run.columns.cbegin(), run.columns.cend(), [](const SummaryColumnDef& c) {
        return c.statisType == kGroup || !aggregateOf(c.statisType).isEmpty();
    });
    if (!selects)
        throw QueryRefused(QStringLiteral("汇总格式“%1”没有一列的统计方式是分组、汇总、最大、最小、平均、个数或去重计数")
                               .arg(run.definition));
    return zx::svc::conditionText(run.conditions, run.conditionFields);
}

} // namespace

QString argumentText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return {};
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    if (value.typeId() == QMetaType::QDate) {
        const QDate d = value.toDate();
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    return value.toString();
}

QList<SummaryArgument> summaryArguments(const zx::DataSet& parameters, const zx::DataSet& record)
{
    const int name = parameters.fieldIndex(QStringLiteral("parameter_name"));
    const int type = parameters.fieldIndex(QStringLiteral("data_type"));
    if (name < 0 || type < 0)
        throw zx::FieldError(QStringLiteral("函数参数表缺少 parameter_name 或 data_type 列"));
    QList<SummaryArgument> args;
    for (int r = 0; r < parameters.rowCount(); ++r) {
        const QString n = parameters.text(r, name);
        args << SummaryArgument{n, parameters.text(r, type), record.fieldByName(n)->value()};
    }
    return args;
}

QString reversedRange(const QList<SummaryArgument>& args, const QHash<QString, QString>& captions)
{
    // A date ("yyyy-mm-dd", perhaps with a time) or a month ("yyyy-mm"): these compare as
    // text over the part both have.
    static const QRegularExpression datelike(QStringLiteral("^\\d{4}-\\d{2}(-\\d{2})?"));
    const auto caption = [&](const QString& name) { return captions.value(name.toLower(), name); };
    for (const SummaryArgument& start : args) {
        const QString name = start.name.toLower();
        if (!name.startsWith(QLatin1String("begin")))
            continue;
        const QString endName = QStringLiteral("end") + name.mid(5);
        for (const SummaryArgument& end : args) {
            if (end.name.toLower() != endName)
                continue;
            const QString from = argumentText(start.value).trimmed();
            const QString to = argumentText(end.value).trimmed();
            const QRegularExpressionMatch a = datelike.match(from);
            const QRegularExpressionMatch b = datelike.match(to);
            if (!a.hasMatch() || !b.hasMatch())
                continue;
            const int n = std::min(a.capturedLength(), b.capturedLength());
            if (from.left(n) > to.left(n))
                return QStringLiteral("%1“%2”晚于%3“%4”").arg(caption(start.name), from, caption(end.name), to);
        }
    }
    return {};
}

namespace {

QString argumentLiteral(const SummaryArgument& a, const QHash<QString, QString>& captions)
{
    const QString text = argumentText(a.value);
    if (isQuotedType(a.dataType))
        return zx::sql::quoted(text);
    // Placed bare, a value can only be a number: SQLite would read 2024-01-01 as 2022.
    if (!zx::sql::isNumber(text)) {
        // Named as the clerk reads its box, not by the function's parameter.
        const QString caption = captions.value(a.name.toLower(), a.name);
        throw QueryRefused(text.trimmed().isEmpty() ? QStringLiteral("%1 须为数字，现在是空的").arg(caption)
                                                    : QStringLiteral("%1 须为数字，现在是“%2”").arg(caption, text));
    }
    return text;
}

} // namespace

QString summaryCall(const QString& functionName, const QList<SummaryArgument>& args,
                    const QHash<QString, QString>& captions)
{
    QStringList texts;
    for (const SummaryArgument& a : args)
        texts << argumentLiteral(a, captions);
    return zx::sql::identifier(functionName) + QStringLiteral(" (") + texts.join(QLatin1Char(',')) +
           QLatin1Char(')');
}

QString inlineCall(const QString& body, const QList<SummaryArgument>& args, const QHash<QString, QString>& captions)
{
    QString text = body.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    static const QRegularExpression select(QStringLiteral(R"(^(select|with)\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (text.contains(QLatin1Char(';')) || !select.match(text).hasMatch())
        return {};
    for (const SummaryArgument& a : args) {
        QString literal = argumentLiteral(a, captions);
        if (isDateType(a.dataType) && argumentText(a.value).trimmed().isEmpty())
            literal = QStringLiteral("NULL");
        const QRegularExpression param(QStringLiteral("[@:$]") + QRegularExpression::escape(a.name) +
                                           QStringLiteral("\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
        text.replace(param, QLatin1Char('(') + literal + QLatin1Char(')'));
    }
    static const QRegularExpression left(QStringLiteral(R"([@$]\w)"));
    if (left.match(text).hasMatch())
        return {};
    return QLatin1Char('(') + text + QLatin1Char(')');
}

QString crossValuesQuery(const SummaryRun& run)
{
    const QString conditions = checkedConditions(run);
    const QString cross = crossValueOf(zx::sql::identifier(run.crossField));
    return QStringLiteral("select distinct ") + cross + QStringLiteral(" from ") + run.call + run.accessFilter +
           conditions + QStringLiteral(" order by ") + cross;
}

namespace {

// The select items of a run's columns, made by the caller: a column's total, and its item
// for the cross value at `n` (each an expression, without its name).
struct ItemMaker {
    std::function<QString(const SummaryColumnDef& c, int column, const QString& aggregate)> total;
    std::function<QString(const SummaryColumnDef& c, int column, const QString& aggregate, int n,
                          const QString& value)>
        perValue;
};

// The select list (without "select  "), whether a column groups, and the grid's columns.
struct Built {
    QString select;
    QString groupBy;
    bool grouped = false;
    QList<SummaryColumn> columns;
};

Built build(const SummaryRun& run, const QStringList& crossValues, const ItemMaker& make)
{
    const bool crossTab = !run.crossField.isEmpty();
    Built out;
    QString& select = out.select;
    QString& groupBy = out.groupBy;
    groupBy = QStringLiteral(" group by  ");
    for (int i = 0; i < run.columns.size(); ++i) {
        const SummaryColumnDef& c = run.columns[i];
        const QString f = zx::sql::identifier(c.fieldid);
        if (c.statisType == kGroup) {
            select += f + QLatin1Char(',');
            groupBy += f + QLatin1Char(',');
            out.grouped = true;
            out.columns << SummaryColumn{f, c.caption, c.width, c.sumfield, {}};
            continue;
        }
        const QString aggregate = aggregateOf(c.statisType);
        if (!aggregate.isEmpty())
            select += make.total(c, i, aggregate) + QStringLiteral(" as ") + f + QLatin1Char(',');
        // A sum of amounts carries the binary noise of its terms ("474824.22000000003"): the
        // field's format shows it as its cells show. A count is a whole number of rows.
        const QString format = aggregate == QLatin1String("count") ? QString() : c.displayFormat;
        if (!crossTab) {
            out.columns << SummaryColumn{f, c.caption, c.width, c.sumfield, format};
            continue;
        }
        out.columns << SummaryColumn{f, c.caption + QStringLiteral("|汇总"), c.width, c.sumfield, format};
        for (int n = 0; n < crossValues.size(); ++n) {
            const QString& v = crossValues[n];
            if (!aggregate.isEmpty())
                select += QLatin1Char(' ') + make.perValue(c, i, aggregate, n, v) + QStringLiteral(" as ") + f +
                          QString::number(n) + QLatin1Char(',');
            out.columns << SummaryColumn{f + QString::number(n), c.caption + QLatin1Char('|') + crossTitle(v),
                                         c.width, c.sumfield, format};
        }
    }
    select.chop(1);
    groupBy.chop(1);
    return out;
}

// What the one pass keeps of an aggregated column, by the letter of its name in the
// pass (zx__s0): the sum, the count of values, the maximum, the minimum.
QString partsOf(const QString& aggregate)
{
    if (aggregate == QLatin1String("sum"))
        return QStringLiteral("s");
    if (aggregate == QLatin1String("count"))
        return QStringLiteral("k");
    if (aggregate == QLatin1String("max"))
        return QStringLiteral("x");
    if (aggregate == QLatin1String("min"))
        return QStringLiteral("m");
    if (aggregate == QLatin1String("avg"))
        return QStringLiteral("sk");
    return {};
}

QString partName(QChar part, int column)
{
    return QStringLiteral("zx__") + part + QString::number(column);
}

// The one pass's columns, in its order.
QStringList partColumns(const SummaryRun& run)
{
    QStringList names;
    bool grouped = false;
    for (const SummaryColumnDef& c : run.columns)
        if (c.statisType == kGroup) {
            names << zx::sql::identifier(c.fieldid);
            grouped = true;
        }
    names << QStringLiteral("zx__cross") << QStringLiteral("zx__col");
    if (grouped)
        names << QStringLiteral("zx__grp");
    names << QStringLiteral("zx__rows");
    for (int i = 0; i < run.columns.size(); ++i)
        for (QChar part : partsOf(aggregateOf(run.columns[i].statisType)))
            names << partName(part, i);
    return names;
}

} // namespace

SummaryStatement summaryStatement(const SummaryRun& run, const QStringList& crossValues)
{
    const QString conditions = checkedConditions(run);
    const QString cross = run.crossField.isEmpty() ? QString() : zx::sql::identifier(run.crossField);
    const ItemMaker make{
        [](const SummaryColumnDef& c, int, const QString& aggregate) {
            return aggregate + QLatin1Char('(') + aggregated(c.statisType, zx::sql::identifier(c.fieldid)) +
                   QStringLiteral(" )");
        },
        [&cross](const SummaryColumnDef& c, int, const QString& aggregate, int, const QString& value) {
            return perValueItem(c.statisType, aggregate, cross, value, zx::sql::identifier(c.fieldid));
        }};
    const Built b = build(run, crossValues, make);
    SummaryStatement out;
    out.columns = b.columns;
    out.sql = QStringLiteral("select  ") + b.select + QStringLiteral(" from  ") + run.call + run.accessFilter +
              conditions + (b.grouped ? b.groupBy : QString());
    return out;
}

QString crossPartsQuery(const SummaryRun& run)
{
    const QString conditions = checkedConditions(run);
    if (run.crossField.isEmpty())
        return {};
    const QString cross = crossValueOf(zx::sql::identifier(run.crossField));
    QStringList groups;
    for (const SummaryColumnDef& c : run.columns) {
        if (c.statisType == kDistinctCount)
            return {};
        if (c.statisType == kGroup)
            groups << zx::sql::identifier(c.fieldid);
    }
    QString select = QStringLiteral("select ");
    for (const QString& g : groups)
        select += g + QLatin1Char(',');
    select += cross + QStringLiteral(" as zx__cross,dense_rank() over (order by ") + cross +
              QStringLiteral(") - 1 as zx__col,");
    if (!groups.isEmpty())
        select += QStringLiteral("dense_rank() over (order by ") + groups.join(QLatin1Char(',')) +
                  QStringLiteral(") as zx__grp,");
    select += QStringLiteral("count(*) as zx__rows");
    for (int i = 0; i < run.columns.size(); ++i) {
        const QString f = zx::sql::identifier(run.columns[i].fieldid);
        for (QChar part : partsOf(aggregateOf(run.columns[i].statisType))) {
            const QString of = part == QLatin1Char('s')   ? QStringLiteral("sum")
                               : part == QLatin1Char('k') ? QStringLiteral("count")
                               : part == QLatin1Char('x') ? QStringLiteral("max")
                                                          : QStringLiteral("min");
            select += QLatin1Char(',') + of + QLatin1Char('(') + f + QStringLiteral(") as ") + partName(part, i);
        }
    }
    return select + QStringLiteral(" from ") + run.call + run.accessFilter + conditions + QStringLiteral(" group by ") +
           (groups.isEmpty() ? QString() : groups.join(QLatin1Char(',')) + QLatin1Char(',')) + cross +
           QStringLiteral(" order by zx__col");
}

QStringList crossValuesOfParts(const SummaryRun& run, const QList<QVariantList>& parts)
{
    int groups = 0;
    for (const SummaryColumnDef& c : run.columns)
        groups += c.statisType == kGroup ? 1 : 0;
    // The rows come by their value's place: each place once, in order.
    QStringList values;
    for (const QVariantList& row : parts) {
        const int place = row.value(groups + 1).toInt();
        if (place >= values.size()) {
            const QVariant& v = row.value(groups);
            values << (v.isNull() ? QString() : v.toString());
        }
    }
    return values;
}

SummaryStatement crossTabOfParts(const SummaryRun& run, const QList<QVariantList>& parts)
{
    checkedConditions(run);
    const QStringList names = partColumns(run);
    const auto part = [](QChar p, int column) { return partName(p, column); };
    // A cell takes in the group's other values as 0, as the statement over every row does
    // (perValueItem): the group's rows of other values count for the average.
    const auto cell = [](int n, const QString& of, const QString& others) {
        return QStringLiteral("case zx__col when ") + QString::number(n) + QStringLiteral(" then ") + of +
               QStringLiteral(" else ") + others + QStringLiteral(" end");
    };
    const ItemMaker make{
        [&part](const SummaryColumnDef&, int i, const QString& aggregate) -> QString {
            if (aggregate == QLatin1String("count"))
                return QStringLiteral("ifnull(sum(") + part('k', i) + QStringLiteral("),0)");
            if (aggregate == QLatin1String("avg"))
                return QStringLiteral("sum(") + part('s', i) + QStringLiteral(")*1.0/nullif(sum(") + part('k', i) +
                       QStringLiteral("),0)");
            return aggregate + QLatin1Char('(') + part(partsOf(aggregate).at(0), i) + QLatin1Char(')');
        },
        [&part, &cell](const SummaryColumnDef&, int i, const QString& aggregate, int n, const QString&) -> QString {
            if (aggregate == QLatin1String("count"))
                return QStringLiteral("ifnull(sum(") + cell(n, part('k', i), QStringLiteral("0")) +
                       QStringLiteral("),0)");
            if (aggregate == QLatin1String("avg"))
                return QStringLiteral("sum(") + cell(n, part('s', i), QStringLiteral("0")) +
                       QStringLiteral(")*1.0/nullif(sum(") + cell(n, part('k', i), QStringLiteral("zx__rows")) +
                       QStringLiteral("),0)");
            return aggregate + QLatin1Char('(') + cell(n, part(partsOf(aggregate).at(0), i), QStringLiteral("0")) +
                   QLatin1Char(')');
        }};
    const Built b = build(run, crossValuesOfParts(run, parts), make);

    QString rows;
    if (parts.isEmpty()) {
        // No row: a source of the same columns without one.
        QStringList nulls;
        for (int k = 0; k < names.size(); ++k)
            nulls << QStringLiteral("NULL");
        rows = QStringLiteral("select ") + nulls.join(QLatin1Char(',')) + QStringLiteral(" limit 0");
    } else {
        rows = QStringLiteral("values ");
        for (const QVariantList& row : parts) {
            rows += QLatin1Char('(');
            for (int k = 0; k < names.size(); ++k) {
                if (k > 0)
                    rows += QLatin1Char(',');
                rows += zx::sql::literal(row.value(k));
            }
            rows += QStringLiteral("),");
        }
        rows.chop(1);
    }
    SummaryStatement out;
    out.columns = b.columns;
    out.sql = QStringLiteral("with zx__p(") + names.join(QLatin1Char(',')) + QStringLiteral(") as (") + rows +
              QStringLiteral(") select  ") + b.select + QStringLiteral(" from zx__p") +
              (b.grouped ? QStringLiteral(" group by zx__grp") : QString());
    return out;
}

} // namespace zx::query
