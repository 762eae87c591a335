/*
 * Binds a text item to one field of a named pipeline. The value is read from the current row, or
 * the context computes a sum or count over it. The designer shows pipeline.field, wrapped in a sum
 * or count label when aggregated. The template stores the pipeline, the field and, only when one
 * is set, the aggregate name, which reading maps back without regard to case.
 */
#include "platform/report/field/FieldItem.h"

#include "platform/report/Pipeline.h"

#include <QXmlStreamAttributes>
#include <QXmlStreamWriter>

namespace zx::report {

QVariant FieldItem::value(const ItemContext& context) const
{
    // Without an aggregate the field's value comes from the context's current row; otherwise the
    // context computes the aggregate.
    if (aggregate == Aggregate::None)
        return context.fieldValue(pipeline, field);
    return context.aggregate(pipeline, field, aggregate);
}

QString FieldItem::designText() const
{
    const QString ref = pipeline + u'.' + field;
    switch (aggregate) {
    case Aggregate::Sum: return QStringLiteral("合计(%1)").arg(ref);
    case Aggregate::Count: return QStringLiteral("计数(%1)").arg(ref);
    case Aggregate::None: break;
    }
    return ref;
}

void FieldItem::writeAttributes(QXmlStreamWriter& w) const
{
    w.writeAttribute(QStringLiteral("pipeline"), pipeline);
    w.writeAttribute(QStringLiteral("field"), field);
    // None writes no attribute; on reading, the missing attribute gives an empty name, which
    // aggregateFromName maps back to None.
    if (aggregate != Aggregate::None)
        w.writeAttribute(QStringLiteral("aggregate"), aggregateName(aggregate));
}

void FieldItem::readAttributes(const QXmlStreamAttributes& a)
{
    pipeline = a.value(QStringLiteral("pipeline")).toString();
    field = a.value(QStringLiteral("field")).toString();
    aggregate = aggregateFromName(a.value(QStringLiteral("aggregate")).toString());
}

void FieldItem::setDesignDefaults(const PipelineSet& pipelines, const QString& bandPipeline)
{
    // The detail band's own rows on the detail band, else the header pipeline.
    pipeline = bandPipeline;
    // Example: on a band without its own pipeline, "hdtable" is chosen when it exists, else the
    // first listed name, or an empty name when there are none.
    if (pipeline.isEmpty())
        pipeline = pipelines.find(QStringLiteral("hdtable")) ? QStringLiteral("hdtable") : pipelines.names().value(0);
    // When the chosen pipeline is not found the field keeps its old name; otherwise it becomes the
    // first field name, or empty when the pipeline has no fields.
    if (const Pipeline* p = pipelines.find(pipeline))
        field = p->fieldNames().value(0);
    geometry.setWidth(40);
}

void FieldItem::setProperties(const ItemProperties& p)
{
    pipeline = p.pipeline;
    field = p.field;
    aggregate = p.aggregate;
}

QString aggregateName(Aggregate a)
{
    switch (a) {
    case Aggregate::Sum: return QStringLiteral("sum");
    case Aggregate::Count: return QStringLiteral("count");
    case Aggregate::None: break;
    }
    return QString();
}

Aggregate aggregateFromName(const QString& name)
{
    if (name.compare(QLatin1String("sum"), Qt::CaseInsensitive) == 0)
        return Aggregate::Sum;
    if (name.compare(QLatin1String("count"), Qt::CaseInsensitive) == 0)
        return Aggregate::Count;
    // Any other name, empty and unknown ones included, reads as no aggregate.
    return Aggregate::None;
}

} // namespace zx::report
