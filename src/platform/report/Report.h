#pragma once
// The report model: page setup and bands holding items. The designer edits it,
// the template stream saves and loads it, the pre-renderer lays it out.
#include "platform/report/ReportItem.h"

#include <QByteArray>
#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

namespace zx::report {

class PipelineSet;

struct PageSetup {
    QString documentName = QStringLiteral("myREPORT");
    QSizeF paperSize {210.0, 297.0}; // mm, portrait (A4, the paper reports here are printed on)
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins {6.35, 6.35, 6.35, 6.35}; // mm

    // The page as printed: the paper turned for landscape.
    QSizeF pageSize() const;
    // The printable width between the side margins.
    double contentWidth() const { return pageSize().width() - margins.left() - margins.right(); }
    bool operator==(const PageSetup&) const = default;
};

// Bands in the order they print: page header at the top of every page, title
// once below it on the first page, header before the detail rows (again at the top of a
// continued page when reprintOnNewPage), detail once per row of its pipeline,
// footer after the last row, summary at the end, page footer at the bottom of
// every page.
enum class BandType { PageHeader, Title, Header, Detail, Footer, Summary, PageFooter };

QString bandTypeName(BandType t);        // "title", "pageheader", ...
bool bandTypeFromName(const QString& name, BandType* out);
QString bandTitle(BandType t);           // the designer's caption, e.g. "明细"
const std::vector<BandType>& allBandTypes();

class Band {
public:
    explicit Band(BandType type, double height = 10) : height(height), m_type(type) {}
    Band(const Band& other);
    Band& operator=(const Band&) = delete;

    BandType type() const { return m_type; }

    ReportItem* addItem(std::unique_ptr<ReportItem> item);
    // Removes and returns the item; nullptr when it is not on this band.
    std::unique_ptr<ReportItem> takeItem(const ReportItem* item);
    int indexOf(const ReportItem* item) const;
    const std::vector<std::unique_ptr<ReportItem>>& items() const { return m_items; }
    int itemCount() const { return int(m_items.size()); }
    ReportItem* item(int i) const { return m_items.at(i).get(); }

    double height; // mm
    QString pipeline;            // the detail band's pipeline ("DTtable")
    bool reprintOnNewPage = true; // header band only

private:
    BandType m_type;
    std::vector<std::unique_ptr<ReportItem>> m_items;
};

class Report {
public:
    Report() = default;
    Report(const Report& other);
    Report& operator=(const Report& other);
    Report(Report&&) = default;
    Report& operator=(Report&&) = default;

    PageSetup page;

    // The band of that type, or nullptr.
    Band* band(BandType type) const;
    // The band of that type, made (with `height`) when missing.
    Band& ensureBand(BandType type, double height = 10);
    void removeBand(BandType type);
    // Bands in print order.
    std::vector<Band*> bands() const;
    // The band that holds `item`, or nullptr.
    Band* bandOf(const ReportItem* item) const;

    // The template stream (see TemplateXml.h).
    QByteArray toXml() const;
    // Throws TemplateError for anything that is not a template of ours.
    static Report fromXml(const QByteArray& xml);

    // The report a form prints before anyone designs one: `title`, when given, centred
    // on top; the fields the header pipeline presents as "title: value" lines, and the
    // rows of the detail pipeline as a table with column titles; with no detail
    // pipeline bound, the header pipeline's rows form the table. Page numbers at the
    // foot of every page.
    static Report makeDefault(const PipelineSet& pipelines,
                              const QString& headerPipeline = QStringLiteral("hdtable"),
                              const QString& detailPipeline = QStringLiteral("DTtable"),
                              const QString& title = QString());

private:
    std::vector<std::unique_ptr<Band>> m_bands; // kept in print order
};

} // namespace zx::report
