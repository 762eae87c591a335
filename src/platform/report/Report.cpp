/*
 * Implements the report model. A fixed table maps each band type to its stream name and designer
 * caption. Bands own their items through unique pointers and copy them deeply by cloning. A report
 * keeps at most one band per type, sorted by the enum's value, so walking the bands follows print
 * order. Saving and loading go through the template stream functions, and makeDefault builds a
 * starter layout: an optional centred title, header-pipeline fields as paired lines, a column
 * table for the rows built by addTable, and a page-number footer.
 */
#include "platform/report/Report.h"

#include "platform/report/Pipeline.h"
#include "platform/report/TemplateXml.h"
#include "platform/report/expression/ExpressionItem.h"
#include "platform/report/field/FieldItem.h"
#include "platform/report/label/LabelItem.h"
#include "platform/report/line/LineItem.h"

#include <algorithm>

namespace zx::report {

QSizeF PageSetup::pageSize() const
{
    // Landscape swaps width and height, so A4's 210 × 297 becomes 297 × 210.
    return orientation == QPageLayout::Landscape ? paperSize.transposed() : paperSize;
}

namespace {
struct BandInfo {
    BandType type;
    const char* name;
    const char* title;
};
// Entries follow the enum's order, which allBandTypes reproduces; the names are what the template
// stream writes and what bandTypeFromName matches.
const BandInfo kBands[] = {
    {BandType::PageHeader, "pageheader", "页眉"},
    {BandType::Title, "title", "标题"},
    {BandType::Header, "header", "表头"},
    {BandType::Detail, "detail", "明细"},
    {BandType::Footer, "footer", "表尾"},
    {BandType::Summary, "summary", "汇总"},
    {BandType::PageFooter, "pagefooter", "页脚"},
};
} // namespace

QString bandTypeName(BandType t)
{
    for (const auto& b : kBands)
        if (b.type == t)
            return QString::fromLatin1(b.name);
    return QString();
}

bool bandTypeFromName(const QString& name, BandType* out)
{
    for (const auto& b : kBands) {
        // Matching ignores case, so "Detail" reads as the detail band; on no match *out is left
        // untouched and false is returned.
        if (name.compare(QLatin1String(b.name), Qt::CaseInsensitive) == 0) {
            *out = b.type;
            return true;
        }
    }
    return false;
}

QString bandTitle(BandType t)
{
    for (const auto& b : kBands)
        if (b.type == t)
            return QString::fromUtf8(b.title);
    return QString();
}

const std::vector<BandType>& allBandTypes()
{
    // Built once on the first call; the returned reference stays valid for the rest of the
    // program.
    static const std::vector<BandType> all = [] {
        std::vector<BandType> v;
        for (const auto& b : kBands)
            v.push_back(b.type);
        return v;
    }();
    return all;
}

Band::Band(const Band& o)
    : height(o.height), pipeline(o.pipeline), reprintOnNewPage(o.reprintOnNewPage), m_type(o.m_type)
{
    // Each item is cloned so the copy owns its own items, and editing one band never changes the
    // other.
    for (const auto& i : o.m_items)
        m_items.push_back(i->clone());
}

ReportItem* Band::addItem(std::unique_ptr<ReportItem> item)
{
    m_items.push_back(std::move(item));
    // The band keeps ownership; the pointer stays valid until takeItem removes the item or the
    // band is destroyed.
    return m_items.back().get();
}

std::unique_ptr<ReportItem> Band::takeItem(const ReportItem* item)
{
    const int i = indexOf(item);
    if (i < 0)
        return nullptr;
    // Ownership moves to the caller, and erase keeps the remaining items in their order.
    std::unique_ptr<ReportItem> out = std::move(m_items[i]);
    m_items.erase(m_items.begin() + i);
    return out;
}

int Band::indexOf(const ReportItem* item) const
{
    // Compares addresses only; an item held by another band gives -1.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return int(i);
    return -1;
}

Report::Report(const Report& o) : page(o.page)
{
    // Each band is copied through Band's copy constructor, so the new report shares no bands or
    // items with `o`.
    for (const auto& b : o.m_bands)
        m_bands.push_back(std::make_unique<Band>(*b));
}

Report& Report::operator=(const Report& o)
{
    if (this != &o) {
        // Copies first and then moves in, so a copy that throws leaves this report unchanged.
        Report copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Band* Report::band(BandType type) const
{
    for (const auto& b : m_bands)
        if (b->type() == type)
            return b.get();
    return nullptr;
}

Band& Report::ensureBand(BandType type, double height)
{
    // An existing band is returned as it is, and `height` is then ignored.
    if (Band* b = band(type))
        return *b;
    auto order = [](BandType t) { return int(t); };
    // Inserts before the first band with a larger enum value, which keeps m_bands in print order;
    // adding Detail to [Title, PageFooter] gives [Title, Detail, PageFooter].
    auto pos = std::find_if(m_bands.begin(), m_bands.end(),
                            [&](const auto& b) { return order(b->type()) > order(type); });
    return **m_bands.insert(pos, std::make_unique<Band>(type, height));
}

void Report::removeBand(BandType type)
{
    // Destroys the band and every item on it; pointers obtained earlier from band(), bands() or
    // addItem for them become invalid.
    std::erase_if(m_bands, [&](const auto& b) { return b->type() == type; });
}

std::vector<Band*> Report::bands() const
{
    std::vector<Band*> out;
    // Non-owning pointers; the report keeps ownership.
    for (const auto& b : m_bands)
        out.push_back(b.get());
    return out;
}

Band* Report::bandOf(const ReportItem* item) const
{
    for (const auto& b : m_bands)
        if (b->indexOf(item) >= 0)
            return b.get();
    return nullptr;
}

QByteArray Report::toXml() const
{
    return saveTemplate(*this);
}

Report Report::fromXml(const QByteArray& xml)
{
    return loadTemplate(xml);
}

namespace {

template <typename T, typename... A>
T* place(Band& band, const QRectF& g, A&&... args)
{
    // The cast holds because addItem returns the pointer it was handed, which points to the T made
    // here.
    auto item = std::make_unique<T>(std::forward<A>(args)...);
    item->geometry = g;
    return static_cast<T*>(band.addItem(std::move(item)));
}

// True when the field holds numbers in the rows the report will print.
bool numericField(const Pipeline& p, const QString& field)
{
    // The first non-null value in row order decides; a field that is null in every row, or a
    // pipeline with no rows, counts as text.
    for (int row = 0; row < p.rowCount(); ++row) {
        const QVariant v = p.value(row, field);
        if (!v.isNull())
            return isNumeric(v);
    }
    return false;
}

// A table of the fields `p` presents: column titles on the header band, one row per
// record; numbers stand to the right, under titles that stand there too.
void addTable(Report& r, const Pipeline& p)
{
    const QList<FieldPresentation> fields = p.presentation();
    if (fields.isEmpty())
        return;
    const double width = r.page.contentWidth();
    // Columns share the width as the fields ask; one that does not say gets an even share.
    QList<double> shares;
    double given = 0;
    int sized = 0;
    for (const FieldPresentation& f : fields) {
        if (f.width > 0) {
            given += f.width;
            ++sized;
        }
    }
    // Example: widths 20, unset and 40 give even = 30, shares 20, 30 and 40, and total 90; with A4
    // portrait's 197.3 mm content width the first column is 197.3 × 20 / 90 ≈ 43.8 mm. When no
    // field sets a width, even is 1 and the columns split equally.
    const double even = sized > 0 ? given / sized : 1;
    double total = 0;
    for (const FieldPresentation& f : fields) {
        shares << (f.width > 0 ? f.width : even);
        total += shares.back();
    }
    const double rowH = 6;
    // The header is 1 mm taller than a row so the rule at y = 6 fits below the titles.
    Band& header = r.ensureBand(BandType::Header, rowH + 1);
    Band& detail = r.ensureBand(BandType::Detail, rowH);
    // Binding the detail band to this pipeline makes it print once per row.
    detail.pipeline = p.name();
    double x = 0;
    for (int i = 0; i < fields.size(); ++i) {
        const double col = width * shares[i] / total;
        // Title and value share this rectangle, inset 0.5 mm on each side, so each title stands
        // over its column.
        const QRectF g = QRectF(x, 0, col, rowH).adjusted(0.5, 0, -0.5, 0);
        x += col;
        const Qt::Alignment align =
            (numericField(p, fields[i].field) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        auto* title = place<LabelItem>(header, g, fields[i].label);
        title->font.bold = true;
        title->alignment = align;
        auto* value = place<FieldItem>(detail, g, p.name(), fields[i].field);
        value->alignment = align;
        value->displayFormat = fields[i].displayFormat;
    }
    auto* rule = place<LineItem>(header, QRectF(0, rowH, width, 1));
    rule->penWidth = 0.3;
}

} // namespace

Report Report::makeDefault(const PipelineSet& pipelines, const QString& headerName, const QString& detailName,
                           const QString& title)
{
    Report r;
    const Pipeline* head = pipelines.find(headerName);
    const Pipeline* detail = pipelines.find(detailName);
    const double width = r.page.contentWidth();
    const double lineH = 6;
    // Without a title no space is kept for one, and the field lines start at y = 0.
    const double titleH = title.isEmpty() ? 0 : 12;

    if (titleH > 0) {
        // The caption is 2 mm shorter than its band, which leaves a gap below it.
        auto* caption = place<LabelItem>(r.ensureBand(BandType::Title, titleH), QRectF(0, 0, width, titleH - 2), title);
        caption->font.size = 16;
        caption->font.bold = true;
        caption->alignment = Qt::AlignCenter;
    }
    if (head && detail) {
        const QList<FieldPresentation> fields = head->presentation();
        // Reuses the title band made above, or makes one when there is no title; its height is
        // replaced on the next line.
        Band& band = r.ensureBand(BandType::Title);
        // Example: a title and five fields give 12 + 6 × 3 + 2 = 32 mm, with (5 + 1) / 2 = 3 lines
        // for the pairs.
        band.height = titleH + lineH * ((fields.size() + 1) / 2) + 2;
        // Two "title: value" pairs to a line.
        const double half = width / 2;
        for (int i = 0; i < fields.size(); ++i) {
            // Even indices go in the left half and odd ones in the right; field 3 sits at x =
            // half, y = titleH + 6.
            const double x = (i % 2) * half;
            const double y = titleH + (i / 2) * lineH;
            // A 30 mm label, a 1 mm gap, then the value, which fills the rest of its half less 1
            // mm.
            place<LabelItem>(band, QRectF(x, y, 30, lineH), fields[i].label + u':');
            auto* value = place<FieldItem>(band, QRectF(x + 31, y, half - 32, lineH), head->name(), fields[i].field);
            value->displayFormat = fields[i].displayFormat;
        }
        addTable(r, *detail);
    } else if (const Pipeline* only = detail ? detail : head) {
        addTable(r, *only);
    }

    Band& foot = r.ensureBand(BandType::PageFooter, 8);
    // The expression reads Page and PageCount; the line sits 1 mm down inside the 8 mm footer.
    auto* pageNo = place<ExpressionItem>(foot, QRectF(0, 1, width, 6),
                                         QStringLiteral("'第 ' + Page + ' 页 / 共 ' + PageCount + ' 页'"));
    pageNo->alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    pageNo->font.size = 9;
    return r;
}

} // namespace zx::report
