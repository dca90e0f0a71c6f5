// libFuzzer harness for the record-file reader: any input either loads or is
// turned away, with the caller's records untouched, and never crashes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "data/RecordFile.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<vt::TimingRecord> before = {vt::TimingRecord{vt::RecordHeader{{9, 1, 2, 3, 4, 5}}, {}}};

    std::vector<vt::TimingRecord> fromMemory = before;
    const vt::LoadStatus memoryStatus = vt::ParseRecordFile(data, size, fromMemory);
    if (memoryStatus != vt::LoadStatus::Loaded) {
        Check(fromMemory == before);
    } else {
        // What loads writes back as the same bytes (the word at offset 12
        // aside, which is always written as 1), up to the end of the records.
        vt::RecordList list;
        list.Assign(fromMemory);
        const std::vector<std::uint8_t> again = vt::RecordFileBytes(list);
        Check(again.size() <= size);
        for (std::size_t i = 0; i < again.size(); ++i)
            Check(i == 12 || again[i] == data[i]);
    }

    // The stream reader the program uses must agree with the memory reader.
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (size == 0 || file == nullptr) {
        if (file)
            std::fclose(file);
        return 0;
    }
    vt::RecordList fromFile;
    fromFile.Assign(before);
    const vt::LoadStatus fileStatus = vt::ReadRecordFile(file, size, fromFile);
    std::fclose(file);
    Check(fileStatus == memoryStatus);
    Check(fromFile.Records() == fromMemory);
    return 0;
}
