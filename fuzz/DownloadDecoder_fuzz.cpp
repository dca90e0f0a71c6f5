// libFuzzer harness for the download decoder: a stream cut into any report
// sizes, handed over in batches of any size and decoded in slices of any
// length decodes as it does delivered whole (fuzz/DecoderComparison.h).
#include <cstdint>
#include <cstdio>

#include "fuzz/DecoderComparison.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const vt::fuzz::DecoderComparison c = vt::fuzz::CompareDecoding(data, size);
    if (!c.disagreement.empty()) {
        std::fprintf(stderr, "decoder disagreement: %s\n", c.disagreement.c_str());
        __builtin_trap();
    }
    return 0;
}
