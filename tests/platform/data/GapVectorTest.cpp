// The sequence with a gap under the dataset's rows: after every insert and erase, at the
// gap, away from it and at the end while the gap is elsewhere, its elements are those of a
// plain vector doing the same, and each element's slot (as the hook told it) holds it.
#include "platform/data/GapVector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zx;

namespace {

struct Item {
    int value = 0;
    size_t slot = size_t(-1);
};

struct Op {
    enum Kind { Insert, Erase } kind;
    int at;   // -1: the end
    int count;
};

TEST(GapVector, AgreesWithAPlainVectorAndEveryElementKnowsItsSlot)
{
    const struct {
        const char* name;
        std::vector<Op> ops;
    } cases[] = {
        {"at the end only", {{Op::Insert, -1, 40}, {Op::Erase, -1, 5}, {Op::Insert, -1, 3}}},
        {"at one place", {{Op::Insert, -1, 20}, {Op::Insert, 10, 30}, {Op::Erase, 10, 7}}},
        {"in the middle, then at the end while the gap stays there",
         {{Op::Insert, -1, 50}, {Op::Insert, 20, 1}, {Op::Insert, -1, 1}, {Op::Insert, 21, 1}, {Op::Insert, -1, 3},
          {Op::Erase, -1, 2}, {Op::Insert, 22, 1}, {Op::Erase, -1, 1}, {Op::Insert, 5, 2}}},
        {"an erase over the gap up to the end", {{Op::Insert, -1, 30}, {Op::Insert, 10, 1}, {Op::Insert, -1, 4},
                                                 {Op::Erase, 8, 27}, {Op::Insert, -1, 2}}},
        {"emptied and filled again", {{Op::Insert, -1, 10}, {Op::Insert, 3, 1}, {Op::Insert, -1, 1},
                                      {Op::Erase, 0, 12}, {Op::Insert, -1, 5}, {Op::Insert, 0, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GapVector<Item> gv([](Item& it, size_t slot) { it.slot = slot; });
        std::vector<int> model;
        int next = 0;
        for (const Op& op : c.ops) {
            for (int k = 0; k < (op.kind == Op::Insert ? op.count : 1); ++k) {
                if (op.kind == Op::Insert) {
                    const size_t at = op.at < 0 ? model.size() : size_t(op.at + k);
                    gv.insert(at, Item{next});
                    model.insert(model.begin() + std::ptrdiff_t(at), next);
                    ++next;
                } else {
                    const size_t from = op.at < 0 ? model.size() - size_t(op.count) : size_t(op.at);
                    gv.erase(from, from + size_t(op.count));
                    model.erase(model.begin() + std::ptrdiff_t(from), model.begin() + std::ptrdiff_t(from + op.count));
                }
                ASSERT_EQ(gv.size(), model.size());
                for (size_t i = 0; i < model.size(); ++i) {
                    ASSERT_EQ(gv[i].value, model[i]) << i;
                    ASSERT_EQ(gv.indexOfSlot(gv[i].slot), std::ptrdiff_t(i)) << i;
                }
            }
        }
        std::vector<Item> taken = gv.take();
        ASSERT_EQ(taken.size(), model.size());
        for (size_t i = 0; i < model.size(); ++i)
            EXPECT_EQ(taken[i].value, model[i]);
    }
}

} // namespace
