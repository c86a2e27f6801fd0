/*
 * Pins down how a handle table names its entries. A handle pairs a slot with a generation; an
 * insert fills a slot, an erase makes the handle to it stale, and a later insert may give the same
 * slot out under the next generation. Lookups therefore have to match both numbers. The tests
 * follow that path from single entries through slot reuse and iteration to the wrap of the
 * generation counter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/HandleTable.h"

namespace sp {
namespace {

TEST(HandleTable, AHandleAnswersItsEntryUntilErasedAndNullAfterwards) {
    HandleTable<std::string> table;
    EXPECT_EQ(table.get(Handle{}), nullptr) << "the null handle names nothing";
    const Handle a = table.insert("a");
    const Handle b = table.insert("b");
    EXPECT_FALSE(a.isNull());
    EXPECT_NE(a.slot, 0u) << "slot 0 is never handed out";
    ASSERT_NE(table.get(a), nullptr);
    EXPECT_EQ(*table.get(a), "a");
    EXPECT_EQ(*table.get(b), "b");
    EXPECT_EQ(table.size(), 2u);

    EXPECT_TRUE(table.erase(a));
    EXPECT_EQ(table.get(a), nullptr);
    EXPECT_FALSE(table.contains(a));
    EXPECT_FALSE(table.erase(a)) << "a stale handle erases nothing";
    EXPECT_EQ(*table.get(b), "b") << "the others stay where they are";
    EXPECT_EQ(table.size(), 1u);
    // Only two entries were ever inserted, so slot 99 has to be turned down by range before a
    // generation can be compared.
    EXPECT_EQ(table.get(Handle{99, 1}), nullptr) << "a slot the table never had";
}

TEST(HandleTable, AReusedSlotHasTheNextGenerationAndTheLastFreedIsReusedFirst) {
    HandleTable<int> table;
    std::vector<Handle> h;
    for (int i = 0; i < 4; ++i) h.push_back(table.insert(i));
    // Freed in the order 0, 2, 1, so the inserts below get them back as 1, 2, 0; the fourth insert
    // finds no free slot and extends the table by one.
    table.erase(h[0]);
    table.erase(h[2]);
    table.erase(h[1]);
    const Handle first = table.insert(10);
    const Handle second = table.insert(11);
    const Handle third = table.insert(12);
    const Handle fresh = table.insert(13);
    EXPECT_EQ(first.slot, h[1].slot);
    EXPECT_EQ(second.slot, h[2].slot);
    EXPECT_EQ(third.slot, h[0].slot);
    EXPECT_EQ(fresh.slot, h[3].slot + 1);
    EXPECT_EQ(first.gen, h[1].gen + 1);
    EXPECT_EQ(table.get(h[1]), nullptr) << "the old handle does not name the new entry";
    EXPECT_EQ(*table.get(first), 10);
}

TEST(HandleTable, IterationVisitsTheLiveEntriesInSlotOrder) {
    HandleTable<int> table;
    std::vector<Handle> h;
    for (int i = 0; i < 6; ++i) h.push_back(table.insert(i));
    table.erase(h[1]);
    table.erase(h[4]);
    table.insert(40);  // takes slot of h[4]
    std::vector<int> seen;
    for (int v : table) seen.push_back(v);
    // 40 was inserted last but stands between 3 and 5, because its slot decides the place.
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 3, 40, 5}));

    // forEach hands out the handles too, and may erase a later entry (which it then skips).
    std::vector<int> visited;
    table.forEach([&](Handle handle, int& v) {
        visited.push_back(v);
        // The callback gets the stored entry itself, not a copy, so the addresses agree.
        EXPECT_EQ(table.get(handle), &v);
        if (v == 2) table.erase(h[3]);
    });
    EXPECT_EQ(visited, (std::vector<int>{0, 2, 40, 5}));
    const HandleTable<int>& view = table;
    int sum = 0;
    for (const int& v : view) sum += v;
    EXPECT_EQ(sum, 0 + 2 + 40 + 5);
}

TEST(HandleTable, GenerationsWrapPastTheLargestValueToOneNeverZero) {
    struct Case {
        uint32_t from;
        uint32_t to;
    };
    using Small = HandleTable<int, uint8_t>;
    using Medium = HandleTable<int, uint16_t>;
    for (const Case c : {Case{1, 2}, Case{254, 255}, Case{255, 1}})
        EXPECT_EQ(Small::nextGeneration(static_cast<uint8_t>(c.from)), c.to) << c.from;
    EXPECT_EQ(Medium::nextGeneration(std::numeric_limits<uint16_t>::max()), 1u);
    EXPECT_EQ(HandleTable<int>::nextGeneration(std::numeric_limits<uint32_t>::max()), 1u);
    EXPECT_EQ(HandleTable<int>::nextGeneration(std::numeric_limits<uint32_t>::max() - 1),
              std::numeric_limits<uint32_t>::max());

    // One slot used over and over: every handle goes stale at its erase, and the slot's count
    // runs through its largest value back to 1 without ever handing out 0.
    HandleTable<int, uint8_t> table;
    // The first generation is 1, so round r ends with r % 255 + 1: round 1 gives 2, round 254
    // gives 255 and round 255 gives 1. The 300 rounds thus cross the wrap once.
    const Handle first = table.insert(0);
    Handle last = first;
    for (int round = 1; round <= 300; ++round) {
        ASSERT_TRUE(table.erase(last));
        ASSERT_EQ(table.get(last), nullptr);
        last = table.insert(round);
        ASSERT_EQ(last.slot, first.slot);
        ASSERT_NE(last.gen, 0u);
        ASSERT_EQ(last.gen, static_cast<uint32_t>(round % 255 + 1));
        ASSERT_EQ(*table.get(last), round);
    }
    // The slot is live here, yet generation 0 still matches nothing.
    EXPECT_EQ(table.get(Handle{first.slot, 0}), nullptr);
}

}  // namespace
}  // namespace sp
