#pragma once
// A straight line through the middle of the item's rectangle, across or down.
#include "platform/report/ReportItem.h"

namespace zx::report {

class LineItem : public ReportItem {
public:
    enum class Orientation { Horizontal, Vertical };

    LineItem() { geometry = QRectF(0, 0, 50, 1); }
    QString kind() const override { return QStringLiteral("line"); }
    QString title() const override { return QStringLiteral("直线"); }
    std::unique_ptr<ReportItem> clone() const override { return std::make_unique<LineItem>(*this); }
    void render(const ItemContext& context, const QPointF& bandOrigin, RenderPage& page) const override;
    void paintDesign(QPainter& painter, const QRectF& rect, double unitsPerMm) const override;
    void writeAttributes(QXmlStreamWriter& w) const override;
    void readAttributes(const QXmlStreamAttributes& a) override;
    PropertyGroups propertyGroups() const override { return PropertyGroup::Orientation | PropertyGroup::Pen; }
    ItemProperties properties() const override;
    void setProperties(const ItemProperties& properties) override;

    // The line's end points relative to the band (mm).
    QLineF line() const;

    Orientation orientation = Orientation::Horizontal;
    double penWidth = 0.25; // mm
};

} // namespace zx::report
