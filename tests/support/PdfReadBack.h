#pragma once
// Reads a written PDF back as a PDF reader sees it (poppler's pdftotext and pdfinfo):
// the text layer that searching and copying use, and the document's properties.
#include <QString>

namespace zx::test {

// The text of every page, laid out as printed (pdftotext -layout); exact, not normalised.
QString pdfText(const QString& path);
// A property of the document as pdfinfo lists it ("Title", "Pages", ...); empty when absent.
QString pdfInfo(const QString& path, const QString& key);

} // namespace zx::test
