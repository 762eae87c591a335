/*
 * Gives the item base its shared behaviour. It draws an item in the designer as its designText, in
 * its font and alignment, and it gives the base a no-op version of each stream hook. Text items
 * render their formatted value as page text, and a factory maps a stream element name to a new
 * item of that kind.
 */
#include "platform/report/ReportItem.h"

#include "platform/data/Format.h"
#include "platform/report/box/BoxItem.h"
#include "platform/report/expression/ExpressionItem.h"
#include "platform/report/field/FieldItem.h"
#include "platform/report/image/ImageItem.h"
#include "platform/report/label/LabelItem.h"
#include "platform/report/line/LineItem.h"

#include <QPainter>

namespace zx::report {

void ReportItem::paintDesign(QPainter& p, const QRectF& rect, double unitsPerMm) const
{
    QFont f = font.toQFont();
    // Points to scene units: one point is 25.4/72 mm.
    f.setPixelSize(qMax(1, qRound(font.size * 25.4 / 72.0 * unitsPerMm)));
    p.setFont(f);
    p.setPen(Qt::black);
    int flags = int(alignment);
    if (wordWrap)
        flags |= Qt::TextWordWrap;
    p.drawText(rect, flags, designText());
}

void ReportItem::writeAttributes(QXmlStreamWriter&) const {}
void ReportItem::readAttributes(const QXmlStreamAttributes&) {}

void TextItem::render(const ItemContext& context, const QPointF& origin, RenderPage& page) const
{
    const QVariant v = value(context);
    RenderText t;
    t.rect = geometry.translated(origin);
    t.text = zx::fmt::formatValue(v, displayFormat);
    t.font = font;
    t.alignment = alignment;
    t.wordWrap = wordWrap;
    // The figure flag is taken from the raw value, not from the formatted text.
    t.figure = isNumeric(v);
    page.objects.emplace_back(std::move(t));
}

std::unique_ptr<ReportItem> createItem(const QString& kind)
{
    // These names match each kind's kind(), which writeItem uses as the element name, so loading
    // rebuilds the same kind.
    if (kind == QLatin1String("label")) return std::make_unique<LabelItem>();
    if (kind == QLatin1String("field")) return std::make_unique<FieldItem>();
    if (kind == QLatin1String("expression")) return std::make_unique<ExpressionItem>();
    if (kind == QLatin1String("line")) return std::make_unique<LineItem>();
    if (kind == QLatin1String("box")) return std::make_unique<BoxItem>();
    if (kind == QLatin1String("image")) return std::make_unique<ImageItem>();
    return nullptr;
}

QStringList itemKinds()
{
    return {QStringLiteral("label"), QStringLiteral("field"), QStringLiteral("expression"),
            QStringLiteral("line"), QStringLiteral("box"), QStringLiteral("image")};
}

} // namespace zx::report
