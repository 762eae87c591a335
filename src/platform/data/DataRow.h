#pragma once
// One record of a client dataset (internal to the data layer).
#include "platform/data/ChangeLog.h"
#include "platform/data/RowStore.h"

#include <vector>

namespace zx {

struct DataRow {
    qint64 id = 0;        // bookmark: stable for the row's life
    double ord = 0;       // position in the source order (gaps leave room for inserts)
    // The row's entry in its dataset's change log, kept by ChangeLog alone.
    qint64 seq = 0;       // place in the change log (0 while unchanged)
    quint32 gen = 0;      // bumped by every logged change, so a stale apply is not merged
    RowStatus status = RowStatus::Unchanged;
    bool unposted = false;           // a new row not yet posted
    bool marked = false;             // chosen by a batch in progress (deleteRows)
    int viewPos = -1;                // its slot in the view's GapVector when in the view (see DataSet::viewPosOf)
    int allPos = -1;                 // its slot in the GapVector of every row (see DataSet::posInAll)
    Cells cur;                       // values as they stand
    Cells old;                       // Modified: the values before the pending changes
    std::vector<bool> assigned;      // Inserted: the fields the client wrote
};

} // namespace zx
