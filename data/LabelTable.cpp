/*
 * Packs each label's identity and texts into one shared byte buffer and finds them again by a
 * binary search over the rows. Add appends rows in whatever order they come, Finish then sorts
 * them, and Find gives right answers only after that. The accessors cut views out of the buffer by
 * a row's offset and lengths, so a later Add or Finish may leave those views dangling. LabelsIn
 * wraps a finished table as a lookup by run.
 */
#include "data/LabelTable.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vt {

namespace {

constexpr std::size_t kMostNameBytes = 4 * kMostNameCharacters;
constexpr std::size_t kMostNoteBytes = 4 * kMostNoteCharacters;
// Row keeps these lengths in 16 bits, so this check is what lets Add narrow them without loss.
static_assert(kMostNameBytes <= std::numeric_limits<std::uint16_t>::max() &&
              kMostNoteBytes <= std::numeric_limits<std::uint16_t>::max());

std::string_view AsText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::span<const std::uint8_t> LabelTable::Identity(std::size_t row) const
{
    const Row& r = m_rows[row];
    return {reinterpret_cast<const std::uint8_t*>(m_bytes.data()) + r.offset, r.identityLength};
}

std::string_view LabelTable::Athlete(std::size_t row) const
{
    const Row& r = m_rows[row];
    return Bytes(r.offset + r.identityLength, r.athleteLength);
}

std::string_view LabelTable::Event(std::size_t row) const
{
    const Row& r = m_rows[row];
    return Bytes(r.offset + r.identityLength + r.athleteLength, r.eventLength);
}

std::string_view LabelTable::Note(std::size_t row) const
{
    const Row& r = m_rows[row];
    return Bytes(r.offset + r.identityLength + r.athleteLength + r.eventLength, r.noteLength);
}

// Copies the texts, so the label stays valid whatever becomes of the table.
RunLabel LabelTable::Label(std::size_t row) const
{
    return {std::string(Athlete(row)), std::string(Event(row)), std::string(Note(row))};
}

std::size_t LabelTable::Find(std::uint64_t fingerprint, std::span<const std::uint8_t> identity) const
{
    const auto first = std::lower_bound(m_rows.begin(), m_rows.end(), fingerprint,
                                        [](const Row& r, std::uint64_t value) { return r.fingerprint < value; });
    // Different runs may share a fingerprint, so the whole identity is compared for each row that
    // has it.
    for (auto it = first; it != m_rows.end() && it->fingerprint == fingerprint; ++it) {
        const std::size_t row = std::size_t(it - m_rows.begin());
        const auto held = Identity(row);
        if (held.size() == identity.size() && std::equal(held.begin(), held.end(), identity.begin()))
            return row;
    }
    return npos;
}

bool LabelTable::Add(std::uint64_t fingerprint, std::span<const std::uint8_t> identity, std::string_view athlete,
                     std::string_view event, std::string_view note, LabelTime changedAt)
{
    // Tested before anything is appended, so a refused row leaves no stray bytes behind.
    if (!IsRunIdentity(identity) || identity.size() > std::numeric_limits<std::uint32_t>::max() ||
        athlete.size() > kMostNameBytes || event.size() > kMostNameBytes || note.size() > kMostNoteBytes)
        return false;
    // The offset is the buffer's size before the appends below, whose order must match the sums in
    // Athlete, Event and Note.
    m_rows.push_back({fingerprint, changedAt, m_bytes.size(), std::uint32_t(identity.size()),
                      std::uint16_t(athlete.size()), std::uint16_t(event.size()), std::uint16_t(note.size())});
    m_bytes += AsText(identity);
    m_bytes += athlete;
    m_bytes += event;
    m_bytes += note;
    return true;
}

void LabelTable::Finish()
{
    // Only the rows move; the bytes stay put, so the offsets remain right.
    std::sort(m_rows.begin(), m_rows.end(), [this](const Row& a, const Row& b) {
        if (a.fingerprint != b.fingerprint)
            return a.fingerprint < b.fingerprint;
        return Bytes(a.offset, a.identityLength) < Bytes(b.offset, b.identityLength);
    });
    m_rows.shrink_to_fit();
    m_bytes.shrink_to_fit();
}

std::size_t LabelTable::MemoryUsed() const
{
    return sizeof(*this) + m_rows.capacity() * sizeof(Row) + m_bytes.capacity();
}

RunLabelLookup LabelsIn(const LabelTable& table)
{
    return [&table](const TimingRecord& run) {
        // No key is made where nothing could be found by it.
        if (table.Empty())
            return RunLabel();
        const std::size_t row = table.Find(RunKey::Of(run));
        return row == LabelTable::npos ? RunLabel() : table.Label(row);
    };
}

}  // namespace vt
