/*
 * Packs a run into one flat byte string and turns that string into a fingerprint, a lookup key or
 * hex text. Both IdentityOf overloads go through one packer, so equal header and entry bytes give
 * equal identities whichever form held the run. The hex pair works on plain bytes and knows
 * nothing of runs.
 */
#include "data/RunIdentity.h"

#include <cstring>

namespace vt {

namespace {

// Sized once and filled in place: GCC 12 at -O3 takes appends of a few
// bytes to a vector for overflows.
RunIdentity Identity(const std::uint8_t* header, const std::uint8_t* entries, std::size_t count, std::size_t stride)
{
    // A run of 3 entries takes 5 * (1 + 3) = 20 bytes. The source advances by `stride`, the target
    // by five, which closes the gaps.
    RunIdentity identity(kIdentityItemSize * (1 + count));
    std::memcpy(identity.data(), header, kIdentityItemSize);
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(identity.data() + kIdentityItemSize * (1 + i), entries + i * stride, kIdentityItemSize);
    return identity;
}

}  // namespace

RunIdentity IdentityOf(const TimingRecord& run)
{
    return Identity(run.header.bytes.data(), reinterpret_cast<const std::uint8_t*>(run.entries.data()),
                    run.entries.size(), sizeof(LapEntry));
}

RunIdentity IdentityOf(const RunBytes& run) { return Identity(run.header, run.entries, run.entryCount, sizeof(LapEntry)); }

bool IsRunIdentity(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= kIdentityItemSize && bytes.size() % kIdentityItemSize == 0;
}

std::uint64_t IdentityFingerprint(std::span<const std::uint8_t> identity)
{
    // The printer reads bytes 0 to 4 of each item it is given, so the
    // identity's five-byte items print as the run's six-byte ones do.
    const std::size_t entries = identity.size() / kIdentityItemSize - 1;
    // An identity of 20 bytes gives 20 / 5 - 1 = 3 entries; fewer than five bytes would wrap the
    // count round.
    RunPrinter printer(identity.data(), entries);
    for (std::size_t i = 1; i <= entries; ++i)
        printer.Entry(identity.data() + i * kIdentityItemSize);
    return printer.Print();
}

RunKey RunKey::Of(const TimingRecord& run) { return {RunFingerprint(run), IdentityOf(run)}; }

RunKey RunKey::Of(RunIdentity identity)
{
    // Computed before the return, which moves `identity` away.
    const std::uint64_t fingerprint = IdentityFingerprint(identity);
    return {fingerprint, std::move(identity)};
}

std::string HexText(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(bytes.size() * 2, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    return text;
}

bool ParseHex(std::string_view text, std::vector<std::uint8_t>& bytes)
{
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (text.size() % 2 != 0)
        return false;
    // Empty text succeeds with no bytes. After a bad digit `bytes` is left partly filled, so its
    // content counts only on true.
    bytes.resize(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = std::uint8_t(high << 4 | low);
    }
    return true;
}

}  // namespace vt
