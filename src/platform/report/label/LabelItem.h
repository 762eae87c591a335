/*
 * Declares a label item whose printed, design and stored text is the one string held in text,
 * edited as content or through the Text property group.
 */
#pragma once
// A fixed text.
#include "platform/report/ReportItem.h"

namespace zx::report {

class LabelItem : public TextItem {
public:
    LabelItem() = default;
    explicit LabelItem(QString text) : text(std::move(text)) {}

    QString kind() const override { return QStringLiteral("label"); }
    QString title() const override { return QStringLiteral("标签"); }
    std::unique_ptr<ReportItem> clone() const override { return std::make_unique<LabelItem>(*this); }
    // The value is the text itself; nothing is looked up in the context.
    QVariant value(const ItemContext&) const override { return text; }
    // Its own render prints the text with no display format applied, unlike items whose value is
    // formatted.
    void render(const ItemContext& context, const QPointF& bandOrigin, RenderPage& page) const override;
    QString designText() const override { return text; }
    QString content() const override { return text; }
    void setContent(const QString& t) override { text = t; }
    void setDesignDefaults(const PipelineSet& pipelines, const QString& bandPipeline) override;
    // Adds the Text group to those every TextItem offers.
    PropertyGroups propertyGroups() const override { return TextItem::propertyGroups() | PropertyGroup::Text; }
    ItemProperties properties() const override { return {.text = text}; }
    void setProperties(const ItemProperties& p) override { text = p.text; }

    QString text;
};

} // namespace zx::report
