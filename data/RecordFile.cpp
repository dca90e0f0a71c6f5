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

// Moves n bytes between places that may overlap. A record's entries are
// mostly a short run, and a file holds hundreds of thousands of them: up to
// 128 bytes are moved inline, all loaded before any is stored, for less
// than a call into the library costs.
template <class Word, std::size_t Count>
inline void MoveHeadAndTail(std::uint8_t* dst, const std::uint8_t* src, std::size_t n)
{
    Word head[Count], tail[Count];
    for (std::size_t i = 0; i < Count; ++i) {
        std::memcpy(&head[i], src + i * sizeof(Word), sizeof(Word));
        std::memcpy(&tail[i], src + n - (Count - i) * sizeof(Word), sizeof(Word));
    }
    for (std::size_t i = 0; i < Count; ++i) {
        std::memcpy(dst + i * sizeof(Word), &head[i], sizeof(Word));
        std::memcpy(dst + n - (Count - i) * sizeof(Word), &tail[i], sizeof(Word));
    }
}

inline void MoveBytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n)
{
    struct Chunk {
        std::uint8_t bytes[16];
    };
    if (n > 128)
        std::memmove(dst, src, n);
    else if (n > 64)
        MoveHeadAndTail<Chunk, 4>(dst, src, n);
    else if (n > 32)
        MoveHeadAndTail<Chunk, 2>(dst, src, n);
    else if (n > 16)
        MoveHeadAndTail<Chunk, 1>(dst, src, n);
    else if (n >= 8)
        MoveHeadAndTail<std::uint64_t, 1>(dst, src, n);
    else if (n >= 4)
        MoveHeadAndTail<std::uint32_t, 1>(dst, src, n);
    else if (n != 0)
        std::memmove(dst, src, n);
}

// Sources hand out bytes in place where they can: Take gives the next n
// bytes without copying them (from a file, n no more than a block header),
// Read copies runs of entries of any length.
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
    std::size_t Capacity() const { return size; }
};

// A file holds hundreds of thousands of small blocks, so it is read in large
// pieces. Where the entries' block has room, a piece is read straight into
// it at the place of the next entries, which then move down only by the
// block headers read with them: copying every entry once more, from a
// buffer into the block, was most of what loading cost beyond reading the
// file. A piece fills all the room the block has: the first read takes most
// of the file, each later one the room that the block headers left behind,
// as each read costs more here than moving its bytes through a cache the
// size of a piece saves. Elsewhere (the file's header, records without
// entries, the end of the file) the reader has a buffer of its own, in a
// small file a quarter of the file at most, so that it adds little to the
// memory the records take.
class FileSource {
public:
    FileSource(std::FILE* file, std::uint64_t size)
        : m_file(file), m_remaining(size), m_buffer(BufferSize(size)), m_pos(m_buffer.data()), m_end(m_pos)
    {
    }

    std::uint64_t Remaining() const { return m_remaining; }

    // The most that one Take may ask for where no block is landed in.
    std::size_t Capacity() const { return m_buffer.size(); }

    // Entries are written to [block, block + n) in order from here on.
    void LandIn(std::uint8_t* block, std::size_t n)
    {
        m_land = block;
        m_landEnd = block + n;
    }

    const std::uint8_t* Take(std::size_t n)
    {
        if (n > m_remaining)
            return nullptr;
        if (std::size_t(m_end - m_pos) < n && !FillAtLeast(n))
            return nullptr;
        const std::uint8_t* p = m_pos;
        m_pos += n;
        m_remaining -= n;
        return p;
    }

    // Into the entries' block, at the place of the next entries.
    bool Read(void* dst, std::size_t n)
    {
        if (n > m_remaining)
            return false;
        auto* out = static_cast<std::uint8_t*>(dst);
        if (n <= std::size_t(m_end - m_pos)) {  // most records: whole in what was read
            MoveBytes(out, m_pos, n);
            m_pos += n;
            m_remaining -= n;
            m_land = out + n;
            return true;
        }
        while (n > 0) {
            if (m_pos == m_end) {
                m_land = out;  // the rest of a large record is read in place
                if (!FillAtLeast(1))
                    return false;
            }
            const std::size_t take = std::min(n, std::size_t(m_end - m_pos));
            if (out != m_pos)
                std::memmove(out, m_pos, take);
            m_pos += take;
            out += take;
            n -= take;
            m_remaining -= take;
        }
        m_land = out;
        return true;
    }

