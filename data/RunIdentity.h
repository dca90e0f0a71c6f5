// A run's identity: the bytes the same-run rule compares (SameRun), held
// without the record file they came from, so that what is kept about a run
// (its label) can be shown, exported and moved with no file at hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/SavedRuns.h"
#include "data/TimingRecord.h"

namespace vt {

// Header bytes 0 to 4, then bytes 0 to 4 of each entry: the entry count is
// the length's. Byte 5 of each item is left out, as SameRun leaves it.
inline constexpr std::size_t kIdentityItemSize = 5;
using RunIdentity = std::vector<std::uint8_t>;

RunIdentity IdentityOf(const TimingRecord& run);
RunIdentity IdentityOf(const RunBytes& run);

// Whether bytes have an identity's shape: a header and whole entries.
bool IsRunIdentity(std::span<const std::uint8_t> bytes);

// RunFingerprint of the run the identity is of (which it must be shaped as).
std::uint64_t IdentityFingerprint(std::span<const std::uint8_t> identity);

// A run as what is kept about it finds it: the fingerprint narrows the
// search, the identity decides. Two runs that share a print are two keys.
struct RunKey {
    std::uint64_t fingerprint = 0;
    RunIdentity identity;

    static RunKey Of(const TimingRecord& run);
    // The key of the run an identity is of (which it must be shaped as).
    static RunKey Of(RunIdentity identity);
    friend bool operator==(const RunKey&, const RunKey&) = default;
};

// Bytes as lower-case hex, two digits each, and back (either case); false
// for an odd length or a character that is no hex digit.
std::string HexText(std::span<const std::uint8_t> bytes);
bool ParseHex(std::string_view text, std::vector<std::uint8_t>& bytes);

}  // namespace vt
