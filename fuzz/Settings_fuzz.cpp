// libFuzzer harness, differential: vtd's reader of the window's settings
// file against the toolkit's own (wxFileConfig, as the window sets it up) on
// the same bytes. The record folder each finds must be the same, byte for
// byte.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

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
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::optional<std::string> vtd;
    if (const auto value = vt::SettingsFileValue(text, vt::kSettingsSection, vt::kDefaultPathEntry))
        vtd = vt::ExpandSettingVariables(*value, &Environment, false);

    // Bytes the toolkit's own conversion cannot give back as they were (the
    // obsolete seven-byte forms of UTF-8) are no path the window can hold.
    if (vtd && vt::PathBytes(vt::PathString(*vtd)) != *vtd)
        return 0;
    wxMemoryInputStream in(data, size);
    wxFileConfig config(in, vt::PathConversion());
    wxString value;
    std::optional<std::string> window;
    if (config.Read(wxString("/") + vt::kSettingsSection + "/" + vt::kDefaultPathEntry, &value))
        window = vt::PathBytes(value);
    if (vtd != window)
        std::abort();
    return 0;
}
