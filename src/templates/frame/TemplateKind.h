#pragma once
// The templates built on the shared template frame, one value for each, named by the form
// type it serves. The frame, the field panel, the document model and the lifecycle read
// what differs between them from tables indexed by this enum.
//
// The order puts the templates that have a piece together at the front, so that a table
// of that piece lists exactly the first ones: the documents (two-table, three-table,
// single-table), then the other templates with a field panel (function report, summary,
// operation), then the document list, the query list and the stored files.
#include <cstddef>
#include <stdexcept>
#include <type_traits>

enum class TemplateKind { Type05, Type08, Type16, Type18, Type38, Type22, Type09, Type06, Type24 };

// What typing into a locked document's editor keeps: everything, only ctrl+C (a copy), or
// nothing.
enum class LockedKeys { All, CopyOnly, None };

inline constexpr std::size_t DocumentKinds = 3; // Type05, Type08, Type16
inline constexpr std::size_t PanelKinds = 6;    // the documents, Type18, Type38, Type22
inline constexpr std::size_t TemplateKinds = 9;

constexpr bool isDocumentKind(TemplateKind kind)
{
    return std::size_t(kind) < DocumentKinds;
}

// The row of `kind` in a table whose rows are the first kinds in order, each naming its
// kind. A kind the table has no row for is the caller's fault, never another kind's row.
template <class Row, std::size_t N>
const Row& rowOf(const Row (&rows)[N], TemplateKind kind)
{
    const std::size_t i = std::size_t(kind);
    if (i >= N || rows[i].kind != kind)
        throw std::logic_error("no row for this template in the table");
    return rows[i];
}
