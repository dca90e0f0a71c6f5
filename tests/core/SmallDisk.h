// A file system of its own for a test (Linux, as root): as small as a full
// disk needs, and made read-only and writable again at will.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace vt::test {

class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& folder, std::string options) : m_folder(folder), m_options(std::move(options))
    {
        if (::geteuid() != 0) {
            m_why = "mounting a small disk needs root";
        } else if (::mount("tmpfs", m_folder.c_str(), "tmpfs", 0, m_options.c_str()) != 0) {
            m_why = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
        }
    }
    ~SmallDisk()
    {
        if (m_why.empty())
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    const std::string& WhyNot() const { return m_why; }
    bool ReadOnly(bool readOnly)
    {
        return ::mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0),
                       m_options.c_str()) == 0;
    }

private:
    std::filesystem::path m_folder;
    std::string m_options;
    std::string m_why;
};

}  // namespace vt::test
