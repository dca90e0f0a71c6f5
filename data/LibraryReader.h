// The library's record files, read on a thread of its own: a library of a
// thousand files takes a while, and the window shows the runs as they come.
// The thread touches no window; its owner is woken, takes what was read and
// puts it in the library's model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/FileSystem.h"
#include "data/LibraryModel.h"
#include "data/RecordFile.h"
#include "data/RecordList.h"
#include "data/SavedRuns.h"

namespace vt {

// One file read, or gone.
struct LibraryFileNews {
    std::string path;
    bool gone = false;     // removed, or no longer a record file to read: its runs leave
    std::string skipped;   // why the file was turned away ("damaged", "unreadable"); empty when read
    LibraryFileRuns runs;
};

struct LibraryNews {
    std::vector<LibraryFileNews> files;
    std::size_t done = 0;   // files of the reading in progress read so far
    std::size_t total = 0;  // and how many it has
    bool finished = false;  // the reading in progress is done
    // What the last listing of the folders found that bears a record file's
    // name and is no file, and the folders it could not read; told once a
    // listing is done (`listed`).
    bool listed = false;
    std::size_t notFiles = 0, unreadableFolders = 0;
    // The folders walked since the last news (of a listing, or a folder that
    // came into one): where the system watches folder by folder, each is
    // watched.
    std::vector<std::string> folders;
};

class LibraryReader {
public:
    // Runs on the reader's thread when news waits; it only tells the owner's
    // thread, and is never called once the reader is destroyed.
    using Wake = std::function<void()>;

    explicit LibraryReader(Wake wake);
    // Returns at once; the thread ends when the file it reads is done.
    ~LibraryReader();
    LibraryReader(const LibraryReader&) = delete;
    LibraryReader& operator=(const LibraryReader&) = delete;

    // Every record file under `folders` (subfolders included), read anew;
    // files no longer there are told as gone. Replaces a reading not yet done.
    void ReadFolders(std::vector<std::string> folders);
    // These files again, after a save or a change seen in their folder;
    // those no longer there are told as gone. A folder named has its record
    // files read, and one gone takes the files known in it.
    void ReadFiles(std::vector<std::string> paths);
    // Moves what was read since the last call into `news`; false when nothing was.
    bool Take(LibraryNews& news);
    // How many files it has opened and read, every reading together: what a
    // change in a folder cost, for the benchmarks.
    std::size_t FilesRead() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

// How far the first reading is: "Reading 312 of 1,000 files…".
std::string LibraryReadingText(std::size_t done, std::size_t total);
// The files turned away: "2 files skipped", "1 file skipped"; empty for none.
std::string LibrarySkippedText(std::size_t files);

// What the library passed over, in the words of the saved marks (SkippedText
// over the same counts): "2 files skipped: 1 damaged, 1 too large". `whys` are
// the files' LibraryFileNews::skipped.
std::string SkippedFilesText(const std::vector<std::string>& whys, std::size_t notFiles, std::size_t unreadableFolders);

// One file as the library reads it: its runs, or why it was turned away, or
// that it is gone; its path spelt as the folders' files are.
LibraryFileNews ReadLibraryFile(const std::string& path);

// ReadLibraryFile for file after file, as the reader's thread reads a
// folder: the memory a file was read into is kept for the next.
class LibraryFileReader {
public:
    LibraryFileNews Read(const std::string& path);

private:
    LoadStatus ReadRuns(ReadOnlyFile& file, LibraryFileRuns& runs);

    std::unique_ptr<std::uint8_t[]> m_bytes;  // a file read whole
    std::size_t m_room = 0;
    std::vector<RunSpan> m_spans;  // where its runs lie
};
// Every record file under `folders`, each once (a folder may lie inside
// another), by path, as the runs-already-saved index lists them
// (ListRecordFiles), with what that listing counts.
RecordFileListing LibraryFiles(const std::vector<std::string>& folders);

}  // namespace vt
