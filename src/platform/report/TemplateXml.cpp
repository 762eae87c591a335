/*
 * Writes a report as versioned XML and reads it back. saveTemplate writes the page setup, then the
 * bands in print order, then each band's items. It writes the common item attributes itself and
 * leaves kind-specific attributes and text content to the item. Loading goes through Loader, which
 * wraps one QXmlStreamReader, reads the root, page and bands in document order, and turns every
 * unreadable part into a TemplateError that carries the reader's line number.
 */
#include "platform/report/TemplateXml.h"

#include "platform/report/Report.h"
#include "platform/report/ReportError.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace zx::report {

namespace {

const QString kRoot = QStringLiteral("zorixreport");

QString num(double v)
{
    // Ten significant digits with no trailing zeros: 6.35 is written as "6.35" and 210 as "210".
    return QString::number(v, 'g', 10);
}

QString alignText(Qt::Alignment a)
{
    QStringList parts;
    // Only one horizontal word is written, checked in this order, so AlignCenter gives "hcenter
    // vcenter"; flags outside these sets fall back to "left" or "vcenter".
    if (a & Qt::AlignHCenter) parts << QStringLiteral("hcenter");
    else if (a & Qt::AlignRight) parts << QStringLiteral("right");
    else if (a & Qt::AlignJustify) parts << QStringLiteral("justify");
    else parts << QStringLiteral("left");
    if (a & Qt::AlignTop) parts << QStringLiteral("top");
    else if (a & Qt::AlignBottom) parts << QStringLiteral("bottom");
    else parts << QStringLiteral("vcenter");
    return parts.join(u' ');
}

Qt::Alignment alignFrom(const QString& text)
{
    Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
    // Unknown words are ignored, and a later word overrides an earlier one on the same axis; an
    // empty or missing attribute reads as left vcenter.
    for (const QString& p : text.split(u' ', Qt::SkipEmptyParts)) {
        if (p == QLatin1String("hcenter")) h = Qt::AlignHCenter;
        else if (p == QLatin1String("right")) h = Qt::AlignRight;
        else if (p == QLatin1String("justify")) h = Qt::AlignJustify;
        else if (p == QLatin1String("left")) h = Qt::AlignLeft;
        else if (p == QLatin1String("top")) v = Qt::AlignTop;
        else if (p == QLatin1String("bottom")) v = Qt::AlignBottom;
        else if (p == QLatin1String("vcenter")) v = Qt::AlignVCenter;
    }
    return h | v;
}

void writeItem(QXmlStreamWriter& w, const ReportItem& item)
{
    // The element name is the kind, which createItem turns back into an item on load.
    w.writeStartElement(item.kind());
    const QRectF& g = item.geometry;
    w.writeAttribute(QStringLiteral("x"), num(g.x()));
    w.writeAttribute(QStringLiteral("y"), num(g.y()));
    w.writeAttribute(QStringLiteral("w"), num(g.width()));
    w.writeAttribute(QStringLiteral("h"), num(g.height()));
    w.writeAttribute(QStringLiteral("font"), item.font.family);
    w.writeAttribute(QStringLiteral("size"), num(item.font.size));
    w.writeAttribute(QStringLiteral("bold"), item.font.bold ? QStringLiteral("1") : QStringLiteral("0"));
    w.writeAttribute(QStringLiteral("italic"), item.font.italic ? QStringLiteral("1") : QStringLiteral("0"));
    w.writeAttribute(QStringLiteral("align"), alignText(item.alignment));
    // An empty format is left out, and loading reads the absent attribute as empty again.
    if (!item.displayFormat.isEmpty())
        w.writeAttribute(QStringLiteral("format"), item.displayFormat);
    w.writeAttribute(QStringLiteral("wrap"), item.wordWrap ? QStringLiteral("1") : QStringLiteral("0"));
    // Kind attributes come after the common ones and before the text content, because the writer
    // accepts attributes only before an element's characters.
    item.writeAttributes(w);
    const QString content = item.content();
    if (!content.isEmpty())
        w.writeCharacters(content);
    w.writeEndElement();
}

class Loader {
public:
    explicit Loader(const QByteArray& xml) : r(xml) {}

