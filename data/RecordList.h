// The document's ordered list of runs. Its order is the record numbering
// everywhere: the first record is number 1.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "data/TimingRecord.h"

namespace vt {

class RecordList {
public:
    RecordList() = default;
    // A copy's records own their entries: it needs none of this list's blocks.
    RecordList(const RecordList& other) : m_records(other.m_records) {}
    RecordList(RecordList&&) noexcept = default;
    RecordList& operator=(const RecordList& other)
    {
        if (this != &other)
            *this = RecordList(other);
        return *this;
    }
    RecordList& operator=(RecordList&&) noexcept = default;

    std::size_t Count() const { return m_records.size(); }
    bool Empty() const { return m_records.empty(); }

    const TimingRecord& At(std::size_t index) const { return m_records.at(index); }

    // Appends a record with an all-zero header and no entries. Throws
    // std::bad_alloc when memory runs out, leaving the list as it was.
    TimingRecord& AppendRecord() { return m_records.emplace_back(); }

    // Appends to the entries of the last record, which must exist. Throws
    // std::bad_alloc when memory runs out, leaving the list as it was.
    LapEntry& AppendEntry(const LapEntry& entry)
    {
        assert(!m_records.empty());
        return m_records.back().entries.emplace_back(entry);
    }

    // The records behind the removed one move up by one.
    void RemoveAt(std::size_t index) { m_records.erase(m_records.begin() + std::ptrdiff_t(index)); }

    void Clear()
    {
        std::vector<TimingRecord>().swap(m_records);
        m_entryBlock.reset();
    }

    const std::vector<TimingRecord>& Records() const { return m_records; }
    void Assign(std::vector<TimingRecord> records)
    {
        m_records = std::move(records);
        m_entryBlock.reset();
    }
    // Records whose entries may borrow from `entryBlock`, which the list
    // keeps for as long as it holds them.
    void Assign(std::vector<TimingRecord> records, std::shared_ptr<const void> entryBlock)
    {
        m_records = std::move(records);
        m_entryBlock = std::move(entryBlock);
    }

    friend bool operator==(const RecordList& a, const RecordList& b) { return a.m_records == b.m_records; }

private:
    std::vector<TimingRecord> m_records;
    std::shared_ptr<const void> m_entryBlock;
};

}  // namespace vt
