#pragma once
// A record filter written as text ("(visible=1) and (headflag=0)"), parsed once and
// then tested against many records.
//
// Grammar: comparisons = <> < > <= >=, [not] like with % and _ wildcards,
// is [not] null, [not] in (v1, v2, ...), joined by and / or / not and parentheses.
// Operands are field names (any case), quoted texts ('' stands for one quote) and
// numbers (optional sign and decimals); a field may stand on either side.
//
// Comparing: a null reads as '' against text and as 0 against a number. When one side
// is a number (a number literal or a numeric value) and the other converts to a number
// (a blank field value reads 0, a quoted '' does not), they compare as numbers. Date-times compare as date-times with
// a text that reads as a date, otherwise as the text "yyyy-mm-dd hh:mm:ss". Everything
// else compares as text, without regard to case, and so does like. A quoted text ending
// in "*" compared with = or <> is a prefix: "treecontrol ='01*'" holds for "01" and "0102".
// "is null" holds only for a value that is really null, not for ''.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace zx {

class FilterExpr {
public:
    // The empty filter: matches every record.
    FilterExpr();

    // Throws zx::Error naming the place of a syntax error. Blank text gives the empty filter.
    static FilterExpr parse(const QString& text);

    // valueOf gives a field's value by name as written in the text; whatever it throws
    // (zx::FieldError for an unknown name) goes to the caller. Fields are read only as
    // far as and/or need them.
    bool matches(const std::function<QVariant(const QString& name)>& valueOf) const;

    bool isEmpty() const;

    // The field names the text uses, first spelling of each, in order of appearance.
    QStringList fieldNames() const;

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
    QStringList m_fields;
};

} // namespace zx
