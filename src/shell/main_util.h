#pragma once
// Small helpers shared by the main window's service files (main_*.cpp).
#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "shell/FieldTokens.h"
#include "shell/main.h"

namespace zx::mainsvc {

// The main window's connection; a service called before sign-in finished fails plainly.
inline zx::Connection& connection(const Tmainform& m)
{
    if (!m.CN_main)
        throw zx::DbError(QStringLiteral("没有连接数据库"));
    return *m.CN_main;
}

// The record sources a caller's values are looked up in, by the caller's structure:
// the head only for one table, then the detail, then the sub-detail.
inline zx::svc::RecordSources sourcesOf(const zx::svc::Caller& caller)
{
    switch (caller.structure) {
    case zx::svc::Structure::Single:
        return {caller.head};
    case zx::svc::Structure::HeadDetail:
        return {caller.head, caller.detail};
    default:
        return {caller.head, caller.detail, caller.third};
    }
}

// Puts the current record into edit state; a dataset without any record gets a new
// one, as the caller's record that a value is returned into.
inline void editOrAppend(zx::DataSet& ds)
{
    const zx::DataSetState s = ds.state();
    if (s == zx::DataSetState::Edit || s == zx::DataSetState::Insert)
        return;
    if (ds.isEmpty())
        ds.append();
    else
        ds.edit();
}

// Switches a dataset's filter off when it goes out of scope, also after an error.
class FilterOff {
public:
    explicit FilterOff(zx::DataSet& ds) : m_ds(ds) {}
    ~FilterOff()
    {
        try {
            m_ds.setFiltered(false);
        } catch (...) {
            // Only a pending edit's post can fail here; the error that brought us here counts.
        }
    }
    FilterOff(const FilterOff&) = delete;
    FilterOff& operator=(const FilterOff&) = delete;

private:
    zx::DataSet& m_ds;
};

} // namespace zx::mainsvc
