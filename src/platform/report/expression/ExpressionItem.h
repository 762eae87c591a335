#pragma once
// A text computed from an expression: literals, pipeline fields, Page and
// PageCount, and calls of registered functions such as UPPER(hdtable.amount).
#include "platform/report/ReportItem.h"

#include <optional>

namespace zx::report {

class ExpressionItem : public TextItem {
public:
    ExpressionItem() = default;
    explicit ExpressionItem(QString expression) : expression(std::move(expression)) {}
    ExpressionItem(const ExpressionItem& o) : TextItem(o), expression(o.expression) {}

    QString kind() const override { return QStringLiteral("expression"); }
    QString title() const override { return QStringLiteral("表达式"); }
    std::unique_ptr<ReportItem> clone() const override { return std::make_unique<ExpressionItem>(*this); }
    QVariant value(const ItemContext& context) const override;
    QString designText() const override { return expression; }
    QString content() const override { return expression; }
    void setContent(const QString& t) override { expression = t; }
    void setDesignDefaults(const PipelineSet& pipelines, const QString& bandPipeline) override;
    PropertyGroups propertyGroups() const override
    {
        return TextItem::propertyGroups() | PropertyGroup::Text | PropertyGroup::Functions;
    }
    ItemProperties properties() const override { return {.text = expression}; }
    void setProperties(const ItemProperties& p) override { expression = p.text; }
    void validate(const PipelineSet& pipelines) const override
    {
        parsed().checkFunctions();
        parsed().checkFields(pipelines);
    }
    bool usesPageCount() const override;

    // The parsed expression; throws ReportError when the text does not parse.
    const Expression& parsed() const;

    QString expression;

private:
    mutable std::optional<Expression> m_parsed; // parsed once per text
};

} // namespace zx::report
