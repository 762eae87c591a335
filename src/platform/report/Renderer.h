#pragma once
// Draws pre-rendered pages with QPainter: onto a QPrinter (a named printer, the
// system's default printer, or a PDF file) and into the screen preview. Where a
// print job goes is decided by the print sink, which tests replace with one that
// writes PDF files.
#include "platform/report/RenderDocument.h"

#include <QPrinterInfo>
#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QPaintDevice;
class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace zx::report {

// Draws page `index` of `doc` on a painter whose device shows the whole paper
// with its origin at the paper's top-left corner.
void paintPage(QPainter& painter, const QPaintDevice& device, const RenderDocument& doc, int index);

// Sets paper size, orientation, zero margins (full page) and document name.
void configurePrinter(QPrinter& printer, const RenderDocument& doc);
// Prints every page of `doc` to `printer` (already configured); throws ReportError when it cannot start.
void renderToPrinter(QPrinter& printer, const RenderDocument& doc);

// Writes `doc` as a PDF file; throws ReportError when the file cannot be written.
void renderToPdf(const RenderDocument& doc, const QString& filePath);

// A preview dialog drawing `doc` with the same renderer; the caller runs it.
std::unique_ptr<QPrintPreviewDialog> makePreviewDialog(const RenderDocument& doc, QWidget* parent);

// Finds a printer by name: "default" (or empty) is the system's default printer.
using PrinterLookup = std::function<QPrinterInfo(const QString& name)>;
QPrinterInfo systemPrinterLookup(const QString& name);
// The printer of that name through `lookup`; throws ReportError "没有默认打印机"
// when there is no default printer, "找不到打印机: <name>" for an unknown name.
QPrinterInfo findPrinter(const QString& name, const PrinterLookup& lookup = systemPrinterLookup);

// Where print jobs and previews go.
class PrintSink {
public:
    virtual ~PrintSink() = default;
    // Prints without a dialog to the printer named `printerName` ("default" = the system's default).
    virtual void print(const RenderDocument& doc, const QString& printerName) = 0;
    // Shows the screen preview, modally.
    virtual void preview(const RenderDocument& doc, QWidget* parent) = 0;
    // Asks for the printer and its settings in the print dialog, then prints; a
    // cancelled dialog prints nothing. False when nothing was printed.
    virtual bool printWithDialog(const RenderDocument& doc, QWidget* parent) = 0;
};

// Real printers and the real preview dialog.
class SystemPrintSink : public PrintSink {
public:
    explicit SystemPrintSink(PrinterLookup lookup = systemPrinterLookup) : m_lookup(std::move(lookup)) {}
    void print(const RenderDocument& doc, const QString& printerName) override;
    void preview(const RenderDocument& doc, QWidget* parent) override;
    bool printWithDialog(const RenderDocument& doc, QWidget* parent) override;

private:
    PrinterLookup m_lookup;
};

// Writes every job as a PDF file into a folder (job-1.pdf, job-2.pdf, ..., numbered on after
// the jobs already there, so that none is written over) and
// remembers it: for tests and headless runs.
class PdfPrintSink : public PrintSink {
public:
    // The name a job printed through the print dialog is recorded under.
    static inline const QString DialogPrinter = QStringLiteral("<print dialog>");
    struct Job {
        QString printerName; // empty for a preview
        QString filePath;
        int pageCount = 0;
        QString documentName;
    };

    explicit PdfPrintSink(QString folder) : m_folder(std::move(folder)) {}
    void print(const RenderDocument& doc, const QString& printerName) override;
    void preview(const RenderDocument& doc, QWidget* parent) override;
    // The dialog is taken as confirmed unless cancelDialogs is set.
    bool printWithDialog(const RenderDocument& doc, QWidget* parent) override;
    bool cancelDialogs = false;
    const std::vector<Job>& jobs() const { return m_jobs; }

private:
    void write(const RenderDocument& doc, const QString& printerName);
    QString m_folder;
    std::vector<Job> m_jobs;
};

// The sink in use (a SystemPrintSink until replaced).
PrintSink& printSink();
// Replaces the sink; nullptr puts the system sink back. Returns the previous one.
std::unique_ptr<PrintSink> setPrintSink(std::unique_ptr<PrintSink> sink);

} // namespace zx::report
