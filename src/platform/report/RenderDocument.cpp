#include "platform/report/RenderDocument.h"

namespace zx::report {

QString defaultFontFamily()
{
    // Its glyphs map back to the characters themselves, so a PDF's text searches and
    // copies as printed; Noto CJK shares glyphs with the Kangxi radicals, and the PDF's
    // text then reads 户 as ⼾ and 月 as ⽉.
    return QStringLiteral("Droid Sans Fallback");
}

QFont ItemFont::toQFont() const
{
    // Templates saved while Noto was the report font name it: they follow the report font.
    QFont f(family == QLatin1String("Noto Sans CJK SC") ? defaultFontFamily() : family);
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
