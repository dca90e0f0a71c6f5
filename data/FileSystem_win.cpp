// File helpers on Windows: paths arrive as UTF-8 and go to the wide API.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>

#include "data/FileSystem.h"
#include "data/Utf16_win.h"

namespace vt {

namespace {

// The system's text for a Win32 error code, without the line end it carries.
std::string SystemErrorText(DWORD code)
{
    // FormatMessageW returns the length it wrote without the terminating zero, and 0 when it knows
    // no text for the code or the text does not fit.
    wchar_t buffer[512];
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                               MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 512, nullptr);
    // Spaces and the final period go too, since messages are set into longer sentences that add
    // their own: "Access is denied.\r\n" becomes "Access is denied".
    while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n' || buffer[n - 1] == L' ' || buffer[n - 1] == L'.'))
        --n;
    // With no text left the bare number still reaches the user, so the result is not empty for an
    // unknown code.
    if (n == 0)
        return "system error " + std::to_string(code);
    return Narrow(buffer, n);
}

// Joins the two 32-bit halves that Win32 gives for a size and for a time.
FileStamp StampOf(DWORD sizeHigh, DWORD sizeLow, FILETIME written)
{
    // Widened before the shift: a high half of 1 and a low half of 0 make 4294967296 bytes, where
    // a shift by 32 on a DWORD would be undefined. The time stays in FILETIME's units of 100
    // nanoseconds, so it is to be compared with other stamps from this system.
    return {std::uint64_t(sizeHigh) << 32 | sizeLow,
            std::int64_t(std::uint64_t(written.dwHighDateTime) << 32 | written.dwLowDateTime)};
}

// A path that is empty or cannot be widened gives the same value as a missing file, so both
// existence tests below answer false for it.
DWORD Attributes(const std::string& path)
{
    std::wstring wide;
    if (!Widen(path, wide) || wide.empty())
        return INVALID_FILE_ATTRIBUTES;
    return ::GetFileAttributesW(wide.c_str());
}

}  // namespace

std::FILE* OpenFile(const std::string& path, const char* mode)
{
    std::wstring widePath, wideMode;
    // errno is set by hand here because _wfopen, which would set it, is not reached; a caller can
    // then read errno after either kind of failure.
    if (!Widen(path, widePath) || !Widen(mode, wideMode)) {
        errno = EINVAL;
        return nullptr;
    }
    return ::_wfopen(widePath.c_str(), wideMode.c_str());
}

std::string ErrnoText(int error) { return std::strerror(error); }

std::FILE* OpenFileForReading(const std::string& path, std::string& error)
{
    FileStamp stamp;
    return OpenFileForReading(path, error, stamp);
}

namespace {

// Sharing delete as well: a file being read (the library reading what was
// just saved) can still be replaced by a save, renamed or deleted. On
// failure the handle is invalid and GetLastError says why.
HANDLE OpenShared(const std::string& path)
{
    std::wstring wide;
    // The last error is set by hand because no system call has failed yet, and callers turn
    // GetLastError into their message.
    if (!Widen(path, wide) || wide.empty()) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    // Backup semantics let a folder be opened as well. Without that flag the open itself would
    // fail, and the caller could not tell a folder from a file it has no access to.
    return ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A console, NUL or a pipe would make the reader wait or read forever.
bool IsDiskFile(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info)
{
    // The order matters: `info` is filled only for a disk handle, so for a pipe or console it
    // keeps the zeros the caller gave it, and the folder bit reads as unset.
    return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::FILE* OpenFileForReading(const std::string& path, std::string& error, FileStamp& stamp)
{
    const HANDLE handle = OpenShared(path);
    if (handle == INVALID_HANDLE_VALUE) {
        error = SystemErrorText(::GetLastError());
        return nullptr;
    }
    // Zeroed so that the message below can test the folder bit even when IsDiskFile stopped before
    // filling it.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!IsDiskFile(handle, info)) {
        error = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "it is a folder"
                                                                       : "it is not a file but a pipe or a device";
        ::CloseHandle(handle);
        return nullptr;
    }
    // Taken from the open handle and not from the path, so the stamp belongs to the very file that
    // will be read, even if the path is replaced meanwhile.
    stamp = StampOf(info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime);
    // A descriptor made here owns the handle, and a stream made from it owns the descriptor. Each
    // failure must therefore close just the outermost owner reached: the handle if there is no
    // descriptor, else the descriptor.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_RDONLY);
    std::FILE* file = fd < 0 ? nullptr : ::_fdopen(fd, "rb");
    if (file == nullptr) {
        // errno is read before the closing calls, which could change it.
        error = ErrnoText(errno);
        if (fd < 0)
            ::CloseHandle(handle);
        else
            ::_close(fd);
    }
    return file;
}

ReadOnlyFile::Opened ReadOnlyFile::Open(const std::string& path)
{
    // An object can be opened again: what it held is released first, and stays released if this
    // open fails.
    Close();
    const HANDLE handle = OpenShared(path);
    if (handle == INVALID_HANDLE_VALUE)
        return Opened::Failed;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!IsDiskFile(handle, info)) {
        ::CloseHandle(handle);
        return Opened::NotAFile;
    }
    m_handle = handle;
    // Set only on success; after a failed open the stamp is still that of the file before.
    m_stamp = StampOf(info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime);
    return Opened::File;
}

// Fills the buffer as far as the file goes: a result below `size` means the end was reached, and 0
// means nothing was left. A failure gives -1 even if earlier rounds had read something.
std::int64_t ReadOnlyFile::Read(void* to, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        DWORD n = 0;
        // ReadFile counts in a DWORD, which a larger size would overflow. Capped at 1 GiB a round,
        // a request of 5 GiB takes five rounds instead of being cut to its low 32 bits.
        const DWORD asked = DWORD(std::min<std::size_t>(size - got, 1u << 30));
        if (!::ReadFile(static_cast<HANDLE>(m_handle), static_cast<char*>(to) + got, asked, &n, nullptr))
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return std::int64_t(got);
}

// Makes the stream on first use and gives the same one afterwards. It shares the handle's file
// position, so it goes on where Read stopped.
std::FILE* ReadOnlyFile::Stream()
{
    if (m_stream == nullptr && m_handle != nullptr) {
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(m_handle), _O_BINARY | _O_RDONLY);
        // The handle still belongs to this object here, and Close will release it.
        if (fd < 0)
            return nullptr;
        m_stream = ::_fdopen(fd, "rb");
        if (m_stream == nullptr) {
            ::_close(fd);  // and the handle
            // Closing the descriptor closed the handle, so it is forgotten; otherwise Close would
            // close it a second time.
            m_handle = nullptr;
        }
    }
    return m_stream;
}

