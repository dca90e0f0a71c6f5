#include "data/LibraryReader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "data/FileSystem.h"
#include "data/RecordFile.h"
#include "data/SavedRuns.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// A path as the library keeps it: one spelling per file (on Windows both
// slashes are taken, and one is kept), so that a file found in a folder and
// the same file named by a save are one.
fs::path PathFromUtf8(const std::string& text)
{
    return fs::path(std::u8string(text.begin(), text.end())).lexically_normal();
}

std::string Utf8Of(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Whether a path is spelt as the library keeps it already, as the listing's
// paths are: spelling each again through std::filesystem took longer than
// reading its file. Errs on the side of no, where the long way is taken.
bool IsKeptSpelling(std::string_view path)
{
#ifdef _WIN32
    // The long way turns "/" into "\" and reads the bytes as UTF-8; a drive
    // is taken only as "C:\".
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c == '/' || c >= 0x80 || (c == ':' && (i != 1 || path.size() < 3 || path[2] != '\\')))
            return false;
    }
    constexpr char kSeparator = '\\';
#else
    constexpr char kSeparator = '/';
#endif
    // No empty element but a root's, and no "." or "..".
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find(kSeparator, start);
        const std::string_view element = path.substr(start, end - start);
        if ((element.empty() && (start != 0 || end == std::string_view::npos)) || element == "." || element == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

std::string KeptSpelling(const std::string& path) { return IsKeptSpelling(path) ? path : Utf8Of(PathFromUtf8(path)); }


// Where each run lies in the bytes of a file read whole, or, for a larger
// file walked in pieces, each run's bytes copied after the last.
class RunPlaces : public RecordVisitor {
public:
    RunPlaces(std::vector<RunSpan>& spans, const std::uint8_t* whole, std::vector<std::uint8_t>* copies)
        : m_spans(spans), m_whole(whole), m_copies(copies)
    {
    }
    void Record(const std::uint8_t* header, std::size_t entryCount) override
    {
        if (m_copies == nullptr) {
            m_spans.push_back({std::size_t(header - m_whole), entryCount});
            return;
        }
        m_spans.push_back({m_copies->size(), entryCount});
        m_copies->insert(m_copies->end(), header, header + sizeof(RecordHeader));
    }
    void Entries(const std::uint8_t* entries, std::size_t count) override
    {
        if (m_copies != nullptr)
            m_copies->insert(m_copies->end(), entries, entries + count * sizeof(LapEntry));
    }

private:
    std::vector<RunSpan>& m_spans;
    const std::uint8_t* m_whole;
    std::vector<std::uint8_t>* m_copies;
};

// Files of the usual size are read whole and walked in place; a larger one
// in pieces, so that its memory is never more than its runs.
constexpr std::uint64_t kMostReadWhole = 1 << 20;

}  // namespace

LoadStatus LibraryFileReader::ReadRuns(ReadOnlyFile& file, LibraryFileRuns& runs)
{
    const std::uint64_t size = file.Stamp().size;
    m_spans.clear();
    if (size > kMostReadWhole) {
        std::FILE* stream = file.Stream();
        if (stream == nullptr)
            return LoadStatus::CannotOpen;
        std::vector<std::uint8_t> copies;
        RunPlaces places(m_spans, nullptr, &copies);
        const LoadStatus status = WalkRecordFile(stream, size, places);
        if (status == LoadStatus::Loaded)
            runs.Summarize(copies.data(), m_spans);
        return status;
    }
    // Read into memory no one fills first, and kept for the next file.
    if (m_room < size) {
        const std::size_t room = std::max<std::size_t>(std::size_t(size), std::min<std::size_t>(m_room * 2, kMostReadWhole));
        m_bytes.reset();
        m_room = 0;
        m_bytes = std::make_unique_for_overwrite<std::uint8_t[]>(room);
        m_room = room;
    }
    const std::int64_t got = file.Read(m_bytes.get(), std::size_t(size));
    if (got < 0)
        return LoadStatus::ReadFailed;
    RunPlaces places(m_spans, m_bytes.get(), nullptr);
    const LoadStatus status = WalkRecordBytes(m_bytes.get(), std::size_t(got), places);
    if (status == LoadStatus::Loaded)
        runs.Summarize(m_bytes.get(), m_spans);
    // A file that ended before its length said (it changed while being
    // read) is damaged, as the stream's walk finds it.
    return status == LoadStatus::TooShort && std::uint64_t(got) < size ? LoadStatus::Damaged : status;
}

