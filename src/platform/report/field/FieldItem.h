#pragma once
// The value of one field of a named pipeline, or its sum or count over the rows
// the detail band prints (for footers and the summary).
#include "platform/report/ReportItem.h"

namespace zx::report {

class FieldItem : public TextItem {
public:
    FieldItem() = default;
    FieldItem(QString pipeline, QString field, Aggregate aggregate = Aggregate::None)
        : pipeline(std::move(pipeline)), field(std::move(field)), aggregate(aggregate) {}

    QString kind() const override { return QStringLiteral("field"); }
    QString title() const override { return QStringLiteral("字段"); }
    std::unique_ptr<ReportItem> clone() const override { return std::make_unique<FieldItem>(*this); }
    QVariant value(const ItemContext& context) const override;
    QString designText() const override;
    void writeAttributes(QXmlStreamWriter& w) const override;
    void readAttributes(const QXmlStreamAttributes& a) override;
    void setDesignDefaults(const PipelineSet& pipelines, const QString& bandPipeline) override;
    PropertyGroups propertyGroups() const override { return TextItem::propertyGroups() | PropertyGroup::Binding; }
    ItemProperties properties() const override { return {.pipeline = pipeline, .field = field, .aggregate = aggregate}; }
    void setProperties(const ItemProperties& properties) override;

    QString pipeline;
    QString field;
    Aggregate aggregate = Aggregate::None;
};

QString aggregateName(Aggregate a);          // "", "sum", "count"
Aggregate aggregateFromName(const QString& name);

} // namespace zx::report
