#include "data/RecordFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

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

// Sources hand out bytes in place where they can: Take gives the next n
// bytes (n no more than a block header) without copying them, Read copies
// runs of entries of any length.
struct MemorySource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    std::uint64_t Remaining() const { return size - pos; }
    const std::uint8_t* Take(std::size_t n)
    {
        if (n > size - pos)
            return nullptr;
        const std::uint8_t* p = data + pos;
        pos += n;
        return p;
    }
    bool Read(void* dst, std::size_t n)
    {
        const std::uint8_t* p = Take(n);
        if (p == nullptr)
            return false;
        if (n != 0)
            std::memcpy(dst, p, n);
        return true;
    }
    LoadStatus ShortReadStatus() const { return LoadStatus::Damaged; }
};

// Reads through a buffer of its own: a file holds hundreds of thousands of
// small blocks, and a system read per 64 KiB keeps loading close to the cost
// of reading the bytes at all. A larger buffer is slower, as it no longer
// stays in the processor's cache from the system's copy to the parser's
// reads; in a small file it is a quarter of the file at most, so that it
// adds little to the memory the records take.
class FileSource {
public:
    FileSource(std::FILE* file, std::uint64_t size)
        : m_file(file), m_remaining(size), m_buffer(BufferSize(size))
    {
    }

    std::uint64_t Remaining() const { return m_remaining; }

    const std::uint8_t* Take(std::size_t n)
    {
        if (n > m_remaining)
            return nullptr;
        if (m_end - m_pos < n && !FillAtLeast(n))
            return nullptr;
        const std::uint8_t* p = m_buffer.data() + m_pos;
        m_pos += n;
        m_remaining -= n;
        return p;
    }

    bool Read(void* dst, std::size_t n)
    {
        if (n > m_remaining)
            return false;
        auto* out = static_cast<std::uint8_t*>(dst);
        while (n > 0) {
            if (m_pos == m_end && !FillAtLeast(1))
                return false;
            const std::size_t take = std::min(n, m_end - m_pos);
            std::memcpy(out, m_buffer.data() + m_pos, take);
            m_pos += take;
            out += take;
            n -= take;
            m_remaining -= take;
        }
        return true;
    }

    // The file ended before its length said (it changed while being read),
    // or the system failed the read.
    LoadStatus ShortReadStatus() const { return std::ferror(m_file) ? LoadStatus::ReadFailed : LoadStatus::Damaged; }

private:
    static std::size_t BufferSize(std::uint64_t fileSize)
    {
        constexpr std::uint64_t kMin = 64, kMax = 64 << 10;
        return static_cast<std::size_t>(std::min(fileSize, std::clamp(fileSize / 4, kMin, kMax)));
    }

    // Keeps the bytes not yet handed out and reads behind them until at
    // least n are there; n is never more than the buffer holds.
    bool FillAtLeast(std::size_t n)
    {
        const std::size_t kept = m_end - m_pos;
        if (kept != 0 && m_pos != 0)
            std::memmove(m_buffer.data(), m_buffer.data() + m_pos, kept);
        m_pos = 0;
        m_end = kept;
        while (m_end < n) {
            const std::size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_file);
            if (got == 0)
                return false;
            m_end += got;
        }
        return true;
    }

    std::FILE* m_file;
    std::uint64_t m_remaining;  // bytes of the file not yet handed out
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_pos = 0, m_end = 0;
};

// Where a record's entries go: each record's in a block of its own, or all
// the file's in one shared block, which saves an allocation per record.
struct OwnBlocks {
    void Prepare(std::uint64_t) {}
    LapEntry* Place(LapEntries& entries, std::size_t n) { return entries.resize_for_overwrite(n); }
};

struct SharedBlock {
    std::shared_ptr<LapEntry> block;
    std::size_t used = 0;

    // `entryBytes` bounds the entries of all records still to come; it is
    // exact for a file that ends with its last record.
    void Prepare(std::uint64_t entryBytes)
    {
        if (entryBytes > std::numeric_limits<std::size_t>::max())
            throw std::bad_alloc();
        const std::size_t n = static_cast<std::size_t>(entryBytes) / kItemSize;
        if (n != 0)
            block = std::shared_ptr<LapEntry>(static_cast<LapEntry*>(::operator new(n * kItemSize)),
                                              [](LapEntry* p) { ::operator delete(p); });
    }
    LapEntry* Place(LapEntries& entries, std::size_t n)
    {
        entries = LapEntries::Borrowing(block.get() + used, n);
        used += n;
        return entries.data();
    }
};