LibraryFileNews LibraryFileReader::Read(const std::string& given)
{
    LibraryFileNews news;
    news.path = KeptSpelling(given);
    ReadOnlyFile file;
    switch (file.Open(news.path)) {
    case ReadOnlyFile::Opened::File: break;
    case ReadOnlyFile::Opened::NotAFile: news.gone = true; return news;
    case ReadOnlyFile::Opened::Failed: {
        // Asked only now, so that a file that opens costs no call more: one
        // there that would not open is turned away, one not there is gone.
        FileStamp stamp;
        if (RegularFileStamp(news.path, stamp))
            news.skipped = "unreadable";
        else
            news.gone = true;
        return news;
    }
    }
    LoadStatus status;
    try {
        status = ReadRuns(file, news.runs);
    } catch (const std::bad_alloc&) {
        status = LoadStatus::TooLarge;
    }
    switch (status) {
    case LoadStatus::Loaded: break;
    case LoadStatus::CannotOpen:
    case LoadStatus::ReadFailed: news.skipped = "unreadable"; break;
    case LoadStatus::TooShort:
    case LoadStatus::NotRecordFile: news.skipped = "not a record file"; break;
    case LoadStatus::Damaged: news.skipped = "damaged"; break;
    case LoadStatus::TooLarge: news.skipped = "too large"; break;
    }
    if (!news.skipped.empty())
        news.runs.Clear();
    return news;
}

LibraryFileNews ReadLibraryFile(const std::string& path) { return LibraryFileReader().Read(path); }

RecordFileListing LibraryFiles(const std::vector<std::string>& folders)
{
    RecordFileListing listing = ListRecordFiles(folders);
    // In the one spelling the library keeps, as a save's path gets it too.
    // Spelt so already (the folders named plainly), they are in order and
    // each once.
    if (std::all_of(listing.files.begin(), listing.files.end(), [](const std::string& path) { return IsKeptSpelling(path); }))
        return listing;
    std::set<std::string> files;
    for (const std::string& path : listing.files)
        files.insert(KeptSpelling(path));
    listing.files.assign(files.begin(), files.end());
    return listing;
}

std::string SkippedFilesText(const std::vector<std::string>& whys, std::size_t notFiles, std::size_t unreadableFolders)
{
    SavedRunIndex::Counts counts;
    counts.notFiles = notFiles;
    counts.unreadableFolders = unreadableFolders;
    for (const std::string& why : whys) {
        if (why == "damaged")
            ++counts.damaged;
        else if (why == "too large")
            ++counts.tooLarge;
        else if (why == "unreadable")
            ++counts.unreadable;
        else
            ++counts.notRecordFiles;
    }
    return SkippedText(counts);
}

std::string LibraryReadingText(std::size_t done, std::size_t total)
{
    return "Reading " + GroupedNumber(done) + " of " + GroupedNumber(total) + " files\xE2\x80\xA6";
}

std::string LibrarySkippedText(std::size_t files)
{
    if (files == 0)
        return std::string();
    return GroupedNumber(files) + (files == 1 ? " file skipped" : " files skipped");
}

struct LibraryReader::Shared {
    std::mutex mutex;
    std::condition_variable asked;
    // The folders to read anew (a newer request replaces an older one), and
    // single files to read again, in the order asked.
    std::optional<std::vector<std::string>> folders;
    std::deque<std::string> files;
    LibraryNews news;
    bool woken = false;  // a wake is out that the owner has not taken yet
    std::atomic<bool> stopped{false};
    std::atomic<std::size_t> filesRead{0};
    std::mutex wakeMutex;
    Wake wake;
};

namespace {

using Shared = LibraryReader::Shared;

// How far a reading of the folders is.
struct Progress {
    std::size_t done = 0, total = 0;
    bool finished = false;
    const RecordFileListing* listing = nullptr;  // when just listed
};

// Hands what was read over, with how far the folders' reading is (none for
// single files); wakes the owner once for all that piles up before it takes it.
void Hand(const std::shared_ptr<Shared>& shared, std::vector<LibraryFileNews> files, std::optional<Progress> progress,
          std::vector<std::string> folders = {})
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->stopped)
            return;
        for (LibraryFileNews& file : files)
            shared->news.files.push_back(std::move(file));
        for (std::string& folder : folders)
            shared->news.folders.push_back(std::move(folder));
        if (progress) {
            shared->news.done = progress->done;
            shared->news.total = progress->total;
            shared->news.finished = shared->news.finished || progress->finished;
            if (progress->listing != nullptr) {
                shared->news.listed = true;
                shared->news.notFiles = progress->listing->notFiles;
                shared->news.unreadableFolders = progress->listing->unreadableFolders;
            }
        }
        wake = !shared->woken;
        shared->woken = true;
    }
    if (!wake)
        return;
    std::lock_guard<std::mutex> lock(shared->wakeMutex);
    if (!shared->stopped)
        shared->wake();
}