    // The file ended before its length said (it changed while being read),
    // or the system failed the read.
    LoadStatus ShortReadStatus() const { return std::ferror(m_file) ? LoadStatus::ReadFailed : LoadStatus::Damaged; }

    // The bytes read and not yet handed out, for a reader that walks them
    // in place: Handed then says how far it got and where the next entries
    // go in the block it lands in.
    const std::uint8_t* Held() const { return m_pos; }
    const std::uint8_t* HeldEnd() const { return m_end; }
    void Handed(const std::uint8_t* pos, std::uint8_t* land)
    {
        m_remaining -= std::size_t(pos - m_pos);
        m_pos = const_cast<std::uint8_t*>(pos);
        m_land = land;
    }

private:
    static std::size_t BufferSize(std::uint64_t fileSize)
    {
        constexpr std::uint64_t kMin = 64, kMax = 64 << 10;
        return static_cast<std::size_t>(std::min(fileSize, std::clamp(fileSize / 4, kMin, kMax)));
    }

    // Keeps the bytes not yet handed out, moved to the start of the block's
    // room or of the buffer, and reads behind them until at least n are
    // there; n is never more than the buffer holds.
    bool FillAtLeast(std::size_t n)
    {
        std::uint8_t* base = m_buffer.data();
        std::size_t room = m_buffer.size();
        if (std::size_t(m_landEnd - m_land) >= room) {
            base = m_land;
            room = std::size_t(m_landEnd - m_land);
        }
        const std::size_t kept = std::size_t(m_end - m_pos);
        if (kept != 0 && base != m_pos)
            std::memmove(base, m_pos, kept);
        m_pos = base;
        m_end = base + kept;
        while (std::size_t(m_end - m_pos) < n) {
            const std::size_t got = std::fread(m_end, 1, room - std::size_t(m_end - m_pos), m_file);
            if (got == 0)
                return false;
            m_end += got;
        }
        return true;
    }

    std::FILE* m_file;
    std::uint64_t m_remaining;  // bytes of the file not yet handed out
    std::vector<std::uint8_t> m_buffer;
    std::uint8_t* m_pos;  // bytes read and not yet handed out: in the buffer or in the block's room
    std::uint8_t* m_end;
    std::uint8_t* m_land = nullptr;  // the block's room: from the next entries' place to its end
    std::uint8_t* m_landEnd = nullptr;
};

// What the records still to come may take. Each needs its block header, so
// their entries together can take no more than the bytes left after those
// headers: entries beyond that are damage, and nothing is allocated for them.
struct Budget {
    std::uint64_t records;
    std::uint64_t entryBytes;

    // Counts one record of n entries; false when they do not fit.
    bool Admit(std::uint64_t n)
    {
        if (n * kItemSize > entryBytes)
            return false;
        entryBytes -= n * kItemSize;
        --records;
        return true;
    }
};

// Where a record's entries go: each record's in a block of its own, or all
// the file's in one shared block, which saves an allocation per record.
struct OwnBlocks {
    void Prepare(std::uint64_t, MemorySource&) {}
    void AddWhole(MemorySource&, Budget&, std::vector<TimingRecord>&) {}
    LapEntries Place(std::size_t n, MemorySource&)
    {
        LapEntries entries;
        entries.resize_for_overwrite(n);
        return entries;
    }
};

struct SharedBlock {
    // The most the shared block is given at once: bytes after the last
    // record count towards the bound and are never read, so that a file of
    // a few records and a gigabyte after them takes no gigabyte. Records
    // beyond it have blocks of their own.
    static constexpr std::uint64_t kMostShared = 32 << 20;

    std::shared_ptr<LapEntry> block;
    std::size_t used = 0, capacity = 0;
    bool full = false;

