#pragma once
// Print jobs go into PDF files in a folder of their own for as long as a PdfJobs lives.
// The sink it replaced comes back when it goes, however the test ends (a failed ASSERT
// too), so no later test prints into a folder already gone.
#include "platform/report/Renderer.h"
#include "support/PdfReadBack.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace zx::test {

class PdfJobs {
public:
    PdfJobs()
    {
        auto sink = std::make_unique<report::PdfPrintSink>(m_dir.path());
        m_sink = sink.get();
        m_previous = report::setPrintSink(std::move(sink));
    }
    ~PdfJobs() { report::setPrintSink(std::move(m_previous)); }
    PdfJobs(const PdfJobs&) = delete;
    PdfJobs& operator=(const PdfJobs&) = delete;

    // The sink installed (its jobs, cancelDialogs).
    report::PdfPrintSink* operator->() const { return m_sink; }
    const std::vector<report::PdfPrintSink::Job>& jobs() const { return m_sink->jobs(); }
    // The folder the files are written to.
    QString folder() const { return m_dir.path(); }
    // The text of the `i`-th job printed.
    QString text(size_t i) const { return pdfText(m_sink->jobs().at(i).filePath); }
    // The text of every job printed so far, in order.
    QStringList texts() const
    {
        QStringList out;
        for (const auto& job : m_sink->jobs())
            out << pdfText(job.filePath);
        return out;
    }

private:
    QTemporaryDir m_dir;
    report::PdfPrintSink* m_sink = nullptr;
    std::unique_ptr<report::PrintSink> m_previous;
};

} // namespace zx::test