LibraryFileNews Read(Shared& shared, LibraryFileReader& reader, const std::string& path)
{
    LibraryFileNews news = reader.Read(path);
    if (!news.gone)
        ++shared.filesRead;
    return news;
}

// What a path a change was seen at holds now. A folder made or moved into a
// library folder brings files no notice may name (they came before its own
// watch did); a folder gone or moved away takes the files known in it.
// The folders walked for it go into `folders`.
std::vector<LibraryFileNews> ReadNamed(Shared& shared, LibraryFileReader& reader, const std::string& given,
                                       const std::set<std::string>& known, std::vector<std::string>& folders)
{
    std::vector<LibraryFileNews> read;
    const fs::path path = PathFromUtf8(given);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_directory(status)) {
        RecordFileListing listing = LibraryFiles({Utf8Of(path)});
        for (const std::string& file : listing.files)
            read.push_back(Read(shared, reader, file));
        folders = std::move(listing.folders);
        return read;
    }
    // Another file (a text, a save's temporary file) is nothing the library
    // reads or turns away.
    if (IsRecordFileName(given)) {
        read.push_back(Read(shared, reader, given));
        if (!read.back().gone)
            return read;
    }
    if (fs::exists(status))
        return read;
    const std::string inside = Utf8Of(path / "");
    for (auto it = known.lower_bound(inside); it != known.end() && it->compare(0, inside.size(), inside) == 0; ++it) {
        LibraryFileNews gone;
        gone.path = *it;
        gone.gone = true;
        read.push_back(std::move(gone));
    }
    return read;
}

// A folders' reading, its files read by a few threads at once: each takes
// the next file by path, no more than kAhead past the first not handed over
// yet, and the reader's own thread hands them over in that order. The order
// and the model are as one thread's reading left them; the files come
// sooner, as each thread's file is opened, read and summarised while the
// others wait on theirs.
struct FolderReading {
    static constexpr std::size_t kAhead = 64;
    explicit FolderReading(std::vector<std::string> files) : paths(std::move(files)), read(kAhead) {}

    const std::vector<std::string> paths;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;    // the next file to take
    std::size_t handed = 0;  // files handed over
    std::vector<std::optional<LibraryFileNews>> read;  // by place, modulo kAhead: read and not handed over
    bool over = false;       // replaced or stopped: no more files are taken
};

// Reads the file at `place`, taken, and puts it where the reader's thread
// finds it.
void ReadTaken(Shared& shared, FolderReading& reading, LibraryFileReader& reader, std::size_t place)
{
    LibraryFileNews news = Read(shared, reader, reading.paths[place]);
    {
        std::lock_guard<std::mutex> lock(reading.mutex);
        reading.read[place % FolderReading::kAhead] = std::move(news);
    }
    reading.changed.notify_all();
}

// A helping thread's part: the next file not taken, while there is one.
void Help(const std::shared_ptr<Shared>& shared, const std::shared_ptr<FolderReading>& reading)
{
    LibraryFileReader reader;
    while (!shared->stopped) {
        std::size_t place;
        {
            std::unique_lock<std::mutex> lock(reading->mutex);
            reading->changed.wait(lock, [&] {
                return reading->over || reading->next == reading->paths.size() ||
                       reading->next < reading->handed + FolderReading::kAhead;
            });
            if (reading->over || reading->next == reading->paths.size())
                return;
            place = reading->next++;
        }
        ReadTaken(*shared, *reading, reader, place);
    }
}

