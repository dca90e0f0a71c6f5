// The few file operations the core needs, with UTF-8 paths on every platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vt {

// fopen with a UTF-8 path (converted to the system's form where needed).
std::FILE* OpenFile(const std::string& path, const char* mode);

// The system's text for the last failed C library call (errno).
std::string ErrnoText(int error);

// Size of an open file, or -1.
std::int64_t FileSize(std::FILE* file);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// The file name of a path: what follows its last "\" or "/".
std::string FileNamePart(const std::string& path);

// The folder of a saved file: the path without its last element and the
// separators before it; "\" and "/" both count, and a root stays whole
// (C:\run.VTD gives C:\, /run.VTD gives /).
std::string ParentFolder(const std::string& path);

// Writes a file so that the target is replaced only by a complete copy:
// the bytes go to a temporary file beside it, which is renamed over the
// target once every write and the close have succeeded. Destroying the
// writer without Commit removes the temporary file and leaves the target
// as it was.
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
    std::string m_temp;
};

}  // namespace vt
