/*
 * Parses the expression text lazily and caches the result, reparsing whenever the stored text no
 * longer matches it. Value, PageCount use and validation all go through that cache.
 */
#include "platform/report/expression/ExpressionItem.h"

namespace zx::report {

const Expression& ExpressionItem::parsed() const
{
    // expression is a public field that can change at any time, so the cache is checked against
    // the current text on each call.
    if (!m_parsed || m_parsed->text() != expression)
        m_parsed = Expression::parse(expression);
    return *m_parsed;
}

QVariant ExpressionItem::value(const ItemContext& context) const
{
    return parsed().evaluate(context);
}

bool ExpressionItem::usesPageCount() const
{
    return parsed().usesVariable(QStringLiteral("PageCount"));
}

void ExpressionItem::setDesignDefaults(const PipelineSet&, const QString&)
{
    expression = QStringLiteral("''");
    geometry.setWidth(60);
}

} // namespace zx::report