void ReadOnlyFile::Close()
{
    if (m_stream != nullptr)
        std::fclose(m_stream);  // and its handle
    else if (m_handle != nullptr)
        ::CloseHandle(static_cast<HANDLE>(m_handle));
    // Both are cleared, whichever was closed, because after Stream they stand for one and the same
    // handle. A second Close then does nothing.
    m_stream = nullptr;
    m_handle = nullptr;
}

bool FileExists(const std::string& path)
{
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& path)
{
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool RegularFileStamp(const std::string& path, FileStamp& stamp)
{
    // Asks by path first, without opening the file, which is cheaper when many files are looked
    // at.
    std::wstring wide;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!Widen(path, wide) || wide.empty() || !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
        return false;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        // The stamp is filled before the kind is tested, so it has a meaning only when true is
        // returned.
        stamp = StampOf(data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
        return (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    }
    // That described a link itself: the file it names is asked by handle.
    std::string error;
    std::FILE* file = OpenFileForReading(path, error, stamp);
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

bool AtomicFileWriter::Open(const std::string& target, std::string& error)
{
    // A write begun earlier and not committed is dropped, together with its temporary file.
    Discard();
    std::wstring wideTarget;
    if (!Widen(target, wideTarget) || wideTarget.empty()) {
        error = SystemErrorText(ERROR_INVALID_NAME);
        return false;
    }
    // Only a file on a disk is ever replaced: a console, NUL or a pipe takes
    // the bytes as they come, a folder is refused.
    const HANDLE probe = ::CreateFileW(wideTarget.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // The probe asks for no access to the contents, only for the kind. If it fails, as for a
    // target that does not exist yet, the normal way through a temporary file is taken.
    if (probe != INVALID_HANDLE_VALUE) {
        const DWORD type = ::GetFileType(probe);
        BY_HANDLE_FILE_INFORMATION info{};
        const bool folder = type == FILE_TYPE_DISK && ::GetFileInformationByHandle(probe, &info) &&
                            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        ::CloseHandle(probe);
        if (folder) {
            error = "it is a folder";
            return false;
        }
        if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
            const HANDLE device = ::CreateFileW(wideTarget.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, 0, nullptr);
            if (device == INVALID_HANDLE_VALUE) {
                error = SystemErrorText(::GetLastError());
                return false;
            }
            const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(device), _O_BINARY | _O_WRONLY);
            m_file = fd < 0 ? nullptr : ::_fdopen(fd, "wb");
            if (m_file == nullptr) {
                error = ErrnoText(errno);
                if (fd < 0)
                    ::CloseHandle(device);
                else
                    ::_close(fd);
                return false;
            }
            // m_temp stays empty in this mode, so Commit has nothing to move and Discard nothing
            // to delete.
            m_inPlace = true;
            m_target = target;
            return true;
        }
    }
    // A short name of our own beside the target, so the final move stays on
    // one volume and a target of the longest name still saves; CREATE_NEW
    // makes sure no other file is ever overwritten.
    std::wstring wideFolder;
    Widen(ParentFolder(target), wideFolder);
    // A separator is added only where one is missing. An empty folder stays empty, which puts the
    // temporary file in the current directory.
    if (!wideFolder.empty() && wideFolder.back() != L'\\' && wideFolder.back() != L'/')
        wideFolder += L'\\';
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring wideTemp;
    // Tick count and process id together make it unlikely that two programs saving at once start
    // from the same name.
    const unsigned long long seed = ::GetTickCount64() ^ (static_cast<unsigned long long>(::GetCurrentProcessId()) << 20);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[24];
        // The low 24 bits as six hex digits: a seed ending in 000010 gives .vtd-000010, then
        // .vtd-001eff, as 7919 is 1eef in hex. The step is odd, so the 100 attempts give 100
        // different names.
        std::swprintf(name, 24, L".vtd-%06llx", (seed + attempt * 7919ULL) & 0xFFFFFFULL);
        wideTemp = wideFolder + name;
        // Opened with no sharing: until it is closed, nobody else can open, move or delete the
        // half-written file.
        handle = ::CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            break;
        const DWORD code = ::GetLastError();
        // Only a name already taken is worth another try; a missing folder or a full disk would
        // fail in the same way each time.
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            error = SystemErrorText(code);
            return false;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        error = SystemErrorText(ERROR_FILE_EXISTS);
        return false;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        error = ErrnoText(errno);
        ::CloseHandle(handle);
        ::DeleteFileW(wideTemp.c_str());
        return false;
    }
    m_file = ::_fdopen(fd, "wb");
    if (m_file == nullptr) {
        error = ErrnoText(errno);
        ::_close(fd);  // closes the handle too
        ::DeleteFileW(wideTemp.c_str());
        return false;
    }
    m_target = target;
    // Kept as UTF-8 like the target; Commit and Discard widen it again.
    m_temp = Narrow(wideTemp.data(), wideTemp.size());
    return true;
}

bool AtomicFileWriter::Commit(std::string& error)
{
    // Also the answer to a second Commit: the first one ends the write whether it succeeds or not.
    if (m_file == nullptr) {
        error = "nothing to write";
        return false;
    }
    std::wstring wideTemp, wideTarget;
    Widen(m_temp, wideTemp);
    Widen(m_target, wideTarget);

    // ferror reports a write that failed earlier and whose result the caller did not look at. In
    // that case errno may be 0 by now, and EIO stands in for it.
    bool ok = std::fflush(m_file) == 0 && !std::ferror(m_file);
    if (!ok)
        error = ErrnoText(errno ? errno : EIO);
    if (m_inPlace) {
        // The stream is closed even after a failure; `&& ok` keeps the first error from being
        // overwritten by a later one.
        if (std::fclose(m_file) != 0 && ok) {
            ok = false;
            error = ErrnoText(errno ? errno : EIO);
        }
        m_file = nullptr;
        m_inPlace = false;
        m_target.clear();
        return ok;
    }
    // The data must be on disk before the move makes it the target, or a
    // crash could leave an empty file where the old records were.
    if (ok) {
        // The handle is only borrowed from the stream, which still closes it. fflush had to come
        // first, as FlushFileBuffers knows nothing of bytes still in the stream's buffer.
        const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(m_file)));
        if (!::FlushFileBuffers(handle)) {
            ok = false;
            error = SystemErrorText(::GetLastError());
        }
    }
    // The close has to come before the move, because the file was opened without sharing and could
    // not be renamed while open.
    if (std::fclose(m_file) != 0 && ok) {
        ok = false;
        error = ErrnoText(errno ? errno : EIO);
    }
    m_file = nullptr;
    // Write-through makes the call return only once the move itself is on the disk. Up to this
    // line the old target is untouched, so a failure before it loses nothing.
    if (ok && !::MoveFileExW(wideTemp.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        error = SystemErrorText(::GetLastError());
    }
    if (!ok)
        ::DeleteFileW(wideTemp.c_str());
    m_temp.clear();
    m_target.clear();
    return ok;
}

void AtomicFileWriter::Discard()
{
    // Closed before the deletion below, which the unshared handle would block. In the in-place
    // mode, bytes that already reached the device or pipe cannot be taken back.
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temp.empty()) {
        std::wstring wideTemp;
        if (Widen(m_temp, wideTemp))
            ::DeleteFileW(wideTemp.c_str());
        m_temp.clear();
    }
    m_inPlace = false;
    m_target.clear();
}

}  // namespace vt
