#pragma once
// Walks the pipelines and lays the report's bands out into pages of render
// objects. Bands keep their designed heights; a band that does not fit on the
// rest of the page starts a new one. Expressions may read Page and PageCount.
#include "platform/report/RenderDocument.h"

namespace zx::report {

class PipelineSet;
class Report;

// Throws ReportError when an expression item does not parse or calls an unknown function.
RenderDocument prerender(const Report& report, const PipelineSet& pipelines);

} // namespace zx::report
