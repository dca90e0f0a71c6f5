// libFuzzer harness for the record-folder index: up to three files from the
// input, some with a length beyond what their bytes hold (sparse, as a huge
// declared count costs nothing on disk), one rewritten or cut short
// between two refreshes. The index's answers must be what loading each file
// and the same-run rule say, and so must the library model's candidates
// confirmed against the files; a model read before the rewrite may miss a
// file that holds a run, but never name one that does not. Neither may take
// more memory than the run's limit (-malloc_limit_mb) allows.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unistd.h>
#include <vector>

#include "data/LibraryModel.h"
#include "data/LibraryReader.h"
#include "data/RecordFile.h"
#include "data/SavedRuns.h"

namespace fs = std::filesystem;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const fs::path& Folder()
{
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("vt-savedruns-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// Takes `n` bytes from the input, fewer where it ends.
std::vector<std::uint8_t> Take(const std::uint8_t*& data, std::size_t& size, std::size_t n)
{
    n = std::min(n, size);
    std::vector<std::uint8_t> out(data, data + n);
    data += n;
    size -= n;
    return out;
}

void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::uint64_t length)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::error_code ignored;
    if (length > bytes.size())
        fs::resize_file(path, length, ignored);
}

// Every run of every file that loads, and the files holding it, by loading.
// `model` is read from the files here when `readModel`, else it is as an
// earlier look left it.
void CheckAgainstLoading(const vt::SavedRunIndex& index, const std::vector<fs::path>& files, vt::LibraryModel& model,
                         bool readModel)
{
    vt::RecordList all;
    std::vector<vt::RecordList> loaded(files.size());
    for (std::size_t f = 0; f < files.size(); ++f) {
        std::string message;
        if (!vt::LoadRecordFile(files[f].string(), loaded[f], message))
            loaded[f] = vt::RecordList();
        for (const vt::TimingRecord& run : loaded[f].Records())
            all.AppendRecord() = run;
    }
    const std::vector<std::vector<std::string>> holding = index.FilesHolding(all);
    Check(holding.size() == all.Count());
    // Each file's distinct runs, by fingerprint (only a bucket: the same-run
    // rule decides), so that a file of a million copies of one run, as a
    // sparse file's zeros are, is not asked a million times a million.
    std::vector<std::unordered_map<std::uint64_t, std::vector<const vt::TimingRecord*>>> distinct(files.size());
    for (std::size_t f = 0; f < files.size(); ++f) {
        for (const vt::TimingRecord& run : loaded[f].Records()) {
            std::vector<const vt::TimingRecord*>& bucket = distinct[f][vt::RunFingerprint(run)];
            if (std::none_of(bucket.begin(), bucket.end(), [&](const vt::TimingRecord* r) { return vt::SameRun(*r, run); }))
                bucket.push_back(&run);
        }
    }
    const auto holds = [&](std::size_t f, const vt::TimingRecord& asked) {
        const auto bucket = distinct[f].find(vt::RunFingerprint(asked));
        return bucket != distinct[f].end() &&
               std::any_of(bucket->second.begin(), bucket->second.end(),
                           [&](const vt::TimingRecord* run) { return vt::SameRun(*run, asked); });
    };
    const auto names = [&](const std::vector<std::string>& paths, std::size_t f) {
        return std::count(paths.begin(), paths.end(), files[f].string()) > 0;
    };
    for (std::size_t r = 0; r < all.Count(); ++r) {
        for (std::size_t f = 0; f < files.size(); ++f)
            Check(holds(f, all.At(r)) == names(holding[r], f));
    }

    // The library's model, asked about each distinct run once: the copies'
    // answers are the index's to check above.
    vt::RecordList once;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> onceByPrint;
    for (std::size_t f = 0; f < files.size(); ++f) {
        for (const auto& [print, runs] : distinct[f]) {
            std::vector<std::size_t>& seen = onceByPrint[print];
            for (const vt::TimingRecord* run : runs) {
                if (std::none_of(seen.begin(), seen.end(), [&](std::size_t o) { return vt::SameRun(once.At(o), *run); })) {
                    seen.push_back(once.Count());
                    once.AppendRecord() = *run;
                }
            }
        }
    }
    if (readModel) {
        // The reader's way too, from the files' bytes, never loaded: the
        // same rows.
        vt::LibraryModel read;
        for (std::size_t f = 0; f < files.size(); ++f) {
            model.SetFile(files[f].string(), loaded[f]);
            const vt::LibraryFileNews news = vt::ReadLibraryFile(files[f].string());
            Check(news.runs.Count() == loaded[f].Count());
            read.SetFile(files[f].string(), news.runs);
        }
        Check(read.RunCount() == model.RunCount() && read.RowsCsv() == model.RowsCsv() &&
              read.RowsText() == model.RowsText());
    }
    const std::vector<std::vector<std::string>> confirmed = vt::ConfirmCandidates(once, model.CandidatesOf(once));
    Check(confirmed.size() == once.Count());
    for (std::size_t o = 0; o < once.Count(); ++o) {
        for (std::size_t f = 0; f < files.size(); ++f)
            Check(readModel ? names(confirmed[o], f) == holds(f, once.At(o)) : !names(confirmed[o], f) || holds(f, once.At(o)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::uint8_t plan = data[0], cut = data[1];
    const std::uint16_t split = std::uint16_t(data[2] | data[3] << 8);
    data += 4;
    size -= 4;
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
    fs::create_directories(Folder() / "sub");
    std::vector<fs::path> files = {Folder() / "a.VTD", Folder() / "sub" / "b.vtd", Folder() / "c.VTD"};
    const std::size_t count = 1 + plan % 3;
    files.resize(count);
    for (std::size_t f = 0; f < count; ++f) {
        const std::vector<std::uint8_t> bytes = Take(data, size, f + 1 == count ? size : split % 2048);
        // Now and then a length that the bytes do not fill: one the index
        // reads (up to 2 MB, whole or in pieces), or one beyond any record
        // file (up to 32 GB), which it must not read at all. A sparse file
        // in between is read too, and its zeros are runs: millions of them,
        // whose index, rightly, takes more than the run's memory limit.
        const bool sparse = (plan >> (2 + f)) & 1;
        const std::uint64_t length = !sparse    ? bytes.size()
                                     : cut < 128 ? (std::uint64_t(cut) + 1) << 14
                                                 : vt::kMostRecordFileBytes + ((std::uint64_t(cut) - 127) << 28);
        Write(files[f], bytes, length);
    }
    vt::SavedRunIndex index;
    vt::LibraryModel model;
    index.Refresh(Folder().string());
    CheckAgainstLoading(index, files, model, true);

    // One file rewritten shorter: the index follows it.
    std::error_code error;
    const std::uintmax_t was = fs::file_size(files[0], error);
    if (!error && was > 0) {
        fs::resize_file(files[0], was - 1 - cut % std::min<std::uintmax_t>(was, 256), error);
        // Its time of change may be the same as before: the size tells it.
        index.Refresh(Folder().string());
        CheckAgainstLoading(index, files, model, false);
    }
    return 0;
}
