/*
 * Each call runs prerender() first, so a ReportError from a bad expression is thrown before the
 * print sink or the PDF file is touched; every call except the PDF export goes through whichever
 * sink printSink() holds.
 */
#include "platform/report/Printing.h"

#include "platform/report/PreRenderer.h"
#include "platform/report/Renderer.h"

namespace zx::report {

void print(const Report& report, const PipelineSet& pipelines, const QString& printerName)
{
    printSink().print(prerender(report, pipelines), printerName);
}

bool printWithDialog(const Report& report, const PipelineSet& pipelines, QWidget* parent)
{
    return printSink().printWithDialog(prerender(report, pipelines), parent);
}

void preview(const Report& report, const PipelineSet& pipelines, QWidget* parent)
{
    printSink().preview(prerender(report, pipelines), parent);
}

void printToPdf(const Report& report, const PipelineSet& pipelines, const QString& filePath)
{
    renderToPdf(prerender(report, pipelines), filePath);
}

} // namespace zx::report
