/*
 * Renders a box as an outline at its band-relative geometry, draws it in the designer, and keeps
 * its pen width in the "pen" attribute.
 */
#include "platform/report/box/BoxItem.h"

#include <QPainter>
#include <QXmlStreamAttributes>
#include <QXmlStreamWriter>

namespace zx::report {

void BoxItem::render(const ItemContext&, const QPointF& origin, RenderPage& page) const
{
    page.objects.emplace_back(RenderBox{geometry.translated(origin), penWidth});
}

void BoxItem::paintDesign(QPainter& p, const QRectF& rect, double unitsPerMm) const
{
    // The designer pen is at least one scene unit wide: 0.25 mm at 2 units per mm would be 0.5 and
    // is drawn as 1.
    p.setPen(QPen(Qt::black, qMax(1.0, penWidth * unitsPerMm)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect);
}

void BoxItem::writeAttributes(QXmlStreamWriter& w) const
{
    w.writeAttribute(QStringLiteral("pen"), QString::number(penWidth));
}

void BoxItem::readAttributes(const QXmlStreamAttributes& a)
{
    bool ok = false;
    const double pen = a.value(QStringLiteral("pen")).toDouble(&ok);
    // A missing, unparsable or negative pen falls back to 0.25 mm.
    penWidth = ok && pen >= 0 ? pen : 0.25;
}

} // namespace zx::report
