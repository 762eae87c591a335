#pragma once
// One record of a client dataset (internal to the data layer).
//
// A row carries five numbers that the data layer keeps for it; this is the one place that
// says what each means and who writes it:
//
// - `ord`: its place in the source order. The dataset writes it (as rows are read, as a
//   new row is made, and when the gaps run out: DataSet::renumber, spreadAround). Every
//   row of the dataset (DataSet::m_all) stands in ascending `ord`, and a deleted row keeps
//   its own in the change log, among the others, so that discarding the pending changes
//   puts it back there; no two rows share one, and neighbours leave room between them for
//   rows inserted later. A sort of the view ties by it.
// - `allPos`: the slot of m_all's buffer that holds it (a slot, not an index: a GapVector
//   keeps a gap among its slots). Written by m_all's hook as the row is put into a slot,
//   and by the discard that lays the rows out again. DataSet::posInAll trusts it only when
//   that slot still holds the row.
// - `viewPos`: the slot of the view's buffer that last held it (-1: never in the view).
//   Written by the view's hook, which notes it beside the bookmark too (RowsById); it is
//   left as it was when the row leaves the view, so DataSet::viewPosOf counts it only when
//   that slot still holds the row.
// - `seq`: its change's place in the change log, written by ChangeLog alone. Not 0 exactly
//   while the row has a pending change (a posted insert, an update, a delete); given when
//   the first change is logged and anew when the row is deleted; 0 again once the change
//   is merged or discarded. The log applies its changes in ascending `seq`.
// - `gen`: written by ChangeLog alone, bumped by each post that changes the row, by its
//   delete, and when every change is merged (mergeChangeLog) or discarded. An apply marks
//   what it wrote with the `gen` of the moment, and a mark is merged only while the row's
//   `gen` is still that: a change made after the apply stays pending.
#include "platform/data/ChangeLog.h"
#include "platform/data/RowStore.h"

#include <vector>

namespace zx {

struct DataRow {
    qint64 id = 0;        // bookmark: stable for the row's life, never given to another row
    double ord = 0;       // see above
    qint64 seq = 0;       // see above
    quint32 gen = 0;      // see above
    RowStatus status = RowStatus::Unchanged;
    bool unposted = false;           // a new row not yet posted
    bool marked = false;             // chosen by a batch in progress (deleteRows)
    int viewPos = -1;                // see above
    int allPos = -1;                 // see above
    Cells cur;                       // values as they stand
    Cells old;                       // Modified: the values before the pending changes
    std::vector<bool> assigned;      // Inserted: the fields the client wrote
};

} // namespace zx
