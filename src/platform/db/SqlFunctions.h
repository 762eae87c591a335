#pragma once
// Functions the metadata's SQL calls that SQLite lacks and that can be registered by
// name (isnull, left and right are SQLite keywords: the dialect adapter rewrites them).
// The adapter rewrites len(), now and getdate() as well; registering them too serves
// the SQL that SQLite evaluates without the adapter: view and trigger bodies.

namespace zx::sql {

// Makes every connection opened from now on carry len(x), now() and getdate().
void registerFunctions();

} // namespace zx::sql
