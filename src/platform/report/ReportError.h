#pragma once
// Errors of the report engine: a template that cannot be read, an expression
// that cannot be parsed or evaluated, a printer that is not there.
#include "platform/db/Errors.h"

namespace zx::report {

class ReportError : public zx::Error {
public:
    using Error::Error;
};

// A template stream that is not a report of ours (garbage, wrong root, newer version).
class TemplateError : public ReportError {
public:
    using ReportError::ReportError;
};

} // namespace zx::report