    Report load()
    {
        Report report;
        // The first start element must be the root, so empty or non-XML input fails here.
        if (!r.readNextStartElement())
            fail(r.hasError() ? r.errorString() : QStringLiteral("不是 XML"));
        if (r.name() != kRoot)
            fail(QStringLiteral("根元素是 \"%1\"").arg(r.name().toString()));
        bool ok = false;
        const int version = r.attributes().value(QStringLiteral("version")).toInt(&ok);
        // A missing or non-numeric version, or one below 1, fails; one above kTemplateVersion is
        // refused as newer.
        if (!ok || version < 1)
            fail(QStringLiteral("缺少版本号"));
        if (version > kTemplateVersion)
            fail(QStringLiteral("版本 %1 比本程序新").arg(version));
        // Reads the root's children until its end tag; page and band may come in any order, and
        // any other element fails.
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("page"))
                readPage(report.page);
            else if (r.name() == QLatin1String("band"))
                readBand(report);
            else
                fail(QStringLiteral("不认识的元素 \"%1\"").arg(r.name().toString()));
        }
        // readNextStartElement also returns false on a parse error, so the error is checked after
        // the loop.
        if (r.hasError())
            fail(r.errorString());
        return report;
    }

private:
    [[noreturn]] void fail(const QString& why) const
    {
        // The reader's current line is added so the problem can be found in the stream.
        throw TemplateError(QStringLiteral("报表模板无法读取: %1 (第 %2 行)").arg(why).arg(r.lineNumber()));
    }

    double number(const QXmlStreamAttributes& a, const char* name, double fallback) const
    {
        // A missing attribute and an empty one both give the fallback; text that is not a number
        // fails instead of reading as zero.
        const QStringView v = a.value(QLatin1String(name));
        if (v.isEmpty())
            return fallback;
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("属性 %1 不是数字: \"%2\"").arg(QLatin1String(name), v.toString()));
        return d;
    }

    void readPage(PageSetup& p)
    {
        const QXmlStreamAttributes a = r.attributes();
        // Each attribute left out keeps the value already in `p`, which on a fresh report is the
        // PageSetup default.
        p.documentName = a.hasAttribute(QStringLiteral("name")) ? a.value(QStringLiteral("name")).toString()
                                                                 : p.documentName;
        p.paperSize = QSizeF(number(a, "width", p.paperSize.width()), number(a, "height", p.paperSize.height()));
        // Zero or negative paper sizes fail; margins are not checked.
        if (p.paperSize.width() <= 0 || p.paperSize.height() <= 0)
            fail(QStringLiteral("纸张大小不对"));
        // Any orientation text other than "landscape", including none, reads as portrait.
        p.orientation = a.value(QStringLiteral("orientation")) == QLatin1String("landscape") ? QPageLayout::Landscape
                                                                                           : QPageLayout::Portrait;
        p.margins = QMarginsF(number(a, "left", p.margins.left()), number(a, "top", p.margins.top()),
                              number(a, "right", p.margins.right()), number(a, "bottom", p.margins.bottom()));
        // Moves past the page's end tag, skipping anything inside it, so the loop in load resumes
        // at the next sibling.
        r.skipCurrentElement();
    }

    void readBand(Report& report)
    {
        const QXmlStreamAttributes a = r.attributes();
        BandType type;
        if (!bandTypeFromName(a.value(QStringLiteral("type")).toString(), &type))
            fail(QStringLiteral("不认识的区域 \"%1\"").arg(a.value(QStringLiteral("type")).toString()));
        // Checked before ensureBand, because ensureBand would return the existing band and merge a
        // second band of that type into it.
        if (report.band(type))
            fail(QStringLiteral("区域 \"%1\" 重复").arg(bandTypeName(type)));
        Band& band = report.ensureBand(type, number(a, "height", 10));
        band.pipeline = a.value(QStringLiteral("pipeline")).toString();
        // Anything but "0", including no attribute, keeps reprinting on; saveTemplate writes the
        // attribute only for the header band.
        band.reprintOnNewPage = a.value(QStringLiteral("reprint")) != QLatin1String("0");
        // Each child element is an item, and the loop ends at the band's end tag.
        while (r.readNextStartElement())
            band.addItem(readItem());
    }

    std::unique_ptr<ReportItem> readItem()
    {
        std::unique_ptr<ReportItem> item = createItem(r.name().toString());
        if (!item)
            fail(QStringLiteral("不认识的项目 \"%1\"").arg(r.name().toString()));
        const QXmlStreamAttributes a = r.attributes();
        // Missing geometry parts read as 0, not as the size the item's constructor gives.
        item->geometry = QRectF(number(a, "x", 0), number(a, "y", 0), number(a, "w", 0), number(a, "h", 0));
        // Font family and size keep the item's defaults when absent, while bold, italic and wrap
        // are false unless they are "1".
        if (a.hasAttribute(QStringLiteral("font")))
            item->font.family = a.value(QStringLiteral("font")).toString();
        item->font.size = number(a, "size", item->font.size);
        item->font.bold = a.value(QStringLiteral("bold")) == QLatin1String("1");
        item->font.italic = a.value(QStringLiteral("italic")) == QLatin1String("1");
        item->alignment = alignFrom(a.value(QStringLiteral("align")).toString());
        item->displayFormat = a.value(QStringLiteral("format")).toString();
        item->wordWrap = a.value(QStringLiteral("wrap")) == QLatin1String("1");
        // Kind attributes are read before the content, in the order writeItem wrote them.
        item->readAttributes(a);
        // Reads the text up to the item's end tag and treats a child element inside an item as an
        // error; the reader stops on that end tag, so the band loop continues.
        const QString content = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (r.hasError())
            fail(r.errorString());
        item->setContent(content);
        return item;
    }

    QXmlStreamReader r;
};

} // namespace

