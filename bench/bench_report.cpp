// Rendering a long report: a document of 2,000 detail rows (header fields, a
// table of four columns, page numbers) laid out by the report engine and written
// to PDF, against drawing the same texts straight onto a QPdfWriter with QPainter
// in the same run. The ratio is printed at the end.
#include "BenchWindows.h"
#include "RatioReporter.h"
#include "platform/report/Pipeline.h"
#include "platform/report/PreRenderer.h"
#include "platform/report/Renderer.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>

using namespace zx::report;

namespace {

constexpr int kRows = 2000;

const PipelineSet& pipelines()
{
    // A function-local static is built once on first use. Both benchmarks read the same rows and
    // never time building them.
    static const PipelineSet set = [] {
        PipelineSet s;
        s.add(std::make_shared<MemoryPipeline>(
            QStringLiteral("hdtable"), QStringList{QStringLiteral("doccode"), QStringLiteral("docdate"), QStringLiteral("amount")},
            QList<QVariantList>{{QStringLiteral("SF2024050001"), QStringLiteral("2024-05-01"), 12345.5}}));
        auto d = std::make_shared<MemoryPipeline>(
            QStringLiteral("DTtable"),
            QStringList{QStringLiteral("room"), QStringLiteral("item"), QStringLiteral("qty"), QStringLiteral("price")});
        // Row r = 25 gives room 'A' + 25 % 20 = 'F', so "F栋25", with qty 1 and price 31.25.
        for (int r = 0; r < kRows; ++r)
            d->appendRow({QStringLiteral("%1栋%2").arg(QChar(u'A' + r % 20)).arg(r), QStringLiteral("物业费"), r % 12, r * 1.25});
        s.add(d);
        return s;
    }();
    return set;
}

void BM_ReportToPdf(benchmark::State& state)
{
    // The report is made once. Each iteration prerenders and overwrites the same file, and the
    // page count kept is the last iteration's.
    const Report report = Report::makeDefault(pipelines());
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        const RenderDocument doc = prerender(report, pipelines());
        renderToPdf(doc, dir.filePath(QStringLiteral("r.pdf")));
        pages = int(doc.pages.size());
    }
    state.counters["pages"] = pages;
}

void BM_PlainPainterBaseline(benchmark::State& state)
{
    QTemporaryDir dir;
    const Pipeline* detail = pipelines().find(QStringLiteral("DTtable"));
    const QStringList fields = detail->fieldNames();
    for (auto _ : state) {
        // A new writer and painter each iteration, so every round writes a complete file.
        QPdfWriter pdf(dir.filePath(QStringLiteral("p.pdf")));
        pdf.setResolution(1200);
        pdf.setPageSize(QPageSize(QPageSize::Letter));
        QPainter p(&pdf);
        QFont f(defaultFontFamily());
        f.setPointSizeF(10);
        f.setStyleStrategy(QFont::PreferNoShaping);
        p.setFont(f);
        // Converts millimetres to device units: 1200 / 25.4 ≈ 47.24 per mm.
        const double mm = pdf.resolution() / 25.4;
        double y = 30;
        for (int r = 0; r < detail->rowCount(); ++r) {
            // Rows are 6 mm apart. The first page takes y = 30 through 258, which is 39 rows.
            // Later pages take 20 through 260, which is 41 rows.
            if (y > 260) {
                pdf.newPage();
                y = 20;
            }
            // Each field is a 49 mm cell in a 50 mm column starting 6.35 mm from the left.
            for (int c = 0; c < fields.size(); ++c)
                p.drawText(QRectF((6.35 + c * 50) * mm, y * mm, 49 * mm, 6 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                           detail->value(r, fields[c]).toString());
            y += 6;
        }
    }
}

BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainPainterBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    zx::perf::offscreenUnlessChosen();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    zx::perf::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter's ratio of the two named results; above 1 means the report engine is slower.
    std::cout << "report engine / plain painter: " << reporter.ratio("BM_ReportToPdf", "BM_PlainPainterBaseline") << "x\n";
    benchmark::Shutdown();
    return 0;
}