// The files of a folders' reading, handed over a few at a time, so that the
// rows appear as the files are read and the owner is not woken for every
// one. A reading replaced by another, or a reader stopped, hands over no
// more. The helping threads are detached, as the reader's own is: a file on
// a stalled drive holds up no thread but its own, and the reading it is in.
void ReadInOrder(const std::shared_ptr<Shared>& shared, LibraryFileReader& reader, std::vector<std::string> files)
{
    const std::size_t total = files.size();
    const auto reading = std::make_shared<FolderReading>(std::move(files));
    const std::size_t helpers = total < 8 ? 0 : std::min<std::size_t>(3, std::thread::hardware_concurrency() / 2);
    for (std::size_t h = 0; h < helpers; ++h) {
        try {
            std::thread(Help, shared, reading).detach();
        } catch (const std::system_error&) {
            break;  // the threads there are read it, this one at least
        }
    }
    std::vector<LibraryFileNews> batch;
    std::size_t done = 0;
    while (done < total) {
        bool replaced;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            replaced = shared->folders.has_value();
        }
        if (shared->stopped || replaced) {
            {
                std::lock_guard<std::mutex> lock(reading->mutex);
                reading->over = true;
            }
            reading->changed.notify_all();
            return;
        }
        // What has been read, in order; else a file of its own to read, and
        // when the others have every one, a wait for the first of them.
        std::optional<std::size_t> own;
        bool handed = false;
        {
            std::unique_lock<std::mutex> lock(reading->mutex);
            const auto first = [&]() -> std::optional<LibraryFileNews>& {
                return reading->read[reading->handed % FolderReading::kAhead];
            };
            while (first()) {
                batch.push_back(std::move(*first()));
                first().reset();
                ++reading->handed;
                ++done;
                handed = true;
            }
            if (!handed && reading->next < total && reading->next < reading->handed + FolderReading::kAhead)
                own = reading->next++;
            else if (!handed)
                reading->changed.wait(lock, [&] { return first().has_value(); });
        }
        if (handed)
            reading->changed.notify_all();  // room ahead again
        if (own)
            ReadTaken(*shared, *reading, reader, *own);
        if (batch.size() >= 16 && done < total)
            Hand(shared, std::exchange(batch, {}), Progress{done, total, false});
    }
    Hand(shared, std::move(batch), Progress{done, total, true});
}

void Work(const std::shared_ptr<Shared>& shared)
{
    std::set<std::string> known;  // the files the owner has been told of, by path
    LibraryFileReader reader;
    for (;;) {
        std::optional<std::vector<std::string>> folders;
        std::string file;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->asked.wait(lock, [&] { return shared->stopped || shared->folders || !shared->files.empty(); });
            if (shared->stopped)
                return;
            if (shared->folders) {
                folders = std::move(shared->folders);
                shared->folders.reset();
            } else {
                file = std::move(shared->files.front());
                shared->files.pop_front();
            }
        }
        if (!folders) {
            std::vector<std::string> walked;
            std::vector<LibraryFileNews> read = ReadNamed(*shared, reader, file, known, walked);
            for (const LibraryFileNews& news : read) {
                if (news.gone)
                    known.erase(news.path);
                else
                    known.insert(news.path);
            }
            Hand(shared, std::move(read), std::nullopt, std::move(walked));
            continue;
        }
        // Every file of the folders, each once (a listed folder may lie
        // inside another); those known before and no longer found go.
        RecordFileListing listing = LibraryFiles(*folders);
        const std::set<std::string> found(listing.files.begin(), listing.files.end());
        std::vector<LibraryFileNews> batch;
        for (const std::string& path : known) {
            if (found.count(path) == 0) {
                LibraryFileNews gone;
                gone.path = path;
                gone.gone = true;
                batch.push_back(std::move(gone));
            }
        }
        known = found;
        const std::size_t total = found.size();
        // How many there are is known before the first is read.
        Hand(shared, std::exchange(batch, {}), Progress{0, total, total == 0, &listing}, std::move(listing.folders));
        if (total == 0)
            continue;
        ReadInOrder(shared, reader, std::vector<std::string>(found.begin(), found.end()));
    }
}

}  // namespace

LibraryReader::LibraryReader(Wake wake) : m_shared(std::make_shared<Shared>())
{
    m_shared->wake = std::move(wake);
    // Detached: a folder on a stalled drive must not hold up the program's exit.
    std::thread(Work, m_shared).detach();
}

LibraryReader::~LibraryReader()
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->stopped = true;
    }
    m_shared->asked.notify_all();
    std::lock_guard<std::mutex> wakeDone(m_shared->wakeMutex);
}

void LibraryReader::ReadFolders(std::vector<std::string> folders)
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->folders = std::move(folders);
    }
    m_shared->asked.notify_all();
}

void LibraryReader::ReadFiles(std::vector<std::string> paths)
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        // A file still waiting is read once however often it is asked for
        // (a save and the folder's notices of it, a copy's several notices):
        // when it is read, it is read as it is then.
        for (std::string& path : paths) {
            if (std::find(m_shared->files.begin(), m_shared->files.end(), path) == m_shared->files.end())
                m_shared->files.push_back(std::move(path));
        }
    }
    m_shared->asked.notify_all();
}

std::size_t LibraryReader::FilesRead() const { return m_shared->filesRead; }

bool LibraryReader::Take(LibraryNews& news)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->woken = false;
    if (m_shared->news.files.empty() && !m_shared->news.finished && m_shared->news.total == 0 &&
        !m_shared->news.listed && m_shared->news.folders.empty())
        return false;
    news = std::move(m_shared->news);
    m_shared->news = LibraryNews();
    return true;
}

}  // namespace vt
