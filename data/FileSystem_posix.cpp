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

namespace {

FileStamp StampOf(const struct stat& st)
{
    return {std::uint64_t(st.st_size), std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

std::FILE* OpenFileForReading(const std::string& path, std::string& error)
{
    FileStamp stamp;
    return OpenFileForReading(path, error, stamp);
}

namespace {

// Not blocking: a pipe with no writer would otherwise hold the open.
int OpenNotWaiting(const std::string& path, struct stat& st)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// F_SETFL changes none of the other flags given to open: one call clears
// O_NONBLOCK.
void MakeWaiting(int fd) { ::fcntl(fd, F_SETFL, 0); }

}  // namespace

std::FILE* OpenFileForReading(const std::string& path, std::string& error, FileStamp& stamp)
{
    struct stat st {};
    const int fd = OpenNotWaiting(path, st);
    if (fd < 0) {
        error = ErrnoText(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a file but a pipe, a device or a socket";
        ::close(fd);
        return nullptr;
    }
    stamp = StampOf(st);
    MakeWaiting(fd);
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        error = ErrnoText(errno);
        ::close(fd);
    }
    return file;
}

ReadOnlyFile::Opened ReadOnlyFile::Open(const std::string& path)
{
    Close();
    struct stat st {};
    const int fd = OpenNotWaiting(path, st);
    if (fd < 0)
        return Opened::Failed;
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Opened::NotAFile;
    }
    m_fd = fd;
    m_stamp = StampOf(st);
    // O_NONBLOCK leaves a regular file's reads as they are: it is cleared
    // only where a file system answers that a read would wait, a call less
    // per file.
    m_waits = false;
    return Opened::File;
}

std::int64_t ReadOnlyFile::Read(void* to, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(m_fd, static_cast<char*>(to) + got, size - got);
        if (n > 0) {
            got += std::size_t(n);
        } else if (n == 0) {
            break;
        } else if (errno == EAGAIN && !m_waits) {
            MakeWaiting(m_fd);
            m_waits = true;
        } else if (errno != EINTR) {
            return -1;
        }
    }
    return std::int64_t(got);
}

std::FILE* ReadOnlyFile::Stream()
{
    if (m_stream == nullptr && m_fd >= 0) {
        MakeWaiting(m_fd);
        m_waits = true;
        m_stream = ::fdopen(m_fd, "rb");
    }
    return m_stream;
}

void ReadOnlyFile::Close()
{
    if (m_stream != nullptr)
        std::fclose(m_stream);  // and its descriptor
    else if (m_fd >= 0)
        ::close(m_fd);
    m_stream = nullptr;
    m_fd = -1;
}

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

bool RegularFileStamp(const std::string& path, FileStamp& stamp)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp = StampOf(st);
    return true;
}

namespace {

// A short name of our own in `folder`: it fits wherever the target's name
// fits, however long that is.
std::string TempTemplate(const std::string& folder) { return folder + "/.vtd-XXXXXX"; }

// What a target that is not a regular file gets: a device or a pipe that can
// take bytes is written to as it stands, anything else is refused. False with
// `error` set when refused.
bool AcceptsBytesInPlace(const struct stat& st, std::string& error)
{
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))
        return true;
    if (S_ISDIR(st.st_mode))
        error = "it is a folder";
    else if (S_ISSOCK(st.st_mode))
        error = "it is a socket, not a file";
    else
        error = "it is a device, not a file";
    return false;
}

}  // namespace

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
    struct stat st {};
    const bool exists = ::stat(resolved.c_str(), &st) == 0;

    // Only a regular file is ever replaced: a terminal, /dev/null or a pipe
    // (/dev/stdout) takes the bytes as they come.
    if (exists && !S_ISREG(st.st_mode)) {
        if (!AcceptsBytesInPlace(st, error))
            return false;
        const int fd = ::open(resolved.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error = errno == ENXIO && S_ISFIFO(st.st_mode) ? "nothing reads from that pipe" : ErrnoText(errno);
            return false;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        m_file = ::fdopen(fd, "wb");
        if (m_file == nullptr) {
            error = ErrnoText(errno);
            ::close(fd);
            return false;
        }
        m_inPlace = true;
        m_target = std::move(resolved);
        return true;
    }

    // The new file gets the mode the target has, or that a new file would get.
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const std::string folder = ParentFolder(resolved);
    int fd = -1;
    std::string temp;
#ifdef O_TMPFILE
    // Unnamed until it is complete, so that no end of the program, not even
    // a kill, leaves a stray file beside the target. It is named through
    // /proc at the end, so only where /proc is there.
    if (::access("/proc/self/fd", F_OK) == 0) {
        fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error = ErrnoText(errno);
            return false;
        }
    }
#endif
    if (fd < 0) {
        temp = TempTemplate(folder);
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) {
            error = ErrnoText(errno);
            return false;
        }
    }
    // Owner and group where this process may set them (root may); then the
    // mode, which a change of owner can clear bits of.
    if (exists && ::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, uid_t(-1), st.st_gid) != 0) {
        // Not ours to give away: the file stays this user's.
    }
    ::fchmod(fd, mode);
    m_file = ::fdopen(fd, "wb");
    if (m_file == nullptr) {
        error = ErrnoText(errno);
        ::close(fd);
        if (!temp.empty())
            ::unlink(temp.c_str());
        return false;
    }
    // Large files are written in many small pieces; a big buffer keeps the
    // number of system writes low.
    std::setvbuf(m_file, nullptr, _IOFBF, 1 << 18);
    m_target = std::move(resolved);
    m_temp = std::move(temp);
    m_folder = folder;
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
    if (m_inPlace) {
        if (std::fclose(m_file) != 0 && ok) {
            ok = false;
            saved = errno;
        }
        m_file = nullptr;
        m_inPlace = false;
        m_target.clear();
        if (!ok)
            error = ErrnoText(saved ? saved : EIO);
        return ok;
    }
    // The data must be on disk before the rename makes it the target, or a
    // crash could leave an empty file where the old records were.
    if (ok && ::fsync(::fileno(m_file)) != 0) {
        ok = false;
        saved = errno;
    }
    // An unnamed file gets a name of its own only now, just before the rename.
    if (ok && m_temp.empty()) {
        const std::string proc = "/proc/self/fd/" + std::to_string(::fileno(m_file));
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            std::string name = TempTemplate(m_folder);
            const int probe = ::mkstemp(name.data());  // a free name, taken back at once
            if (probe < 0) {
                saved = errno;
                break;
            }
            ::close(probe);
            ::unlink(name.c_str());
            if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_temp = std::move(name);
                break;
            }
            saved = errno;
            if (saved != EEXIST)
                break;
        }
        if (m_temp.empty())
            ok = false;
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
        if (!m_temp.empty())
            ::unlink(m_temp.c_str());
    }
    m_temp.clear();
    m_target.clear();
    m_folder.clear();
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
    m_inPlace = false;
    m_target.clear();
    m_folder.clear();
}

}  // namespace vt
