// File helpers on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "data/FileSystem.h"

namespace vt {

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::string ErrnoText(int error) { return std::strerror(error); }

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool AtomicFileWriter::Open(const std::string& target, std::string& error)
{
    Discard();
    // Through a symbolic link the file it names is replaced, not the link.
    std::string resolved = target;
    struct stat link {};
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            resolved = real;
            std::free(real);
        }
    }
    std::string temp = resolved + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = ErrnoText(errno);
        return false;
    }
    // mkstemp creates the file for its owner only; give it the mode the
    // target has, or that a new file would get.
    struct stat st {};
    mode_t mode;
    if (::stat(resolved.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    m_file = ::fdopen(fd, "wb");
    if (m_file == nullptr) {
        error = ErrnoText(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // Large files are written in many small pieces; a big buffer keeps the
    // number of system writes low.
    std::setvbuf(m_file, nullptr, _IOFBF, 1 << 18);
    m_target = std::move(resolved);
    m_temp = std::move(temp);
    return true;
}

bool AtomicFileWriter::Commit(std::string& error)
{
    if (m_file == nullptr) {
        error = "nothing to write";
        return false;
    }
    bool ok = std::fflush(m_file) == 0 && !std::ferror(m_file);
    int saved = errno;
    // The data must be on disk before the rename makes it the target, or a
    // crash could leave an empty file where the old records were.
    if (ok && ::fsync(::fileno(m_file)) != 0) {
        ok = false;
        saved = errno;
    }
    if (std::fclose(m_file) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    m_file = nullptr;
    if (ok && std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        error = ErrnoText(saved ? saved : EIO);
        ::unlink(m_temp.c_str());
    }
    m_temp.clear();
    m_target.clear();
    return ok;
}

void AtomicFileWriter::Discard()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    m_target.clear();
}

}  // namespace vt
