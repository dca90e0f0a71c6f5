// libFuzzer harness, differential: vtd's reader of the window's settings
// files (the system's and the user's) against the toolkit's own
// (wxFileConfig, as the window sets it up, reading files) on the same bytes.
// The record folder each finds must be the same, byte for byte.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/log.h>

#include "data/SettingsNames.h"
#include "data/StoredRecordFolder.h"
#include "view/Utf8.h"

namespace {

std::optional<std::string> Environment(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void IgnoreAssert(const wxString&, int, const wxString&, const wxString&, const wxString&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static wxInitializer toolkit;
    static const bool once = [] {
        wxLog::EnableLogging(false);
        wxSetAssertHandler(IgnoreAssert);
        setenv("HOME", "/home/ann", 1);
        setenv("X", "x", 1);
        return true;
    }();
    (void)once;
    // The first byte splits the rest: the system's file (none when the byte
    // is zero), then the user's.
    if (size == 0)
        return 0;
    const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = std::min<std::size_t>(all.size(), data[0] == 0 ? 0 : (data[0] - 1u) * 4u);
    const std::optional<std::string> system =
        data[0] == 0 ? std::nullopt : std::optional<std::string>(all.substr(0, split));
    const std::string user(all.substr(split));

    std::optional<std::string> vtd;
    if (const auto value = vt::SettingsFilesValue(system ? std::optional<std::string_view>(*system) : std::nullopt,
                                                  user, vt::kSettingsSection, vt::kDefaultPathEntry))
        vtd = vt::ExpandSettingVariables(*value, &Environment, false);

    // Bytes the toolkit's own conversion cannot give back as they were (the
    // obsolete seven-byte forms of UTF-8) are no path the window can hold.
    if (vtd && vt::PathBytes(vt::PathString(*vtd)) != *vtd)
        return 0;
    static const std::string folder = "/tmp/vt-settings-fuzz-" + std::to_string(::getpid());
    static const std::string userFile = folder + ".user.conf", systemFile = folder + ".system.conf";
    std::ofstream(userFile, std::ios::binary | std::ios::trunc) << user;
    if (system)
        std::ofstream(systemFile, std::ios::binary | std::ios::trunc) << *system;
    std::optional<std::string> window;
    {
        wxFileConfig config("Velotrak", wxString(), userFile, system ? wxString(systemFile) : wxString(),
                            wxCONFIG_USE_LOCAL_FILE | (system ? wxCONFIG_USE_GLOBAL_FILE : 0), vt::PathConversion());
        wxString value;
        if (config.Read(wxString("/") + vt::kSettingsSection + "/" + vt::kDefaultPathEntry, &value))
            window = vt::PathBytes(value);
    }
    if (vtd != window)
        std::abort();
    return 0;
}