    // `entryBytes` bounds the entries of all records still to come; it is
    // exact for a file that ends with its last record.
    void Prepare(std::uint64_t entryBytes, FileSource& src)
    {
        capacity = static_cast<std::size_t>(std::min(entryBytes, kMostShared)) / kItemSize;
        if (capacity == 0)
            return;
        block = std::shared_ptr<LapEntry>(static_cast<LapEntry*>(::operator new(capacity * kItemSize)),
                                          [](LapEntry* p) { ::operator delete(p); });
        src.LandIn(reinterpret_cast<std::uint8_t*>(block.get()), capacity * kItemSize);
    }
    LapEntries Place(std::size_t n, FileSource& src)
    {
        // Once a record does not fit, every later one is read into its own
        // block, which the reader lands in from then on.
        full = full || n > capacity - used;
        if (full) {
            LapEntries entries;
            entries.resize_for_overwrite(n);
            src.LandIn(reinterpret_cast<std::uint8_t*>(entries.data()), n * kItemSize);
            return entries;
        }
        used += n;
        return LapEntries::Borrowing(block.get() + used - n, n);
    }

    // Every record that lies whole in what the reader holds and fits both
    // the budget and the block, at once. The walk's state stays in
    // registers: the byte copies could overwrite anything in memory as far
    // as the compiler knows, so a record at a time would store it and load
    // it back around each of them. The record that stops the walk is left
    // to the caller, which finds whether it is damage.
    void AddWhole(FileSource& src, Budget& budget, std::vector<TimingRecord>& records)
    {
        // Records are given room this many at a time, in memory still in
        // the cache when they are filled in.
        constexpr std::size_t kBatch = 256;
        if (full)
            return;
        const std::uint8_t* p = src.Held();
        const std::uint8_t* const end = src.HeldEnd();
        auto* const base = reinterpret_cast<std::uint8_t*>(block.get());
        std::uint8_t* out = base + used * kItemSize;
        std::uint64_t room = std::min<std::uint64_t>(budget.entryBytes, capacity * kItemSize - used * kItemSize);
        std::uint64_t left = budget.records;
        while (left != 0 && std::size_t(end - p) >= kBlockHeaderSize) {
            const std::size_t at = records.size();
            records.resize(at + std::size_t(std::min<std::uint64_t>(left, kBatch)));
            TimingRecord* next = records.data() + at;
            TimingRecord* const last = records.data() + records.size();
            for (; next != last && std::size_t(end - p) >= kBlockHeaderSize; ++next) {
                const std::uint64_t bytes = Le32(p) * std::uint64_t(kItemSize);
                if (bytes > room || bytes > std::size_t(end - p) - kBlockHeaderSize)
                    break;
                room -= bytes;
                std::memcpy(next->header.bytes.data(), p + 4, kItemSize);
                if (bytes != 0)
                    next->entries = LapEntries::Borrowing(reinterpret_cast<LapEntry*>(out), bytes / kItemSize);
                MoveBytes(out, p + kBlockHeaderSize, std::size_t(bytes));
                out += bytes;
                p += kBlockHeaderSize + bytes;
            }
            const std::size_t added = std::size_t(next - (records.data() + at));
            left -= added;
            if (next != last) {
                records.resize(at + added);
                break;
            }
        }
        budget.entryBytes -= std::uint64_t(out - (base + used * kItemSize));
        budget.records = left;
        used = std::size_t(out - base) / kItemSize;
        src.Handed(p, out);
    }
};

// What a parse makes of the records: copies the document keeps...
template <class Storage>
struct RecordSink {
    Storage storage;
    std::vector<TimingRecord> records;

    template <class Source>
    void Prepare(std::size_t count, std::uint64_t entryBytes, Source& src)
    {
        storage.Prepare(entryBytes, src);
        records.reserve(count);
    }
    template <class Source>
    void AddWhole(Source& src, Budget& budget)
    {
        storage.AddWhole(src, budget, records);
    }
    template <class Source>
    bool Add(const std::uint8_t* header, std::size_t n, Source& src)
    {
        TimingRecord& record = records.emplace_back();
        std::memcpy(record.header.bytes.data(), header, kItemSize);
        if (n == 0)
            return true;
        record.entries = storage.Place(n, src);
        return src.Read(record.entries.data(), n * kItemSize);
    }
};

