#include "templates/queries/SummaryQuery.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/SqlText.h"
#include "templates/queries/QueryRefused.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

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

// The aggregate of the rows of one cross value. The other rows count as 0 (so a per-value
// average or minimum takes them in), except for the count, which counts only the value's rows.
QString perValueItem(const QString& statisType, const QString& crossField, const QString& value, const QString& field,
                     int n)
{
    const QString aggregate = aggregateOf(statisType);
    const QString otherRows = aggregate == QLatin1String("count") ? QString() : QStringLiteral(" else 0");
    return QLatin1Char(' ') + aggregate + QLatin1Char('(') +
           aggregated(statisType, QStringLiteral("case ") + crossField + QStringLiteral(" when ") +
                                      zx::sql::quoted(value) + QStringLiteral(" then ") + field + otherRows +
                                      QStringLiteral(" end")) +
           QStringLiteral(" ) as ") + field + QString::number(n) + QLatin1Char(',');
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

QString argumentLiteral(const SummaryArgument& a)
{
    const QString text = argumentText(a.value);
    if (isQuotedType(a.dataType))
        return zx::sql::quoted(text);
    // Placed bare, a value can only be a number: SQLite would read 2024-01-01 as 2022.
    if (!zx::sql::isNumber(text))
        throw QueryRefused(QStringLiteral("参数 %1 须为数字，现在是“%2”").arg(a.name, text));
    return text;
}

} // namespace

QString summaryCall(const QString& functionName, const QList<SummaryArgument>& args)
{
    QStringList texts;
    for (const SummaryArgument& a : args)
        texts << argumentLiteral(a);
    return zx::sql::identifier(functionName) + QStringLiteral(" (") + texts.join(QLatin1Char(',')) +
           QLatin1Char(')');
}

QString inlineCall(const QString& body, const QList<SummaryArgument>& args)
{
    QString text = body.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    static const QRegularExpression select(QStringLiteral(R"(^(select|with)\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (text.contains(QLatin1Char(';')) || !select.match(text).hasMatch())
        return {};
    for (const SummaryArgument& a : args) {
        QString literal = argumentLiteral(a);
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
    const QString cross = zx::sql::identifier(run.crossField);
    return QStringLiteral("select distinct ") + cross + QStringLiteral(" from ") + run.call + run.accessFilter +
           conditions + QStringLiteral(" order by ") + cross;
}

SummaryStatement summaryStatement(const SummaryRun& run, const QStringList& crossValues)
{
    const QString conditions = checkedConditions(run);
    const bool crossTab = !run.crossField.isEmpty();
    const QString cross = crossTab ? zx::sql::identifier(run.crossField) : QString();

    SummaryStatement out;
    QString select = QStringLiteral("select  ");
    QString groupBy = QStringLiteral(" group by  ");
    bool grouped = false;
    for (const SummaryColumnDef& c : run.columns) {
        const QString f = zx::sql::identifier(c.fieldid);
        if (c.statisType == kGroup) {
            select += f + QLatin1Char(',');
            groupBy += f + QLatin1Char(',');
            grouped = true;
            out.columns << SummaryColumn{f, c.caption, c.width, c.sumfield};
            continue;
        }
        const QString aggregate = aggregateOf(c.statisType);
        if (!aggregate.isEmpty())
            select += aggregate + QLatin1Char('(') + aggregated(c.statisType, f) + QStringLiteral(" ) as ") + f +
                      QLatin1Char(',');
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
                select += perValueItem(c.statisType, cross, v, f, n);
            out.columns << SummaryColumn{f + QString::number(n), c.caption + QLatin1Char('|') + v, c.width,
                                         c.sumfield, format};
        }
    }
    select.chop(1);
    groupBy.chop(1);
    out.sql = select + QStringLiteral(" from  ") + run.call + run.accessFilter + conditions +
              (grouped ? groupBy : QString());
    return out;
}

} // namespace zx::query
