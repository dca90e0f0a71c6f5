#include "data/LibraryModel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "data/CsvReport.h"
#include "data/SavedRuns.h"

namespace vt {

namespace {

static_assert(LibraryRun::kStatistics == std::size(kRunsCsvStatistics) &&
                  kRunsCsvStatistics[LibraryRun::StopTime] == EntryKind::StopTime &&
                  kRunsCsvStatistics[LibraryRun::AverageTime] == EntryKind::AverageTime &&
                  kRunsCsvStatistics[LibraryRun::FastestTime] == EntryKind::FastestTime &&
                  kRunsCsvStatistics[LibraryRun::AverageSpeed] == EntryKind::AverageSpeed &&
                  kRunsCsvStatistics[LibraryRun::FastestSpeed] == EntryKind::FastestSpeed,
              "a run's statistics are the runs file's columns, in their order");

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The statistic an entry's kind is, or kStatistics.
constexpr std::array<std::uint8_t, 16> kStatisticOf = [] {
    std::array<std::uint8_t, 16> of{};
    of.fill(LibraryRun::kStatistics);
    for (std::uint8_t s = 0; s < LibraryRun::kStatistics; ++s)
        of[std::size_t(kRunsCsvStatistics[s])] = s;
    return of;
}();

void Prefetch(const void* at)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(at);
#else
    (void)at;
#endif
}

bool Has(const LibraryRun& run, LibraryRun::Statistic s) { return (run.has >> s & 1u) != 0; }

// Bytes 0 to 4, as SameRun compares items: files may hold anything in byte 5.
bool SameItem(const std::uint8_t* a, const std::uint8_t* b) { return std::memcmp(a, b, 5) == 0; }

// Whether two summaries agree on everything they keep of their runs, by
// SameRun's rule for each item. Runs with equal fingerprints (64 bits over
// every byte SameRun compares) that also agree on the header, the lap count
// and every statistic are taken for the same run: the summaries keep too
// little to compare all entries, and the files are not read again.
bool SameSummary(const LibraryRun& a, const LibraryRun& b)
{
    if (a.laps != b.laps || a.has != b.has || !SameItem(a.header.bytes.data(), b.header.bytes.data()))
        return false;
    for (std::uint8_t s = 0; s < LibraryRun::kStatistics; ++s) {
        if (Has(a, LibraryRun::Statistic(s)) &&
            !SameItem(a.statistics[s].bytes.data(), b.statistics[s].bytes.data()))
            return false;
    }
    return true;
}

// A file's own runs by their place in the model: each at its first place in
// the file. Sized once for the file, so that a run costs no allocation; not
// kept at all for a file whose runs all differ in their prints, since no
// run of it can then meet another.
class OwnRuns {
public:
    OwnRuns(std::size_t runs, bool printsMayRepeat)
    {
        if (!printsMayRepeat)
            return;
        std::size_t size = 16;
        while (size < runs * 2)
            size *= 2;
        m_slots.assign(size, {kNone, 0});
    }
    // The file's place of model run `id`, or kNone.
    std::uint32_t Find(std::uint32_t id) const
    {
        if (m_slots.empty())
            return kNone;
        for (std::size_t slot = Home(id);; slot = (slot + 1) & (m_slots.size() - 1)) {
            if (m_slots[slot].first == kNone)
                return kNone;
            if (m_slots[slot].first == id)
                return m_slots[slot].second;
        }
    }
    // False when `id` is already the file's.
    bool Add(std::uint32_t id, std::uint32_t place)
    {
        if (m_slots.empty())
            return true;
        std::size_t slot = Home(id);
        for (; m_slots[slot].first != kNone; slot = (slot + 1) & (m_slots.size() - 1)) {
            if (m_slots[slot].first == id)
                return false;
        }
        m_slots[slot] = {id, place};
        return true;
    }

private:
    std::size_t Home(std::uint32_t id) const
    {
        return std::size_t((std::uint64_t(id) * 0x9E3779B97F4A7C15ull) >> 32) & (m_slots.size() - 1);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_slots;
};

// The header's day as a number that sorts as the days do; 0 when its digits
// name no day of the calendar (the rule of IsoDateText).
std::uint32_t DayKey(const RecordHeader& h)
{
    const unsigned day = DigitPair(h.bytes[1]), month = h.bytes[2] & 0x0Fu, year = DigitPair(h.bytes[3]);
    const bool leap = year % 4 == 0;  // 2000 to 2099
    constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year > 99 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return 0;
    return (year * 16 + month) * 32 + day;
}

// WriteSpeedText writes dashes for these: a speed the timer did not know.
bool KnownSpeed(const LapEntry& e) { return (e.bytes[3] >> 4) < 10; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::vector<std::string> WordsOf(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += Lower(c);
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// Whatever `now` lets through, `before` let through: each of its words
// holds one of before's.
bool Narrows(const std::vector<std::string>& now, const std::vector<std::string>& before)
{
    return std::all_of(before.begin(), before.end(), [&](const std::string& old) {
        return std::any_of(now.begin(), now.end(),
                           [&](const std::string& word) { return word.find(old) != std::string::npos; });
    });
}

std::size_t NameAt(const std::string& path)
{
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string GroupedNumber(std::size_t value)
{
    std::string digits = std::to_string(value), text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

namespace {

// The kinds of entry that are statistics, a bit each.
constexpr std::uint32_t kStatisticKinds = [] {
    std::uint32_t kinds = 0;
    for (const EntryKind kind : kRunsCsvStatistics)
        kinds |= 1u << unsigned(kind);
    return kinds;
}();

// Bytes 0 to 4 of an entry in a file's bytes, as Compared gives them, in
// one load and not two: the three bytes before any entry there are its
// run's header at least.
std::uint64_t ComparedInFile(const std::uint8_t* entry)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t word;
        std::memcpy(&word, entry - 3, sizeof word);
        return word >> 24;
    } else {
        return RunPrinter::Compared(entry);
    }
}

// A run's summary and, for a run in a file's bytes (`kInFile`), its
// fingerprint in the same pass over its entries, so that each entry is
// read once.
template <bool kInFile>
LibraryRun SummaryOf(const RunBytes& run, std::uint32_t number, std::uint32_t file, std::uint64_t* print)
{
    [[maybe_unused]] RunPrinter printer(run.header, run.entryCount);
    LibraryRun summary;
    std::memcpy(summary.header.bytes.data(), run.header, sizeof summary.header);
    summary.number = number;
    summary.file = file;
    // Forward for the print, the laps and which kinds the run has, with no
    // branch on the kind (the timer's entries change it at every step) and
    // nothing stored; then back from the end, where the timer puts its
    // statistics, to the last entry of each statistic the run has.
    std::uint32_t kinds = 0, laps = 0;
    for (std::size_t i = 0; i < run.entryCount; ++i) {
        const std::uint8_t* entry = run.entries + i * sizeof(LapEntry);
        if constexpr (kInFile)
            printer.Item(ComparedInFile(entry));
        const unsigned kind = entry[0] & 0x0Fu;
        kinds |= 1u << kind;
        laps += (1u << unsigned(EntryKind::LapTime)) >> kind & 1u;
    }
    for (std::uint32_t wanted = kinds & kStatisticKinds, i = std::uint32_t(run.entryCount); wanted != 0;) {
        const std::uint8_t* entry = run.entries + std::size_t(--i) * sizeof(LapEntry);
        const unsigned kind = entry[0] & 0x0Fu;
        if ((wanted >> kind & 1u) == 0)
            continue;
        wanted &= ~(1u << kind);
        const std::uint8_t s = kStatisticOf[kind];
        std::memcpy(summary.statistics[s].bytes.data(), entry, sizeof(LapEntry));
        summary.has |= std::uint8_t(1u << s);
    }
    summary.laps = laps;
    if constexpr (kInFile)
        *print = printer.Print();
    return summary;
}

}  // namespace

LibraryRun SummarizeRun(const RunBytes& run, std::uint32_t number, std::uint32_t file)
{
    return SummaryOf<false>(run, number, file, nullptr);
}

LibraryRun SummarizeRun(const TimingRecord& run, std::uint32_t number, std::uint32_t file)
{
    return SummarizeRun(
        RunBytes{run.header.bytes.data(), reinterpret_cast<const std::uint8_t*>(run.entries.data()), run.entries.size()},
        number, file);
}

void LibraryFileRuns::Summarize(const std::uint8_t* bytes, const std::vector<RunSpan>& spans)
{
    const auto runAt = [&](std::size_t i) {
        const std::uint8_t* header = bytes + spans[i].at;
        return RunBytes{header, header + sizeof(RecordHeader), spans[i].entryCount};
    };
    m_summaries.resize(spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i)
        m_summaries[i].summary = SummaryOf<true>(runAt(i), std::uint32_t(i + 1), 0, &m_summaries[i].print);

    // The runs by print, only the first copy of each in the table: a later
    // copy meets its first there, and two runs that only hash alike meet
    // and are told apart.
    m_copies.clear();
    m_printsRepeat = false;
    if (spans.size() < 2)
        return;
    int bits = 4;
    while ((std::size_t(1) << bits) < spans.size() * 2)
        ++bits;
    std::vector<std::uint32_t> firsts(std::size_t(1) << bits, kNone);
    const std::size_t mask = firsts.size() - 1;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const std::uint64_t print = m_summaries[i].print;
        std::size_t slot = std::size_t(print >> (64 - bits));
        bool copy = false;
        for (; firsts[slot] != kNone; slot = (slot + 1) & mask) {
            const std::uint32_t first = firsts[slot];
            if (m_summaries[first].print != print)
                continue;
            m_printsRepeat = true;
            if (SameRun(runAt(first), runAt(i))) {
                m_copies.emplace_back(std::uint32_t(i), first);
                copy = true;
                break;
            }
        }
        if (!copy)
            firsts[slot] = std::uint32_t(i);
    }
}

std::size_t LibraryFileRuns::FirstCopy(std::size_t i) const
{
    const auto at = std::lower_bound(m_copies.begin(), m_copies.end(), std::pair<std::uint32_t, std::uint32_t>(std::uint32_t(i), 0));
    return at != m_copies.end() && at->first == i ? at->second : i;
}

void LibraryFileRuns::Clear()
{
    std::vector<Summarized>().swap(m_summaries);
    std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(m_copies);
    m_printsRepeat = false;
}

struct LibraryModel::Impl {
    // SetFile's work, for runs loaded or as read.
    template <class Runs>
    static void Take(LibraryModel& m, const std::string& path, const Runs& runs);

    // The fingerprint's top bits choose the slot: RunFingerprint spreads
    // every bit over them.
    static std::size_t Home(const LibraryModel& m, std::uint32_t top) { return top & (m.m_table.size() - 1); }
    static std::uint32_t Top(std::uint64_t print) { return std::uint32_t(print >> 32); }

    // Room for `more` runs: at most four fifths full, so that probes stay short.
    static void Reserve(LibraryModel& m, std::size_t more)
    {
        std::size_t size = std::max<std::size_t>(64, m.m_table.size());
        while ((m.m_tableUsed + more) * 5 > size * 4)
            size *= 2;
        if (size == m.m_table.size())
            return;
        std::vector<Slot> old(size, Slot{kNone, 0});
        old.swap(m.m_table);
        for (const Slot& slot : old) {
            if (slot.id != kNone)
                Put(m, slot);
        }
    }

    static void Put(LibraryModel& m, Slot put)
    {
        const std::size_t mask = m.m_table.size() - 1;
        std::size_t slot = Home(m, put.top);
        while (m.m_table[slot].id != kNone)
            slot = (slot + 1) & mask;
        m.m_table[slot] = put;
    }

    // Linear probing's deletion: the runs after the slot that would no longer
    // be found move back into it.
    static void Erase(LibraryModel& m, std::uint32_t id)
    {
        const std::size_t mask = m.m_table.size() - 1;
        std::size_t hole = Home(m, Top(m.Print(id)));
        while (m.m_table[hole].id != id)
            hole = (hole + 1) & mask;
        for (std::size_t next = (hole + 1) & mask; m.m_table[next].id != kNone; next = (next + 1) & mask) {
            const std::size_t home = Home(m, m.m_table[next].top);
            // Whether `home` lies cyclically in (hole, next]: then it stays.
            const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (!stays) {
                m.m_table[hole] = m.m_table[next];
                hole = next;
            }
        }
        m.m_table[hole].id = kNone;
        --m.m_tableUsed;
    }

    // `free` is the empty slot its lookup ended at: the table has had room
    // made for the file's runs, so it is where the run goes.
    static std::uint32_t NewRun(LibraryModel& m, const LibraryRun& summary, std::uint32_t file, std::uint64_t print,
                                std::size_t free)
    {
        std::uint32_t id;
        if (!m.m_freeRuns.empty()) {
            id = m.m_freeRuns.back();
            m.m_freeRuns.pop_back();
        } else {
            if (m.m_places == m.m_blocks.size() * kBlockRuns) {
                std::unique_ptr<RunBlock, BlockFree> block(static_cast<RunBlock*>(::operator new(sizeof(RunBlock))));
                m.m_blocks.push_back(std::move(block));
            }
            id = m.m_places++;
        }
        LibraryRun& run = m.Run(id);
        run = summary;
        run.file = file;
        m.Print(id) = print;
        m.m_table[free] = Slot{id, Top(print)};
        ++m.m_tableUsed;
        ++m.m_runCount;
        return id;
    }

    static void FreeRun(LibraryModel& m, std::uint32_t id)
    {
        Erase(m, id);
        m.Run(id).files = 0;
        m.m_freeRuns.push_back(id);
        --m.m_runCount;
    }

    static std::uint32_t FindFile(const LibraryModel& m, const std::string& path)
    {
        const auto at = std::lower_bound(m.m_byPath.begin(), m.m_byPath.end(), path,
                                         [&](std::uint32_t f, const std::string& p) { return m.m_files[f].path < p; });
        return at != m.m_byPath.end() && m.m_files[*at].path == path ? *at : kNone;
    }

    static std::uint32_t AddFile(LibraryModel& m, const std::string& path)
    {
        std::uint32_t f;
        if (!m.m_freeFiles.empty()) {
            f = m.m_freeFiles.back();
            m.m_freeFiles.pop_back();
        } else {
            f = std::uint32_t(m.m_files.size());
            m.m_files.emplace_back();
        }
        m.m_files[f].path = path;
        m.m_files[f].nameAt = std::uint32_t(NameAt(path));
        const auto at = std::lower_bound(m.m_byPath.begin(), m.m_byPath.end(), path,
                                         [&](std::uint32_t g, const std::string& p) { return m.m_files[g].path < p; });
        m.m_placesInOrder = m.m_placesInOrder && at == m.m_byPath.end();
        m.m_byPath.insert(at, f);
        m.m_ranksStale = true;
        return f;
    }

    // The runs `f` holds go from it; a run another file holds too passes to
    // the first of those by path. One pass over the runs and one over the
    // holders, however many runs the file held.
    static void DropRuns(LibraryModel& m, std::uint32_t f)
    {
        m.m_placesInOrder = false;  // places freed, runs passed on to other files
        for (const Holder& h : m.m_holders) {
            if (h.file == f)
                --m.Run(h.run).files;
        }
        std::erase_if(m.m_holders, [f](const Holder& h) { return h.file == f; });
        std::unordered_map<std::uint32_t, std::size_t> heir;  // run: its holder that becomes its first file
        for (std::uint32_t id = 0; id < m.m_places; ++id) {
            LibraryRun& run = m.Run(id);
            if (run.files == 0 || run.file != f)
                continue;
            if (run.files == 1)
                FreeRun(m, id);
            else
                heir.emplace(id, kNone);
        }
        if (heir.empty())
            return;
        for (std::size_t i = 0; i < m.m_holders.size(); ++i) {
            const auto it = heir.find(m.m_holders[i].run);
            if (it != heir.end() &&
                (it->second == kNone || m.m_files[m.m_holders[i].file].path < m.m_files[m.m_holders[it->second].file].path))
                it->second = i;
        }
        for (const auto& [id, i] : heir) {
            LibraryRun& run = m.Run(id);
            Holder& h = m.m_holders[i];
            run.file = h.file;
            run.number = h.number;
            --run.files;
            h.run = kNone;
        }
        std::erase_if(m.m_holders, [](const Holder& h) { return h.run == kNone; });
    }

    static std::uint64_t Value(const LibraryModel& m, const LibraryRun& run, LibraryColumn column)
    {
        auto time = [&](LibraryRun::Statistic s) -> std::uint64_t {
            return Has(run, s) ? TimeHundredths(run.statistics[s]) + 1 : 0;
        };
        switch (column) {
        case LibraryColumn::Date: return DayKey(run.header);
        case LibraryColumn::Run: return std::uint64_t(Kind(run.header) == EntryKind::HeaderMSP) << 32 | run.number;
        case LibraryColumn::Laps: return run.laps;
        case LibraryColumn::StopTime: return time(LibraryRun::StopTime);
        case LibraryColumn::FastestTime: return time(LibraryRun::FastestTime);
        case LibraryColumn::AverageSpeed: {
            // A speed the timer did not know shows dashes: after the empty
            // cells, before every speed.
            const LapEntry& e = run.statistics[LibraryRun::AverageSpeed];
            return !Has(run, LibraryRun::AverageSpeed) ? 0 : KnownSpeed(e) ? std::uint64_t(SpeedValue(e)) + 2 : 1;
        }
        case LibraryColumn::File: return m.m_files[run.file].nameRank;
        }
        return 0;
    }

    static void Rank(const LibraryModel& m)
    {
        const std::vector<File>& files = m.m_files;
        for (std::size_t r = 0; r < m.m_byPath.size(); ++r)
            files[m.m_byPath[r]].rank = std::uint32_t(r);
        std::vector<std::uint32_t> byName = m.m_byPath;
        std::stable_sort(byName.begin(), byName.end(), [&](std::uint32_t a, std::uint32_t b) {
            return std::string_view(files[a].path).substr(files[a].nameAt) <
                   std::string_view(files[b].path).substr(files[b].nameAt);
        });
        for (std::size_t r = 0; r < byName.size(); ++r)
            files[byName[r]].nameRank = std::uint32_t(r);
    }

    // Newest first, then by file path and place, where the runs' own places
    // are in that order already (m_placesInOrder, as a first reading leaves
    // them): the runs of each day counted, then dealt out newest day first,
    // in one pass over the runs and one over their days.
    static void OrderByDay(const LibraryModel& m, std::vector<std::uint32_t>& order)
    {
        constexpr std::size_t kDays = (99 * 16 + 12) * 32 + 31 + 1;  // DayKey's
        std::vector<std::uint16_t> days(m.m_places);
        std::vector<std::uint32_t> start(kDays + 1);  // of each day, once counted: newest first
        for (std::uint32_t id = 0; id < m.m_places; ++id) {
            const auto day = std::uint16_t(kDays - 1 - DayKey(m.Run(id).header));
            days[id] = day;
            ++start[day + 1];
        }
        for (std::size_t d = 1; d < start.size(); ++d)
            start[d] += start[d - 1];
        order.resize(m.m_places);
        for (std::uint32_t id = 0; id < m.m_places; ++id)
            order[start[days[id]]++] = id;
    }

    // Newest first, then by file path and place, as one word per run: the
    // day, the file's rank, the place and the run's own place side by side,
    // sorted a digit at a time (in three or four passes over the runs for a
    // library of 100,000, where comparing them took most of the time). False
    // when they do not fit in 64 bits, for a library of millions.
    static bool PackedOrder(const LibraryModel& m, std::vector<std::uint32_t>& order)
    {
        const int numberBits = int(std::bit_width(m.m_mostRuns)), rankBits = int(std::bit_width(m.m_files.size())),
                  idBits = int(std::bit_width(m.m_places));
        if (16 + rankBits + numberBits + idBits > 64)
            return false;
        std::vector<std::uint64_t> keys;
        keys.reserve(m.m_runCount);
        std::uint64_t varying = 0;  // the bits in which some keys differ
        for (std::uint32_t id = 0; id < m.m_places; ++id) {
            const LibraryRun& run = m.Run(id);
            if (run.files == 0)
                continue;
            const std::uint64_t key = (std::uint64_t(0xFFFFu - DayKey(run.header)) << rankBits | m.m_files[run.file].rank)
                                          << numberBits |
                                      run.number;
            keys.push_back(key << idBits | id);
            varying |= keys.back() ^ keys.front();
        }
        constexpr int kDigitBits = 11;
        constexpr std::size_t kDigits = std::size_t(1) << kDigitBits;
        std::vector<std::uint64_t> sorted(keys.size());
        for (int shift = idBits; shift < int(std::bit_width(varying)); shift += kDigitBits) {
            std::array<std::size_t, kDigits> at{};
            for (const std::uint64_t key : keys)
                ++at[(key >> shift) & (kDigits - 1)];
            std::size_t sum = 0;
            for (std::size_t& n : at)
                sum += std::exchange(n, sum);
            for (const std::uint64_t key : keys)
                sorted[at[(key >> shift) & (kDigits - 1)]++] = key;
            keys.swap(sorted);
        }
        const std::uint64_t idMask = (std::uint64_t(1) << idBits) - 1;
        order.resize(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
            order[i] = std::uint32_t(keys[i] & idMask);
        return true;
    }

    // Newest first, then by file path and place; then, for another column,
    // by its value with that order among equals.
    static void Sort(const LibraryModel& m)
    {
        if (m.m_ranksStale)
            Rank(m);
        m.m_ranksStale = false;
        struct Key {
            std::uint64_t first, second;
            std::uint32_t id;
        };
        auto less = [](const Key& a, const Key& b) { return a.first != b.first ? a.first < b.first : a.second < b.second; };
        std::vector<std::uint32_t> order;
        if (m.m_placesInOrder) {
            OrderByDay(m, order);
        } else if (!PackedOrder(m, order)) {
            std::vector<Key> keys;
            keys.reserve(m.m_runCount);
            for (std::uint32_t id = 0; id < m.m_places; ++id) {
                const LibraryRun& run = m.Run(id);
                if (run.files != 0)
                    keys.push_back({std::uint64_t(~DayKey(run.header)) << 32 | m.m_files[run.file].rank, run.number, id});
            }
            std::sort(keys.begin(), keys.end(), less);
            order.resize(keys.size());
            for (std::size_t i = 0; i < keys.size(); ++i)
                order[i] = keys[i].id;
        }
        if (m.m_sortColumn != LibraryColumn::Date || m.m_ascending) {
            const std::uint64_t flip = m.m_ascending ? 0 : ~std::uint64_t(0);
            std::vector<Key> keys(order.size());
            for (std::size_t i = 0; i < order.size(); ++i)
                keys[i] = {Value(m, m.Run(order[i]), m.m_sortColumn) ^ flip, i, order[i]};
            std::sort(keys.begin(), keys.end(), less);
            for (std::size_t i = 0; i < keys.size(); ++i)
                order[i] = keys[i].id;
        }
        m.m_order.swap(order);
    }

    // A cell's text, appended; the filter reads the same texts the window shows.
    static void AppendCell(const LibraryModel& m, std::string& out, const LibraryRun& run, LibraryColumn column)
    {
        char text[kMaxTextSize];
        switch (column) {
        case LibraryColumn::Date: out.append(text, WriteDateText(text, run.header)); return;
        case LibraryColumn::Run: out += ListedRecordName(run.header, run.number); return;
        case LibraryColumn::Laps: out.append(text, WriteDecimal(text, run.laps)); return;
        case LibraryColumn::StopTime:
            if (Has(run, LibraryRun::StopTime))
                out.append(text, WriteTimeText(text, run.statistics[LibraryRun::StopTime]));
            return;
        case LibraryColumn::FastestTime:
            if (Has(run, LibraryRun::FastestTime))
                out.append(text, WriteTimeText(text, run.statistics[LibraryRun::FastestTime]));
            return;
        case LibraryColumn::AverageSpeed:
            if (Has(run, LibraryRun::AverageSpeed))
                out.append(text, WriteSpeedText(text, run.statistics[LibraryRun::AverageSpeed]));
            return;
        case LibraryColumn::File: {
            const File& file = m.m_files[run.file];
            out.append(file.path, file.nameAt);
            if (run.files > 1) {
                out += " and ";
                out.append(text, WriteDecimal(text, run.files - 1));
                out += " more";
            }
            return;
        }
        }
    }

    // `text` is a buffer the caller reuses from row to row.
    static bool Matches(const LibraryModel& m, const LibraryRun& run, std::string& text)
    {
        text.clear();
        for (std::size_t c = 0; c < kLibraryColumnCount; ++c) {
            AppendCell(m, text, run, LibraryColumn(c));
            // No word holds a line's end, so none matches across two cells.
            text += '\n';
        }
        for (char& c : text)
            c = Lower(c);
        return std::all_of(m.m_words.begin(), m.m_words.end(),
                           [&](const std::string& word) { return text.find(word) != std::string::npos; });
    }

    // The rows of `from` the filter lets through, in its order.
    static void Filter(const LibraryModel& m, const std::vector<std::uint32_t>& from)
    {
        std::vector<std::uint32_t> rows;
        std::string text;
        for (std::uint32_t id : from) {
            if (Matches(m, m.Run(id), text))
                rows.push_back(id);
        }
        rows.shrink_to_fit();
        m.m_rows.swap(rows);
    }
};

const std::vector<std::uint32_t>& LibraryModel::Shown() const
{
    if (m_orderStale) {
        Impl::Sort(*this);
        m_orderStale = false;
        m_rowsStale = true;
    }
    if (m_words.empty())
        return m_order;
    if (m_rowsStale)
        Impl::Filter(*this, m_order);
    m_rowsStale = false;
    return m_rows;
}

template <class Runs>
void LibraryModel::Impl::Take(LibraryModel& m, const std::string& path, const Runs& runs)
{
    std::uint32_t f = FindFile(m, path);
    if (f == kNone)
        f = AddFile(m, path);
    else
        DropRuns(m, f);
    m.m_orderStale = true;

    // The runs this file holds, each at its first place in it. Two of its own
    // runs are compared whole, by SameRun; a run of another file by its
    // summary (see SameSummary).
    OwnRuns here(runs.Count(), runs.PrintsMayRepeat());
    // The table grows once for the file, not while its runs go in, so that
    // the slots of the runs ahead can be fetched while one is looked up: the
    // table is larger than the caches, and each lookup is a miss.
    Reserve(m, runs.Count());
    m.m_mostRuns = std::max(m.m_mostRuns, std::uint32_t(std::min<std::size_t>(runs.Count(), kNone)));
    constexpr std::size_t kAhead = 8;
    if constexpr (Runs::kPrintsKnown) {
        for (std::size_t i = 0; i < std::min(kAhead, runs.Count()); ++i)
            Prefetch(&m.m_table[Home(m, Top(runs.Print(i)))]);
    }
    LibraryRun made;  // a loaded run's summary; those read are made already
    for (std::size_t i = 0; i < runs.Count(); ++i) {
        if constexpr (Runs::kPrintsKnown) {
            if (i + kAhead < runs.Count())
                Prefetch(&m.m_table[Home(m, Top(runs.Print(i + kAhead)))]);
        }
        const std::uint64_t print = runs.Print(i);
        const LibraryRun& summary = runs.Summary(i, made);
        std::uint32_t found = kNone;
        std::size_t slot = Home(m, Top(print));
        {
            const std::size_t mask = m.m_table.size() - 1;
            const std::uint32_t top = Top(print);
            for (; m.m_table[slot].id != kNone; slot = (slot + 1) & mask) {
                const std::uint32_t id = m.m_table[slot].id;
                if (m.m_table[slot].top != top || m.Print(id) != print)
                    continue;
                const std::uint32_t own = here.Find(id);
                if (own != kNone ? runs.Same(own, i) : SameSummary(m.Run(id), summary)) {
                    found = id;
                    break;
                }
            }
        }
        if (found == kNone) {
            here.Add(NewRun(m, summary, f, print, slot), std::uint32_t(i));
            continue;
        }
        if (!here.Add(found, std::uint32_t(i)))
            continue;  // an earlier place of this file holds it
        LibraryRun& held = m.Run(found);
        ++held.files;
        if (path < m.m_files[held.file].path) {
            m.m_holders.push_back({found, held.file, held.number});
            held.file = f;
            held.number = summary.number;
        } else {
            m.m_holders.push_back({found, f, summary.number});
        }
    }
}

namespace {

// A file's runs as SetFile takes them, loaded or as read.
struct LoadedRuns {
    static constexpr bool kPrintsKnown = false;  // each is made when asked for
    const RecordList& runs;
    std::size_t Count() const { return runs.Count(); }
    std::uint64_t Print(std::size_t i) const { return RunFingerprint(runs.At(i)); }
    const LibraryRun& Summary(std::size_t i, LibraryRun& made) const
    {
        made = SummarizeRun(runs.At(i), std::uint32_t(i + 1), 0);
        return made;
    }
    bool Same(std::size_t i, std::size_t j) const { return SameRun(runs.At(i), runs.At(j)); }
    bool PrintsMayRepeat() const { return true; }
};

struct ReadRuns {
    static constexpr bool kPrintsKnown = true;
    const LibraryFileRuns& runs;
    std::size_t Count() const { return runs.Count(); }
    std::uint64_t Print(std::size_t i) const { return runs.Print(i); }
    const LibraryRun& Summary(std::size_t i, LibraryRun&) const { return runs.Summary(i); }
    bool Same(std::size_t i, std::size_t j) const { return runs.FirstCopy(i) == runs.FirstCopy(j); }
    bool PrintsMayRepeat() const { return runs.PrintsRepeat(); }
};

}  // namespace

void LibraryModel::SetFile(const std::string& path, const RecordList& runs) { Impl::Take(*this, path, LoadedRuns{runs}); }

void LibraryModel::SetFile(const std::string& path, const LibraryFileRuns& runs) { Impl::Take(*this, path, ReadRuns{runs}); }

void LibraryModel::RemoveFile(const std::string& path)
{
    const std::uint32_t f = Impl::FindFile(*this, path);
    if (f == kNone)
        return;
    Impl::DropRuns(*this, f);
    m_byPath.erase(std::find(m_byPath.begin(), m_byPath.end(), f));
    std::string().swap(m_files[f].path);
    m_freeFiles.push_back(f);
    m_ranksStale = true;
    m_orderStale = true;
}

void LibraryModel::Clear()
{
    LibraryModel empty;
    empty.m_sortColumn = m_sortColumn;
    empty.m_ascending = m_ascending;
    empty.m_filter = std::move(m_filter);
    empty.m_words = std::move(m_words);
    *this = std::move(empty);
}

std::size_t LibraryModel::FileCount() const { return m_byPath.size(); }
std::size_t LibraryModel::RunCount() const { return m_runCount; }
std::size_t LibraryModel::RowCount() const { return Shown().size(); }
const LibraryRun& LibraryModel::RowRun(std::size_t row) const { return Run(Shown().at(row)); }

std::string LibraryModel::CellText(std::size_t row, LibraryColumn column) const
{
    std::string text;
    Impl::AppendCell(*this, text, RowRun(row), column);
    return text;
}

std::vector<std::string> LibraryModel::FilesOf(std::size_t row) const
{
    const std::uint32_t id = Shown().at(row);
    std::vector<std::string> paths{m_files[Run(id).file].path};
    for (const Holder& h : m_holders) {
        if (h.run == id)
            paths.push_back(m_files[h.file].path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string LibraryModel::PathOf(std::size_t row) const { return m_files[RowRun(row).file].path; }
std::size_t LibraryModel::PlaceOf(std::size_t row) const { return RowRun(row).number - 1; }

void LibraryModel::SortBy(LibraryColumn column, bool ascending)
{
    if (column == m_sortColumn && ascending == m_ascending)
        return;
    m_sortColumn = column;
    m_ascending = ascending;
    m_orderStale = true;
}

LibraryColumn LibraryModel::SortColumn() const { return m_sortColumn; }
bool LibraryModel::SortAscending() const { return m_ascending; }

void LibraryModel::SetFilter(std::string_view words)
{
    std::vector<std::string> now = WordsOf(words);
    m_filter = std::string(words);
    if (now == m_words)
        return;
    // A key typed onto a word only narrows the rows shown: they are filtered
    // again, not every run.
    const bool narrows = !m_words.empty() && !m_orderStale && !m_rowsStale && Narrows(now, m_words);
    m_words = std::move(now);
    if (m_words.empty()) {
        std::vector<std::uint32_t>().swap(m_rows);
    } else if (narrows) {
        const std::vector<std::uint32_t> from = std::move(m_rows);
        Impl::Filter(*this, from);
    } else {
        m_rowsStale = true;
    }
}

const std::string& LibraryModel::Filter() const { return m_filter; }

std::size_t LibraryModel::FindRow(std::size_t from, std::string_view prefix) const
{
    const std::size_t rows = RowCount();
    if (rows == 0 || prefix.empty())
        return rows;
    std::string text;
    for (std::size_t n = 0; n < rows; ++n) {
        const std::size_t row = (from + n) % rows;
        text.clear();
        Impl::AppendCell(*this, text, RowRun(row), m_sortColumn);
        if (text.size() >= prefix.size() &&
            std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) { return Lower(a) == Lower(b); }))
            return row;
    }
    return rows;
}

std::string LibraryModel::CountText() const
{
    const std::size_t shown = RowCount();
    const std::string all = GroupedNumber(m_runCount) + (m_runCount == 1 ? " run" : " runs");
    return shown == m_runCount ? all : GroupedNumber(shown) + " of " + all;
}

std::string LibraryModel::RowsCsv() const
{
    std::string out(kRunsCsvHeading, std::strlen(kRunsCsvHeading) - 2);
    out += ",File\r\n";
    for (std::uint32_t id : Shown()) {
        const LibraryRun& run = Run(id);
        RunsCsvStatistics statistics{};
        for (std::uint8_t s = 0; s < LibraryRun::kStatistics; ++s)
            statistics[s] = Has(run, LibraryRun::Statistic(s)) ? &run.statistics[s] : nullptr;
        if (!AppendRunsCsvCells(out, run.header, run.number, run.laps, statistics))
            continue;
        out += ',';
        AppendCsvField(out, m_files[run.file].path);
        out += "\r\n";
    }
    return out;
}

std::string LibraryModel::RowsText() const
{
    std::string out;
    for (std::uint32_t id : Shown()) {
        for (std::size_t c = 0; c < kLibraryColumnCount; ++c) {
            if (c > 0)
                out += '\t';
            Impl::AppendCell(*this, out, Run(id), LibraryColumn(c));
        }
        out += '\n';
    }
    return out;
}

RunCandidates LibraryModel::CandidatesOf(const RecordList& runs) const
{
    RunCandidates candidates;
    candidates.places.resize(runs.Count());
    if (m_table.empty())
        return candidates;
    // A file's place in the answer, given once however many runs it holds.
    std::unordered_map<std::uint32_t, std::uint32_t> named;
    const auto place = [&](std::uint32_t f, std::uint32_t number) {
        const auto [it, added] = named.emplace(f, std::uint32_t(candidates.files.size()));
        if (added)
            candidates.files.push_back(m_files[f].path);
        return RunPlace{it->second, number - 1};
    };
    // The runs asked about by print: copies share one look.
    std::unordered_map<std::uint64_t, std::size_t> firstOfPrint;
    std::vector<std::size_t> first(runs.Count());
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> wanted;  // a model run: the runs asked that may be it
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t i = 0; i < runs.Count(); ++i) {
        const std::uint64_t print = RunFingerprint(runs.At(i));
        const auto [it, added] = firstOfPrint.emplace(print, i);
        first[i] = it->second;
        if (!added)
            continue;
        const std::uint32_t top = Impl::Top(print);
        for (std::size_t slot = Impl::Home(*this, top); m_table[slot].id != kNone; slot = (slot + 1) & mask) {
            const std::uint32_t id = m_table[slot].id;
            if (m_table[slot].top != top || Print(id) != print)
                continue;
            candidates.places[i].push_back(place(Run(id).file, Run(id).number));
            if (Run(id).files > 1)
                wanted[id].push_back(i);
        }
    }
    if (!wanted.empty()) {
        for (const Holder& h : m_holders) {
            const auto it = wanted.find(h.run);
            if (it == wanted.end())
                continue;
            for (const std::size_t i : it->second)
                candidates.places[i].push_back(place(h.file, h.number));
        }
    }
    for (std::size_t i = 0; i < runs.Count(); ++i) {
        if (first[i] != i)
            candidates.places[i] = candidates.places[first[i]];
    }
    return candidates;
}

std::size_t LibraryModel::MemoryUsed() const
{
    std::size_t bytes = sizeof(*this) + m_files.capacity() * sizeof(File) +
                        (m_byPath.capacity() + m_freeFiles.capacity()) * sizeof(std::uint32_t) +
                        m_blocks.capacity() * sizeof(m_blocks[0]) + m_blocks.size() * sizeof(RunBlock) +
                        m_freeRuns.capacity() * sizeof(std::uint32_t) + m_holders.capacity() * sizeof(Holder) +
                        m_table.capacity() * sizeof(Slot) +
                        (m_order.capacity() + m_rows.capacity()) * sizeof(std::uint32_t) +
                        m_filter.capacity();
    for (const File& file : m_files)
        bytes += file.path.capacity();
    for (const std::string& word : m_words)
        bytes += sizeof(word) + word.capacity();
    return bytes;
}

}  // namespace vt
