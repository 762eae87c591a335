#pragma once
// A check that stops a query or operation before any statement is sent (a date that is
// not a date, an argument that is not a number): the window shows the text in a plain
// box and keeps what it shows.
#include "platform/db/Errors.h"

namespace zx::query {

class QueryRefused : public zx::FieldError {
public:
    using FieldError::FieldError;
};

} // namespace zx::query
