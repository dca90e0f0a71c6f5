// Where the labels' database lies on POSIX systems: the XDG data folder.
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "data/LabelStore.h"
#include "data/SettingsNames.h"
#include "data/StoredRecordFolder.h"

namespace vt {

std::string LabelDatabasePath()
{
    // The XDG rule: a relative value is as good as none.
    std::string folder;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        folder = data;
    } else {
        const std::string home = HomeFolder();
        if (home.empty())
            return {};
        folder = JoinFolder(home, ".local/share", '/');
    }
    return JoinFolder(JoinFolder(folder, kAppTitle, '/'), "library.sqlite3", '/');
}

std::string LocalDateText(LabelTime time)
{
    const time_t seconds = time_t(time >= 0 ? time / 1000 : (time - 999) / 1000);
    struct tm local {};
    if (::localtime_r(&seconds, &local) == nullptr)
        return "0000-00-00";
    char text[48];  // room for any int, as the compiler counts
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

}  // namespace vt
