// Every run's label at once, as the program reads them at its start: a row
// of fixed size per run and one buffer for all the bytes of variable
// length, so that 100,000 labels cost a few allocations and little beyond
// their texts. Made whole, then only read; changes since are the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/RunIdentity.h"
#include "data/RunLabel.h"

namespace vt {

class LabelTable {
public:
    static constexpr std::size_t npos = std::size_t(-1);

    std::size_t Size() const { return m_rows.size(); }
    bool Empty() const { return m_rows.empty(); }

    std::uint64_t Fingerprint(std::size_t row) const { return m_rows[row].fingerprint; }
    std::span<const std::uint8_t> Identity(std::size_t row) const;
    std::string_view Athlete(std::size_t row) const;
    std::string_view Event(std::size_t row) const;
    std::string_view Note(std::size_t row) const;
    LabelTime ChangedAt(std::size_t row) const { return m_rows[row].changedAt; }
    RunLabel Label(std::size_t row) const;

    // The row of the run with this key, npos when it has no label. Rows are
    // in the order of their fingerprints once Finish has run.
    std::size_t Find(std::uint64_t fingerprint, std::span<const std::uint8_t> identity) const;
    std::size_t Find(const RunKey& key) const { return Find(key.fingerprint, key.identity); }

    // Adds a row; false, adding nothing, for texts longer than a label's
    // fields may be (a database changed by something else) or an identity
    // of no run's shape.
    bool Add(std::uint64_t fingerprint, std::span<const std::uint8_t> identity, std::string_view athlete,
             std::string_view event, std::string_view note, LabelTime changedAt);
    // Once every row is added: orders them for Find (by fingerprint, then
    // identity) and gives back the room that growing left spare.
    void Finish();

    // Bytes held, what is allocated but unused included.
    std::size_t MemoryUsed() const;
    // Bytes of the identities and texts alone.
    std::size_t TextBytes() const { return m_bytes.size(); }

private:
    // Identity, athlete, event and note one after the other at `offset`.
    // Lengths fit: a field's most characters take at most four bytes each.
    struct Row {
        std::uint64_t fingerprint;
        LabelTime changedAt;
        std::uint64_t offset;
        std::uint32_t identityLength;
        std::uint16_t athleteLength, eventLength, noteLength;
    };
    static_assert(sizeof(Row) <= 40, "a label costs the start little beyond its texts");
    std::string_view Bytes(std::uint64_t offset, std::size_t length) const
    {
        return std::string_view(m_bytes).substr(std::size_t(offset), length);
    }

    std::vector<Row> m_rows;
    std::string m_bytes;
};

// A run's label as the exports find it: empty where the run has none. An
// empty lookup finds none for any run.
using RunLabelLookup = std::function<RunLabel(const TimingRecord& run)>;

// The labels of `table`, found by each run's key; the table must outlive
// the lookup.
RunLabelLookup LabelsIn(const LabelTable& table);

}  // namespace vt
