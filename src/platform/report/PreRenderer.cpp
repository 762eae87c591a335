/*
 * Lays a report's bands out top to bottom into pages of render objects, and answers the
 * expressions its items evaluate while doing so. prerender() builds a Layout and calls run(),
 * which places the title, the header, one detail band per iteration row, the footer and the
 * summary, in that order. place() starts a new page when a band would run past the top of the page
 * footer. newPage() redraws the page header and, while the detail band is iterating, a header
 * marked for reprint. Items read fields, Page, PageCount and sums back through the Layout, their
 * ItemContext, as draw() renders them.
 */
#include "platform/report/PreRenderer.h"

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"

namespace zx::report {

namespace {

class Layout : public ItemContext {
public:
    Layout(const Report& report, const PipelineSet& pipelines, int pageCount)
        : m_report(report), m_pipes(pipelines), m_pageCount(pageCount)
    {
        const PageSetup& p = report.page;
        m_doc.documentName = p.documentName;
        m_doc.paperSize = p.paperSize;
        m_doc.orientation = p.orientation;
        m_doc.pageSize = p.pageSize();
        m_top = p.margins.top();
        m_bottom = m_doc.pageSize.height() - p.margins.bottom();
        m_left = p.margins.left();
    }

    RenderDocument run()
    {
        Band* pageFooter = m_report.band(BandType::PageFooter);
        // The page footer's height is kept free at the bottom of every page, so body bands stop
        // above it.
        m_contentBottom = m_bottom - (pageFooter ? pageFooter->height : 0);
        newPage();
        place(m_report.band(BandType::Title));
        Band* detail = m_report.band(BandType::Detail);
        Band* header = m_report.band(BandType::Header);
        place(header);
        if (detail) {
            m_inDetail = true;
            // A detail band naming a pipeline that the set lacks prints nothing.
            const Pipeline* p = detail->pipeline.isEmpty() ? nullptr : m_pipes.find(detail->pipeline);
            if (p) {
                m_detailPipe = p;
                // The iterating pipeline is recorded so that fieldValue() reads it at the row
                // being printed, while every other pipeline stays at its current record.
                for (int row : p->iterationRows()) {
                    m_detailRow = row;
                    place(detail);
                }
                m_detailPipe = nullptr;
            } else if (detail->pipeline.isEmpty()) {
                place(detail); // a detail band without data prints once
            }
            m_inDetail = false;
        }
        place(m_report.band(BandType::Footer));
        place(m_report.band(BandType::Summary));
        finishPage();
        return std::move(m_doc);
    }

    // ItemContext
    QVariant fieldValue(const QString& pipeline, const QString& field) const override
    {
        const Pipeline* p = m_pipes.find(pipeline);
        if (!p)
            return {};
        const int row = (p == m_detailPipe) ? m_detailRow : p->currentRow();
        return row < 0 ? QVariant() : p->value(row, field);
    }

    QVariant variable(const QString& name) const override
    {
        if (name.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0)
            return qlonglong(m_doc.pages.size());
        if (name.compare(QLatin1String("PageCount"), Qt::CaseInsensitive) == 0)
            return qlonglong(m_pageCount);
        throw ReportError(QStringLiteral("未知的名称: %1").arg(name));
    }

    QVariant aggregate(const QString& pipeline, const QString& field, Aggregate kind) const override
    {
        const Pipeline* p = m_pipes.find(pipeline);
        if (!p)
            return {};
        // Counts and sums cover the rows the detail band prints, honouring the pipeline's mode;
        // values 10, "x" and null sum to 10.
        const QList<int> rows = p->iterationRows();
        if (kind == Aggregate::Count)
            return qlonglong(rows.size());
        double sum = 0;
        for (int r : rows) {
            const QVariant v = p->value(r, field);
            if (isNumeric(v))
                sum += v.toDouble();
            else if (!v.isNull())
                sum += v.toString().toDouble(); // text that is not a number adds nothing
        }
        return sum;
    }

private:
    void newPage()
    {
        m_doc.pages.emplace_back();
        m_y = m_top;
        m_pageHasBody = false;
        if (Band* ph = m_report.band(BandType::PageHeader))
            draw(*ph);
        if (m_inDetail) {
            Band* header = m_report.band(BandType::Header);
            if (header && header->reprintOnNewPage)
                draw(*header);
        }
        // Reset after the headers, so a page holding only headers still takes the next band
        // instead of breaking again.
        m_pageHasBody = false;
    }

    void finishPage()
    {
        if (Band* pf = m_report.band(BandType::PageFooter)) {
            // The footer is drawn at the reserved bottom, and the body position is put back
            // afterwards.
            const double y = m_y;
            m_y = m_contentBottom;
            draw(*pf);
            m_y = y;
        }
    }

    void place(const Band* band)
    {
        if (!band)
            return;
        // A band taller than a whole page is placed anyway rather than breaking forever.
        if (m_y + band->height > m_contentBottom + 1e-6 && m_pageHasBody) {
            finishPage();
            newPage();
        }
        draw(*band);
        m_pageHasBody = true;
    }

    void draw(const Band& band)
    {
        const QPointF origin(m_left, m_y);
        RenderPage& page = m_doc.pages.back();
        for (const auto& item : band.items())
            item->render(*this, origin, page);
        // Each band advances the position by its designed height, whatever its items drew.
        m_y += band.height;
    }

    const Report& m_report;
    const PipelineSet& m_pipes;
    int m_pageCount;
    RenderDocument m_doc;
    double m_top = 0, m_bottom = 0, m_left = 0, m_contentBottom = 0, m_y = 0;
    bool m_pageHasBody = false;
    bool m_inDetail = false;
    const Pipeline* m_detailPipe = nullptr;
    int m_detailRow = -1;
};

bool needsPageCount(const Report& report)
{
    for (const Band* b : report.bands())
        for (const auto& item : b->items())
            if (item->usesPageCount())
                return true;
    return false;
}

} // namespace

RenderDocument prerender(const Report& report, const PipelineSet& pipelines)
{
    // Bands keep fixed heights, so a first pass tells the page count exactly.
    int pageCount = 0;
    // Only a report with an item using PageCount pays for the extra counting pass.
    if (needsPageCount(report))
        pageCount = int(Layout(report, pipelines, 0).run().pages.size());
    return Layout(report, pipelines, pageCount).run();
}

} // namespace zx::report
