/*
 * Declares the box kind, a band item with no text that prints only an outline. It shows just the
 * pen-width row in the property panel and saves that width after the common attributes.
 */
#pragma once
// A rectangle drawn along the item's edges.
#include "platform/report/ReportItem.h"

namespace zx::report {

class BoxItem : public ReportItem {
public:
    // A new box starts at 40 × 20 mm rather than the base item's 30 × 5 mm.
    BoxItem() { geometry = QRectF(0, 0, 40, 20); }
    QString kind() const override { return QStringLiteral("box"); }
    QString title() const override { return QStringLiteral("方框"); }
    std::unique_ptr<ReportItem> clone() const override { return std::make_unique<BoxItem>(*this); }
    void render(const ItemContext& context, const QPointF& bandOrigin, RenderPage& page) const override;
    void paintDesign(QPainter& painter, const QRectF& rect, double unitsPerMm) const override;
    void writeAttributes(QXmlStreamWriter& w) const override;
    void readAttributes(const QXmlStreamAttributes& a) override;
    PropertyGroups propertyGroups() const override { return PropertyGroup::Pen; }
    ItemProperties properties() const override { return {.penWidth = penWidth}; }
    // The panel's value is taken without checks; only readAttributes replaces a negative width.
    void setProperties(const ItemProperties& p) override { penWidth = p.penWidth; }

    double penWidth = 0.25; // mm
};

} // namespace zx::report
