#pragma once
// What the operation window decides from the outcome of a run, apart from the window:
// which document a result text asks it to open, and which tables of the window that
// opened it are read again.
#include <QString>

#include <optional>

namespace zx::query {

// A produced document: "form id;form type;document code".
struct OpenDocumentRequest {
    int formId = 0;
    int formType = 0; // 5, 8 or 16
    QString docCode;
};

// The document a result text names, or nullopt when it names none the window can open:
// fewer than three pieces, a form id that is not a whole number, a form type other than
// "5", "8" or "16".
std::optional<OpenDocumentRequest> parseOpenDocumentRequest(const QString& text);

enum class OriginTable { Head, Detail, Third };

// Whether the refresh after a run re-reads this table of the origin window (both its
// datasets being given). Parameter-panel and report windows (types 10, 20, 30, 18, 38)
// keep their header; a function report (18) also keeps its result, which is a table
// dropped after it was read and cannot be read again.
bool refreshesOriginTable(OriginTable table, int originFormType);

} // namespace zx::query