// ...or handed to a visitor piece by piece, nothing kept.
struct VisitSink {
    RecordVisitor& visitor;

    template <class Source>
    void Prepare(std::size_t, std::uint64_t, Source&)
    {
    }
    template <class Source>
    void AddWhole(Source&, Budget&)
    {
    }
    template <class Source>
    bool Add(const std::uint8_t* header, std::size_t n, Source& src)
    {
        visitor.Record(header, n);
        const std::size_t most = std::max<std::size_t>(src.Capacity() / kItemSize, 1);
        while (n > 0) {
            const std::size_t count = std::min(n, most);
            const std::uint8_t* entries = src.Take(count * kItemSize);
            if (entries == nullptr)
                return false;
            visitor.Entries(entries, count);
            n -= count;
        }
        return true;
    }
};

// The format's rules, once for every source and sink.
template <class Source, class Sink>
LoadStatus Parse(Source& src, Sink& sink)
{
    if (src.Remaining() < kRecordFileHeaderSize)
        return LoadStatus::TooShort;
    // A file's length may cost nothing on disk (a sparse file) and honour
    // counts that would take all the memory there is.
    if (src.Remaining() > kMostRecordFileBytes)
        return LoadStatus::TooLarge;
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

    Budget budget{recordCount, src.Remaining() - recordCount * kBlockHeaderSize};
    sink.Prepare(static_cast<std::size_t>(recordCount), budget.entryBytes, src);
    while (budget.records != 0) {
        sink.AddWhole(src, budget);
        if (budget.records == 0)
            break;
        const std::uint8_t* block = src.Take(kBlockHeaderSize);
        if (block == nullptr)
            return src.ShortReadStatus();
        const std::uint64_t entryCount = Le32(block);
        if (!budget.Admit(entryCount))
            return LoadStatus::Damaged;
        if (!sink.Add(block + 4, static_cast<std::size_t>(entryCount), src))
            return src.ShortReadStatus();
    }
    // Bytes after the last record are not part of any record.
    return LoadStatus::Loaded;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

std::string SizeText(std::uint64_t bytes)
{
    struct Unit {
        std::uint64_t size;
        const char* name;
    };
    constexpr Unit kUnits[] = {{1000000000000, "TB"}, {1000000000, "GB"}, {1000000, "MB"}, {1000, "kB"}};
    char text[32];
    for (const Unit& unit : kUnits) {
        if (bytes >= unit.size) {
            const double value = double(bytes) / double(unit.size);
            std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, unit.name);
            return text;
        }
    }
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    return text;
}

LoadStatus ParseRecordFile(const std::uint8_t* data, std::size_t size, std::vector<TimingRecord>& out)
{
    MemorySource src{data, size};
    RecordSink<OwnBlocks> sink;
    const LoadStatus status = Parse(src, sink);
    if (status == LoadStatus::Loaded)
        out = std::move(sink.records);
    return status;
}

LoadStatus WalkRecordBytes(const std::uint8_t* data, std::size_t size, RecordVisitor& visitor)
{
    MemorySource src{data, size};
    VisitSink sink{visitor};
    return Parse(src, sink);
}

LoadStatus WalkRecordFile(std::FILE* file, std::uint64_t size, RecordVisitor& visitor)
{
    FileSource src(file, size);
    VisitSink sink{visitor};
    return Parse(src, sink);
}

