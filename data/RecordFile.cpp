#include "data/RecordFile.h"

#include <cerrno>
#include <cstring>

#include "data/FileSystem.h"

namespace vt {

namespace {

constexpr std::size_t kBlockHeaderSize = 10;  // entry count and record header
constexpr std::size_t kItemSize = 6;

std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

void FileHeader(std::uint8_t* h, std::uint32_t recordCount)
{
    PutLe32(h + 0, 16);
    h[4] = 0x00;
    h[5] = 0x01;
    h[6] = 'V';
    h[7] = 'T';
    PutLe32(h + 8, kModelNumber);
    // The word at offset 12 is written as 1; older writers left 0 there, and
    // the reader takes both.
    PutLe32(h + 12, 1);
    PutLe32(h + 16, 8);
    PutLe32(h + 20, recordCount);
}

bool FileHeaderValid(const std::uint8_t* h)
{
    const std::uint32_t word12 = Le32(h + 12);
    return Le32(h + 0) == 16 && h[4] == 0x00 && h[5] == 0x01 && h[6] == 'V' && h[7] == 'T' &&
           Le32(h + 8) == kModelNumber && (word12 == 0 || word12 == 1) && Le32(h + 16) == 8;
}

struct MemorySource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    std::uint64_t Remaining() const { return size - pos; }
    bool Read(void* dst, std::size_t n)
    {
        if (n > size - pos)
            return false;
        if (n != 0)
            std::memcpy(dst, data + pos, n);
        pos += n;
        return true;
    }
    LoadStatus ShortReadStatus() const { return LoadStatus::Damaged; }
};

struct FileSource {
    std::FILE* file;
    std::uint64_t remaining;

    std::uint64_t Remaining() const { return remaining; }
    bool Read(void* dst, std::size_t n)
    {
        if (n > remaining)
            return false;
        const std::size_t got = std::fread(dst, 1, n, file);
        remaining -= got;
        return got == n;
    }
    // The file ended before its length said (it changed while being read),
    // or the system failed the read.
    LoadStatus ShortReadStatus() const { return std::ferror(file) ? LoadStatus::ReadFailed : LoadStatus::Damaged; }
};

template <class Source>
LoadStatus Parse(Source& src, std::vector<TimingRecord>& out)
{
    if (src.Remaining() < kRecordFileHeaderSize)
        return LoadStatus::TooShort;
    std::uint8_t header[kRecordFileHeaderSize];
    if (!src.Read(header, sizeof header))
        return src.ShortReadStatus();
    if (!FileHeaderValid(header))
        return LoadStatus::NotRecordFile;

    const std::uint64_t recordCount = Le32(header + 20);
    // Every record needs at least its block header: a count beyond that is
    // damage, and nothing is allocated for it.
    if (recordCount > src.Remaining() / kBlockHeaderSize)
        return LoadStatus::Damaged;

    std::vector<TimingRecord> records(static_cast<std::size_t>(recordCount));
    for (TimingRecord& record : records) {
        std::uint8_t block[kBlockHeaderSize];
        if (!src.Read(block, sizeof block))
            return src.ShortReadStatus();
        const std::uint64_t entryCount = Le32(block);
        if (entryCount > src.Remaining() / kItemSize)
            return LoadStatus::Damaged;
        std::memcpy(record.header.bytes.data(), block + 4, kItemSize);
        record.entries.resize(static_cast<std::size_t>(entryCount));
        if (!src.Read(record.entries.data(), record.entries.size() * kItemSize))
            return src.ShortReadStatus();
    }
    // Bytes after the last record are not part of any record.
    out = std::move(records);
    return LoadStatus::Loaded;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

LoadStatus ParseRecordFile(const std::uint8_t* data, std::size_t size, std::vector<TimingRecord>& out)
{
    MemorySource src{data, size};
    return Parse(src, out);
}

LoadStatus ReadRecordFile(std::FILE* file, std::uint64_t size, std::vector<TimingRecord>& out)
{
    FileSource src{file, size};
    return Parse(src, out);
}

std::vector<std::uint8_t> RecordFileBytes(const RecordList& records)
{
    std::size_t total = kRecordFileHeaderSize;
    for (const TimingRecord& r : records.Records())
        total += kBlockHeaderSize + r.entries.size() * kItemSize;
    std::vector<std::uint8_t> bytes(total);
    std::uint8_t* p = bytes.data();
    FileHeader(p, static_cast<std::uint32_t>(records.Count()));
    p += kRecordFileHeaderSize;
    for (const TimingRecord& r : records.Records()) {
        PutLe32(p, static_cast<std::uint32_t>(r.entries.size()));
        std::memcpy(p + 4, r.header.bytes.data(), kItemSize);
        p += kBlockHeaderSize;
        if (!r.entries.empty()) {
            std::memcpy(p, r.entries.data(), r.entries.size() * kItemSize);
            p += r.entries.size() * kItemSize;
        }
    }
    return bytes;
}

bool WriteRecordFile(std::FILE* file, const RecordList& records)
{
    std::uint8_t header[kRecordFileHeaderSize];
    FileHeader(header, static_cast<std::uint32_t>(records.Count()));
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header)
        return false;
    for (const TimingRecord& r : records.Records()) {
        std::uint8_t block[kBlockHeaderSize];
        PutLe32(block, static_cast<std::uint32_t>(r.entries.size()));
        std::memcpy(block + 4, r.header.bytes.data(), kItemSize);
        if (std::fwrite(block, 1, sizeof block, file) != sizeof block)
            return false;
        const std::size_t n = r.entries.size() * kItemSize;
        if (n != 0 && std::fwrite(r.entries.data(), 1, n, file) != n)
            return false;
    }
    return true;
}

bool LoadRecordFile(const std::string& path, RecordList& records, std::string& message)
{
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) {
        message = "Cannot open " + Quoted(path) + ": " + ErrnoText(errno) + ".";
        return false;
    }
    errno = 0;
    const std::int64_t size = FileSize(file);
    std::vector<TimingRecord> loaded;
    const LoadStatus status =
        size < 0 ? LoadStatus::ReadFailed : ReadRecordFile(file, static_cast<std::uint64_t>(size), loaded);
    const int readError = errno;
    std::fclose(file);

    switch (status) {
    case LoadStatus::Loaded:
        records.Assign(std::move(loaded));
        return true;
    case LoadStatus::CannotOpen:
    case LoadStatus::ReadFailed:
        message = "Cannot read " + Quoted(path) + ": " + ErrnoText(readError ? readError : EIO) + ".";
        break;
    case LoadStatus::TooShort:
        message = Quoted(path) + " is too short to be a record file.";
        break;
    case LoadStatus::NotRecordFile:
        message = Quoted(path) + " is not a record file.";
        break;
    case LoadStatus::Damaged:
        message = Quoted(path) + " is damaged: it ends before the records it announces.";
        break;
    }
    return false;
}

bool SaveRecordFile(const std::string& path, const RecordList& records, std::string& message)
{
    AtomicFileWriter writer;
    std::string reason;
    if (!writer.Open(path, reason)) {
        message = "Cannot save " + Quoted(path) + ": " + reason + ".";
        return false;
    }
    if (!WriteRecordFile(writer.Stream(), records)) {
        message = "Cannot save " + Quoted(path) + ": " + ErrnoText(errno) + ".";
        return false;  // the writer removes the partial copy
    }
    if (!writer.Commit(reason)) {
        message = "Cannot save " + Quoted(path) + ": " + reason + ".";
        return false;
    }
    return true;
}

}  // namespace vt
