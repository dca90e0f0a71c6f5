// The few file operations the core needs, with UTF-8 paths on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace vt {

// fopen with a UTF-8 path (converted to the system's form where needed).
std::FILE* OpenFile(const std::string& path, const char* mode);

// What tells whether a file changed since it was last read.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the system's own units
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Opens a regular file for reading as bytes. Anything else (a folder, a
// pipe, a device, a socket) is refused at once, without waiting on it; on
// failure `error` says why ("it is a folder", or the system's reason).
std::FILE* OpenFileForReading(const std::string& path, std::string& error);
// The same, and the stamp of the file opened.
std::FILE* OpenFileForReading(const std::string& path, std::string& error, FileStamp& stamp);

// A regular file open for reading through the system's own calls, with no
// stream: a reader of a thousand files makes no call it does not need.
// Anything else (a folder, a pipe, a device, a socket) is refused at once,
// without waiting on it. Closed when destroyed.
class ReadOnlyFile {
public:
    enum class Opened { File, NotAFile, Failed };

    ReadOnlyFile() = default;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile() { Close(); }

    Opened Open(const std::string& path);
    // The file's when it was opened.
    const FileStamp& Stamp() const { return m_stamp; }
    // Up to `size` bytes from where the last read ended, fewer only at the
    // file's end; -1 when the system reports an error.
    std::int64_t Read(void* to, std::size_t size);
    // The file as a stream, for a walk in pieces; it is still this one's to
    // close. Null when none can be made.
    std::FILE* Stream();
    void Close();

private:
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
    bool m_waits = false;  // reads wait for their bytes
#endif
    std::FILE* m_stream = nullptr;
    FileStamp m_stamp;
};

// The system's text for the last failed C library call (errno).
std::string ErrnoText(int error);

// Size of an open file, or -1.
std::int64_t FileSize(std::FILE* file);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// The stamp of a regular file (through links), in one query where the
// system allows; false for anything else or on failure.
bool RegularFileStamp(const std::string& path, FileStamp& stamp);

// The separator this system joins a path with; a path may hold either.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The file name of a path: what follows its last "\" or "/".
std::string FileNamePart(const std::string& path);

// The folder of a saved file: the path without its last element and the
// separators before it; "\" and "/" both count, and a root stays whole
// (C:\run.VTD gives C:\, /run.VTD gives /).
std::string ParentFolder(const std::string& path);

// The first of PATH, PATH-2, PATH-3, ... that names no file once
// `extension` is added to a name that has none (the save dialog adds it):
// "MCH-0001-15324" gives "MCH-0001-15324-2" while MCH-0001-15324.VTD exists.
// `exists` is asked of each name, extension added.
std::string FreeFileName(const std::string& path, const std::string& extension,
                         const std::function<bool(const std::string&)>& exists = FileExists);

// Writes a file so that the target is replaced only by a complete copy:
// the bytes go to a temporary file beside it, which is renamed over the
// target once every write and the close have succeeded. Destroying the
// writer without Commit removes the temporary file and leaves the target
// as it was. Only a regular file (or nothing) is replaced, keeping its mode
// and, where the process may set them, its owner and group; through a
// symbolic link the file it names is. A terminal, a null device or a pipe
// is written to as it stands; a folder, a socket or another device is
// refused.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter() { Discard(); }

    // On failure `error` holds the system's reason.
    bool Open(const std::string& target, std::string& error);
    std::FILE* Stream() const { return m_file; }
    bool Commit(std::string& error);
    void Discard();

private:
    std::FILE* m_file = nullptr;
    std::string m_target;
    std::string m_temp;    // empty while the file has no name (or none is needed)
    std::string m_folder;  // where the temporary file lies
    bool m_inPlace = false;
};

// Writes `path` through `write` with an AtomicFileWriter: opened, written,
// committed. On failure `reason` says why, `opened` whether the temporary
// file could be made, and an existing file is left as it was; `write`
// returns false when a write fails, with errno set.
bool WriteAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& reason,
                     bool& opened);

// The same with the message the console and the exports give. On failure
// `message` names the file and the reason ("Cannot write \"PATH\": ..."),
// and an existing file is left as it was; `write` returns false when a
// write fails, with errno set.
bool WriteFileWhole(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& message);

}  // namespace vt