LoadStatus ReadRecordFile(std::FILE* file, std::uint64_t size, RecordList& out)
{
    FileSource src(file, size);
    RecordSink<SharedBlock> sink;
    const LoadStatus status = Parse(src, sink);
    if (status == LoadStatus::Loaded)
        out.Assign(std::move(sink.records), std::move(sink.storage.block));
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

namespace {

// What a load that failed says, naming the file as `name`, `size` bytes.
std::string LoadFailure(LoadStatus status, const std::string& name, int readError, std::uint64_t size = 0)
{
    switch (status) {
    case LoadStatus::Loaded:
        break;
    case LoadStatus::CannotOpen:
    case LoadStatus::ReadFailed:
        return "Cannot read " + name + ": " + ErrnoText(readError ? readError : EIO) + ".";
    case LoadStatus::TooShort:
        return name + " is too short to be a record file.";
    case LoadStatus::NotRecordFile:
        return name + " is not a record file.";
    case LoadStatus::Damaged:
        return name + " is damaged: it ends before the records it announces.";
    case LoadStatus::TooLarge:
        return name + " is damaged: " + SizeText(size) + " is more than any record file holds.";
    }
    return {};
}

}  // namespace

namespace {

bool LoadRecordFileOrThrow(const std::string& path, RecordList& records, std::string& message);
bool LoadRecordStreamOrThrow(std::FILE* file, const std::string& name, RecordList& records, std::string& message);

}  // namespace

// A file may declare, and its length honour, more than the memory there is:
// a load that runs out of it fails as a load, and leaves `records` alone.
bool LoadRecordFile(const std::string& path, RecordList& records, std::string& message)
{
    try {
        return LoadRecordFileOrThrow(path, records, message);
    } catch (const std::bad_alloc&) {
        message = "Not enough memory to read " + Quoted(path) + ".";
        return false;
    }
}

bool LoadRecordStream(std::FILE* file, const std::string& name, RecordList& records, std::string& message)
{
    try {
        return LoadRecordStreamOrThrow(file, name, records, message);
    } catch (const std::bad_alloc&) {
        message = "Not enough memory to read " + name + ".";
        return false;
    }
}

namespace {

bool LoadRecordFileOrThrow(const std::string& path, RecordList& records, std::string& message)
{
    std::string reason;
    std::FILE* file = OpenFileForReading(path, reason);
    if (file == nullptr) {
        message = "Cannot open " + Quoted(path) + ": " + reason + ".";
        return false;
    }
    // The reader asks for large pieces, which the stream's own buffer would
    // only split in two.
    std::setvbuf(file, nullptr, _IONBF, 0);
    errno = 0;
    const std::int64_t size = FileSize(file);
    RecordList loaded;
    const LoadStatus status =
        size < 0 ? LoadStatus::ReadFailed : ReadRecordFile(file, static_cast<std::uint64_t>(size), loaded);
    const int readError = errno;
    std::fclose(file);

    if (status != LoadStatus::Loaded) {
        message = LoadFailure(status, Quoted(path), readError, size < 0 ? 0 : std::uint64_t(size));
        return false;
    }
    records = std::move(loaded);
    return true;
}

bool LoadRecordStreamOrThrow(std::FILE* file, const std::string& name, RecordList& records, std::string& message)
{
    std::vector<std::uint8_t> bytes;
    std::uint8_t piece[1 << 16];
    errno = 0;
    // No more than a record file can be: a stream may never end.
    for (std::size_t got; bytes.size() <= kMostRecordFileBytes && (got = std::fread(piece, 1, sizeof piece, file)) > 0;)
        bytes.insert(bytes.end(), piece, piece + got);
    if (std::ferror(file)) {
        message = LoadFailure(LoadStatus::ReadFailed, name, errno);
        return false;
    }
    if (bytes.size() > kMostRecordFileBytes) {
        message = name + " is damaged: it holds more than any record file, " + SizeText(kMostRecordFileBytes) + ".";
        return false;
    }
    std::vector<TimingRecord> loaded;
    const LoadStatus status = ParseRecordFile(bytes.data(), bytes.size(), loaded);
    if (status != LoadStatus::Loaded) {
        message = LoadFailure(status, name, 0);
        return false;
    }
    records.Assign(std::move(loaded));
    return true;
}

}  // namespace

bool SaveRecordFile(const std::string& path, const RecordList& records, std::string& message)
{
    std::string reason;
    bool opened = false;
    if (WriteAtomically(path, [&records](std::FILE* file) { return WriteRecordFile(file, records); }, reason, opened))
        return true;
    message = "Cannot save " + Quoted(path) + ": " + reason + ".";
    return false;
}

}  // namespace vt
