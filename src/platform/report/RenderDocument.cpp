#include "platform/report/RenderDocument.h"

namespace zx::report {

QString defaultFontFamily()
{
    return QStringLiteral("Noto Sans CJK SC");
}

QFont ItemFont::toQFont() const
{
    QFont f(family);
    f.setPointSizeF(size > 0 ? size : 10);
    f.setBold(bold);
    f.setItalic(italic);
    // Unshaped text keeps every glyph mapped to its character, so that printed
    // PDFs can be searched and copied (shaped Latin digits in the CJK family lose it).
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QStringList RenderPage::texts() const
{
    QStringList out;
    for (const auto& o : objects)
        if (const auto* t = std::get_if<RenderText>(&o))
            out << t->text;
    return out;
}

} // namespace zx::report
