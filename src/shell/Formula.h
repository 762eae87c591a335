#pragma once
// Formula fields: when a field changes, every formula that names it (&name&) is
// computed again with one query on the database and its result written into the
// record that changed. A formula is a plain SQL expression for its own field, or a
// source "table or expression|f1;f2" whose first row fills the listed fields.
//
// Results are written through the fields, so their change handlers run and may call
// calctotal again for the field just written: chains are followed depth first. A chain
// that comes back to a field it is still computing stops with a message.
#include "shell/FieldTokens.h"

#include <QList>
#include <QString>
#include <functional>

namespace zx {
class Connection;
class DataSet;
}

namespace zx::svc {

using ShowMessage = std::function<void(const QString&)>;

// The state of one window's formula chain: the fields being changed by the calls of
// calctotal now running, outermost first, which the nested calls that the fields' change
// handlers make share. The window owns it and hands it in its Caller (Caller::formulas),
// so that two windows never share a chain and a window's chain ends with the window. Only
// calctotal reads and writes it.
struct FormulaChain {
    struct Changing {
        const zx::DataSet* ds;
        QString name;
    };
    QList<Changing> fields;
    int depth = 0;
    bool stopped = false; // a cycle was found: every open call stops

    FormulaChain() = default;
    FormulaChain(const FormulaChain&) = delete;
    FormulaChain& operator=(const FormulaChain&) = delete;
};

// FieldName: the field that changed, on `side` of the caller: that record receives the
// results, from the side's field definitions; a formula's tokens name fields of any of
// the caller's records. Without those definitions nothing is computed. The call runs in
// the caller's chain (Caller::formulas); a caller without one makes this call a chain of
// its own, whose nested calls then start chains of their own.
// A token naming no field, or a formula whose query fails, shows "公式设置错误" and ends
// this call; a database failing by itself (busy, full, unreadable), a division by zero
// (naming the formula), or a target field the record lacks, throws.
void calctotal(zx::Connection& conn, const Caller& caller, const QString& FieldName, Side side,
               const ShowMessage& showMessage);

// The filter the formulas that depend on a field are chosen by.
QString formulaFilter(const QString& fieldName);

// The SQL text with the right operand of every '/' in its code passed through the
// divisor function: it makes the division one of real numbers (10/4 is 2.5, not SQLite's
// whole-number 2) and refuses a divisor of zero, where SQLite would give null. Literals,
// quoted names, comments and #date# literals are left as they are; a '/' whose operand is
// not read (a text no SQL) stays as written.
QString realDivision(const QString& sql);

} // namespace zx::svc
