/*
 * Exercises LapEntries through growth, copying, moving, comparison, borrowed memory and refused
 * requests. The entries carry distinct bytes, so a lost, shifted or overwritten item shows up as a
 * failed comparison.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "TestSupport.h"
#include "data/TimingRecord.h"

namespace vt {
namespace {

using test::Entry;

LapEntries Numbered(unsigned n)
{
    LapEntries v;
    // The index is spread over two bytes so that items stay distinct past 255: item 300 is
    // Entry(44, 1).
    for (unsigned i = 0; i < n; ++i)
        v.push_back(Entry(std::uint8_t(i), std::uint8_t(i >> 8)));
    return v;
}

TEST(PackedVector, GrowsKeepingEveryItemInOrder)
{
    for (unsigned n : {0u, 1u, 4u, 5u, 1000u}) {
        const LapEntries v = Numbered(n);
        ASSERT_EQ(v.size(), n);
        EXPECT_EQ(v.empty(), n == 0);
        unsigned i = 0;
        for (const LapEntry& e : v) {
            EXPECT_EQ(e, Entry(std::uint8_t(i), std::uint8_t(i >> 8))) << n << " " << i;
            ++i;
        }
        EXPECT_EQ(i, n);
    }
}

TEST(PackedVector, AppendingAnItemOfItsOwnWhenFull)
{
    // The item lives in the block that growing frees.
    LapEntries v = {Entry(1), Entry(2), Entry(3), Entry(4)};
    // The first append must find no spare room, or it would not grow and the case would go
    // untested.
    ASSERT_EQ(v.size(), v.capacity());
    v.push_back(v.front());
    v.emplace_back(v.back());
    EXPECT_EQ(v, (LapEntries{Entry(1), Entry(2), Entry(3), Entry(4), Entry(1), Entry(1)}));
}

TEST(PackedVector, CopiesTakeExactlyTheirItems)
{
    LapEntries grown = Numbered(5);
    ASSERT_GT(grown.capacity(), grown.size());
    const LapEntries copy = grown;
    EXPECT_EQ(copy, grown);
    // The copy has room for its 5 items only, although the source has spare capacity.
    EXPECT_EQ(copy.capacity(), 5u);

    // Copies are independent of the original.
    grown[0] = Entry(0xEE);
    EXPECT_NE(copy, grown);
    EXPECT_EQ(copy[0], Entry(0));

    LapEntries moved = std::move(grown);
    EXPECT_EQ(moved[0], Entry(0xEE));
    // The source of a move must be left empty, not merely in some valid state.
    EXPECT_TRUE(grown.empty());
}

TEST(PackedVector, EqualityIsBySizeAndItems)
{
    const LapEntries a = {Entry(1), Entry(2)};
    EXPECT_EQ(a, (LapEntries{Entry(1), Entry(2)}));
    EXPECT_NE(a, (LapEntries{Entry(1)}));
    EXPECT_NE(a, (LapEntries{Entry(1), Entry(3)}));
    EXPECT_EQ(LapEntries{}, LapEntries(a.begin(), a.begin()));
    const std::vector<LapEntry> items = {Entry(1), Entry(2)};
    EXPECT_EQ(a, LapEntries(items.begin(), items.end()));
}

TEST(PackedVector, BorrowedItemsMoveToItsOwnBlockWhenItGrows)
{
    LapEntry block[3] = {Entry(1), Entry(2), Entry(3)};
    LapEntries v = LapEntries::Borrowing(block, 2);
    EXPECT_EQ(v, (LapEntries{Entry(1), Entry(2)}));
    // Capacity equals the 2 borrowed items, so the next append has to grow rather than spill into
    // block[2].
    EXPECT_EQ(v.capacity(), 2u);
    // Taken while v still borrows; it must keep Entry(1) after block[0] is overwritten below.
    const LapEntries copy = v;
    LapEntries reserved = v;
    // A request below the current size must not drop items.
    reserved.reserve(1);
    EXPECT_EQ(reserved, v);

    v.push_back(Entry(9));
    EXPECT_EQ(block[2], Entry(3)) << "the item past its own stays untouched";
    block[0] = Entry(0xEE);
    EXPECT_EQ(v, (LapEntries{Entry(1), Entry(2), Entry(9)}));
    EXPECT_EQ(copy, (LapEntries{Entry(1), Entry(2)}));

    LapEntries cleared = LapEntries::Borrowing(block, 3);
    cleared.clear();
    // Even with no items left, the append may not reuse the borrowed block, so block[0] stays
    // 0xEE.
    cleared.push_back(Entry(4));
    EXPECT_EQ(cleared, LapEntries{Entry(4)});
    EXPECT_EQ(block[0], Entry(0xEE));
}

TEST(PackedVector, FailuresLeaveItAsItWas)
{
    LapEntries v = {Entry(1), Entry(2)};
    // Index 2 is the first one past the end; index 1 is still valid below.
    EXPECT_THROW(v.at(2), std::out_of_range);
    EXPECT_THROW(v.reserve(LapEntries::max_size() + 1), std::bad_alloc);
    EXPECT_THROW(v.resize_for_overwrite(LapEntries::max_size() + 1), std::bad_alloc);
    EXPECT_EQ(v, (LapEntries{Entry(1), Entry(2)}));
    EXPECT_EQ(v.at(1), Entry(2));
}

}  // namespace
}  // namespace vt
