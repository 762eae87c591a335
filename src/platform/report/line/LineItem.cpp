/*
 * Draws a line across or down the middle of the item's geometry. line() gives band-relative end
 * points that render shifts by the band origin. The designer draws the same centre line in the
 * rectangle it is given, converting the width in mm to device units. Orientation and pen width are
 * saved as attributes and exposed as properties mapped to Qt orientations.
 */
#include "platform/report/line/LineItem.h"

#include <QPainter>
#include <QXmlStreamAttributes>
#include <QXmlStreamWriter>

namespace zx::report {

QLineF LineItem::line() const
{
    const QRectF& g = geometry;
    if (orientation == Orientation::Vertical)
        return QLineF(g.center().x(), g.top(), g.center().x(), g.bottom());
    // Example: geometry (10, 5, 50, 1) gives a horizontal line from (10, 5.5) to (60, 5.5).
    return QLineF(g.left(), g.center().y(), g.right(), g.center().y());
}

void LineItem::render(const ItemContext&, const QPointF& origin, RenderPage& page) const
{
    const QLineF l = line().translated(origin);
    page.objects.emplace_back(RenderLine{l.p1(), l.p2(), penWidth});
}

void LineItem::paintDesign(QPainter& p, const QRectF& rect, double unitsPerMm) const
{
    // qMax keeps a thin pen visible at low zoom: 0.25 mm at 2 units per mm would be 0.5, so it is
    // drawn 1 wide.
    p.setPen(QPen(Qt::black, qMax(1.0, penWidth * unitsPerMm)));
    if (orientation == Orientation::Vertical)
        p.drawLine(QPointF(rect.center().x(), rect.top()), QPointF(rect.center().x(), rect.bottom()));
    else
        p.drawLine(QPointF(rect.left(), rect.center().y()), QPointF(rect.right(), rect.center().y()));
}

void LineItem::writeAttributes(QXmlStreamWriter& w) const
{
    w.writeAttribute(QStringLiteral("orientation"),
                     orientation == Orientation::Vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal"));
    w.writeAttribute(QStringLiteral("pen"), QString::number(penWidth));
}

void LineItem::readAttributes(const QXmlStreamAttributes& a)
{
    orientation = a.value(QStringLiteral("orientation")) == QLatin1String("vertical") ? Orientation::Vertical
                                                                                       : Orientation::Horizontal;
    bool ok = false;
    const double pen = a.value(QStringLiteral("pen")).toDouble(&ok);
    // A missing, unreadable or negative width falls back to the 0.25 mm default.
    penWidth = ok && pen >= 0 ? pen : 0.25;
}

ItemProperties LineItem::properties() const
{
    return {.orientation = orientation == Orientation::Vertical ? Qt::Vertical : Qt::Horizontal, .penWidth = penWidth};
}

void LineItem::setProperties(const ItemProperties& p)
{
    orientation = p.orientation == Qt::Vertical ? Orientation::Vertical : Orientation::Horizontal;
    penWidth = p.penWidth;
}

} // namespace zx::report
