// The platform-neutral part of the file helpers.
#include "data/FileSystem.h"

#include <cerrno>

namespace vt {

std::string FileNamePart(const std::string& path)
{
    const auto pos = path.find_last_of("\\/");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string ParentFolder(const std::string& path)
{
    const auto last = path.find_last_of("\\/");
    if (last == std::string::npos)
        return ".";
    std::size_t end = last;
    // Steps back over doubled separators: for "a//run.VTD" `end` goes from 2 to 1, giving "a".
    while (end > 0 && IsPathSeparator(path[end - 1]))
        --end;
    if (end == 0)
        return path.substr(0, 1);  // "/run.VTD" or "\run.VTD": the root itself
    // The separator stays, because "C:" alone means the current folder of that drive.
    if (end == 2 && path[1] == ':')
        return path.substr(0, 3);  // "C:\run.VTD": the drive's root
    return path.substr(0, end);
}

std::string FreeFileName(const std::string& path, const std::string& extension,
                         const std::function<bool(const std::string&)>& exists)
{
    const std::string name = FileNamePart(path);
    // Searched in the name only, so the dot in "v1.2/run" starts no extension; nor does the
    // leading dot of ".run", at position 0.
    const auto dot = name.find_last_of('.');
    // A name with an extension keeps it, after the number.
    const bool hasExtension = dot != std::string::npos && dot > 0;
    // For "runs/a.VTD" this keeps 10 - (5 - 1) = 6 characters, "runs/a".
    const std::string stem = hasExtension ? path.substr(0, path.size() - (name.size() - dot)) : path;
    const std::string tail = hasExtension ? name.substr(dot) : std::string();
    const std::string added = hasExtension ? std::string() : extension;
    // A folder that answers "exists" to every name ends the search somewhere.
    constexpr unsigned kMostTried = 10000;
    std::string candidate = path;
    // The extension is added only for the question; the name returned lacks it, so the caller
    // still has to add it.
    for (unsigned n = 2; n <= kMostTried && exists(candidate + added); ++n)
        candidate = stem + "-" + std::to_string(n) + tail;
    return candidate;
}

std::int64_t FileSize(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
#ifdef _WIN32
    // A long has 32 bits on Windows, so plain ftell could not give sizes of 2 GB and more.
    const std::int64_t size = _ftelli64(file);
#else
    const std::int64_t size = ftello(file);
#endif
    // Leaves the stream at its start, wherever it stood before the call.
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

bool WriteAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& reason,
                     bool& opened)
{
    AtomicFileWriter writer;
    opened = writer.Open(path, reason);
    if (!opened)
        return false;
    if (!write(writer.Stream())) {
        // errno is read first, while the writer still exists: its cleanup on return makes calls
        // that may change it.
        reason = ErrnoText(errno);
        return false;  // the writer removes the partial copy
    }
    return writer.Commit(reason);
}

bool WriteFileWhole(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& message)
{
    std::string reason;
    bool opened = false;
    if (WriteAtomically(path, write, reason, opened))
        return true;
    message = (opened ? "Cannot write \"" + path + "\": " : "Cannot open \"" + path + "\" for writing: ") + reason + ".";
    return false;
}

}  // namespace vt
