#include "platform/report/label/LabelItem.h"

namespace zx::report {

void LabelItem::render(const ItemContext&, const QPointF& origin, RenderPage& page) const
{
    // A label's text is printed as written: no display format applies to it.
    RenderText t;
    t.rect = geometry.translated(origin);
    t.text = text;
    t.font = font;
    t.alignment = alignment;
    t.wordWrap = wordWrap;
    page.objects.emplace_back(std::move(t));
}

void LabelItem::setDesignDefaults(const PipelineSet&, const QString&)
{
    text = QStringLiteral("标签");
}

} // namespace zx::report
