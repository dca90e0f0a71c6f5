// libFuzzer harness for the record-file reader: any input either loads or is
// turned away, with the caller's records untouched, and never crashes; every
// reader of it agrees.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/RecordFile.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The records a walk hands over, put back together.
class Gathered : public vt::RecordVisitor {
public:
    std::vector<vt::TimingRecord> records;
    void Record(const std::uint8_t* header, std::size_t) override
    {
        std::memcpy(records.emplace_back().header.bytes.data(), header, 6);
    }
    void Entries(const std::uint8_t* entries, std::size_t count) override
    {
        for (std::size_t i = 0; i < count; ++i) {
            vt::LapEntry entry;
            std::memcpy(&entry, entries + 6 * i, 6);
            records.back().entries.push_back(entry);
        }
    }
};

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

    // So must the walks the index of saved runs makes, in memory and in
    // pieces of a file.
    Gathered walked;
    Check(vt::WalkRecordBytes(data, size, walked) == memoryStatus);
    Check(memoryStatus != vt::LoadStatus::Loaded || walked.records == fromMemory);
    file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    Check(file != nullptr);
    Gathered pieces;
    const vt::LoadStatus pieceStatus = vt::WalkRecordFile(file, size, pieces);
    std::fclose(file);
    Check(pieceStatus == memoryStatus);
    Check(memoryStatus != vt::LoadStatus::Loaded || pieces.records == fromMemory);
    return 0;
}
