#include "platform/db/SqlDialect.h"

namespace zx::sql {

// Placeholder until the rewriting lands: texts pass unchanged.
Translated translate(const QString& text)
{
    Translated t;
    t.sql = text;
    return t;
}

QString dialect(const QString& text)
{
    const Translated t = translate(text);
    return t.isExec ? text : t.sql;
}

} // namespace zx::sql