QByteArray saveTemplate(const Report& report)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(kRoot);
    w.writeAttribute(QStringLiteral("version"), QString::number(kTemplateVersion));
    const PageSetup& p = report.page;
    // The page is an empty element written before any band.
    w.writeEmptyElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("name"), p.documentName);
    w.writeAttribute(QStringLiteral("width"), num(p.paperSize.width()));
    w.writeAttribute(QStringLiteral("height"), num(p.paperSize.height()));
    w.writeAttribute(QStringLiteral("orientation"),
                     p.orientation == QPageLayout::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    w.writeAttribute(QStringLiteral("left"), num(p.margins.left()));
    w.writeAttribute(QStringLiteral("top"), num(p.margins.top()));
    w.writeAttribute(QStringLiteral("right"), num(p.margins.right()));
    w.writeAttribute(QStringLiteral("bottom"), num(p.margins.bottom()));
    // bands() yields print order, so a saved stream lists the bands as they print.
    for (const Band* b : report.bands()) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("type"), bandTypeName(b->type()));
        w.writeAttribute(QStringLiteral("height"), num(b->height));
        if (!b->pipeline.isEmpty())
            w.writeAttribute(QStringLiteral("pipeline"), b->pipeline);
        if (b->type() == BandType::Header)
            w.writeAttribute(QStringLiteral("reprint"), b->reprintOnNewPage ? QStringLiteral("1") : QStringLiteral("0"));
        for (const auto& item : b->items())
            writeItem(w, *item);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

Report loadTemplate(const QByteArray& xml)
{
    return Loader(xml).load();
}

} // namespace zx::report
