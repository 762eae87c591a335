#pragma once
// One call per job for the report dialog: lay the report out over its pipelines
// and send it to the print sink (printer or preview) or to a PDF file.
#include <QString>

class QWidget;

namespace zx::report {

class PipelineSet;
class Report;

// Prints without a dialog; "default" is the system's default printer.
// Throws ReportError ("没有默认打印机", a bad expression) before anything is printed.
void print(const Report& report, const PipelineSet& pipelines, const QString& printerName = QStringLiteral("default"));
// Prints through the print dialog, where the user picks the printer; false when the
// dialog was cancelled.
bool printWithDialog(const Report& report, const PipelineSet& pipelines, QWidget* parent = nullptr);
// The screen preview (modal).
void preview(const Report& report, const PipelineSet& pipelines, QWidget* parent = nullptr);
void printToPdf(const Report& report, const PipelineSet& pipelines, const QString& filePath);

} // namespace zx::report