template <class Source, class Storage>
LoadStatus Parse(Source& src, std::vector<TimingRecord>& out, Storage& storage)
{
    if (src.Remaining() < kRecordFileHeaderSize)
        return LoadStatus::TooShort;
    const std::uint8_t* header = src.Take(kRecordFileHeaderSize);
    if (header == nullptr)
        return src.ShortReadStatus();
    if (!FileHeaderValid(header))
        return LoadStatus::NotRecordFile;

    const std::uint64_t recordCount = Le32(header + 20);
    // Every record needs at least its block header: a count beyond that is
    // damage, and nothing is allocated for it.
    if (recordCount > src.Remaining() / kBlockHeaderSize)
        return LoadStatus::Damaged;

    // Entries that leave no room for the block headers still to come are
    // damage too; so the bytes left after those headers bound all entries.
    storage.Prepare(src.Remaining() - recordCount * kBlockHeaderSize);
    std::vector<TimingRecord> records;
    records.reserve(static_cast<std::size_t>(recordCount));
    for (std::uint64_t after = recordCount; after-- > 0;) {
        const std::uint8_t* block = src.Take(kBlockHeaderSize);
        if (block == nullptr)
            return src.ShortReadStatus();
        const std::uint64_t entryCount = Le32(block);
        if (entryCount > (src.Remaining() - after * kBlockHeaderSize) / kItemSize)
            return LoadStatus::Damaged;
        TimingRecord& record = records.emplace_back();
        std::memcpy(record.header.bytes.data(), block + 4, kItemSize);
        const std::size_t n = static_cast<std::size_t>(entryCount);
        if (n != 0 && !src.Read(storage.Place(record.entries, n), n * kItemSize))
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
    OwnBlocks storage;
    return Parse(src, out, storage);
}

LoadStatus ReadRecordFile(std::FILE* file, std::uint64_t size, RecordList& out)
{
    FileSource src(file, size);
    SharedBlock storage;
    std::vector<TimingRecord> records;
    const LoadStatus status = Parse(src, records, storage);
    if (status == LoadStatus::Loaded)
        out.Assign(std::move(records), std::move(storage.block));
    return status;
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
    // Blocks are gathered into large pieces: one stdio call per record block
    // would cost more than the writing itself.
    constexpr std::size_t kPiece = 1 << 20;
    std::vector<std::uint8_t> piece;
    piece.reserve(kPiece);
    auto flush = [&] {
        const bool ok = piece.empty() || std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
        piece.clear();
        return ok;
    };

    piece.resize(kRecordFileHeaderSize);
    FileHeader(piece.data(), static_cast<std::uint32_t>(records.Count()));
    for (const TimingRecord& r : records.Records()) {
        const std::size_t entryBytes = r.entries.size() * kItemSize;
        if (piece.size() + kBlockHeaderSize + entryBytes > kPiece && !flush())
            return false;
        const std::size_t at = piece.size();
        piece.resize(at + kBlockHeaderSize);
        PutLe32(piece.data() + at, static_cast<std::uint32_t>(r.entries.size()));
        std::memcpy(piece.data() + at + 4, r.header.bytes.data(), kItemSize);
        if (entryBytes > kPiece) {  // a record larger than a piece goes straight out
            if (!flush() || std::fwrite(r.entries.data(), 1, entryBytes, file) != entryBytes)
                return false;
        } else if (entryBytes != 0) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(r.entries.data());
            piece.insert(piece.end(), bytes, bytes + entryBytes);
        }
    }
    return flush();
}

bool LoadRecordFile(const std::string& path, RecordList& records, std::string& message)
{
    std::string reason;
    std::FILE* file = OpenFileForReading(path, reason);
    if (file == nullptr) {
        message = "Cannot open " + Quoted(path) + ": " + reason + ".";
        return false;
    }
    errno = 0;
    const std::int64_t size = FileSize(file);
    RecordList loaded;
    const LoadStatus status =
        size < 0 ? LoadStatus::ReadFailed : ReadRecordFile(file, static_cast<std::uint64_t>(size), loaded);
    const int readError = errno;
    std::fclose(file);

    switch (status) {
    case LoadStatus::Loaded:
        records = std::move(loaded);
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
