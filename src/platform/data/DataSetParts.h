#pragma once
// What the client dataset's source files share (internal to the data layer).
#include "platform/data/DataSet.h"

#include <QString>

#include <vector>

namespace zx {

// Spans a change of the view's rows from its about-to signal to its done signal; the
// dataset refuses moves and edits asked for in between (see changingView()). A reset
// change tells the views aboutToReset at once and reset at done(), also when the change
// throws half-way, so that no view is left waiting for the end of a reset.
class DataSet::ViewChange {
public:
    ViewChange(DataSet& ds, bool reset) : m_ds(&ds)
    {
        ++ds.m_viewChange;
        if (reset && !ds.viewsMuted()) {
            m_told = true;
            emit ds.aboutToReset();
        }
    }
    ~ViewChange() { done(); }
    ViewChange(const ViewChange&) = delete;
    ViewChange& operator=(const ViewChange&) = delete;
    void done()
    {
        DataSet* ds = m_ds;
        if (!ds)
            return;
        m_ds = nullptr;
        if (m_told)
            emit ds->reset();
        --ds->m_viewChange;
    }

private:
    DataSet* m_ds;
    bool m_told = false;
};

// The room between the orders of neighbouring rows when they are numbered: rows inserted
// between two take the middle, so that many may come before the rows are numbered again.
constexpr double kOrderGap = 1024;

struct SortTerm {
    QString name;
    bool desc;
};

// "a;b desc" (also with commas) as names with their direction.
std::vector<SortTerm> sortTerms(const QString& text);

} // namespace zx
